// The module, its exports and the extension object. The module attaches in
// one process at a time: the first attach (of all processes) loads the
// resource library, and any other process's attach fails until the count
// is back at -1.
#include "propext.h"

#include "pagebase.h"
#include "tactovxd.h"

// Shared by every process that maps the image: ".shared" is the image's
// section marked read, write, shared.
__attribute__((section(".shared"))) volatile LONG g_nInstanceCount = -1;

// MFC needs this one application object to exist before the module attaches. The page factory and
// CPropExt take the resource library's handle from it.
CPropExtApp theApp;

HICON g_hPadIcon = nullptr;
HICON g_hMouseIcon = nullptr;

namespace {

// The module's own path with the resource library's name and extension.
std::string ResourceLibraryPath() {
  // A result of MAX_PATH means the path was cut off, and 0 means the call failed. Both give an
  // empty module path and so the bare library name, which LoadLibrary then searches for. Otherwise
  // the folder is kept: C:\Dir\mod.dll becomes C:\Dir\TXCPRes.dll.
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(theApp.m_hInstance, path, MAX_PATH);
  std::string module(path, n < MAX_PATH ? n : 0);
  size_t slash = module.find_last_of("\\/:");
  return module.substr(0, slash == std::string::npos ? 0 : slash + 1) + "TXCPRes.dll";
}

}  // namespace

CPropExtApp::CPropExtApp() : m_hResourceLibrary(nullptr) {}

BOOL CPropExtApp::InitInstance() {
  // The increment returns the new count: 0 for the first attach, 1 or more while another process
  // holds the module.
  if (InterlockedIncrement(const_cast<LONG *>(&g_nInstanceCount)) != 0) return FALSE;
  m_hResourceLibrary = LoadLibraryA(ResourceLibraryPath().c_str());
  if (m_hResourceLibrary == nullptr) return FALSE;
  // From here on MFC finds dialog templates and strings, such as the scrolling page's template
  // 136, in the resource library.
  AfxSetResourceHandle(m_hResourceLibrary);
  COleObjectFactory::RegisterAll();
  return TRUE;
}

int CPropExtApp::ExitInstance() {
  // MFC calls this after a failed InitInstance too, so a refused attach takes its own count back:
  // 0 goes to 1, then to 0 again, and the first process keeps its library. The handle is tested
  // because the load itself may have failed.
  if (InterlockedDecrement(const_cast<LONG *>(&g_nInstanceCount)) == -1 && m_hResourceLibrary) {
    FreeLibrary(m_hResourceLibrary);
    m_hResourceLibrary = nullptr;
  }
  return CWinApp::ExitInstance();
}

// ---- The extension object ----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropExt, CCmdTarget)
IMPLEMENT_OLECREATE(CPropExt, MOUSEPROPS_PROGID, 0x3C1D5E72, 0x8A44, 0x4F0B, 0x9E, 0x21, 0x6D,
                    0x7B, 0x2A, 0x90, 0x5C, 0x14)

BEGIN_INTERFACE_MAP(CPropExt, CCmdTarget)
  INTERFACE_PART(CPropExt, IID_IShellPropSheetExt, PropSheetExt)
  INTERFACE_PART(CPropExt, IID_IShellExtInit, ShellExtInit)
END_INTERFACE_MAP()

CPropExt::CPropExt() : m_osvi{}, m_cRefPages(0) {
  EnableAutomation();
  // GetVersionEx fails unless the structure's size is filled in first.
  m_osvi.dwOSVersionInfoSize = sizeof m_osvi;
  GetVersionExA(&m_osvi);
  try {
    // Comes before the icons and the module lock: a constructor that throws gets no destructor
    // call, so a lock taken earlier would stay.
    BringUpTactoVxd();
  } catch (CTactoVxdException *) {
    throw;  // no object, so no pages of ours
  }
  g_hPadIcon = LoadIconA(theApp.m_hResourceLibrary, MAKEINTRESOURCEA(IDI_PAD));
  g_hMouseIcon = LoadIconA(theApp.m_hResourceLibrary, MAKEINTRESOURCEA(IDI_MOUSE));
  // Makes DllCanUnloadNow refuse while this object lives; the destructor gives the lock back.
  AfxOleLockApp();
}

CPropExt::~CPropExt() {
  TakeDownTactoVxd();
  if (g_hPadIcon) DestroyIcon(g_hPadIcon);
  if (g_hMouseIcon) DestroyIcon(g_hMouseIcon);
  g_hPadIcon = nullptr;
  g_hMouseIcon = nullptr;
  // Comes last, so that the module counts as in use until the device link has been taken down.
  AfxOleUnlockApp();
}

// MFC calls this when the reference count, which both interface parts share, drops to zero.
void CPropExt::OnFinalRelease() { delete this; }

ULONG STDMETHODCALLTYPE CPropExt::XPropSheetExt::AddRef() {
  // METHOD_PROLOGUE works out pThis from the nested part's offset in CPropExt and switches MFC to
  // this module's state, which the calls coming in from the control panel need.
  METHOD_PROLOGUE(CPropExt, PropSheetExt)
  return pThis->ExternalAddRef();
}
ULONG STDMETHODCALLTYPE CPropExt::XPropSheetExt::Release() {
  METHOD_PROLOGUE(CPropExt, PropSheetExt)
  return pThis->ExternalRelease();
}
// The lookup goes through the interface map, so each part can hand out the other.
HRESULT STDMETHODCALLTYPE CPropExt::XPropSheetExt::QueryInterface(REFIID iid, LPVOID *ppvObj) {
  METHOD_PROLOGUE(CPropExt, PropSheetExt)
  return HRESULT(pThis->ExternalQueryInterface(&iid, ppvObj));
}

// Each id's result is dropped, so a page that can't be made doesn't hold back those after it.
HRESULT STDMETHODCALLTYPE CPropExt::XPropSheetExt::AddPages(LPFNADDPROPSHEETPAGE pfnAddPage,
                                                            LPARAM lParam) {
  METHOD_PROLOGUE(CPropExt, PropSheetExt)
  for (UINT id : {136u, 137u, 138u, 139u}) pThis->CreatePage(id, pfnAddPage, lParam);
  return S_OK;
}

// Unlike AddPages this passes the result on, so an id that the factory's table lacks gives
// E_NOTIMPL.
HRESULT STDMETHODCALLTYPE CPropExt::XPropSheetExt::ReplacePage(EXPPS uPageID,
                                                               LPFNADDPROPSHEETPAGE pfnReplaceWith,
                                                               LPARAM lParam) {
  METHOD_PROLOGUE(CPropExt, PropSheetExt)
  return pThis->CreatePage(uPageID, pfnReplaceWith, lParam);
}

ULONG STDMETHODCALLTYPE CPropExt::XShellExtInit::AddRef() {
  METHOD_PROLOGUE(CPropExt, ShellExtInit)
  return pThis->ExternalAddRef();
}
ULONG STDMETHODCALLTYPE CPropExt::XShellExtInit::Release() {
  METHOD_PROLOGUE(CPropExt, ShellExtInit)
  return pThis->ExternalRelease();
}
HRESULT STDMETHODCALLTYPE CPropExt::XShellExtInit::QueryInterface(REFIID iid, LPVOID *ppvObj) {
  METHOD_PROLOGUE(CPropExt, ShellExtInit)
  return HRESULT(pThis->ExternalQueryInterface(&iid, ppvObj));
}

// The arguments are not used: the pages work on the device link, not on a selected item.
HRESULT STDMETHODCALLTYPE CPropExt::XShellExtInit::Initialize(LPCITEMIDLIST, IDataObject *, HKEY) {
  return S_OK;
}

// ---- Exports --------------------------------------------------------------------------------------

extern "C" {

__declspec(dllexport) HRESULT STDMETHODCALLTYPE DllCanUnloadNow(void) { return AfxDllCanUnloadNow(); }

// Finds the factory that InitInstance registered through RegisterAll.
__declspec(dllexport) HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid,
                                                                LPVOID *ppv) {
  return AfxDllGetClassObject(rclsid, riid, ppv);
}

__declspec(dllexport) HRESULT STDMETHODCALLTYPE DllRegisterServer(void) {
  COleObjectFactory::UpdateRegistryAll(TRUE);
  return S_OK;
}

}  // extern "C"
