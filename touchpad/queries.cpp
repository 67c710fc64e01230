// The query exports: a pad's ranges and its device's settings, type and
// firmware. Each settings query reads the device's record afresh, into a
// record of its own, and answers 0 on any failure; a handle that is not a
// pad sends nothing.
#include "pads.h"
#include "tactodriver.h"

namespace {

template <typename Result, typename Field>
Result FromSettings(HPAD handle, Field field) {
  CPadUse pad(handle);
  CTactoDriver *driver = TheDriver();
  if (!pad || driver == nullptr) return 0;
  DeviceSettings settings;
  if (driver->ReadSettings(SlotOfDeviceId(pad->Id()), &settings) == nullptr) return 0;
  return Result(field(settings));
}

// The same for every pad; 0 for a handle that is not one.
template <typename Result>
Result Constant(HPAD handle, Result value) {
  return IsRegisteredPad(handle) ? value : Result(0);
}

DWORD PadDeviceType(HPAD handle) {
  CPadUse pad(handle);
  CTactoDriver *driver = TheDriver();
  if (!pad || driver == nullptr) return DEVTYPE_NONE;
  return driver->TypeOfDevice(pad->Id());
}

BOOL SoundOn(const DeviceSettings &s, WORD flag) { return (s.SoundFlags & flag) != 0; }

}  // namespace

extern "C" {

// ---- Coordinate ranges and fixed answers ----

WORD WINAPI GetMinX(HPAD pad) { return Constant<WORD>(pad, 0); }
WORD WINAPI GetMaxX(HPAD pad) { return Constant<WORD>(pad, 2047); }
WORD WINAPI GetMinY(HPAD pad) { return Constant<WORD>(pad, 0); }
WORD WINAPI GetMaxY(HPAD pad) { return Constant<WORD>(pad, 1535); }
// The driver's inner edge bounds, in raw units.
WORD WINAPI GetEdgeMinX(HPAD pad) { return Constant<WORD>(pad, 180); }
WORD WINAPI GetEdgeMaxX(HPAD pad) { return Constant<WORD>(pad, 1868); }
WORD WINAPI GetEdgeMinY(HPAD pad) { return Constant<WORD>(pad, 240); }
WORD WINAPI GetEdgeMaxY(HPAD pad) { return Constant<WORD>(pad, 1356); }
WORD WINAPI GetPressureMax(HPAD pad) { return Constant<WORD>(pad, 128); }
WORD WINAPI GetPressureTouch(HPAD pad) { return Constant<WORD>(pad, 18); }
WORD WINAPI GetPadMinX(HPAD pad) { return Constant<WORD>(pad, 0); }
WORD WINAPI GetPadMaxX(HPAD pad) { return Constant<WORD>(pad, 0); }
WORD WINAPI GetPadMinY(HPAD pad) { return Constant<WORD>(pad, 0); }
WORD WINAPI GetPadMaxY(HPAD pad) { return Constant<WORD>(pad, 0); }
WORD WINAPI GetSampleRate(HPAD pad) { return Constant<WORD>(pad, 0); }
DWORD WINAPI SetSampleRate(HPAD pad, DWORD rate) {
  (void)rate;
  return Constant<DWORD>(pad, 0);
}
BOOL WINAPI IsPenEnabled(HPAD pad) { return Constant<BOOL>(pad, FALSE); }

// ---- The device ----

DWORD WINAPI GetPadType(HPAD pad) { return PadDeviceType(pad); }
BOOL WINAPI IsTouchpad(HPAD pad) { return PadDeviceType(pad) == DEVTYPE_TOUCHPAD; }

DWORD WINAPI GetFirmwareRev(HPAD handle) {
  CPadUse pad(handle);
  CTactoDriver *driver = TheDriver();
  if (!pad || driver == nullptr) return 0;
  SlotCommand command{SlotOfDeviceId(pad->Id()), 0};
  DWORD bytes = 0;
  if (!driver->SendRequest(REQUEST_GET_FIRMWARE, &command, sizeof command, &command,
                           sizeof command, &bytes) ||
      bytes != sizeof command)
    return 0;
  return command.Command;
}

DWORD WINAPI GetDeviceType(DeviceId device) {
  CTactoDriver *driver = TheDriver();
  return driver ? driver->TypeOfDevice(device) : DEVTYPE_NONE;
}

BOOL WINAPI IsDriverPresent(void) { return TheDriver() != nullptr; }

// ---- Settings ----

BYTE WINAPI GetAcceleration(HPAD pad) {
  return FromSettings<BYTE>(pad, [](const DeviceSettings &s) { return s.Acceleration & 0xFF; });
}
DWORD WINAPI GetSingleTapDuration(HPAD pad) {
  return FromSettings<DWORD>(pad, [](const DeviceSettings &s) { return s.SingleTapTime; });
}
DWORD WINAPI GetDoubleTapDuration(HPAD pad) {
  return FromSettings<DWORD>(pad, [](const DeviceSettings &s) { return s.DoubleTapTime; });
}
WORD WINAPI GetRotation(HPAD pad) {
  return FromSettings<WORD>(pad, [](const DeviceSettings &s) { return s.Rotation; });
}
WORD WINAPI GetSensitivity(HPAD pad) {
  return FromSettings<WORD>(pad, [](const DeviceSettings &s) { return s.PointerSensitivity; });
}
BYTE WINAPI GetScrollLines(HPAD pad) {
  return FromSettings<BYTE>(pad, [](const DeviceSettings &s) { return s.ScrollLines; });
}
DWORD WINAPI GetScrollType(HPAD pad) {
  return FromSettings<DWORD>(pad, [](const DeviceSettings &s) {
    return s.ScrollType <= 2 ? s.ScrollType : 0;
  });
}
BOOL WINAPI IsTapEnabled(HPAD pad) {
  return FromSettings<BOOL>(pad, [](const DeviceSettings &s) { return s.EnableTap == 1; });
}
BOOL WINAPI IsDragLockEnabled(HPAD pad) {
  return FromSettings<BOOL>(pad, [](const DeviceSettings &s) { return s.MotionExtenders == 2; });
}
BOOL WINAPI IsTactoExtEnabled(HPAD pad) {
  return FromSettings<BOOL>(pad, [](const DeviceSettings &s) { return s.MotionExtenders == 1; });
}
BOOL WINAPI IsVScrollEnabled(HPAD pad) {
  return FromSettings<BOOL>(pad, [](const DeviceSettings &s) { return s.ScrollVertical != 0; });
}
BOOL WINAPI IsHScrollEnabled(HPAD pad) {
  return FromSettings<BOOL>(pad, [](const DeviceSettings &s) { return s.ScrollHor != 0; });
}
BOOL WINAPI IsZoomScrollEnabled(HPAD pad) {
  return FromSettings<BOOL>(pad, [](const DeviceSettings &s) { return s.ScrollZoom != 0; });
}
BOOL WINAPI IsDataZoomScrollEnabled(HPAD pad) {
  return FromSettings<BOOL>(pad, [](const DeviceSettings &s) { return s.ScrollDataZoom != 0; });
}
BOOL WINAPI IsLTapSndEnabled(HPAD pad) {
  return FromSettings<BOOL>(pad, [](const DeviceSettings &s) { return SoundOn(s, SOUND_FLAG_LEFT_TAP); });
}
BOOL WINAPI IsRTapSndEnabled(HPAD pad) {
  return FromSettings<BOOL>(pad, [](const DeviceSettings &s) { return SoundOn(s, SOUND_FLAG_RIGHT_TAP); });
}
BOOL WINAPI IsDragSndEnabled(HPAD pad) {
  return FromSettings<BOOL>(pad, [](const DeviceSettings &s) { return SoundOn(s, SOUND_FLAG_DRAG); });
}
BOOL WINAPI IsExtRgnSndEnabled(HPAD pad) {
  return FromSettings<BOOL>(pad, [](const DeviceSettings &s) {
    return SoundOn(s, SOUND_FLAG_EXTENDED_REGION);
  });
}

}  // extern "C"
