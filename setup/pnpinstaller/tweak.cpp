// The registry tweaks and the agent's stop and start.
#include "tweak.h"

#include <psapi.h>

#include <cstring>

#include "setuphelpers.h"
#include "setuplog.h"

const MotionDefault StandardMotionDefaults[9] = {
    {1, "DoubleClickHeight", "4"}, {1, "DoubleClickSpeed", "500"}, {1, "DoubleClickWidth", "4"},
    {0, "MouseSensitivity", nullptr}, {1, "MouseSpeed", "1"},      {1, "MouseThreshold1", "6"},
    {1, "MouseThreshold2", "10"},   {1, "SnapToDefaultButton", "0"}, {1, "SwapMouseButtons", "0"},
};

namespace {

constexpr const char *kDefaultLocation = "SOFTWARE\\Velmor\\Setup2K";
constexpr const char *kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char *kAgentFile = "padagent.exe";
constexpr int kMaxRunMatches = 3;

// At most MAX_PATH - 1 characters, always terminated.
void CopyPath(char *out, const char *text) {
  size_t n = 0;
  while (n + 1 < MAX_PATH && text[n] != 0) ++n;
  std::memset(out, 0, MAX_PATH);
  std::memcpy(out, text, n);
}

// The process id of the running agent, found by its first module's name.
bool FindAgent(DWORD *id, char *name) {
  static DWORD ids[1024];
  DWORD needed = 0;
  if (!EnumProcesses(ids, sizeof ids, &needed)) return false;
  for (DWORD i = 0; i < needed / sizeof(DWORD); ++i) {
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ids[i]);
    if (process == nullptr) continue;
    HMODULE module = nullptr;
    DWORD size = 0;
    bool match = false;
    if (EnumProcessModules(process, &module, sizeof module, &size) &&
        GetModuleBaseNameA(process, module, name, MAX_PATH) != 0)
      match = lstrcmpiA(name, kAgentFile) == 0;
    CloseHandle(process);
    if (match) {
      *id = ids[i];
      return true;
    }
  }
  return false;
}

bool StopAgent(DWORD id) {
  HWND window = FindWindowA("MouseZ", nullptr);
  if (window != nullptr) {
    LogText("padagent.exe window found\n");
    if (SendMessageA(window, WM_DESTROY, 0, 0) == 0) {
      LogText("padagent.exe destroyed\n");
      return true;
    }
  }
  HANDLE process = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE, id);
  if (process == nullptr) return false;
  LogText("Process handled opened\n");
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  LogText("Using last resort TerminateProcess()\n");
  // A running process reads STILL_ACTIVE; ending it with that code would
  // leave it looking alive to anyone who asks for its exit code.
  if (code == STILL_ACTIVE) code = 1;
  bool killed = TerminateProcess(process, code) != FALSE;
  if (killed) LogText("Process killed\n");
  CloseHandle(process);
  return killed;
}

// Every Run value that starts the agent, however it names it (up to three).
void CleanRunKey() {
  HKEY run = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_ALL_ACCESS, &run) != ERROR_SUCCESS) return;
  char found[kMaxRunMatches][MAX_PATH];
  int count = 0;
  for (DWORD i = 0;; ++i) {
    char name[MAX_PATH];
    char data[MAX_PATH + 1];
    DWORD nameSize = MAX_PATH, dataSize = MAX_PATH, type = 0;
    if (RegEnumValueA(run, i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE *>(data),
                      &dataSize) != ERROR_SUCCESS)
      break;
    data[dataSize < MAX_PATH ? dataSize : MAX_PATH] = 0;
    if (type != REG_SZ || !StringContainsNoCase("padagent", data)) continue;
    if (count == kMaxRunMatches) break;
    CopyPath(found[count++], name);
  }
  for (int i = 0; i < count; ++i) RegDeleteValueA(run, found[i]);
  RegCloseKey(run);
}

// Copies every value of a profile's mouse key into its backup key.
void BackUpValues(HKEY from, HKEY to) {
  for (DWORD i = 0;; ++i) {
    char name[MAX_PATH];
    BYTE data[MAX_PATH];
    DWORD nameSize = MAX_PATH, dataSize = MAX_PATH, type = 0;
    if (RegEnumValueA(from, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
      break;
    RegSetValueExA(to, name, 0, type, data, dataSize);
  }
}

}  // namespace

CTweak::CTweak() {
  LogText("CTweak :: CTweak()\n");
  CopyPath(m_location, kDefaultLocation);
}

CTweak::~CTweak() {
  LogText("CTweak :: ~CTweak()\n");
  LogText("END CLASS CTweak\n");
}

BOOL CTweak::SetRegistryLocation(const char *path) {
  LogText("CTweak :: SetRegistryLocation()\n");
  BOOL ok = path != nullptr;
  if (ok) CopyPath(m_location, path);
  LogResult(ok, ":: SetRegistryLocation() ");
  return ok;
}

BOOL CTweak::ReadValue(const char *keyPath, const char *valueName, char *out) {
  if (out == nullptr || keyPath == nullptr) return FALSE;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return FALSE;
  char data[MAX_PATH + 1];
  DWORD size = MAX_PATH, type = 0;
  BOOL ok = RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE *>(data),
                             &size) == ERROR_SUCCESS;
  if (ok) {
    // Whatever its type, the value ends within the buffer.
    data[size < MAX_PATH ? size : MAX_PATH] = 0;
    CopyPath(out, data);
  }
  RegCloseKey(key);
  return ok;
}

BOOL CTweak::CreateKey(const char *keyPath, HKEY *out, DWORD *disposition) {
  if (keyPath == nullptr || out == nullptr || disposition == nullptr) return FALSE;
  *disposition = 0;
  return RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                         KEY_ALL_ACCESS, nullptr, out, disposition) == ERROR_SUCCESS;
}

BOOL CTweak::CreateSubKey(HKEY *key, const char *subKey, DWORD *disposition) {
  if (key == nullptr || subKey == nullptr || disposition == nullptr) return FALSE;
  if (*key == nullptr && !CreateKey(m_location, key, disposition)) return FALSE;
  HKEY sub = nullptr;
  if (RegCreateKeyExA(*key, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &sub, disposition) != ERROR_SUCCESS)
    return FALSE;
  RegCloseKey(*key);
  *key = sub;
  return TRUE;
}

BOOL CTweak::SetStandardMotionDefaults(const MotionDefault *table, DWORD count) {
  LogText("CTweak :: SetStandardMotionDefaults()\n");
  HKEY backups = nullptr;
  DWORD disposition = 0;
  if (!CreateKey(m_location, &backups, &disposition) ||
      !CreateSubKey(&backups, "MotionDefaults", &disposition)) {
    if (backups != nullptr) RegCloseKey(backups);
    LogResult(FALSE, ":: SetStandardMotionDefaults() ");
    return FALSE;
  }
  // The values found before the first installation are kept once only.
  bool backUp = disposition == REG_CREATED_NEW_KEY;
  for (DWORD i = 0;; ++i) {
    char user[MAX_PATH];
    DWORD size = MAX_PATH;
    if (RegEnumKeyExA(HKEY_USERS, i, user, &size, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    LogText("Key: ");
    LogText(user);
    LogText("\n");
    char path[MAX_PATH];
    if (!CombinePath(path, user, "Control Panel\\Mouse")) continue;
    HKEY mouse = nullptr;
    if (RegOpenKeyExA(HKEY_USERS, path, 0, KEY_ALL_ACCESS, &mouse) != ERROR_SUCCESS) continue;
    if (backUp) {
      HKEY copy = nullptr;
      DWORD created = 0;
      if (RegCreateKeyExA(backups, user, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                          nullptr, &copy, &created) == ERROR_SUCCESS) {
        BackUpValues(mouse, copy);
        RegCloseKey(copy);
      }
    } else {
      LogText("Motion values backed up already, don't do again\n");
    }
    SetRegistryValuesFromStorageList(&mouse, table, nullptr, count, TRUE);
    RegCloseKey(mouse);
  }
  RegCloseKey(backups);
  LogResult(TRUE, ":: SetStandardMotionDefaults() ");
  return TRUE;
}

BOOL CTweak::SetRegistryValuesFromStorageList(HKEY *key, const MotionDefault *table,
                                              const char *valueName, DWORD count, BOOL allRows) {
  if (table == nullptr) return FALSE;
  LogText("CTweak :: SetRegistryValuesFromStorageList()\n");
  BOOL result = FALSE;
  for (DWORD i = 0; i < count; ++i) {
    const MotionDefault &row = table[i];
    if (!allRows && (valueName == nullptr || std::strcmp(row.Name, valueName) != 0)) continue;
    if (row.Kind == 1) {
      result = key != nullptr &&
               RegSetValueExA(*key, row.Name, 0, REG_SZ, reinterpret_cast<const BYTE *>(row.Text),
                              DWORD(std::strlen(row.Text) + 1)) == ERROR_SUCCESS;
    } else if (row.Kind == 0) {
      if (key != nullptr) RegDeleteValueA(*key, row.Name);
      result = TRUE;
    } else {
      result = FALSE;
      break;
    }
    if (!allRows) break;
  }
  LogResult(result, ":: SetRegistryValuesFromStorageList() ");
  return result;
}

BOOL CTweak::StartPadagent(const char *folder, DWORD flags) {
  LogText("CTweak :: StartPadagent()\n");
  BOOL ok = TRUE;
  if (flags & TWEAK_KILL) {
    LogText("TWEAK_KILL\n");
    DWORD id = 0;
    char name[MAX_PATH] = {};
    if (!FindAgent(&id, name)) {
      LogText("padagent.exe not running...\n");
    } else {
      LogText(name);
      LogText("- FOUND\n");
      ok = StopAgent(id);
    }
    CleanRunKey();
  }
  if ((flags & TWEAK_RUN) && ok) {
    LogText("TWEAK_RUN\n");
    char path[MAX_PATH];
    if (folder == nullptr || !CombinePath(path, folder, kAgentFile)) CopyPath(path, kAgentFile);
    LogText(path);
    LogText("\n");
    ok = WinExec(path, SW_SHOWNORMAL) >= 32;
  }
  LogResult(ok, ":: StartPadagent() ");
  return ok;
}
