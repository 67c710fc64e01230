/*
 * The class library's windows: command targets with message maps, windows
 * wrapped by objects, dialogs, and the application object of a module.
 */
#ifndef __AFXWIN_H__
#define __AFXWIN_H__

#include <afx.h>
#include <objbase.h>

class CCmdTarget;
class CWnd;
class CDC;

struct CPoint : public POINT {
  CPoint() : POINT{0, 0} {}
  CPoint(int x0, int y0) : POINT{x0, y0} {}
};

/* ---- Message maps ------------------------------------------------------------------------ */

/* A handler's thunk: calls the member with the message's own arguments;
 * FALSE lets the message go on to the default. */
typedef BOOL (*AFX_MSGHANDLER)(CCmdTarget *pTarget, UINT message, WPARAM wParam, LPARAM lParam,
                               LRESULT *pResult);
struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  UINT nCode; /* WM_COMMAND's notification code */
  UINT nID;   /* WM_COMMAND's control id */
  AFX_MSGHANDLER pfn;
};
struct AFX_MSGMAP {
  const AFX_MSGMAP *(PASCAL *pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY *lpEntries;
};

#define DECLARE_MESSAGE_MAP()                              \
 protected:                                                \
  static const AFX_MSGMAP *PASCAL GetThisMessageMap();     \
  const AFX_MSGMAP *GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
  const AFX_MSGMAP *theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP *PASCAL theClass::GetThisMessageMap() {                            \
    typedef theClass ThisClass [[maybe_unused]];                                      \
    typedef baseClass TheBaseClass;                                                   \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                                   \
  {0, 0, 0, nullptr}};                                                                      \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, _messageEntries}; \
  return &messageMap;                                                                       \
  }

#define _AFX_HANDLER(body) \
  [](CCmdTarget * pTarget, UINT, WPARAM wParam, LPARAM lParam, LRESULT * pResult) -> BOOL { \
    ThisClass *pThis = static_cast<ThisClass *>(pTarget);                                   \
    (void)wParam;                                                                           \
    (void)lParam;                                                                           \
    (void)pResult;                                                                          \
    body;                                                                                   \
    return TRUE;                                                                            \
  }

#define ON_MESSAGE(message, memberFxn) \
  {message, 0, 0, _AFX_HANDLER(*pResult = pThis->memberFxn(wParam, lParam))},
#define ON_CONTROL(code, id, memberFxn) {WM_COMMAND, code, id, _AFX_HANDLER(pThis->memberFxn())},
#define ON_COMMAND(id, memberFxn) ON_CONTROL(0, id, memberFxn)
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_WM_CONTEXTMENU()                                                                  \
  {WM_CONTEXTMENU, 0, 0,                                                                     \
   _AFX_HANDLER(pThis->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)),       \
                                     CPoint(short(LOWORD(lParam)), short(HIWORD(lParam)))))},
#define ON_WM_HELPINFO() \
  {WM_HELP, 0, 0, _AFX_HANDLER(*pResult = pThis->OnHelpInfo(reinterpret_cast<HELPINFO *>(lParam)))},

/* ---- Interface maps (COM objects made of command targets) ------------------------------------ */

struct AFX_INTERFACEMAP_ENTRY {
  const IID *piid;
  LPUNKNOWN (*pfnGet)(CCmdTarget *pTarget); /* the object's interface part */
};
struct AFX_INTERFACEMAP {
  const AFX_INTERFACEMAP *(PASCAL *pfnGetBaseMap)();
  const AFX_INTERFACEMAP_ENTRY *pEntry;
};

#define DECLARE_INTERFACE_MAP()                               \
 protected:                                                   \
  static const AFX_INTERFACEMAP *PASCAL GetThisInterfaceMap(); \
  const AFX_INTERFACEMAP *GetInterfaceMap() const override;

#define BEGIN_INTERFACE_MAP(theClass, theBase)                                                \
  const AFX_INTERFACEMAP *theClass::GetInterfaceMap() const { return GetThisInterfaceMap(); } \
  const AFX_INTERFACEMAP *PASCAL theClass::GetThisInterfaceMap() {                            \
    typedef theBase TheBaseClass;                                                             \
    static const AFX_INTERFACEMAP_ENTRY _interfaceEntries[] = {
#define INTERFACE_PART(theClass, iid, localClass)                                           \
  {&iid, [](CCmdTarget *pTarget) -> LPUNKNOWN {                                            \
     return static_cast<LPUNKNOWN>(&static_cast<theClass *>(pTarget)->m_x##localClass); \
   }},
#define END_INTERFACE_MAP()                                                                    \
  {nullptr, nullptr}};                                                                         \
  static const AFX_INTERFACEMAP interfaceMap = {&TheBaseClass::GetThisInterfaceMap,           \
                                                _interfaceEntries};                            \
  return &interfaceMap;                                                                        \
  }

/* A nested class that implements one interface of its command target; it
 * knows its target, so METHOD_PROLOGUE needs no address arithmetic. */
#define BEGIN_INTERFACE_PART(localClass, baseClass)                    \
  class X##localClass : public baseClass {                             \
   public:                                                             \
    explicit X##localClass(CCmdTarget *pOuter) : m_pOuter(pOuter) {} \
    CCmdTarget *m_pOuter;                                              \
    STDMETHOD_(ULONG, AddRef)() override;                              \
    STDMETHOD_(ULONG, Release)() override;                             \
    STDMETHOD(QueryInterface)(REFIID iid, LPVOID * ppvObj) override;
#define END_INTERFACE_PART(localClass) \
  }                                    \
  m_x##localClass{this};               \
  friend class X##localClass;

#define METHOD_PROLOGUE(theClass, localClass) \
  theClass *pThis = static_cast<theClass *>(m_pOuter);

/* ---- Command targets ----------------------------------------------------------------------- */

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget();
  ~CCmdTarget() override;

  void EnableAutomation();
  DWORD InternalAddRef();
  DWORD InternalRelease();
  DWORD InternalQueryInterface(const void *iid, LPVOID *ppvObj);
  DWORD ExternalAddRef() { return InternalAddRef(); }
  DWORD ExternalRelease() { return InternalRelease(); }
  DWORD ExternalQueryInterface(const void *iid, LPVOID *ppvObj) {
    return InternalQueryInterface(iid, ppvObj);
  }
  /* The last release: deletes the object. */
  virtual void OnFinalRelease();

  /* Runs the handler of the message map for `message`; FALSE when none. */
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult);

  LONG m_dwRef;

 protected:
  static const AFX_MSGMAP *PASCAL GetThisMessageMap();
  virtual const AFX_MSGMAP *GetMessageMap() const;
  static const AFX_INTERFACEMAP *PASCAL GetThisInterfaceMap();
  virtual const AFX_INTERFACEMAP *GetInterfaceMap() const;
  BOOL m_bAutomation;
};

/* ---- Windows -------------------------------------------------------------------------------- */

class CWnd : public CCmdTarget {
  DECLARE_DYNAMIC(CWnd)
 public:
  CWnd();
  ~CWnd() override;

  HWND m_hWnd;
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  /* The object of a window: its own when the library made it, else one that
   * lasts as long as the module. */
  static CWnd *PASCAL FromHandle(HWND hWnd);
  static CWnd *PASCAL FromHandlePermanent(HWND hWnd);
  BOOL Attach(HWND hWndNew);
  HWND Detach();

  CWnd *GetDlgItem(int nID) const;
  CWnd *GetParent() const;
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  /* The window's messages: the message map first, then the default. */
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  /* A window made elsewhere (a dialog's control) whose messages this
   * object takes from now on; its own procedure becomes the default. */
  BOOL SubclassWindow(HWND hWnd);
  WNDPROC m_pfnSuper = nullptr;
  /* The default handling of the message being handled now. */
  LRESULT Default();
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer);
  BOOL KillTimer(UINT_PTR nIDEvent);
  void GetClientRect(LPRECT lpRect) const;
  void SetWindowText(LPCSTR lpszString);
  void Invalidate(BOOL bErase = TRUE);
  CWnd *SetCapture();
  BOOL IsIconic() const;
  HICON SetIcon(HICON hIcon, BOOL bBigIcon);
  /* A DC of the window's client area, released with ReleaseDC. */
  CDC *GetDC();
  int ReleaseDC(CDC *pDC);

 protected:
  virtual void OnContextMenu(CWnd *pWnd, CPoint pos);
  virtual BOOL OnHelpInfo(HELPINFO *pHelpInfo);
};

/* What a dialog's DoDataExchange reads or writes. */
class CDataExchange {
 public:
  CDataExchange(CWnd *pDlgWnd, BOOL bSaveAndValidate)
      : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
  BOOL m_bSaveAndValidate;
  CWnd *m_pDlgWnd;
};

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  CDialog();
  explicit CDialog(UINT nIDTemplate, CWnd *pParentWnd = nullptr);

  virtual BOOL OnInitDialog();
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  /* Runs the dialog modally in the library's own message loop, which hands
   * every message to PreTranslateMessage first; the result EndDialog gave
   * (IDOK, IDCANCEL), -1 when the dialog cannot be made. */
  virtual INT_PTR DoModal();
  void EndDialog(int nResult);
  /* TRUE when the message is handled; the base lets the dialog manager see it. */
  virtual BOOL PreTranslateMessage(MSG *pMsg);

  UINT m_nIDHelp;
  LPCSTR m_lpszTemplateName;
  CWnd *m_pParentWnd;

 protected:
  virtual void DoDataExchange(CDataExchange *pDX);
  virtual void OnOK();
  virtual void OnCancel();
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  /* The dialog procedure of every dialog the library makes: lParam of
   * WM_INITDIALOG names the object. */
  static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  static CDialog *PASCAL ObjectOfInit(LPARAM lParam);
  /* A modal dialog's procedure: OK and Cancel end it when its map does not take them. */
  static INT_PTR CALLBACK ModalProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  BOOL m_bModalEnded = FALSE;
  int m_nModalResult = -1;
  friend class CPropertyPage;
};

/* ---- The application object of a module ----------------------------------------------------------- */

class CWinApp : public CCmdTarget {
  DECLARE_DYNAMIC(CWinApp)
 public:
  explicit CWinApp(LPCSTR lpszAppName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitInstance();
  virtual int ExitInstance();

  /* A program's (winmain.cpp): its main window, the dialogs' 3-D look,
   * its icons, the standard Help command. */
  CWnd *m_pMainWnd = nullptr;
  BOOL Enable3dControlsStatic();
  HICON LoadIcon(UINT nIDResource) const;
  void OnHelp();

  HINSTANCE m_hInstance;
  LPCSTR m_pszAppName;
  /* The module's path with ".HLP" in place of its extension. */
  LPCSTR m_pszHelpFilePath;
  LPCSTR m_pszExeName;

 private:
  std::string appName_;
  std::string helpPath_;
  std::string exeName_;
  friend BOOL WINAPI _AfxDllMain(HINSTANCE, DWORD, LPVOID);
};

CWinApp *AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
/* Where the library takes dialogs, strings, icons and pictures from: the
 * module itself unless set. */
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInstResource);
/* A message box with string nIDPrompt of the resource module. */
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = UINT(-1));
int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);

/* The count of objects and locks that keeps a server loaded. */
void AfxOleLockApp();
void AfxOleUnlockApp();
BOOL AfxOleCanExitApp();

/* A program's entry: the application's InitInstance, its message loop
 * while InitInstance said TRUE, then ExitInstance. */
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);

#include <afxdraw.h>

#endif /* __AFXWIN_H__ */
