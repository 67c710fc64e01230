// The base of every page: context help from one table, and the Apply and
// Cancel order that ties each page to the device link's records.
#pragma once

#include <afxdlgs.h>

class CShellExtPropertyPage : public CPropertyPage {
  DECLARE_DYNAMIC(CShellExtPropertyPage)
 public:
  CShellExtPropertyPage();
  explicit CShellExtPropertyPage(UINT nIDTemplate);

  BOOL OnApply() override;
  void OnCancel() override;
  // The page's values for the device in `slot` (0 to 12) go to the registry.
  virtual void SaveSettings(int slot);
  // Undoes what the page changed outside the driver.
  virtual void RestoreOnCancel();

 protected:
  void DoDataExchange(CDataExchange *pDX) override;
  void OnContextMenu(CWnd *pWnd, CPoint pos) override;
  BOOL OnHelpInfo(HELPINFO *pHelpInfo) override;

  DECLARE_MESSAGE_MAP()
};

// {control id, help id} pairs for WinHelp, ended by {0, 0}.
extern const DWORD g_helpIds[];
constexpr int HELP_ID_PAIRS = 77;

// The callback of every page description: it deletes the page object when
// the sheet releases the page.
UINT CALLBACK PageCallback(HWND hWnd, UINT message, LPPROPSHEETPAGEA pPropPage);

// The pages the factory makes, by their own classes; null when a page
// cannot be made (then the factory skips it).
enum class PageClass { Buttons, Motion, Scroll, Options, General };
CShellExtPropertyPage *NewPage(PageClass which, UINT nIDTemplate);
