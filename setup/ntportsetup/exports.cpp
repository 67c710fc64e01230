// ntportsetup's exports: the port-driver setup, the conflicting-software
// removal alone, the shutdown prompt and a test box.
#include "ntportsetup.h"

#define NTPORTSETUP_API extern "C" __declspec(dllexport)

LONG shutdown_prompt(HWND window);

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    g_instance = instance;
    return BindSetupApi();
  }
  if (reason == DLL_PROCESS_DETACH) {
    UnbindSetupApi();
    return TRUE;
  }
  return FALSE;
}

// Prepares the machine for the touchpad's NT 4 drivers, once per restart.
NTPORTSETUP_API LONG WINAPI installproc(HWND window, LONG *unused, char *infPath) {
  (void)window;
  (void)unused;
  InstallResult r{};
  r.RebootPending = check_reboot_flag();
  if (!r.RebootPending) {
    r.BackupFailed = backup_services();
    r.ScanResult = scan_devices();
    r.SerialFound = search_for_serial();
    if (r.SerialFound) r.SerialErrors = install_port_driver(infPath, PortKind::Serial);
    r.Ps2Found = search_for_ps2();
    // A machine without any legacy mouse gets the PS/2 device.
    if (r.Ps2Found || !r.SerialFound) r.Ps2Errors = install_port_driver(infPath, PortKind::Ps2);
    r.ClassParameters = set_class_parameters();
    r.Conflicts = remove_conflicting_programs();
    mark_restart_and_reset_buttons();
  }
  write_install_log(r);
  return 1;
}

NTPORTSETUP_API LONG WINAPI removeitems(HWND window, LONG *unused, char *text) {
  (void)window;
  (void)unused;
  (void)text;
  remove_conflicting_programs();
  return 1;
}

NTPORTSETUP_API LONG WINAPI shutdownsys(HWND window, LONG *unused, char *text) {
  (void)unused;
  (void)text;
  return shutdown_prompt(window);
}

NTPORTSETUP_API LONG WINAPI myfunction(HWND window, LONG *unused, char *text) {
  (void)window;
  (void)unused;
  (void)text;
  MessageBoxA(nullptr, "this is a test", "TEST", MB_OK);
  return 0;
}
