// The touchpad library on a whole simulated PC: user programs that load
// touchpad.dll through the loader and find its exports by name, devices
// plugged into any of the 13 slots, suspended and removed, and threads of
// the programs that call the library while the test drives the machine.
#pragma once

#include <windows.h>

#include <padproto.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "driver_spy.h"
#include "machine_fixture.h"
#include "touchpad.h"
#include "win32sim.h"

namespace tptest {

// Every export, in the ASCII order of the names: ordinal i + 1 for the i-th.
#define TOUCHPAD_EXPORT_LIST(X)                                                                   \
  X(CreateCallback) X(CreateFeed) X(CreateNotify) X(DestroyFeed) X(DestroyNotify)                 \
  X(EnableWindowsCursor) X(EnumDevices) X(GetAcceleration) X(GetActiveDevice) X(GetData)          \
  X(GetDeviceType) X(GetDoubleTapDuration) X(GetEdgeMaxX) X(GetEdgeMaxY) X(GetEdgeMinX)           \
  X(GetEdgeMinY) X(GetFirmwareRev) X(GetMaxX) X(GetMaxY) X(GetMinX) X(GetMinY) X(GetPad)          \
  X(GetPadMaxX) X(GetPadMaxY) X(GetPadMinX) X(GetPadMinY) X(GetPadType) X(GetPressureMax)         \
  X(GetPressureTouch) X(GetProcessedBufferSize) X(GetRawBufferSize) X(GetRotation)                \
  X(GetSampleRate) X(GetScrollLines) X(GetScrollType) X(GetSensitivity) X(GetSingleTapDuration)   \
  X(InitTouchpadAPI) X(IsDataZoomScrollEnabled) X(IsDragLockEnabled) X(IsDragSndEnabled)          \
  X(IsDriverPresent) X(IsExtRgnSndEnabled) X(IsHScrollEnabled) X(IsLTapSndEnabled)                \
  X(IsPenEnabled) X(IsRTapSndEnabled) X(IsTactoExtEnabled) X(IsTapEnabled) X(IsTouchpad)          \
  X(IsVScrollEnabled) X(IsZoomScrollEnabled) X(ReleasePad) X(SelectDevice) X(SetFeedResolution)   \
  X(SetProcessedBufferSize) X(SetRawBufferSize) X(SetSampleRate) X(StartFeed) X(StopFeed)

// The library in one program, as the program loads it: by file name, each
// export found by its name. Freed when it goes, in its program.
class Library {
 public:
  explicit Library(PEPROCESS process);
  ~Library();
  Library(const Library &) = delete;
  Library &operator=(const Library &) = delete;

  bool Loaded() const { return module_ != nullptr; }
  HMODULE Module() const { return module_; }
  PEPROCESS Process() const { return process_; }
  // Frees it now, in its program; true when FreeLibrary succeeded.
  bool Free();

#define TOUCHPAD_MEMBER(name) decltype(&::name) name = nullptr;
  TOUCHPAD_EXPORT_LIST(TOUCHPAD_MEMBER)
#undef TOUCHPAD_MEMBER

 private:
  PEPROCESS process_;
  HMODULE module_ = nullptr;
};

enum class Kind { Pad, Mouse, Wheel };

// The device code padport announces for a device of `kind` in `slot`.
USHORT DeviceCode(int slot, Kind kind, int model);
// What padport calls the port of a slot on its bus.
UCHAR PortOfSlot(int slot);
// The id the library gives the device in `slot`.
inline DeviceId IdOfSlot(int slot) {
  int bus = slot == SLOT_PS2 ? BUS_PS2 : slot <= SLOT_COM4 ? BUS_SERIAL : BUS_USB;
  return DeviceId(bus << 16 | slot);
}

class TouchpadTest : public testsupport::MachineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A user program of the logged-on user.
  PEPROCESS Client(const win32sim::Version &version = win32sim::kWindows2000,
                   const std::string &image = "client.exe");

  // A device in `slot`, on a stack of its own; false when padfilter refused it.
  bool Plug(int slot, Kind kind, int model = PAD_MODEL_ROVERHERON, USHORT firmware = 0x0402);
  void Suspend(int slot);
  void Remove(int slot);
  // A suspended device comes back.
  void Wake(int slot);
  padport::Device *Device(int slot) { return devices_.at(slot); }
  padport::Port *Port(int slot) { return stacks_.at(slot)->Port; }

  // A thread of `process` that runs `body` and ends.
  PETHREAD Thread(PEPROCESS process, std::function<void()> body, const std::string &name = "caller");
  static bool RunUntil(const std::function<bool()> &done, LONGLONG limit = ntsim::Ms(60000)) {
    return ntsim::RunUntil(done, limit);
  }
  static bool Ended(PETHREAD thread) { return ntsim::ThreadEnded(thread); }

  std::string user_ = "alice";
  PEPROCESS shell_ = nullptr;

 private:
  std::map<int, machine::Machine::Stack *> stacks_;
  std::map<int, padport::Device *> devices_;
};

// A pad left to the library's unload, which by design does not destroy
// it: the leak checker is told it is kept on purpose.
void KeptAtUnload(HPAD pad);

// The requests of a kind that reached padfilter's control device.
inline size_t Requests(const testsupport::DriverSpy &spy, ULONG code) {
  return spy.Of(code).size();
}

}  // namespace tptest
