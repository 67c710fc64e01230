// The shutdown prompt: the computer is shut down, not restarted, so that the
// user can connect the touchpad before it starts again.
#include <cstring>

#include "ntportsetup.h"

HINSTANCE g_instance = nullptr;

namespace {

// A string that cannot be loaded reads "<NULL>".
void Load(UINT id, char (&buffer)[256]) {
  if (LoadStringA(g_instance, id, buffer, sizeof buffer) == 0) std::strcpy(buffer, "<NULL>");
}

}  // namespace

LONG shutdown_prompt(HWND window) {
  char text[256], caption[256];
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    Load(IDS_CANNOT_SHUTDOWN_TEXT, text);
    Load(IDS_CANNOT_SHUTDOWN_CAPTION, caption);
    MessageBoxA(window, text, caption, MB_OK);
    return 1;
  }
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid);
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);

  Load(IDS_SHUTDOWN_QUESTION, text);
  Load(IDS_SHUTDOWN_CAPTION, caption);
  if (MessageBoxA(window, text, caption, MB_ICONINFORMATION | MB_YESNO) == IDYES) {
    Load(IDS_SHUTDOWN_MESSAGE, text);
    InitiateSystemShutdownA(nullptr, text, 0, FALSE, FALSE);
  }

  privileges.Privileges[0].Attributes = 0;
  AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  CloseHandle(token);
  return 1;
}
