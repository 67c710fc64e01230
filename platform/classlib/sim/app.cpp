// The application object of a module and the module's entry point: the
// library's DllMain runs InitInstance at the attach and ExitInstance once,
// at the failed attach or at the detach. Linked into each image that uses
// the library, so every module (and every process's copy of it) has its
// own application, resource handle and lock count.
#include <afxwin.h>

#include <cstring>

namespace {

CWinApp *g_app = nullptr;
HINSTANCE g_resource = nullptr;
LONG g_locks = 0;
// ExitInstance has run for this attach (a failed InitInstance runs it at once).
bool g_exited = false;

std::string WithExtension(const std::string &path, const char *extension) {
  size_t slash = path.find_last_of("\\/");
  size_t dot = path.find_last_of('.');
  std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                         ? path.substr(0, dot)
                         : path;
  return stem + extension;
}

std::string FileStem(const std::string &path) {
  size_t slash = path.find_last_of("\\/");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

CWinApp::CWinApp(LPCSTR lpszAppName)
    : m_hInstance(nullptr), m_pszAppName(nullptr), m_pszHelpFilePath(nullptr), m_pszExeName(nullptr) {
  if (lpszAppName) appName_ = lpszAppName;
  g_app = this;
}

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }

BOOL WINAPI _AfxDllMain(HINSTANCE hInstance, DWORD reason, LPVOID) {
  CWinApp *app = g_app;
  if (reason == DLL_PROCESS_ATTACH) {
    g_exited = false;
    if (app == nullptr) return TRUE;
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(hInstance, path, sizeof path);
    std::string modulePath(path, n < sizeof path ? n : 0);
    app->m_hInstance = hInstance;
    app->exeName_ = FileStem(modulePath);
    if (app->appName_.empty()) app->appName_ = app->exeName_;
    app->helpPath_ = WithExtension(modulePath, ".HLP");
    app->m_pszAppName = app->appName_.c_str();
    app->m_pszExeName = app->exeName_.c_str();
    app->m_pszHelpFilePath = app->helpPath_.c_str();
    if (g_resource == nullptr) g_resource = hInstance;
    if (!app->InitInstance()) {
      app->ExitInstance();
      g_exited = true;
      return FALSE;
    }
    return TRUE;
  }
  if (reason == DLL_PROCESS_DETACH && app != nullptr && !g_exited) {
    g_exited = true;
    app->ExitInstance();
  }
  return TRUE;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) {
  return _AfxDllMain(hinstDLL, fdwReason, lpvReserved);
}

CWinApp *AfxGetApp() { return g_app; }

HINSTANCE AfxGetInstanceHandle() {
  return g_app && g_app->m_hInstance ? g_app->m_hInstance : GetModuleHandleA(nullptr);
}

HINSTANCE AfxGetResourceHandle() { return g_resource ? g_resource : AfxGetInstanceHandle(); }

void AfxSetResourceHandle(HINSTANCE hInstResource) { g_resource = hInstResource; }

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT) {
  HWND owner = GetActiveWindow();
  LPCSTR caption = g_app && g_app->m_pszAppName ? g_app->m_pszAppName : nullptr;
  return MessageBoxA(owner, lpszText, caption, nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT) {
  CString text;
  text.LoadString(nIDPrompt);
  return AfxMessageBox(LPCSTR(text), nType, 0);
}

void AfxOleLockApp() { InterlockedIncrement(&g_locks); }
void AfxOleUnlockApp() { InterlockedDecrement(&g_locks); }
BOOL AfxOleCanExitApp() { return g_locks == 0; }
