/*
 * Boots the simulated kernel, loads the drivers and then runs pointer stacks and user programs on
 * top of them. The constructor must finish before a stack is plugged, since each stack is built
 * from the drivers it loaded; devices then arrive on a stack's port, and the mouse records that
 * come up move the desktop first and reach the registered listeners second. Steps that start
 * something run the simulation until idle, so callers see settled state, and the outcomes go to a
 * shared log.
 */
#include "machine.h"

#include <windows.h>

#include <cstdio>

#include "simregistry.h"
#include "tacto9x.h"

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
      // Any other status is shown as eight hex digits, so STATUS_UNSUCCESSFUL gives "0xC0000001";
      // the cast is there because NTSTATUS is signed and %lX takes an unsigned long.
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
  // The desktop's cursor and buttons follow what the pointer stacks report.
  ntsim::SetMouseListener([this](ntsim::DevNode *node, const MOUSE_INPUT_DATA &record) {
    win32sim::ApplyMouseInput(record);
    for (auto &listener : mouseListeners_) listener(node, record);
  });
  // The linked-in entry has to be registered under the image name before LoadDriver asks for that
  // name below.
  if (options.PadfilterEntry) ntsim::RegisterBuiltInImage("padfilter.sys", options.PadfilterEntry);
  // 9x programs reach the driver through its 9x device.
  tacto9x::Install();
  // When this is off, padfilterStatus_ stays STATUS_PENDING and padfilter_ stays null, which makes
  // Plug build stacks without the filter.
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
  // Programs still running are ended as at a shutdown, so that their
  // handles close before the kernel goes.
  for (auto &[name, user] : users_) EndUserPrograms(user.Sid);
  // The listener captured this object, so it is removed before the members go.
  ntsim::SetMouseListener(nullptr);
  padport::Stop();
  ntsim::Shutdown();
}

Machine::Stack *Machine::Plug(const std::string &name, const padport::Script &script) {
  auto stack = std::make_unique<Stack>();
  stack->Name = name;
  // The script applies to the next port created, so it must be set before padport's AddDevice
  // below. Devices are then added from the bottom up: padport, padfilter, mouclass.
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
  // Stacks are held by unique_ptr, so the pointer returned here stays valid when the vector grows.
  stacks_.push_back(std::move(stack));
  return stacks_.back().get();
}

NTSTATUS Machine::Unplug(Stack *stack) {
  NTSTATUS status = ntsim::RemoveDevNode(stack->Node);
  // The Stack record stays in stacks_ after removal; only its node is gone.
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

std::string Machine::UserSid(const std::string &user) {
  auto it = users_.find(user);
  if (it != users_.end()) return it->second.Sid;
  // The size is read before the new entry is inserted: the first user gets 1001, the second 1002.
  // Entries are never erased, so no SID is given out twice.
  std::string sid = "S-1-5-21-1000-" + std::to_string(1001 + users_.size());
  users_[user].Sid = sid;
  return sid;
}

PEPROCESS Machine::LogOn(const std::string &user, const win32sim::Version &version) {
  std::string sid = UserSid(user);
  User &u = users_[user];
  // A shell that still runs is returned as it is, and the version passed in is then ignored.
  if (u.Shell != nullptr && !win32sim::ProcessEnded(u.Shell)) return u.Shell;
  ntsim::registry::CreateKey(ntsim::registry::UserHive(sid));
  u.Shell = win32sim::NewProcess("explorer.exe", sid, version);
  Note(user + " logged on");
  return u.Shell;
}

PEPROCESS Machine::Start(PEPROCESS from, const std::string &commandLine) {
  size_t before = win32sim::Launches().size();
  // WinExec has to run inside the calling process, hence a thread there. The command line is
  // captured by copy because the wait below can time out while the thread still needs it.
  PETHREAD thread = win32sim::StartThread(
      from, [commandLine] { return DWORD(WinExec(commandLine.c_str(), SW_SHOWNORMAL)); }, "start");
  ntsim::RunUntil([thread] { return ntsim::ThreadEnded(thread); }, ntsim::Ms(60000));
  ntsim::RunUntilIdle();
  auto launches = win32sim::Launches();
  // With three launches before the call, a fourth entry at index 3 is the one wanted; no new entry
  // means nothing started.
  if (launches.size() <= before) return nullptr;
  // The program's own launch: what it started in turn comes after it.
  PEPROCESS started = launches[before].Started;
  if (started != nullptr) programs_.push_back(started);
  Note(commandLine + (started ? " started" : " did not start"));
  return started;
}

void Machine::EndUserPrograms(const std::string &sid) {
  // The processes are gathered before any is ended, so the loop does not walk a list that its own
  // work changes.
  std::vector<PEPROCESS> running;
  for (PEPROCESS p : ntsim::Processes())
    if (ntsim::UserOf(p) == sid && !ntsim::ProcessEnding(p)) running.push_back(p);
  for (PEPROCESS p : running) win32sim::TerminateProcessOf(p, 0);
  ntsim::RunUntil(
      [&] {
        for (PEPROCESS p : running)
          if (!ntsim::ProcessEnded(p)) return false;
        return true;
      },
      ntsim::Ms(600000));
}

win32sim::LogoffResult Machine::LogOff(const std::string &user) {
  std::string sid = UserSid(user);
  win32sim::LogoffResult result = win32sim::Logoff(sid);
  ntsim::RunUntilIdle();
  EndUserPrograms(sid);
  // Clearing the shell makes the next LogOn create a new one, while the SID and hive stay the
  // same.
  users_[user].Shell = nullptr;
  Note(user + " logged off");
  return result;
}

}  // namespace machine
