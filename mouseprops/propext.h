// The extension's frame: the application object that loads the resource
// library, and the extension object the Mouse control panel makes through
// the class factory, which brings the device link up and makes the pages.
#pragma once

#include <afxdisp.h>
#include <afxdlgs.h>
#include <shlobj.h>

// The class id the Mouse control panel's handler entry names.
#define MOUSEPROPS_CLSID_INIT \
  {0x3C1D5E72, 0x8A44, 0x4F0B, {0x9E, 0x21, 0x6D, 0x7B, 0x2A, 0x90, 0x5C, 0x14}}
constexpr const char *MOUSEPROPS_PROGID = "MousePropSheet";

class CPropExtApp : public CWinApp {
 public:
  CPropExtApp();
  BOOL InitInstance() override;
  int ExitInstance() override;

  HINSTANCE m_hResourceLibrary;
};

extern CPropExtApp theApp;

// Processes attached, counted from -1 in a section every process shares.
extern volatile LONG g_nInstanceCount;

class CPropExt : public CCmdTarget {
  DECLARE_DYNCREATE(CPropExt)
  DECLARE_OLECREATE(CPropExt)
 public:
  CPropExt();
  ~CPropExt() override;
  void OnFinalRelease() override;

  HRESULT CreatePage(UINT nPageId, LPFNADDPROPSHEETPAGE pfnAddPage, LPARAM lParam);

  OSVERSIONINFOA m_osvi;
  // Every page's parent counter; nothing reads it.
  UINT m_cRefPages;

  BEGIN_INTERFACE_PART(PropSheetExt, IShellPropSheetExt)
    STDMETHOD(AddPages)(LPFNADDPROPSHEETPAGE pfnAddPage, LPARAM lParam) override;
    STDMETHOD(ReplacePage)(EXPPS uPageID, LPFNADDPROPSHEETPAGE pfnReplaceWith, LPARAM lParam) override;
  END_INTERFACE_PART(PropSheetExt)

  BEGIN_INTERFACE_PART(ShellExtInit, IShellExtInit)
    STDMETHOD(Initialize)(LPCITEMIDLIST pidlFolder, IDataObject *pdtobj, HKEY hkeyProgID) override;
  END_INTERFACE_PART(ShellExtInit)

  DECLARE_INTERFACE_MAP()
};

// The sheet's icon for a pad and for any other device (null when the
// resource library has none).
extern HICON g_hPadIcon;
extern HICON g_hMouseIcon;

constexpr UINT IDI_PAD = 612;
constexpr UINT IDI_MOUSE = 163;
