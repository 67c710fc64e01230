/*
 * The class library's property sheet: a modal sheet (or wizard) of the
 * pages added to it, made from their descriptions. Included by afxdlgs.h.
 */
#ifndef __AFXSHEET_H__
#define __AFXSHEET_H__

#ifndef __AFXDLGS_H__
#error "include afxdlgs.h"
#endif

#include <vector>

/* What a wizard's DoModal returns when it ends with Finish. */
#define ID_WIZFINISH 0x3025

class CPropertySheet : public CWnd {
  DECLARE_DYNAMIC(CPropertySheet)
 public:
  CPropertySheet();
  explicit CPropertySheet(LPCSTR pszCaption, CWnd *pParentWnd = nullptr, UINT iSelectPage = 0);

  /* PSH_PROPSHEETPAGE and PSH_HASHELP to begin with. */
  PROPSHEETHEADERA m_psh;

  void AddPage(CPropertyPage *pPage);
  int GetPageCount() const { return int(pages_.size()); }
  CPropertyPage *GetPage(int nPage) const { return pages_[size_t(nPage)]; }
  void SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }
  /* Only while the sheet is shown. */
  void SetWizardButtons(DWORD dwFlags);
  /* IDOK or IDCANCEL; a wizard's ID_WIZFINISH or IDCANCEL; -1 when it could not be shown. */
  virtual INT_PTR DoModal();

 private:
  void CommonConstruct(CWnd *pParentWnd, UINT iSelectPage);
  std::vector<CPropertyPage *> pages_;
  std::vector<PROPSHEETPAGEA> descriptions_;
  std::string caption_;
  CWnd *m_pParentWnd = nullptr;
};

#endif /* __AFXSHEET_H__ */
