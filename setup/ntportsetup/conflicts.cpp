// Other makers' mouse software that would fight the touchpad's driver: the
// Mouse control panel's page handlers, programs started at logon, uninstall
// entries, and the Windows 9x mouse driver named in the VxD settings.
#include <cstring>

#include "ntportsetup.h"

namespace {

const char kHandlers[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Controls Folder\\Mouse\\shellex\\"
    "PropertySheetHandlers";
const char *const kHandlerNames[] = {"Basics", "Productivity", "StepSaver", "Visibilty",
                                     "Wheel",  "Logitech",     "SynTP"};
const char kRun[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const char *const kRunValues[] = {"MSWHEEL", "POINTER", "TIPS", "EM_EXEC", "SynTPenh", "AlpsPoint"};
const char kUninstall[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char *const kUninstallEntries[] = {"Intellipoint", "Logitech", "MouseWare", "AlpsPointDevice"};

}  // namespace

DWORD remove_conflicting_programs() {
  DWORD result = 0;
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kHandlers, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
    result = CONFLICT_NO_HANDLER_KEY;
  } else {
    int deleted = 0;
    for (const char *name : kHandlerNames)
      if (RegDeleteKeyA(key, name) == ERROR_SUCCESS) ++deleted;
    if (deleted > 4) result = CONFLICT_HANDLERS_REMOVED;
    RegCloseKey(key);
  }

  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRun, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
    result += CONFLICT_NO_RUN_KEY;
  } else {
    for (const char *name : kRunValues)
      if (RegDeleteValueA(key, name) == ERROR_SUCCESS) result += 1;
    RegCloseKey(key);
  }

  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstall, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
    result += CONFLICT_NO_UNINSTALL_KEY;
  } else {
    bool any = false;
    for (const char *name : kUninstallEntries)
      if (RegDeleteKeyA(key, name) == ERROR_SUCCESS) any = true;
    if (any) result += CONFLICT_UNINSTALLED;
    RegCloseKey(key);
  }

  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\VxD\\LMOUSE", 0,
                    KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    static const char kMouse[] = "*vmouse";
    RegSetValueExA(key, "StaticVxD", 0, REG_SZ, reinterpret_cast<const BYTE *>(kMouse),
                   sizeof kMouse);
    RegCloseKey(key);
  }
  return result;
}
