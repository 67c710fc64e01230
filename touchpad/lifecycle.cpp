// The library's entry point, the driver's opening and closing for the
// process, and the device exports that need no pad.
#include <new>

#include "feedthreads.h"
#include "tactodriver.h"

namespace {

// Two threads may open the driver at once; only one driver object may
// result, and none is seen before it is open.
CSectionLock DriverLock;

// At a process's end its other threads are gone, perhaps holding
// DriverLock: only the pointer's exchange decides who closes the driver.
void ShutdownDriver() {
  CTactoDriver *driver = DriverPointer.exchange(nullptr);
  if (driver == nullptr) return;
  // Pads still held keep their feeds, but their devices get their pointer back.
  StopCapturesAtUnload(driver);
  driver->CloseDriver();
  delete driver;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) {
  (void)hinstDLL;
  (void)lpvReserved;
  if (fdwReason == DLL_PROCESS_ATTACH) InitTouchpadAPI();
  if (fdwReason == DLL_PROCESS_DETACH) ShutdownDriver();
  return TRUE;
}

extern "C" {

BOOL WINAPI InitTouchpadAPI(void) {
  CLockGuard guard(&DriverLock);
  if (TheDriver() != nullptr) return TRUE;
  CTactoDriver *driver = new (std::nothrow) CTactoDriver;
  if (driver == nullptr) return FALSE;
  if (!driver->OpenDriver()) {
    driver->CloseDriver();
    delete driver;
    return FALSE;
  }
  DriverPointer.store(driver);
  return TRUE;
}

int WINAPI EnumDevices(EnumDevicesCallback callback, DWORD userData) {
  CTactoDriver *driver = TheDriver();
  if (driver == nullptr || callback == nullptr) return 0;
  return driver->EnumerateSlots(callback, userData);
}

DeviceId WINAPI GetActiveDevice(void) {
  CTactoDriver *driver = TheDriver();
  if (driver == nullptr) return DEVICEID_NONE;
  DeviceInfoBlock table;
  if (driver->GetDeviceInfo(&table) == nullptr) return DEVICEID_NONE;
  return DeviceIdOfSlot(SlotOfDeviceId(table.ActiveSlot));
}

}  // extern "C"
