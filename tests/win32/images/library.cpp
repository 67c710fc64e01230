// A library for the loader's tests. Whatever happens to it (static
// initialisation and destruction, each call of its entry point) goes to the
// debug output of the process it is loaded in. Its exports are declared in
// no particular order: the loader numbers them by their names.
#include <windows.h>

#include <cstdio>

namespace {

int g_bumps = 0;  // one per process that maps the library
HINSTANCE g_instance = nullptr;

struct Announcer {
  Announcer() { OutputDebugStringA("ldrtest.dll: static init"); }
  ~Announcer() { OutputDebugStringA("ldrtest.dll: static exit"); }
} g_announcer;

}  // namespace

BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) {
  char line[64];
  std::snprintf(line, sizeof line, "ldrtest.dll: DllMain %lu %s", fdwReason,
                lpvReserved ? "exit" : "call");
  OutputDebugStringA(line);
  if (fdwReason != DLL_PROCESS_ATTACH) return TRUE;
  g_instance = hinstDLL;
  // A process may ask the library to refuse to attach.
  char refuse[4];
  return GetEnvironmentVariableA("LDRTEST_REFUSE", refuse, sizeof refuse) == 0;
}

extern "C" {

__declspec(dllexport) int WINAPI Zed(void) { return 26; }
__declspec(dllexport) int WINAPI lower(void) { return 1; }
__declspec(dllexport) int WINAPI Bump(void) { return ++g_bumps; }
__declspec(dllexport) int WINAPI _Under(void) { return 95; }
__declspec(dllexport) HINSTANCE WINAPI Self(void) { return g_instance; }
__declspec(dllexport) int Answer = 42;

// Not marked: the image does not show it.
int WINAPI Hidden(void) { return -1; }

}  // extern "C"

BEGIN_STRINGTABLE
STRINGTABLE_ENTRY(1, "Library string one")
STRINGTABLE_ENTRY(7, "Seven")
END_STRINGTABLE
