// NEWDEV.DLL: a driver update for every present device with a hardware id,
// from an INF that offers it a driver.
#define WINNEWDEVAPI __attribute__((visibility("default")))
#include <newdev.h>

#include <winresrc.h>

#include "internal.h"

// The wording setup programs borrow for installing drivers.
BEGIN_STRINGTABLE
  STRINGTABLE_ENTRY(2079, "Please wait while the drivers for your hardware are installed.")
END_STRINGTABLE

using namespace setupsim;
using namespace setupsim::impl;

extern "C" {

// The INF is read once and offered to each device in turn. Nothing is copied; an update here is
// the INF path noted in the device's state.
BOOL WINAPI UpdateDriverForPlugAndPlayDevicesA(HWND hwndParent, LPCSTR HardwareId,
                                                LPCSTR FullInfPath, DWORD InstallFlags,
                                                PBOOL bRebootRequired) {
  (void)hwndParent;
  (void)InstallFlags;
  if (!Enter("UpdateDriverForPlugAndPlayDevicesA", HardwareId ? HardwareId : "")) return FALSE;
  if (HardwareId == nullptr || FullInfPath == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD error = ERROR_SUCCESS;
  std::unique_ptr<Inf> inf = ReadInf(FullInfPath, &error);
  if (inf == nullptr) {
    SetLastError(error);
    return FALSE;
  }
  bool found = false, reboot = false;
  for (auto &m : St().Devices) {
    // A matching device counts as found even when the INF has no driver for it, and the call then
    // succeeds with that device unchanged. ERROR_NO_SUCH_DEVINST is kept for no match at all.
    if (!m.Description.Present || m.State.Removed || !IdMatches(m.Description, HardwareId)) continue;
    found = true;
    if (DriversFor(*inf, m.Description).empty()) continue;
    m.State.InstalledInf = FullInfPath;
    // Clearing this keeps a section left by an earlier DIF_INSTALLDEVICE from standing beside the
    // new INF's path.
    m.State.InstalledSection.clear();
    // One updated device that needs a reboot is enough.
    reboot = reboot || m.Description.NeedsReboot;
  }
  if (!found) {
    SetLastError(ERROR_NO_SUCH_DEVINST);
    return FALSE;
  }
  if (bRebootRequired) *bRebootRequired = reboot;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // extern "C"
