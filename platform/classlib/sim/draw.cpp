// Drawing and controls: GDI objects and device contexts as thin owners of
// their handles, the static control, dialog data exchange, and the window
// calls of CWnd that drawing, timers and subclassed controls need.
#include <afxdlgs.h>

#include <map>
#include <memory>

namespace {

// Wraps GDI handles, device contexts and window calls, and routes the messages of subclassed
// controls to their objects. DDX_Control binds a control through SubclassWindow, which installs
// SubclassProc and keeps the former procedure in m_pfnSuper. SubclassProc opens a scope for each
// message and calls WindowProc; Default then reads the current message from the shared record and
// passes it to the former procedure. A CDC that still holds a handle when destroyed calls
// DeleteDC, so handles from GetDC and BeginPaint are detached before that.
_AFX_CURRENT_MESSAGE g_current{0, 0, 0};

// The procedure of every window the library subclassed.
LRESULT CALLBACK SubclassProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd *wnd = CWnd::FromHandlePermanent(hWnd);
  if (wnd == nullptr) return ::DefWindowProcA(hWnd, message, wParam, lParam);
  _AfxMessageScope scope(message, wParam, lParam);
  // Runs before the WM_NCDESTROY cleanup, so handlers of that last message still have the window
  // handle and the former procedure.
  LRESULT result = wnd->WindowProc(message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    // The window is gone: it gets its own procedure back and the object lets go.
    if (wnd->m_pfnSuper) ::SetWindowLongA(hWnd, GWL_WNDPROC, LONG(reinterpret_cast<ULONG_PTR>(wnd->m_pfnSuper)));
    wnd->m_pfnSuper = nullptr;
    wnd->Detach();
  }
  return result;
}

std::map<HDC, std::unique_ptr<CDC>> &TemporaryDcs() {
  static std::map<HDC, std::unique_ptr<CDC>> map;
  return map;
}

}  // namespace

_AFX_CURRENT_MESSAGE &_AfxCurrentMessage() { return g_current; }

// ---- GDI objects ------------------------------------------------------------------------------

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  // An object holds one handle at a time: call DeleteObject or Detach before attaching or creating
  // another.
  if (hObject == nullptr || m_hObject != nullptr) return FALSE;
  m_hObject = hObject;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  m_hObject = nullptr;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (m_hObject == nullptr) return FALSE;
  // Detach empties the member before the system call, so the object no longer holds the handle
  // even if the deletion fails.
  return ::DeleteObject(Detach());
}

BOOL CGdiObject::CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
  return Attach(::CreatePen(nPenStyle, nWidth, crColor));
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }

BOOL CBitmap::CreateCompatibleBitmap(CDC *pDC, int nWidth, int nHeight) {
  return Attach(::CreateCompatibleBitmap(pDC ? pDC->m_hDC : nullptr, nWidth, nHeight));
}

// ---- Device contexts --------------------------------------------------------------------------

CDC::~CDC() {
  if (m_hDC) DeleteDC();
}

BOOL CDC::Attach(HDC hDC) {
  if (hDC == nullptr || m_hDC != nullptr) return FALSE;
  m_hDC = hDC;
  return TRUE;
}

HDC CDC::Detach() {
  HDC h = m_hDC;
  m_hDC = nullptr;
  return h;
}

// With a null pDC, the system makes a memory DC compatible with the screen.
BOOL CDC::CreateCompatibleDC(CDC *pDC) { return Attach(::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr)); }

BOOL CDC::DeleteDC() {
  if (m_hDC == nullptr) return FALSE;
  return ::DeleteDC(Detach());
}

// Returns the object selected before. The CDC does not remember it, so the caller must keep it to
// select it back before deleting its own object.
HGDIOBJ CDC::SelectObject(HGDIOBJ hObject) { return ::SelectObject(m_hDC, hObject); }

HGDIOBJ CDC::SelectStockObject(int nIndex) { return ::SelectObject(m_hDC, ::GetStockObject(nIndex)); }

CPoint CDC::MoveTo(int x, int y) {
  // Stays (0, 0) if the call fails, so that result does not prove where the position was.
  POINT old{0, 0};
  ::MoveToEx(m_hDC, x, y, &old);
  return CPoint(old.x, old.y);
}

BOOL CDC::LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }

BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2); }

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
  // Turns a size into edges: 10, 20, 30, 40 gives right 40 and bottom 60. FillRect leaves out
  // those two edges, so exactly 30 by 40 units are filled.
  RECT r{x, y, x + cx, y + cy};
  FillSolidRect(&r, clr);
}

void CDC::FillSolidRect(const RECT *lpRect, COLORREF clr) {
  HBRUSH brush = ::CreateSolidBrush(clr);
  ::FillRect(m_hDC, lpRect, brush);
  ::DeleteObject(brush);
}

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC *pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
  return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, dwRop);
}

BOOL CDC::DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }

CDC *PASCAL CDC::FromHandle(HDC hDC) {
  if (hDC == nullptr) return nullptr;
  // A reference to the map's slot, which is created empty on first use; filling it below stores
  // the wrapper, so the same handle later gives the same object.
  auto &dc = TemporaryDcs()[hDC];
  if (!dc) {
    dc = std::make_unique<CDC>();
    dc->m_hDC = hDC;
  }
  return dc.get();
}

// The window handle is kept in the object because the destructor's EndPaint needs the same window
// and m_ps.
CPaintDC::CPaintDC(CWnd *pWnd) : m_ps{}, m_hWnd(pWnd->m_hWnd) { Attach(::BeginPaint(m_hWnd, &m_ps)); }

CPaintDC::~CPaintDC() {
  ::EndPaint(m_hWnd, &m_ps);
  // Must happen here, since ~CDC runs next and would call DeleteDC on a handle that EndPaint has
  // already given up.
  Detach();
}

// ---- Controls and data exchange ----------------------------------------------------------------

IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)

void DDX_Control(CDataExchange *pDX, int nIDC, CWnd &rControl) {
  // The exchange runs again with every UpdateData; a control that is already bound is left alone,
  // whichever direction the data goes.
  if (rControl.m_hWnd != nullptr) return;
  HWND control = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nIDC);
  if (control != nullptr) rControl.SubclassWindow(control);
}

void DDX_Check(CDataExchange *pDX, int nIDC, int &value) {
  HWND dlg = pDX->m_pDlgWnd->m_hWnd;
  // Saving stores the button's state, which can be 2 (indeterminate) for a three-state box, not
  // just 0 or 1.
  if (pDX->m_bSaveAndValidate) value = int(::IsDlgButtonChecked(dlg, nIDC));
  else ::CheckDlgButton(dlg, nIDC, UINT(value));
}

// ---- CWnd's window calls --------------------------------------------------------------------------

BOOL CWnd::SubclassWindow(HWND hWnd) {
  // Attaching comes first so that SubclassProc can find the object once it is installed; if it
  // fails, the window keeps its own procedure.
  if (!Attach(hWnd)) return FALSE;
  m_pfnSuper = reinterpret_cast<WNDPROC>(ULONG_PTR(
      ::SetWindowLongA(hWnd, GWL_WNDPROC, LONG(reinterpret_cast<ULONG_PTR>(&SubclassProc)))));
  return TRUE;
}

LRESULT CWnd::Default() {
  const _AFX_CURRENT_MESSAGE &m = _AfxCurrentMessage();
  // Uses the recorded message rather than arguments, so it is meant to be called while a message
  // is being handled. CallWindowProcA is needed because the former procedure may be a handle
  // rather than a plain function address.
  if (m_pfnSuper) return ::CallWindowProcA(m_pfnSuper, m_hWnd, m.message, m.wParam, m.lParam);
  return ::DefWindowProcA(m_hWnd, m.message, m.wParam, m.lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
  return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }

void CWnd::SetWindowText(LPCSTR lpszString) { ::SetWindowTextA(m_hWnd, lpszString); }

// The null rectangle marks the whole client area; painting follows with a later WM_PAINT.
void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }

// The result stands for the window that had the capture before, not for this one.
CWnd *CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }

BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
  return reinterpret_cast<HICON>(
      SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

// The caller must hand the result to ReleaseDC of the same window; plain delete would end in
// DeleteDC, which is wrong for a window's DC. Null when the system gives no DC.
CDC *CWnd::GetDC() {
  HDC h = ::GetDC(m_hWnd);
  if (h == nullptr) return nullptr;
  auto *dc = new CDC;
  dc->m_hDC = h;
  return dc;
}

int CWnd::ReleaseDC(CDC *pDC) {
  if (pDC == nullptr) return 0;
  // Detaching first leaves ~CDC nothing to delete. The object itself is freed next, so pDC must
  // come from GetDC and is invalid afterwards.
  int r = ::ReleaseDC(m_hWnd, pDC->Detach());
  delete pDC;
  return r;
}
