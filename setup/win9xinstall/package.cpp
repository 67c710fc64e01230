// The driver package of the running Windows version: its folders, the
// redistributable Setup API files of Windows 95, the hand-over to
// driverrefresh, and the agent's start-up entries an uninstall removes.
#include <windows.h>
#include <fileapi.h>
#include <msiquery.h>

#include <cstring>
#include <initializer_list>

#include "setuphelpers.h"
#include "win9xinstall.h"

namespace {

constexpr DWORD kModeUpdate = 1;
constexpr DWORD kModeUninstall = 2;

struct Package {
  const char *MediaFolder;    // under SOURCEDIR
  const char *PackageFolder;  // under INSTALLDIR
  const char *InfName;        // in the package folder
  const char *MediaInf;       // under SOURCEDIR, when the package folder cannot be made
};

// By GetWin9xVersion's code, 1 to 3.
const Package kPackages[] = {
    {"Win95", "Driver95", "tacto95.inf", "Win95\\tacto95.inf"},
    {"Win98", "Driver98", "tacto.inf", "Win98\\tacto.inf"},
    {"WinME", "DriverME", "tacto.inf", "WinME\\tacto.inf"},
};

constexpr const char *kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr int kMaxAgentValues = 3;

}  // namespace

int GetWin9xVersion() {
  OSVERSIONINFOA info;
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  GetVersionExA(&info);
  if (!GetVersionExA(&info)) return 0;
  if (info.dwPlatformId != VER_PLATFORM_WIN32_WINDOWS || info.dwMajorVersion != 4) return 0;
  if (info.dwMinorVersion == 90) return 3;
  if (info.dwMinorVersion == 10) return 2;
  if (info.dwMinorVersion < 10) return 1;
  return 0;
}

BOOL PrepareDriverFolder(const char *path, BOOL remove) {
  BOOL removed = FALSE;
  WIN32_FIND_DATAA found;
  HANDLE self = FindFirstFileA(path, &found);
  if (self != INVALID_HANDLE_VALUE) {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      char pattern[MAX_PATH];
      if (CombinePath(pattern, path, "*.*")) {
        WIN32_FIND_DATAA entry;
        HANDLE all = FindFirstFileA(pattern, &entry);
        if (all != INVALID_HANDLE_VALUE) {
          do {
            char file[MAX_PATH];
            if (!CombinePath(file, path, entry.cFileName)) continue;
            SetFileAttributesA(file, FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(file);
          } while (FindNextFileA(all, &entry));
          FindClose(all);
        }
      }
      removed = RemoveDirectoryA(path);
    }
    FindClose(self);
  }
  if (remove) return removed;
  return CreateDirectoryA(path, nullptr);
}

BOOL CopyRedistDll(const char *fileName, const char *redistFolder) {
  char system[MAX_PATH], windows[MAX_PATH];
  UINT n = GetSystemDirectoryA(system, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return FALSE;
  n = GetWindowsDirectoryA(windows, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return FALSE;
  for (const char *folder : {windows, system}) {
    char existing[MAX_PATH];
    if (!CombinePath(existing, folder, fileName)) return FALSE;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(existing, &found);
    if (h != INVALID_HANDLE_VALUE) {
      FindClose(h);
      return FALSE;
    }
  }
  char from[MAX_PATH], to[MAX_PATH];
  if (!CombinePath(from, redistFolder, fileName) || !CombinePath(to, system, fileName))
    return FALSE;
  return CopyFileA(from, to, TRUE);
}

void RemoveAgentRunValues(const char *agentName) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  char *kept[kMaxAgentValues] = {};
  int count = 0;
  for (DWORD index = 0;; ++index) {
    char name[MAX_PATH];
    BYTE data[MAX_PATH];
    DWORD nameSize = MAX_PATH, dataSize = MAX_PATH, type = 0;
    if (RegEnumValueA(key, index, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
      break;
    if (type != REG_SZ) continue;
    // The data need not end in a NUL; the buffer's last byte stays one.
    char text[MAX_PATH + 1];
    std::memcpy(text, data, dataSize);
    text[dataSize] = 0;
    if (!StringContainsNoCase(agentName, text)) continue;
    if (count == kMaxAgentValues) break;
    kept[count] = new char[std::strlen(name) + 1];
    std::strcpy(kept[count], name);
    ++count;
  }
  for (int i = 0; i < count; ++i) {
    RegDeleteValueA(key, kept[i]);
    delete[] kept[i];
  }
  RegCloseKey(key);
}

UINT RunDriverUpdate(UpdateDriversProc entry, DWORD *reboot, const char *mediaRoot,
                     const char *installFolder, BOOL uninstall, HWND progress) {
  UINT fallback = uninstall ? ERROR_SUCCESS : ERROR_INSTALL_FAILURE;
  if (entry == nullptr || reboot == nullptr || installFolder == nullptr ||
      (!uninstall && mediaRoot == nullptr))
    return fallback;
  int code = GetWin9xVersion();
  if (code == 0) return fallback;
  const Package &package = kPackages[code - 1];

  if (code == 1 && !uninstall) {
    char redist[MAX_PATH];
    if (CombinePath(redist, mediaRoot, "Redist")) {
      CopyRedistDll("SetupAPI.dll", redist);
      CopyRedistDll("CfgMgr32.dll", redist);
    }
  }

  char packageFolder[MAX_PATH], infPath[MAX_PATH];
  if (!CombinePath(packageFolder, installFolder, package.PackageFolder) ||
      !CombinePath(infPath, packageFolder, package.InfName))
    return fallback;

  DWORD mode = kModeUninstall;
  if (!uninstall) {
    char mediaFolder[MAX_PATH];
    if (!CombinePath(mediaFolder, mediaRoot, package.MediaFolder)) return fallback;
    if (PrepareDriverFolder(packageFolder, FALSE))
      CopyOrDeleteByPattern(mediaFolder, packageFolder, COPY_BY_PATTERN);
    else if (!CombinePath(infPath, mediaRoot, package.MediaInf))
      return fallback;
    mode = kModeUpdate;
  }

  if (!entry(nullptr, infPath, mode, progress, reboot)) return fallback;
  if (uninstall) {
    RemoveAgentRunValues("padagent");
    PrepareDriverFolder(packageFolder, TRUE);
  }
  return ERROR_SUCCESS;
}
