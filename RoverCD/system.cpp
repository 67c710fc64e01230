/*
 * What the player changes outside itself: the shell's AutoPlay command for
 * audio discs, parked while the player runs, and the system's volume
 * program.
 */
#include "player.h"

namespace {

constexpr const char *kPlayCommandKey = "AudioCD\\shell\\play\\command";
constexpr const char *kBackupValue = "Backup";
constexpr DWORD kValueBytes = 1024;

// Puts a parked command back as the key's default value; false when none
// was parked.
bool PutBack(HKEY key) {
  BYTE data[kValueBytes];
  DWORD type = REG_SZ, size = sizeof data;
  if (RegQueryValueExA(key, kBackupValue, nullptr, &type, data, &size) != ERROR_SUCCESS) return false;
  if (RegSetValueExA(key, nullptr, 0, type, data, size) == ERROR_SUCCESS ||
      RegSetValueExA(key, nullptr, 0, REG_SZ, data, size) == ERROR_SUCCESS)
    RegDeleteValueA(key, kBackupValue);
  return true;
}

}  // namespace

int ParkAutoPlayCommand() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kPlayCommandKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return 0;
  int parked = 0;
  if (!PutBack(key)) {
    BYTE data[kValueBytes];
    DWORD type = REG_SZ, size = sizeof data;
    if (RegQueryValueExA(key, nullptr, nullptr, &type, data, &size) == ERROR_SUCCESS &&
        RegSetValueExA(key, kBackupValue, 0, type, data, size) == ERROR_SUCCESS) {
      RegDeleteValueA(key, nullptr);
      parked = 1;
    }
  }
  RegCloseKey(key);
  return parked;
}

// At the end the command is only ever put back: a player that could not
// park it must not park it on its way out.
void RestoreAutoPlayCommand() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kPlayCommandKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return;
  PutBack(key);
  RegCloseKey(key);
}

int RunMixer(HWND dialog, MixerUse use) {
  char path[MAX_PATH];
  const char *program = IsWindowsNt() ? "\\system32\\SNDVOL32.EXE" : "\\SNDVOL32.EXE";
  UINT length = GetWindowsDirectoryA(path, MAX_PATH);
  if (length == 0 || length + lstrlenA(program) >= MAX_PATH) return 0;
  lstrcatA(path, program);
  if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return 0;
  if (use == MixerUse::Check) return 1;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (CreateProcessA(nullptr, path, nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                     &startup, &started)) {
    // The player waits, hidden, for the user to close the volume control.
    ShowWindow(dialog, SW_HIDE);
    WaitForSingleObject(started.hProcess, INFINITE);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
  }
  return 1;
}
