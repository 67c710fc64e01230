// Windows, dialogs and property pages as objects. A window the library
// makes is attached to its object for its life; any other window's object
// is made on demand and kept until the module goes.
#include <afxdlgs.h>

#include <map>
#include <memory>

namespace {

// Ties window handles to objects and carries messages to them. One map holds attached objects,
// which it does not own; the other owns the wrappers FromHandle makes for other windows.
// DialogProc looks the handle up, offers the message to OnWndMsg and stores the answer for the
// dialog manager. A property page puts its own address in its description, by which DialogProc
// finds it at WM_INITDIALOG; sheet notifications then reach its WindowProc.
std::map<HWND, CWnd *> &Permanent() {
  static std::map<HWND, CWnd *> map;
  return map;
}
std::map<HWND, std::unique_ptr<CWnd>> &Temporary() {
  static std::map<HWND, std::unique_ptr<CWnd>> map;
  return map;
}

}  // namespace

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

CWnd::CWnd() : m_hWnd(nullptr) {}

// Removes the map entry, so that no lookup returns a dead object. The window itself is not
// destroyed.
CWnd::~CWnd() {
  if (m_hWnd) Detach();
}

CWnd *PASCAL CWnd::FromHandlePermanent(HWND hWnd) {
  auto it = Permanent().find(hWnd);
  return it == Permanent().end() ? nullptr : it->second;
}

CWnd *PASCAL CWnd::FromHandle(HWND hWnd) {
  if (hWnd == nullptr) return nullptr;
  if (CWnd *w = FromHandlePermanent(hWnd)) return w;
  // The lookup creates an empty entry when there is none, which the next test fills; later calls
  // for the handle return the same object.
  auto &temp = Temporary()[hWnd];
  if (!temp) {
    temp = std::make_unique<CWnd>();
    temp->m_hWnd = hWnd;
  }
  return temp.get();
}

BOOL CWnd::Attach(HWND hWndNew) {
  // An object stands for one window at a time: it must be detached before it can take another.
  if (hWndNew == nullptr || m_hWnd != nullptr) return FALSE;
  m_hWnd = hWndNew;
  Permanent()[hWndNew] = this;
  Temporary().erase(hWndNew);
  return TRUE;
}

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h) Permanent().erase(h);
  m_hWnd = nullptr;
  return h;
}

CWnd *CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
CWnd *CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageA(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

// The message map comes first; only what it leaves goes to DefWindowProc, which a derived class
// can replace.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (OnWndMsg(message, wParam, lParam, &result)) return result;
  return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A window procedure obtained from Windows may be a special handle rather than a plain address,
  // so it is called through CallWindowProcA.
  if (m_pfnSuper) return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

void CWnd::OnContextMenu(CWnd *, CPoint) {}
BOOL CWnd::OnHelpInfo(HELPINFO *) { return FALSE; }

// ---- Dialogs -----------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDialog, CWnd)

CDialog::CDialog() : m_nIDHelp(0), m_lpszTemplateName(nullptr), m_pParentWnd(nullptr) {}

// The template id is packed into the pointer, so there is no string to keep alive; it also serves
// as the help id.
CDialog::CDialog(UINT nIDTemplate, CWnd *pParentWnd)
    : m_nIDHelp(nIDTemplate), m_lpszTemplateName(MAKEINTRESOURCEA(nIDTemplate)), m_pParentWnd(pParentWnd) {}

// Loads the controls from the members, so an override that skips this call starts with unfilled
// controls. TRUE lets the dialog manager set the initial focus.
BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

// TRUE copies from the controls to the members, FALSE the other way. The work is done by the
// class's DoDataExchange, which is empty here.
BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  DoDataExchange(&dx);
  return TRUE;
}

void CDialog::DoDataExchange(CDataExchange *) {}
void CDialog::OnOK() { UpdateData(TRUE); }
void CDialog::OnCancel() {}

// A dialog's unhandled message goes to the dialog manager's own handling:
// the procedure says FALSE.
LRESULT CDialog::DefWindowProc(UINT, WPARAM, LPARAM) { return 0; }

CDialog *PASCAL CDialog::ObjectOfInit(LPARAM lParam) { return reinterpret_cast<CDialog *>(lParam); }

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd *wnd = FromHandlePermanent(hWnd);
  if (message == WM_INITDIALOG) {
    // A page's lParam is its description, whose own lParam names the object.
    auto *psp = reinterpret_cast<LPPROPSHEETPAGEA>(lParam);
    CDialog *dlg = psp ? ObjectOfInit(psp->lParam) : nullptr;
    if (dlg == nullptr) return FALSE;
    dlg->Attach(hWnd);
    return dlg->OnInitDialog();
  }
  // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG and so before there is an
  // object.
  if (wnd == nullptr) return FALSE;
  LRESULT result = 0;
  if (!wnd->OnWndMsg(message, wParam, lParam, &result)) {
    // These two go on to WindowProc even when the message map has no entry: WM_NOTIFY carries the
    // sheet's notifications to a page.
    if (message == WM_NOTIFY || message == WM_NCDESTROY) result = wnd->WindowProc(message, wParam, lParam);
    else return FALSE;
  }
  // This is the last message a window gets, so the object lets go of the handle before Windows can
  // reuse it.
  if (message == WM_NCDESTROY) {
    wnd->Detach();
    return FALSE;
  }
  // A dialog procedure returns only whether it handled the message; the sheet reads the real
  // answer here, such as -1 from PSN_SETACTIVE.
  SetWindowLongA(hWnd, DWL_MSGRESULT, LONG(result));
  return TRUE;
}

// ---- Property pages ------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)

CPropertyPage::CPropertyPage() : m_psp{} { CommonConstruct(0, 0); }

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CDialog(nIDTemplate), m_psp{} {
  CommonConstruct(nIDTemplate, nIDCaption);
}

void CPropertyPage::CommonConstruct(UINT nIDTemplate, UINT nIDCaption) {
  m_psp.dwSize = sizeof m_psp;
  m_psp.dwFlags = PSP_USECALLBACK;
  m_psp.hInstance = AfxGetResourceHandle();
  m_psp.pszTemplate = MAKEINTRESOURCEA(nIDTemplate);
  m_psp.pfnDlgProc = DialogProc;
  // The description holds this object's address, so the page must stay where it is while a sheet
  // uses it.
  m_psp.lParam = reinterpret_cast<LPARAM>(this);
  m_psp.pfnCallback = AfxPropPageCallback;
  if (nIDCaption != 0) {
    CString caption;
    caption.LoadString(nIDCaption);
    caption_ = caption.str();
    // The title points into caption_, and the sheet's copy of the description shares that pointer.
    // Without a caption id the title comes from the dialog template.
    m_psp.pszTitle = caption_.c_str();
    m_psp.dwFlags |= PSP_USETITLE;
  }
}

BOOL CPropertyPage::OnSetActive() { return TRUE; }
// Leaving a page reads its controls into the members; an override returns FALSE to keep the user
// on it.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }
BOOL CPropertyPage::OnApply() {
  OnOK();
  return TRUE;
}
void CPropertyPage::OnCancel() {}
// Replaces the dialog's version, which would read the controls again: the sheet sends
// PSN_KILLACTIVE before PSN_APPLY, so they have been read.
void CPropertyPage::OnOK() {}

void CPropertyPage::SetModified(BOOL bChanged) {
  HWND sheet = ::GetParent(m_hWnd);
  if (sheet) ::SendMessageA(sheet, bChanged ? PSM_CHANGED : PSM_UNCHANGED, WPARAM(m_hWnd), 0);
}

// The sheet's notifications become the page's operations.
LRESULT CPropertyPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_NOTIFY) return CDialog::WindowProc(message, wParam, lParam);
  const NMHDR *hdr = reinterpret_cast<const NMHDR *>(lParam);
  switch (hdr->code) {
    case PSN_SETACTIVE:
      return OnSetActive() ? 0 : -1;
    case PSN_KILLACTIVE:
      // The sense is reversed: TRUE tells the sheet to stay on the page, so a FALSE from
      // OnKillActive is returned as TRUE.
      return OnKillActive() ? FALSE : TRUE;
    case PSN_APPLY:
      return OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
    case PSN_RESET:
      OnCancel();
      return 0;
    default:
      return CDialog::WindowProc(message, wParam, lParam);
  }
}

// Zero in answer to PSPCB_CREATE would keep the page from being created; for other messages the
// result is not used.
UINT CALLBACK AfxPropPageCallback(HWND, UINT message, LPPROPSHEETPAGEA) {
  return message == PSPCB_CREATE ? TRUE : 0;
}
