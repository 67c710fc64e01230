// ntportsetup's inside: the install result record that installproc fills and
// the log writer reads, the install steps, and the library's strings.
#pragma once

#include <windows.h>

// Filled by installproc in step order; when RebootPending is 1 nothing else is.
struct InstallResult {
  DWORD RebootPending;
  DWORD BackupFailed;
  DWORD ScanResult;    // devices given the touchpad description, or SCAN_* bits
  DWORD SerialErrors;  // INSTALL_* bits
  DWORD Ps2Errors;
  DWORD SerialFound;
  DWORD Ps2Found;
  DWORD ClassParameters;
  DWORD Conflicts;  // CONFLICT_* bits and the count of Run values deleted
};
static_assert(sizeof(InstallResult) == 36, "nine DWORDs");

// Device-install error bits, one per attempt.
constexpr DWORD INSTALL_NO_GUID = 0x1;
constexpr DWORD INSTALL_NO_DEVICE_LIST = 0x2;
constexpr DWORD INSTALL_NO_GET_PARAMS = 0x4;
constexpr DWORD INSTALL_NO_SET_PARAMS = 0x8;
constexpr DWORD INSTALL_NO_DRIVER = 0x10;
constexpr DWORD INSTALL_NO_INSTANCE = 0x20;
constexpr DWORD INSTALL_NOT_REGISTERED = 0x40;
constexpr DWORD INSTALL_NO_REGISTRY_KEY = 0x80;
constexpr DWORD INSTALL_CLASS_INSTALLER = 0x100;
constexpr DWORD INSTALL_NO_KEY_DELETE = 0x200;

// Scan results above the largest count.
constexpr DWORD SCAN_MAX_COUNT = 15;
constexpr DWORD SCAN_NO_GUID = 0x10;
constexpr DWORD SCAN_NO_DEVICE_LIST = 0x20;

// Conflicting-software results.
constexpr DWORD CONFLICT_RUN_COUNT_MASK = 0x1F;
constexpr DWORD CONFLICT_HANDLERS_REMOVED = 0x20;
constexpr DWORD CONFLICT_NO_RUN_KEY = 0x40;
constexpr DWORD CONFLICT_NO_HANDLER_KEY = 0x80;
constexpr DWORD CONFLICT_NO_UNINSTALL_KEY = 0x100;
constexpr DWORD CONFLICT_UNINSTALLED = 0x200;

enum class PortKind { Serial, Ps2 };

// The install steps (install.cpp).
DWORD check_reboot_flag();
DWORD backup_services();
DWORD scan_devices();
DWORD search_for_serial();
DWORD search_for_ps2();
DWORD install_port_driver(const char *infPath, PortKind kind);
DWORD set_class_parameters();
void mark_restart_and_reset_buttons();
// conflicts.cpp
DWORD remove_conflicting_programs();
// installlog.cpp
void write_install_log(const InstallResult &result);

// String ids of the library's string tables (strings.cpp).
constexpr UINT IDS_SHUTDOWN_QUESTION = 1;
constexpr UINT IDS_SHUTDOWN_CAPTION = 2;
constexpr UINT IDS_SHUTDOWN_MESSAGE = 3;
constexpr UINT IDS_CANNOT_SHUTDOWN_CAPTION = 4;
constexpr UINT IDS_CANNOT_SHUTDOWN_TEXT = 5;
constexpr UINT IDS_SHUTDOWN_QUESTION_EDITION = 6;

extern HINSTANCE g_instance;

// SETUPAPI.DLL's entry points, bound at load (setupapibinding.cpp).
bool BindSetupApi();
void UnbindSetupApi();
