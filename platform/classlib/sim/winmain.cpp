// A program's start: the module's set-up and InitInstance as a library's
// attach does them, the message loop while InitInstance said TRUE, then
// ExitInstance; and the application's icons, 3-D look and Help command.
#include <afxwin.h>

BOOL WINAPI _AfxDllMain(HINSTANCE hInstance, DWORD reason, LPVOID reserved);

int AfxWinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int) {
  // A FALSE InitInstance has had its ExitInstance already.
  if (!_AfxDllMain(hInstance, DLL_PROCESS_ATTACH, nullptr)) return 0;
  MSG msg;
  int code = 0;
  while (true) {
    BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
    if (got <= 0) {
      code = got == 0 ? int(msg.wParam) : -1;
      break;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  _AfxDllMain(hInstance, DLL_PROCESS_DETACH, nullptr);
  return code;
}

// The 3-D look comes with the dialogs here.
BOOL CWinApp::Enable3dControlsStatic() { return TRUE; }

HICON CWinApp::LoadIcon(UINT nIDResource) const {
  return ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource));
}

void CWinApp::OnHelp() {
  ::WinHelpA(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr, m_pszHelpFilePath, HELP_INDEX, 0);
}
