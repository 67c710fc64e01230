#include "machine.h"

#include <cstdio>

namespace machine {

std::string StatusName(NTSTATUS status) {
  switch (status) {
    case STATUS_SUCCESS: return "STATUS_SUCCESS";
    case STATUS_PENDING: return "STATUS_PENDING";
    case STATUS_INSUFFICIENT_RESOURCES: return "STATUS_INSUFFICIENT_RESOURCES";
    case STATUS_ACCESS_DENIED: return "STATUS_ACCESS_DENIED";
    case STATUS_NO_SUCH_DEVICE: return "STATUS_NO_SUCH_DEVICE";
    case STATUS_OBJECT_NAME_NOT_FOUND: return "STATUS_OBJECT_NAME_NOT_FOUND";
    case STATUS_INVALID_DEVICE_REQUEST: return "STATUS_INVALID_DEVICE_REQUEST";
    default: {
      char buf[16];
      std::snprintf(buf, sizeof buf, "0x%08lX", static_cast<ULONG>(status));
      return buf;
    }
  }
}

Machine::Machine(const Options &options) {
  ntsim::Boot();
  if (options.OnViolation) ntsim::SetViolationHandler(options.OnViolation);
  Note("kernel booted");
  padport::Install();
  PDRIVER_OBJECT port = nullptr;
  NTSTATUS status = ntsim::LoadDriver("padport.sys", &port);
  Note("padport.sys loaded: " + StatusName(status));
  ntsim::LoadDriver("mouclass.sys", nullptr);
  if (options.PadfilterEntry) ntsim::RegisterBuiltInImage("padfilter.sys", options.PadfilterEntry);
  if (options.LoadPadfilter) {
    padfilterStatus_ = ntsim::LoadDriver("padfilter.sys", &padfilter_);
    Note("padfilter.sys DriverEntry: " + StatusName(padfilterStatus_));
    if (NT_SUCCESS(padfilterStatus_)) {
      Note(std::string("control device \\Device\\PADFILTER: ") +
           (ntsim::FindDevice("\\Device\\PADFILTER") ? "created" : "missing"));
      auto link = ntsim::FindSymbolicLink("\\??\\TACTRA");
      Note("link \\??\\TACTRA: " + (link ? "-> " + *link : std::string("missing")));
    }
  }
}

Machine::~Machine() {
  ntsim::RunUntilIdle();
  padport::Stop();
  ntsim::Shutdown();
}

Machine::Stack *Machine::Plug(const std::string &name, const padport::Script &script) {
  auto stack = std::make_unique<Stack>();
  stack->Name = name;
  padport::SetNextScript(script);
  stack->Node = ntsim::CreateDevNode(name);
  ntsim::AddDeviceToNode(stack->Node, "padport");
  stack->Port = padport::PortOfNode(stack->Node);
  if (padfilter_ != nullptr) {
    stack->FilterAddStatus = ntsim::AddDeviceToNode(stack->Node, "padfilter");
    Note(name + ": padfilter AddDevice: " + StatusName(stack->FilterAddStatus));
  }
  ntsim::AddDeviceToNode(stack->Node, "mouclass");
  stack->StartStatus = ntsim::StartDevNode(stack->Node);
  Note(name + ": stack started: " + StatusName(stack->StartStatus));
  Note(name + std::string(": padfilter registered with padport: ") +
       (stack->Port->Registered ? "yes" : "no"));
  stacks_.push_back(std::move(stack));
  return stacks_.back().get();
}

NTSTATUS Machine::Unplug(Stack *stack) {
  NTSTATUS status = ntsim::RemoveDevNode(stack->Node);
  Note(stack->Name + ": stack removed: " + StatusName(status));
  return status;
}

padport::Device *Machine::Arrive(Stack *stack, const padport::DeviceSpec &spec) {
  padport::Device *device = stack->Port->Arrive(spec);
  ntsim::RunUntilIdle();
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", spec.DeviceCode);
  Note(stack->Name + ": device " + code + " announced: " + StatusName(device->ArrivalStatus) +
       (device->Arrived() ? " (packet routine set)" : ""));
  return device;
}

}  // namespace machine
