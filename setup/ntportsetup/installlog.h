// The texts of the install log, apart from the file they go to.
#pragma once

#include <windows.h>

#include <string>

struct InstallResult;

// Each a header line and one line per bit set, in bit order.
std::string InstallErrorText(DWORD bits);
std::string ScanErrorText(DWORD bits);
std::string ConflictText(DWORD bits);
// One run of the log, "[START INSTALL]" to "[END INSTALL]".
std::string InstallLogRun(const InstallResult &result, const SYSTEMTIME &utc);
