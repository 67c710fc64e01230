/*
 * The class library's drawing and controls: rectangles, device contexts
 * and GDI objects, the static control, dialog data exchange for controls
 * and check boxes, and the message-map entries of the window messages
 * that drawing and mouse handling need. Included by afxwin.h.
 */
#ifndef __AFXDRAW_H__
#define __AFXDRAW_H__

#ifndef __AFXWIN_H__
#error "include afxwin.h"
#endif

#include <wingdi.h>
#include <commctrl.h>

/* The standard Help command. */
#define ID_HELP 0xE146

struct CRect : public RECT {
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  BOOL PtInRect(POINT point) const { return ::PtInRect(this, point); }
  operator LPRECT() { return this; }
  operator const RECT *() const { return this; }
};

struct CSize : public SIZE {
  CSize() : SIZE{0, 0} {}
  CSize(int cx0, int cy0) : SIZE{cx0, cy0} {}
};

/* ---- GDI objects ------------------------------------------------------------------------------ */

class CGdiObject : public CObject {
 public:
  CGdiObject() = default;
  ~CGdiObject() override { DeleteObject(); }
  HGDIOBJ m_hObject = nullptr;
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  BOOL Attach(HGDIOBJ hObject);
  HGDIOBJ Detach();
  BOOL DeleteObject();
  BOOL CreateStockObject(int nIndex);
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
  BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
  BOOL CreateSolidBrush(COLORREF crColor);
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

class CDC;
class CBitmap : public CGdiObject {
 public:
  BOOL CreateCompatibleBitmap(CDC *pDC, int nWidth, int nHeight);
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

class CPalette : public CGdiObject {
 public:
  BOOL CreatePalette(LPLOGPALETTE lpLogPalette) { return Attach(::CreatePalette(lpLogPalette)); }
  operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }
};

/* ---- Device contexts ----------------------------------------------------------------------------- */

class CDC : public CObject {
 public:
  CDC() = default;
  ~CDC() override;
  HDC m_hDC = nullptr;
  operator HDC() const { return m_hDC; }
  HDC GetSafeHdc() const { return m_hDC; }
  BOOL Attach(HDC hDC);
  HDC Detach();

  /* A memory DC compatible with pDC's device; DeleteDC (or the destructor) ends it. */
  BOOL CreateCompatibleDC(CDC *pDC);
  BOOL DeleteDC();

  /* Each gives back the handle it replaced, for putting it back. */
  HGDIOBJ SelectObject(CGdiObject *pObject) { return SelectObject(pObject->m_hObject); }
  HGDIOBJ SelectObject(HGDIOBJ hObject);
  HGDIOBJ SelectStockObject(int nIndex);

  CPoint MoveTo(int x, int y);
  BOOL LineTo(int x, int y);
  BOOL Rectangle(int x1, int y1, int x2, int y2);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
  void FillSolidRect(const RECT *lpRect, COLORREF clr);
  BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC *pSrcDC, int xSrc, int ySrc, DWORD dwRop);
  BOOL DrawIcon(int x, int y, HICON hIcon);

  /* A DC object for a handle, lasting until the module goes. */
  static CDC *PASCAL FromHandle(HDC hDC);
};

/* BeginPaint and EndPaint around a WM_PAINT handler. */
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd *pWnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps;

 protected:
  HWND m_hWnd;
};

/* ---- Controls -------------------------------------------------------------------------------------- */

class CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
 public:
  CStatic() = default;
};

class CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)
 public:
  CComboBox() = default;
  int AddString(LPCSTR lpszString) { return int(SendMessage(CB_ADDSTRING, 0, LPARAM(lpszString))); }
  void ResetContent() { SendMessage(CB_RESETCONTENT); }
  int GetCount() { return int(SendMessage(CB_GETCOUNT)); }
  int GetCurSel() { return int(SendMessage(CB_GETCURSEL)); }
  int SetCurSel(int nSelect) { return int(SendMessage(CB_SETCURSEL, WPARAM(nSelect))); }
};

class CSliderCtrl : public CWnd {
 public:
  void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE) {
    SendMessage(TBM_SETRANGE, WPARAM(bRedraw), MAKELPARAM(nMin, nMax));
  }
  void SetTicFreq(int nFreq) { SendMessage(TBM_SETTICFREQ, WPARAM(nFreq)); }
  void SetPos(int nPos) { SendMessage(TBM_SETPOS, TRUE, LPARAM(nPos)); }
  int GetPos() { return int(SendMessage(TBM_GETPOS)); }
};

class CAnimateCtrl : public CWnd {
 public:
  BOOL Open(UINT nID) { return BOOL(SendMessage(ACM_OPENA, 0, LPARAM(MAKEINTRESOURCEA(nID)))); }
  BOOL Play(UINT nFrom, UINT nTo, UINT nRep) {
    return BOOL(SendMessage(ACM_PLAY, WPARAM(nRep), MAKELPARAM(nFrom, nTo)));
  }
};

/* ---- Dialog data exchange ----------------------------------------------------------------------------- */

/* The control `nIDC` of the dialog becomes rControl's window (subclassed) the first time. */
void DDX_Control(CDataExchange *pDX, int nIDC, CWnd &rControl);
/* A check box's state to and from `value` (0 clear, 1 checked, 2 indeterminate). */
void DDX_Check(CDataExchange *pDX, int nIDC, int &value);
/* The radio group starting at nIDC (up to the next WS_GROUP control): the
 * index of its checked radio button, -1 for none. */
void DDX_Radio(CDataExchange *pDX, int nIDC, int &value);
/* A control's text. */
void DDX_Text(CDataExchange *pDX, int nIDC, CString &value);

/* ---- Message-map entries --------------------------------------------------------------------------- */

/* The message a handler runs for, which CWnd::Default hands on. */
struct _AFX_CURRENT_MESSAGE {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
_AFX_CURRENT_MESSAGE &_AfxCurrentMessage();
class _AfxMessageScope {
 public:
  _AfxMessageScope(UINT message, WPARAM wParam, LPARAM lParam)
      : saved_(_AfxCurrentMessage()) {
    _AfxCurrentMessage() = {message, wParam, lParam};
  }
  ~_AfxMessageScope() { _AfxCurrentMessage() = saved_; }

 private:
  _AFX_CURRENT_MESSAGE saved_;
};

#define _AFX_WM_HANDLER(body)                                                                   \
  [](CCmdTarget * pTarget, UINT message, WPARAM wParam, LPARAM lParam, LRESULT * pResult) -> BOOL { \
    ThisClass *pThis = static_cast<ThisClass *>(pTarget);                                       \
    _AfxMessageScope scope(message, wParam, lParam);                                            \
    (void)pResult;                                                                              \
    body;                                                                                       \
    return TRUE;                                                                                \
  }
#define _AFX_POINT(lParam) CPoint(short(LOWORD(lParam)), short(HIWORD(lParam)))

#define ON_WM_PAINT() {WM_PAINT, 0, 0, _AFX_WM_HANDLER(pThis->OnPaint())},
#define ON_WM_TIMER() {WM_TIMER, 0, 0, _AFX_WM_HANDLER(pThis->OnTimer(UINT_PTR(wParam)))},
#define ON_WM_MOUSEMOVE() \
  {WM_MOUSEMOVE, 0, 0, _AFX_WM_HANDLER(pThis->OnMouseMove(UINT(wParam), _AFX_POINT(lParam)))},
#define ON_WM_LBUTTONDOWN() \
  {WM_LBUTTONDOWN, 0, 0, _AFX_WM_HANDLER(pThis->OnLButtonDown(UINT(wParam), _AFX_POINT(lParam)))},
#define ON_WM_LBUTTONUP() \
  {WM_LBUTTONUP, 0, 0, _AFX_WM_HANDLER(pThis->OnLButtonUp(UINT(wParam), _AFX_POINT(lParam)))},
#define ON_WM_LBUTTONDBLCLK()             \
  {WM_LBUTTONDBLCLK, 0, 0,                \
   _AFX_WM_HANDLER(pThis->OnLButtonDblClk(UINT(wParam), _AFX_POINT(lParam)))},
#define ON_WM_HSCROLL()                                                              \
  {WM_HSCROLL, 0, 0,                                                                 \
   _AFX_WM_HANDLER(pThis->OnHScroll(UINT(LOWORD(wParam)), UINT(short(HIWORD(wParam))), \
                                    CWnd::FromHandle(reinterpret_cast<HWND>(lParam))))},
#define ON_WM_SYSCOLORCHANGE() {WM_SYSCOLORCHANGE, 0, 0, _AFX_WM_HANDLER(pThis->OnSysColorChange())},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, _AFX_WM_HANDLER(pThis->OnDestroy())},
#define ON_WM_QUERYDRAGICON() \
  {WM_QUERYDRAGICON, 0, 0, _AFX_WM_HANDLER(*pResult = LRESULT(pThis->OnQueryDragIcon()))},

#endif /* __AFXDRAW_H__ */
