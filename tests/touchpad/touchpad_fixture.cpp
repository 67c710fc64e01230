#include "touchpad_fixture.h"

#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace tptest {

Library::Library(PEPROCESS process) : process_(process) {
  ntsim::ScopedProcess as(process_);
  module_ = LoadLibraryA("touchpad.dll");
  if (module_ == nullptr) return;
#define TOUCHPAD_RESOLVE(name) \
  name = reinterpret_cast<decltype(name)>(GetProcAddress(module_, #name));
  TOUCHPAD_EXPORT_LIST(TOUCHPAD_RESOLVE)
#undef TOUCHPAD_RESOLVE
}

Library::~Library() { Free(); }

bool Library::Free() {
  if (module_ == nullptr) return false;
  ntsim::ScopedProcess as(process_);
  bool freed = FreeLibrary(module_) != FALSE;
  module_ = nullptr;
  return freed;
}

void KeptAtUnload(HPAD pad) {
#if defined(__SANITIZE_ADDRESS__)
  __lsan_ignore_object(pad);
#else
  (void)pad;
#endif
}

USHORT DeviceCode(int slot, Kind kind, int model) {
  static const USHORT pads[3][6] = {{0, 0x8004, 0x8007, 0x8008, 0x8005, 0x800A},
                                    {0, 0x8105, 0x8108, 0x8109, 0x8106, 0x810B},
                                    {0, 0x8204, 0x8205, 0x8206, 0x8207, 0x8208}};
  static const USHORT mice[3] = {0x0001, 0x0101, 0x0201};
  static const USHORT wheels[3] = {0x0002, 0x0103, 0x0202};
  int bus = slot == SLOT_PS2 ? 0 : slot <= SLOT_COM4 ? 1 : 2;
  switch (kind) {
    case Kind::Pad: return pads[bus][model];
    case Kind::Mouse: return mice[bus];
    default: return wheels[bus];
  }
}

UCHAR PortOfSlot(int slot) {
  return UCHAR(slot == SLOT_PS2 ? 0 : slot <= SLOT_COM4 ? slot - SLOT_COM1 : slot - SLOT_USB1);
}

void TouchpadTest::SetUp() {
  MachineTest::SetUp();
  shell_ = pc_->LogOn(user_);
}

void TouchpadTest::TearDown() {
  stacks_.clear();
  devices_.clear();
  win32sim::ClearCallFaults();
  win32sim::ClearOpenFaults();
  MachineTest::TearDown();
}

PEPROCESS TouchpadTest::Client(const win32sim::Version &version, const std::string &image) {
  return win32sim::NewProcess(image, pc_->UserSid(user_), version);
}

bool TouchpadTest::Plug(int slot, Kind kind, int model, USHORT firmware) {
  auto *stack = pc_->Plug("Pointer" + std::to_string(slot));
  padport::DeviceSpec spec{DeviceCode(slot, kind, model), PortOfSlot(slot),
                           USHORT(kind == Kind::Pad ? firmware : 0), 0};
  padport::Device *device = pc_->Arrive(stack, spec);
  stacks_[slot] = stack;
  devices_[slot] = device;
  return device != nullptr && device->Arrived();
}

void TouchpadTest::Suspend(int slot) {
  Port(slot)->Suspend(Device(slot));
  RunUntil([&] { return Device(slot)->LastChangeStatus != STATUS_PENDING; }, ntsim::Ms(1000));
  Device(slot)->LastChangeStatus = STATUS_PENDING;
}

void TouchpadTest::Remove(int slot) {
  Port(slot)->Remove(Device(slot));
  // A removal may wait for the device's deferred calls.
  RunUntil([&] { return Device(slot)->LastChangeStatus != STATUS_PENDING; }, ntsim::Ms(1000));
  Device(slot)->LastChangeStatus = STATUS_PENDING;
}

void TouchpadTest::Wake(int slot) {
  Port(slot)->ArriveAgain(Device(slot));
  ntsim::RunUntilIdle();
}

PETHREAD TouchpadTest::Thread(PEPROCESS process, std::function<void()> body,
                              const std::string &name) {
  return win32sim::StartThread(
      process,
      [body = std::move(body)]() -> DWORD {
        body();
        return 0;
      },
      name);
}

}  // namespace tptest
