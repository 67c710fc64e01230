// The install log: one run per installproc call appended to VelmLog.txt in
// the Windows folder, from the result record.
#include <cstdio>
#include <cstring>
#include <string>

#include "installlog.h"
#include "ntportsetup.h"

namespace {

struct BitText {
  DWORD Bit;
  const char *Line;
};

const BitText kInstallErrors[] = {
    {0x1, "   Couldn't resolve GUID id from name\n"},
    {0x2, "   Couldn't create device list\n"},
    {0x4, "   Couldn't retrieve device install params\n"},
    {0x8, "   Couldn't set device install params\n"},
    {0x10, "   Couldn't select driver for device\n"},
    {0x20, "   Couldn't create new device instance\n"},
    {0x40, "   Couldn't register new device instance\n"},
    {0x80, "   Couldn't create device registry key\n"},
    {0x100, "   Couldn't execute the class installer\n"},
    {0x200, "   Couldn't delete device registry key\n"},
};

const BitText kScanErrors[] = {
    {0x10, "  Couldn't resolve GUID id from name\n"},
    {0x20, "  Couldn't retrieve class devices\n"},
    {0x40, "  Couldn't remove previous Velmor PS2 device\n"},
    {0x80, "  Coudln't remove previous Velmor serial device\n"},
    {0x100, "  Couldn't change previous device properties (should not affect install)\n"},
};

const BitText kConflictResults[] = {
    {0x20, "  Microsoft Intellipoint Control Extensions removed\n"},
    {0x40, "  ERROR: Couldn't open registry run key, conflicting programs will not be removed\n"},
    {0x80, "  ERROR: Couldn't open shellex key, conflicting controlpanels will not be removed\n"},
    {0x100, "  ERROR: Couldn't open uninstall key, conflicting programs will not be uninstalled\n"},
    {0x200, "  Microsoft Intellipoint Successfully removed\n"},
};

template <size_t N>
std::string BitsText(const char *header, const BitText (&table)[N], DWORD bits) {
  std::string text = header;
  for (const BitText &b : table)
    if (bits & b.Bit) text += b.Line;
  return text;
}

// Appends as fopen's "a+" does: every write goes to the end.
class LogFile {
 public:
  explicit LogFile(const char *path)
      : file_(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~LogFile() {
    if (IsOpen()) CloseHandle(file_);
  }
  LogFile(const LogFile &) = delete;
  LogFile &operator=(const LogFile &) = delete;
  bool IsOpen() const { return file_ != INVALID_HANDLE_VALUE; }
  void Write(const std::string &text) {
    DWORD written = 0;
    SetFilePointer(file_, 0, nullptr, FILE_END);
    WriteFile(file_, text.data(), DWORD(text.size()), &written, nullptr);
  }

 private:
  HANDLE file_;
};

}  // namespace

std::string InstallErrorText(DWORD bits) { return BitsText("-- ERROR:\n", kInstallErrors, bits); }
std::string ScanErrorText(DWORD bits) { return BitsText("-- ERROR:\n", kScanErrors, bits); }
std::string ConflictText(DWORD bits) { return BitsText("-- RESULTS:\n", kConflictResults, bits); }

std::string InstallLogRun(const InstallResult &r, const SYSTEMTIME &utc) {
  std::string log = "[START INSTALL]\n\n";
  char line[400];
  std::snprintf(line, sizeof line, "%d:%d:%d, %d/%d/%d\n\n", utc.wHour, utc.wMinute, utc.wSecond,
                utc.wMonth, utc.wDay, utc.wYear);
  log += line;
  log += "check_reboot_flag()\n";
  if (r.RebootPending) {
    log += "-- SKIP:  Driver install skipped.\nSoftware already installed, waiting for reboot.\n\n";
  } else {
    log += "-- PASS:\n\n";
    log += "backup_services()\n";
    log += r.BackupFailed ? "-- FAIL:  Couldn't backup current mouse services.\n\n" : "-- PASS:\n\n";
    log += "scan_devices()\n";
    if (r.ScanResult > SCAN_MAX_COUNT) {
      log += ScanErrorText(r.ScanResult) + "\n";
    } else if (r.ScanResult > 0) {
      std::snprintf(line, sizeof line, "-- PASS:  %d Device(s) found and prepared for install.\n\n",
                    int(r.ScanResult));
      log += line;
    } else {
      log += "-- PASS:\n\n";
    }
    log += "remove_conflicting_programs()\n";
    std::snprintf(line, sizeof line, "-- %d Conflicting program(s) found and removed.\n",
                  int(r.Conflicts & CONFLICT_RUN_COUNT_MASK));
    log += line;
    log += ConflictText(r.Conflicts) + "\n";

    log += "\nsearch_for_serial()\n";
    if (r.SerialFound) {
      log += "-- PASS:  Continue with serial install.\n\n";
      log += "install_serial_driver()\n";
      log += r.SerialErrors ? InstallErrorText(r.SerialErrors) + "\n" : "-- PASS:\n\n";
    } else {
      log += "-- SKIP:  No serial mice have ever been installed.\nSkipping Serial install.\n\n";
    }
    log += "search_for_ps2()\n";
    if (r.Ps2Found || !r.SerialFound) {
      log += "-- PASS:  Continue with PS2 install.\n\n";
      log += "install_ps2_driver()\n";
      log += r.Ps2Errors ? InstallErrorText(r.Ps2Errors) + "\n" : "-- PASS:\n\n";
    } else {
      log += "-- SKIP:  No PS/2 mice have ever been installed.\nSkipping PS/2 install.\n\n";
    }
  }
  log += "\n[END INSTALL]\n\n";
  return log;
}

void write_install_log(const InstallResult &result) {
  char path[273];
  UINT n = GetWindowsDirectoryA(path, sizeof path);
  static const char kName[] = "\\VelmLog.txt";
  // A longer folder, or one the name no longer fits behind, gets no log.
  if (n == 0 || n >= sizeof path || n + sizeof kName > sizeof path) return;
  std::memcpy(path + n, kName, sizeof kName);
  LogFile file(path);
  if (!file.IsOpen()) return;
  SYSTEMTIME utc;
  GetSystemTime(&utc);
  file.Write(InstallLogRun(result, utc));
}
