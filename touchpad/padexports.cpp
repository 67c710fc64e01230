// The pad exports: a pad for a device, its release, and its retargeting.
#include <new>

#include "pads.h"
#include "tactodriver.h"

extern "C" {

HPAD WINAPI GetPad(DeviceId device) {
  CTactoDriver *driver = TheDriver();
  if (driver == nullptr) return nullptr;
  DeviceId resolved = driver->ResolveDeviceId(device);
  if (resolved == DEVICEID_NONE) return nullptr;
  // Made with the id just resolved, so that it never holds one that failed.
  CPad *pad = new (std::nothrow) CPad(resolved);
  if (pad == nullptr) return nullptr;
  if (!pad->Ready() || !PadRegistry.Insert(pad)) {
    delete pad;
    return nullptr;
  }
  return reinterpret_cast<HPAD>(pad);
}

BOOL WINAPI ReleasePad(HPAD pad) { return PadRegistry.Release(pad) ? TRUE : FALSE; }

DeviceId WINAPI SelectDevice(HPAD pad, DeviceId device) {
  CPadUse use(pad);
  CTactoDriver *driver = TheDriver();
  if (!use || driver == nullptr) return DEVICEID_NONE;
  DeviceId resolved = driver->ResolveDeviceId(device);
  if (resolved == DEVICEID_NONE) return DEVICEID_NONE;
  // The device may have gone since: the pad moves only to one still there.
  DeviceId again = driver->ResolveDeviceId(resolved);
  if (again == DEVICEID_NONE) return DEVICEID_NONE;
  use->SetId(again);
  return again;
}

}  // extern "C"
