// user32's dialog boxes: a modal dialog built from its template in the
// program's resources (class "#32770", its controls as children, sizes in
// dialog units), the dialog procedure behind the default one, the dialog
// keys (Escape, Enter) and the Button and Static controls it holds.
#include <algorithm>
#include <cstring>

#include "desktop.h"
#include "dialogsim.h"
#include "filesim.h"
#include "kernel32.h"

using namespace win32sim;
using namespace win32sim::impl;

namespace {

constexpr const char *kDialogClass = "#32770";
constexpr int kDialogExtra = 30;  // DLGWINDOWEXTRA
// The dialog font's average character (Arial and MS Sans Serif 8 at 96
// dpi), and the system font's for a template without one.
constexpr int kFontBaseX = 6, kFontBaseY = 13;
constexpr int kSystemBaseX = 8, kSystemBaseY = 16;

struct Dialog {
  DLGPROC Proc = nullptr;
  bool Ended = false;
  bool Modeless = false;  // ends with its window, not with EndDialog's loop
  INT_PTR Result = 0;
  int BaseX = kSystemBaseX, BaseY = kSystemBaseY;
  size_t Record = 0;
};

struct DialogState {
  std::string Mark;
  std::map<HWND, Dialog> Dialogs;
  std::vector<DialogRecord> Records;
  std::map<HWND, UINT> Checks;
  std::map<HWND, bool> Pressed;
  std::map<HWND, std::vector<TextChange>> Texts;
  std::set<std::string> Files;
};

DialogState &Dl() {
  static DialogState *state = nullptr;
  const std::string &mark = S().Mark;
  if (state == nullptr || state->Mark != mark) {
    delete state;
    state = new DialogState;
    state->Mark = mark;
  }
  return *state;
}

Dialog *DialogOf(HWND h) {
  auto it = Dl().Dialogs.find(h);
  return it == Dl().Dialogs.end() ? nullptr : &it->second;
}

HWND ParentOf(HWND h) {
  Window *w = Find(h);
  return w == nullptr ? nullptr : (w->Parent ? w->Parent : w->Owner);
}

LRESULT CALLBACK DialogWindowProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  Dialog *d = DialogOf(h);
  if (d == nullptr) return DefWindowProcA(h, msg, wParam, lParam);
  LRESULT result = DefDlgProcA(h, msg, wParam, lParam);
  if (msg == WM_NCDESTROY && (d = DialogOf(h)) != nullptr && d->Modeless) {
    DialogState &s = Dl();
    if (d->Record < s.Records.size() && s.Records[d->Record].Closed < 0)
      s.Records[d->Record].Closed = ntsim::Now();
    s.Dialogs.erase(h);
  }
  return result;
}

void Notify(HWND control, WORD code) {
  HWND parent = ParentOf(control);
  if (parent != nullptr)
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID(control)), code), LPARAM(control));
}

// An automatic radio button clears the other radio buttons of its group:
// the siblings from the last WS_GROUP control up to the next.
void UncheckGroupOthers(HWND h) {
  std::vector<HWND> siblings;
  for (HWND c = GetWindow(GetParent(h), GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
    siblings.push_back(c);
  size_t at = 0;
  while (at < siblings.size() && siblings[at] != h) ++at;
  if (at == siblings.size()) return;
  auto grouped = [](HWND c) { return (GetWindowLongA(c, GWL_STYLE) & WS_GROUP) != 0; };
  size_t first = at;
  while (first > 0 && !grouped(siblings[first])) --first;
  for (size_t i = first; i < siblings.size(); ++i) {
    if (i > first && grouped(siblings[i])) break;
    UINT type = UINT(GetWindowLongA(siblings[i], GWL_STYLE)) & BS_TYPEMASK;
    if (siblings[i] != h && (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON))
      Dl().Checks[siblings[i]] = BST_UNCHECKED;
  }
}

void ClickNow(HWND h) {
  if (!IsWindowEnabled(h)) return;
  Window *w = Find(h);
  UINT type = w->Style & BS_TYPEMASK;
  UINT &check = Dl().Checks[h];
  if (type == BS_AUTOCHECKBOX) check = check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
  if (type == BS_AUTO3STATE) check = (check + 1) % 3;
  if (type == BS_AUTORADIOBUTTON) {
    check = BST_CHECKED;
    UncheckGroupOthers(h);
  }
  Notify(h, BN_CLICKED);
}

LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  DialogState &s = Dl();
  switch (msg) {
    case BM_GETCHECK:
      return s.Checks[h];
    case BM_SETCHECK:
      s.Checks[h] = UINT(wParam);
      return 0;
    case BM_GETSTATE:
      return s.Checks[h] | (s.Pressed[h] ? BST_PUSHED : 0);
    case BM_CLICK:
      ClickNow(h);
      return 0;
    case WM_LBUTTONDOWN:
      if (IsWindowEnabled(h)) s.Pressed[h] = true;
      return 0;
    case WM_LBUTTONUP:
      if (s.Pressed[h]) {
        s.Pressed[h] = false;
        ClickNow(h);
      }
      return 0;
    case WM_NCDESTROY:
      s.Checks.erase(h);
      s.Pressed.erase(h);
      break;
    default:
      break;
  }
  return DefWindowProcA(h, msg, wParam, lParam);
}

LRESULT CALLBACK StaticProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    auto *cs = reinterpret_cast<CREATESTRUCTA *>(lParam);
    Dl().Texts[h].push_back({ntsim::Now(), cs->lpszName ? cs->lpszName : ""});
  }
  if (msg == WM_SETTEXT)
    Dl().Texts[h].push_back(
        {ntsim::Now(), lParam ? reinterpret_cast<LPCSTR>(lParam) : std::string()});
  return DefWindowProcA(h, msg, wParam, lParam);
}

int Scale(int units, int base, int divisor) { return units * base / divisor; }

// Where a dialog of `cx` by `cy` pixels goes: on the cursor, or the screen's
// centre, or at the template's place; always on the screen.
POINT PlaceOf(const DLGRESOURCE &t, int cx, int cy, int x, int y) {
  int sx = GetSystemMetrics(SM_CXSCREEN), sy = GetSystemMetrics(SM_CYSCREEN);
  POINT at{x, y};
  if (t.dwStyle & DS_CENTERMOUSE) {
    POINT c;
    GetCursorPos(&c);
    at = {c.x - cx / 2, c.y - cy / 2};
  } else if (t.dwStyle & DS_CENTER) {
    at = {(sx - cx) / 2, (sy - cy) / 2};
  }
  at.x = std::max(0L, std::min(at.x, LONG(sx - cx)));
  at.y = std::max(0L, std::min(at.y, LONG(sy - cy)));
  return at;
}

std::string TemplateName(LPCSTR name) {
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(ULONG_PTR(name));
  return name;
}

}  // namespace

namespace win32sim::impl {

void RegisterDialogClasses() {
  SystemClass("Button", ButtonProc);
  SystemClass("Static", StaticProc)->Style |= CS_DBLCLKS;
}

}  // namespace win32sim::impl

namespace win32sim {

std::vector<DialogRecord> Dialogs() { return Dl().Records; }

void ClickButton(HWND button) {
  RECT r;
  GetClientRect(button, &r);
  LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
  PostMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(button, WM_LBUTTONUP, 0, at);
}

std::vector<TextChange> StaticTexts(HWND control) {
  auto it = Dl().Texts.find(control);
  return it == Dl().Texts.end() ? std::vector<TextChange>{} : it->second;
}

void AddFile(const std::string &path) { Dl().Files.insert(UpperCase(path)); }
void RemoveFile(const std::string &path) { Dl().Files.erase(UpperCase(path)); }

}  // namespace win32sim

extern "C" {

}  // extern "C"

namespace {

// The dialog's window and controls from its template, after WM_INITDIALOG;
// null when the template or a control cannot be made.
HWND BuildDialog(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                 DLGPROC lpDialogFunc, LPARAM dwInitParam, bool modeless) {
  const RESOURCEENTRY *r = FindModuleResource(hInstance, RT_DIALOG, lpTemplateName);
  if (r == nullptr || r->cbData < sizeof(DLGRESOURCE)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const DLGRESOURCE &t = *static_cast<const DLGRESOURCE *>(r->lpData);
  Dialog d;
  d.Proc = lpDialogFunc;
  d.Modeless = modeless;
  if (t.dwStyle & DS_SETFONT) {
    d.BaseX = kFontBaseX;
    d.BaseY = kFontBaseY;
  }
  int cx = Scale(t.cx, d.BaseX, 4), cy = Scale(t.cy, d.BaseY, 8);
  POINT at = PlaceOf(t, cx, cy, Scale(t.x, d.BaseX, 4), Scale(t.y, d.BaseY, 8));
  DWORD exStyle = t.dwExStyle | ((t.dwStyle & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0) |
                  ((t.dwStyle & DS_SYSMODAL) ? WS_EX_TOPMOST : 0);
  DWORD style = t.dwStyle & ~DWORD(WS_VISIBLE | WS_CHILD);
  HWND dlg = CreateWindowFor(SystemClass(kDialogClass, DialogWindowProc), exStyle,
                             t.lpszCaption ? t.lpszCaption : "", style, at.x, at.y, cx, cy,
                             hWndParent, nullptr, hInstance, nullptr);
  if (dlg == nullptr) return nullptr;
  // Message boxes share the class; a dialog's window gets the dialog's procedure.
  Window *w = Find(dlg);
  w->Proc = DialogWindowProc;
  w->Extra.assign(kDialogExtra, 0);
  DialogState &s = Dl();
  s.Records.push_back({ntsim::Now(), -1, dlg, TemplateName(lpTemplateName), hWndParent, 0,
                       CurrentProcessId()});
  d.Record = s.Records.size() - 1;
  s.Dialogs[dlg] = d;

  HWND focus = nullptr;
  for (UINT i = 0; i < t.cItems; ++i) {
    const DLGITEMRESOURCE &item = t.lpItems[i];
    HWND c = CreateWindowExA(item.dwExStyle, item.lpszClass, item.lpszText ? item.lpszText : "",
                             item.dwStyle | WS_CHILD, Scale(item.x, d.BaseX, 4),
                             Scale(item.y, d.BaseY, 8), Scale(item.cx, d.BaseX, 4),
                             Scale(item.cy, d.BaseY, 8), dlg,
                             reinterpret_cast<HMENU>(ULONG_PTR(item.wId)), hInstance, nullptr);
    if (c == nullptr) {
      DestroyWindow(dlg);
      s.Dialogs.erase(dlg);
      s.Records[d.Record].Closed = ntsim::Now();
      s.Records[d.Record].Result = -1;
      return nullptr;
    }
    if (focus == nullptr && (item.dwStyle & WS_TABSTOP) && !(item.dwStyle & WS_DISABLED) &&
        (item.dwStyle & WS_VISIBLE))
      focus = c;
  }
  if (SendMessageA(dlg, WM_INITDIALOG, WPARAM(focus), dwInitParam) && focus != nullptr &&
      IsWindow(focus))
    SetFocus(focus);
  // A modeless dialog shows itself only when its template says so.
  if (modeless && (t.dwStyle & WS_VISIBLE) && IsWindow(dlg)) ShowWindow(dlg, SW_SHOWNORMAL);
  return dlg;
}

}  // namespace

extern "C" {

HWND WINAPI CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  Sweep();
  if (ntsim::CurrentThread()->Adopted) {
    ntsim::detail::Violate(rule::kWindowOnTestThread, "CreateDialogParamA");
    return nullptr;
  }
  return BuildDialog(hInstance, lpTemplateName, hWndParent, lpDialogFunc, dwInitParam, true);
}

INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  Sweep();
  if (ntsim::CurrentThread()->Adopted) {
    ntsim::detail::Violate(rule::kWindowOnTestThread, "DialogBoxParamA");
    return -1;
  }
  HWND dlg = BuildDialog(hInstance, lpTemplateName, hWndParent, lpDialogFunc, dwInitParam, false);
  if (dlg == nullptr) return -1;
  size_t record = DialogOf(dlg) ? DialogOf(dlg)->Record : 0;

  // The owner takes no input while its dialog runs.
  HWND owner = (hWndParent != nullptr && !IsSystemWindow(hWndParent) && Find(hWndParent))
                   ? RootOf(hWndParent)
                   : nullptr;
  bool disabled = owner != nullptr && IsWindowEnabled(owner);
  if (disabled) EnableWindow(owner, FALSE);
  Dialog *live = DialogOf(dlg);
  if (live != nullptr && !live->Ended) {
    // A modal dialog shows whatever its template says.
    ShowWindow(dlg, SW_SHOWNORMAL);
    SetForegroundWindow(dlg);
  }
  auto done = [dlg] {
    Dialog *x = DialogOf(dlg);
    return x == nullptr || x->Ended || Find(dlg) == nullptr;
  };
  auto filter = [dlg](MSG &m) { return IsDialogMessageA(dlg, &m) != FALSE; };
  ModalLoop(done, [] { return LONGLONG(-1); }, filter);

  Dialog *end = DialogOf(dlg);
  INT_PTR result = end ? end->Result : 0;
  if (disabled && Find(owner) != nullptr) EnableWindow(owner, TRUE);
  if (Find(dlg) != nullptr) DestroyTree(dlg);
  DialogState &after = Dl();
  after.Dialogs.erase(dlg);
  after.Records[record].Closed = ntsim::Now();
  after.Records[record].Result = result;
  return result;
}

BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
  Dialog *d = DialogOf(hDlg);
  if (d == nullptr || Find(hDlg) == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  d->Ended = true;
  d->Result = nResult;
  ShowWindow(hDlg, SW_HIDE);
  return TRUE;
}

LRESULT WINAPI DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
  Dialog *d = DialogOf(hDlg);
  DLGPROC proc = d ? d->Proc : nullptr;
  INT_PTR handled = proc ? proc(hDlg, Msg, wParam, lParam) : FALSE;
  if (Msg == WM_INITDIALOG) return handled;
  if (handled) return GetWindowLongA(hDlg, DWL_MSGRESULT);
  switch (Msg) {
    case WM_CLOSE:
      // The system menu's Close and the caption's button cancel the dialog.
      SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   LPARAM(GetDlgItem(hDlg, IDCANCEL)));
      return 0;
    case DM_GETDEFID: {
      for (HWND c = GetWindow(hDlg, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        char cls[16] = {};
        GetClassNameA(c, cls, sizeof cls);
        if (lstrcmpiA(cls, "Button") == 0 &&
            (GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
          return MAKELRESULT(GetDlgCtrlID(c), DC_HASDEFID);
      }
      return 0;
    }
    default:
      return DefWindowProcA(hDlg, Msg, wParam, lParam);
  }
}

BOOL WINAPI IsDialogMessageA(HWND hDlg, LPMSG lpMsg) {
  if (lpMsg == nullptr || Find(hDlg) == nullptr) return FALSE;
  if (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd)) return FALSE;
  if (lpMsg->message == WM_CHAR && (lpMsg->wParam == VK_ESCAPE || lpMsg->wParam == VK_RETURN))
    return TRUE;
  if (lpMsg->message != WM_KEYDOWN) return FALSE;
  int id;
  if (lpMsg->wParam == VK_ESCAPE) {
    id = IDCANCEL;
  } else if (lpMsg->wParam == VK_RETURN) {
    LRESULT def = SendMessageA(hDlg, DM_GETDEFID, 0, 0);
    id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
    HWND button = GetDlgItem(hDlg, id);
    if (button != nullptr && !IsWindowEnabled(button)) return TRUE;
  } else {
    return FALSE;
  }
  SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(hDlg, id)));
  return TRUE;
}

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
  Window *w = FindLive(hDlg);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  for (HWND c : w->Children) {
    Window *child = Find(c);
    if (child != nullptr && child->Id == nIDDlgItem) return c;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hWnd) {
  Window *w = FindLive(hWnd);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return int(w->Id);
}

BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString) {
  HWND c = GetDlgItem(hDlg, nIDDlgItem);
  return c ? SetWindowTextA(c, lpString) : FALSE;
}

UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax) {
  HWND c = GetDlgItem(hDlg, nIDDlgItem);
  if (c == nullptr) {
    if (lpString != nullptr && cchMax > 0) lpString[0] = 0;
    return 0;
  }
  return UINT(GetWindowTextA(c, lpString, cchMax));
}

LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam,
                                   LPARAM lParam) {
  HWND c = GetDlgItem(hDlg, nIDDlgItem);
  return c ? SendMessageA(c, Msg, wParam, lParam) : 0;
}

BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
  HWND c = GetDlgItem(hDlg, nIDButton);
  if (c == nullptr) return FALSE;
  SendMessageA(c, BM_SETCHECK, uCheck, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
  HWND c = GetDlgItem(hDlg, nIDButton);
  return c ? UINT(SendMessageA(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect) {
  Dialog *d = DialogOf(hDlg);
  if (d == nullptr || lpRect == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  lpRect->left = Scale(lpRect->left, d->BaseX, 4);
  lpRect->right = Scale(lpRect->right, d->BaseX, 4);
  lpRect->top = Scale(lpRect->top, d->BaseY, 8);
  lpRect->bottom = Scale(lpRect->bottom, d->BaseY, 8);
  return TRUE;
}

LONG WINAPI GetDialogBaseUnits(VOID) { return MAKELONG(kSystemBaseX, kSystemBaseY); }

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
  if (lpFileName != nullptr && Dl().Files.count(UpperCase(lpFileName))) return FILE_ATTRIBUTE_ARCHIVE;
  // The files and folders of the simulated disk, as the file calls see them.
  if (lpFileName != nullptr)
    if (auto attributes = win32sim::FileAttributes(lpFileName)) return *attributes;
  SetLastError(ERROR_FILE_NOT_FOUND);
  return INVALID_FILE_ATTRIBUTES;
}

UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
  std::string folder = IsWindows9x(PsGetCurrentProcess()) ? "C:\\WINDOWS" : "C:\\WINNT";
  if (lpBuffer == nullptr || uSize <= folder.size()) return UINT(folder.size() + 1);
  std::memcpy(lpBuffer, folder.c_str(), folder.size() + 1);
  return UINT(folder.size());
}

}  // extern "C"
