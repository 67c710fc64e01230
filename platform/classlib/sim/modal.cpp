// Modal dialogs of the library's own (a modeless dialog and the library's
// message loop, so that PreTranslateMessage sees what the dialog gets), and
// the data exchange of radio groups and texts.
#include <afxwin.h>

#include <vector>

// Runs a modal dialog on a modeless window: DoModal disables the owner, creates the window with
// ModalProc and pumps messages until EndDialog sets the end flag or the window is gone. ModalProc
// attaches the object at WM_INITDIALOG, passes later messages to DialogProc and gives unhandled OK
// and Cancel clicks their default end. The exchange functions move radio and text values, in the
// direction m_bSaveAndValidate gives.
INT_PTR CALLBACK CDialog::ModalProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CDialog *dlg = reinterpret_cast<CDialog *>(lParam);
    if (dlg == nullptr) return FALSE;
    dlg->Attach(hWnd);
    return dlg->OnInitDialog();
  }
  INT_PTR handled = DialogProc(hWnd, message, wParam, lParam);
  // BN_CLICKED is 0, so the commands IsDialogMessageA makes from Enter and Esc pass this test too.
  // A class whose message map handles IDOK must call EndDialog itself.
  if (handled || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return handled;
  auto *dlg = static_cast<CDialog *>(FromHandlePermanent(hWnd));
  if (dlg == nullptr) return FALSE;
  if (LOWORD(wParam) == IDOK) {
    dlg->OnOK();
    dlg->EndDialog(IDOK);
    return TRUE;
  }
  if (LOWORD(wParam) == IDCANCEL) {
    dlg->OnCancel();
    dlg->EndDialog(IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CDialog::DoModal() {
  HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : ::GetActiveWindow();
  BOOL disabled = owner != nullptr && ::IsWindowEnabled(owner);
  if (disabled) ::EnableWindow(owner, FALSE);
  m_bModalEnded = FALSE;
  m_nModalResult = -1;
  HWND dlg = ::CreateDialogParamA(AfxGetResourceHandle(), m_lpszTemplateName, owner, ModalProc,
                                  reinterpret_cast<LPARAM>(this));
  if (dlg != nullptr) {
    // OnInitDialog runs inside the creation call and may already have ended the dialog; showing it
    // then would undo EndDialog's hiding.
    if (!m_bModalEnded) ::ShowWindow(dlg, SW_SHOWNORMAL);
    MSG msg;
    // WM_QUIT ends this loop too and is posted again, so that the program's outer loop also sees
    // it.
    while (!m_bModalEnded && ::IsWindow(dlg)) {
      if (::GetMessageA(&msg, nullptr, 0, 0) <= 0) {
        ::PostQuitMessage(int(msg.wParam));
        break;
      }
      if (!PreTranslateMessage(&msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
      }
    }
  }
  // The owner is enabled before the dialog is destroyed, since Windows would otherwise activate
  // some other window.
  if (disabled) ::EnableWindow(owner, TRUE);
  if (dlg != nullptr && ::IsWindow(dlg)) ::DestroyWindow(dlg);
  return m_nModalResult;
}

void CDialog::EndDialog(int nResult) {
  m_nModalResult = nResult;
  m_bModalEnded = TRUE;
  if (m_hWnd) ::ShowWindow(m_hWnd, SW_HIDE);
}

// IsDialogMessageA dispatches what it takes, so after TRUE the caller must not dispatch the
// message again.
BOOL CDialog::PreTranslateMessage(MSG *pMsg) {
  return m_hWnd != nullptr && ::IsDialogMessageA(m_hWnd, pMsg);
}

namespace {

// The radio buttons of the group that starts at `first`.
std::vector<HWND> RadioGroup(HWND first) {
  std::vector<HWND> group;
  for (HWND c = first; c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
    LONG style = ::GetWindowLongA(c, GWL_STYLE);
    // The first button normally carries WS_GROUP itself; on a later control the style starts the
    // next group.
    if (c != first && (style & WS_GROUP)) break;
    UINT type = UINT(style) & BS_TYPEMASK;
    if (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) group.push_back(c);
  }
  return group;
}

}  // namespace

// The value is the index among the radio buttons alone: with the second of three checked it is 1.
// It is -1 when none is checked, and loading -1 clears them all.
void DDX_Radio(CDataExchange *pDX, int nIDC, int &value) {
  std::vector<HWND> group = RadioGroup(::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nIDC));
  if (pDX->m_bSaveAndValidate) {
    value = -1;
    for (size_t i = 0; i < group.size(); ++i)
      if (::SendMessageA(group[i], BM_GETCHECK, 0, 0) == BST_CHECKED) value = int(i);
    return;
  }
  for (size_t i = 0; i < group.size(); ++i)
    ::SendMessageA(group[i], BM_SETCHECK, int(i) == value ? BST_CHECKED : BST_UNCHECKED, 0);
}

void DDX_Text(CDataExchange *pDX, int nIDC, CString &value) {
  HWND control = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nIDC);
  if (pDX->m_bSaveAndValidate) {
    char text[256] = {};
    ::GetWindowTextA(control, text, sizeof text);
    value = text;
  } else {
    ::SetWindowTextA(control, value);
  }
}
