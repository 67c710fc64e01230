/*
 * The class library's property pages: a dialog whose description the
 * property sheet of its host takes, with the sheet's notifications turned
 * into OnSetActive, OnKillActive, OnApply and OnCancel.
 */
#ifndef __AFXDLGS_H__
#define __AFXDLGS_H__

#include <afxwin.h>
#include <prsht.h>

class CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)
 public:
  CPropertyPage();
  explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);

  /* The page's description: a sheet makes the page from a copy of it
   * (CreatePropertySheetPageA); lParam names this object. */
  PROPSHEETPAGEA m_psp;

  virtual BOOL OnSetActive();
  virtual BOOL OnKillActive();
  /* PSN_APPLY: the base calls OnOK and returns TRUE. */
  virtual BOOL OnApply();
  /* PSN_RESET: the base does nothing more. */
  void OnCancel() override;
  void OnOK() override;
  void SetModified(BOOL bChanged = TRUE);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void CommonConstruct(UINT nIDTemplate, UINT nIDCaption);
  std::string caption_;
};

/* The library's own page callback, which every page description names. */
UINT CALLBACK AfxPropPageCallback(HWND hWnd, UINT message, LPPROPSHEETPAGEA pPropPage);

#include <afxsheet.h>

#endif /* __AFXDLGS_H__ */
