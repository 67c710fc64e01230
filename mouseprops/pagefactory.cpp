// The page factory: which page each of the Mouse control panel's page ids
// gets, and the page description every page is made from.
#include <new>

#include "pagebase.h"
#include "propext.h"

namespace {

struct PageKind {
  UINT PageId;
  bool HasPage;  // 137 is known, and has none
  PageClass Class;
  UINT Template;
  UINT TabIcon;  // 0: none
};

// 1 and 2 replace the panel's own buttons and pointer-motion pages.
constexpr PageKind kPages[] = {
    {1, true, PageClass::Buttons, 135, 0},   {2, true, PageClass::Motion, 140, 0},
    {135, true, PageClass::Buttons, 135, 0}, {136, true, PageClass::Scroll, 136, 0},
    {137, false, PageClass::Buttons, 0, 0},  {138, true, PageClass::Options, 138, 0},
    {139, true, PageClass::General, 139, IDI_PAD},
};

}  // namespace

HRESULT CPropExt::CreatePage(UINT nPageId, LPFNADDPROPSHEETPAGE pfnAddPage, LPARAM lParam) {
  const PageKind *kind = nullptr;
  for (const PageKind &k : kPages)
    if (k.PageId == nPageId) kind = &k;
  if (kind == nullptr) return E_NOTIMPL;
  if (!kind->HasPage) return S_OK;
  CShellExtPropertyPage *page = nullptr;
  try {
    page = NewPage(kind->Class, kind->Template);
  } catch (const std::bad_alloc &) {
    page = nullptr;
  }
  if (page == nullptr) return S_OK;

  PROPSHEETPAGEA &psp = page->m_psp;
  psp.pcRefParent = &m_cRefPages;
  psp.dwFlags |= PSP_HASHELP | PSP_USEREFPARENT;
  psp.hInstance = theApp.m_hResourceLibrary;
  psp.pfnCallback = PageCallback;
  if (kind->TabIcon != 0) {
    psp.dwFlags |= PSP_USEICONID;
    psp.pszIcon = MAKEINTRESOURCEA(kind->TabIcon);
  }
  HPROPSHEETPAGE handle = CreatePropertySheetPageA(&psp);
  if (handle == nullptr) {
    // The sheet never had it, so no release will delete it.
    delete page;
    return S_OK;
  }
  if (!pfnAddPage(handle, lParam)) DestroyPropertySheetPage(handle);
  return S_OK;
}
