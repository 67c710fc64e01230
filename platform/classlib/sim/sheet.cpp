// Property sheets: the pages' descriptions, copied when the sheet is shown,
// make a modal PropertySheetA; a wizard's end by Finish is ID_WIZFINISH.
#include <afxdlgs.h>

// Collects page pointers and turns them into one PropertySheetA call. AddPage only stores the
// pointer, so pages must outlive DoModal, which copies their descriptions at that moment and
// translates the result.
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

CPropertySheet::CPropertySheet() : m_psh{} { CommonConstruct(nullptr, 0); }

CPropertySheet::CPropertySheet(LPCSTR pszCaption, CWnd *pParentWnd, UINT iSelectPage) : m_psh{} {
  CommonConstruct(pParentWnd, iSelectPage);
  if (pszCaption) caption_ = pszCaption;
  // The header keeps only a pointer, so the text lives in caption_ and the caller's string may go.
  m_psh.pszCaption = caption_.c_str();
}

void CPropertySheet::CommonConstruct(CWnd *pParentWnd, UINT iSelectPage) {
  m_psh.dwSize = sizeof m_psh;
  m_psh.dwFlags = PSH_PROPSHEETPAGE | PSH_HASHELP;
  m_psh.hInstance = AfxGetResourceHandle();
  m_psh.nStartPage = iSelectPage;
  m_pParentWnd = pParentWnd;
}

void CPropertySheet::AddPage(CPropertyPage *pPage) { pages_.push_back(pPage); }

void CPropertySheet::SetWizardButtons(DWORD dwFlags) {
  if (m_hWnd) ::SendMessageA(m_hWnd, PSM_SETWIZBUTTONS, 0, LPARAM(dwFlags));
}

INT_PTR CPropertySheet::DoModal() {
  // Starting afresh keeps a second DoModal from showing the pages twice.
  descriptions_.clear();
  for (CPropertyPage *page : pages_) descriptions_.push_back(page->m_psp);
  m_psh.nPages = UINT(descriptions_.size());
  // Taken after the last push_back, since growth can move the array.
  m_psh.ppsp = descriptions_.data();
  m_psh.hwndParent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  INT_PTR result = ::PropertySheetA(&m_psh);
  if (result < 0) return -1;
  if (m_psh.dwFlags & PSH_WIZARD) return result > 0 ? ID_WIZFINISH : IDCANCEL;
  return result > 0 ? IDOK : IDCANCEL;
}
