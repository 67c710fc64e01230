// The WinMain of a program built on the library, alone in its object so
// that only a program that asks for it (linking with -u WinMain) has it: a
// library with a WinMain would count as a program.
#include <afxwin.h>

extern "C" int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd) {
  return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nShowCmd);
}
