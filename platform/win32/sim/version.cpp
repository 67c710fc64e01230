// The version each process's Win32 calls report, kept in the kernel's
// process attributes so that the layers above see the same one.
#include <algorithm>
#include <cstring>
#include <string>

#include "internal.h"

namespace win32sim {

namespace {

// std::stoul throws on empty or non-numeric text, so the attribute has to be set before this is
// called. VersionOf makes sure of that by testing the platform id first.
DWORD NumberAttribute(PEPROCESS process, const char *name) {
  return DWORD(std::stoul(ntsim::GetProcessAttribute(process, name)));
}

}  // namespace

void SetVersion(PEPROCESS process, const Version &version) {
  ntsim::SetProcessAttribute(process, kPlatformIdAttribute, std::to_string(version.PlatformId));
  ntsim::SetProcessAttribute(process, kMajorVersionAttribute, std::to_string(version.Major));
  ntsim::SetProcessAttribute(process, kMinorVersionAttribute, std::to_string(version.Minor));
  ntsim::SetProcessAttribute(process, kBuildNumberAttribute, std::to_string(version.Build));
  ntsim::SetProcessAttribute(process, kServicePackAttribute, version.ServicePack);
}

Version VersionOf(PEPROCESS process) {
  // The platform id stands for all five attributes, since SetVersion writes them together. A
  // process that has none reports kWindows2000 and never reaches std::stoul.
  if (ntsim::GetProcessAttribute(process, kPlatformIdAttribute).empty()) return kWindows2000;
  return {NumberAttribute(process, kPlatformIdAttribute),
          NumberAttribute(process, kMajorVersionAttribute),
          NumberAttribute(process, kMinorVersionAttribute),
          NumberAttribute(process, kBuildNumberAttribute),
          ntsim::GetProcessAttribute(process, kServicePackAttribute)};
}

bool IsWindows9x(PEPROCESS process) {
  return VersionOf(process).PlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

}  // namespace win32sim

extern "C" {

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation) {
  // Only the exact size of OSVERSIONINFOA is accepted, and a refusal leaves the caller's structure
  // untouched.
  if (lpVersionInformation == nullptr ||
      lpVersionInformation->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  win32sim::Version version = win32sim::VersionOf(PsGetCurrentProcess());
  lpVersionInformation->dwMajorVersion = version.Major;
  lpVersionInformation->dwMinorVersion = version.Minor;
  lpVersionInformation->dwBuildNumber = version.Build;
  lpVersionInformation->dwPlatformId = version.PlatformId;
  auto &csd = lpVersionInformation->szCSDVersion;
  // One byte is held back for the terminator: szCSDVersion has 128 bytes, so at most 127 are
  // copied. For "Service Pack 4" n is 14.
  size_t n = std::min(version.ServicePack.size(), sizeof csd - 1);
  std::memcpy(csd, version.ServicePack.data(), n);
  // As n is at most 127, this writes at least one zero, and it clears whatever the caller had left
  // behind the text.
  std::memset(csd + n, 0, sizeof csd - n);
  return TRUE;
}

}  // extern "C"
