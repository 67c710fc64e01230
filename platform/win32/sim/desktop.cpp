// user32's window classes and windows: creation and destruction, the tree
// of parents, owners and z-order, titles, styles and window words, and the
// geometry of window and client rectangles.
#include "desktop.h"

#include <algorithm>
#include <cstring>

using namespace win32sim;
using namespace win32sim::impl;

namespace {

Desktop *g_desktop = nullptr;

// The desktop window: no record of its own, the parent of every top-level window.
const HWND kDesktopWindow = reinterpret_cast<HWND>(ULONG_PTR(0x00010010));

// A window's default place and size when its creator leaves them to the system.
constexpr int kDefaultX = 0;
constexpr int kDefaultY = 0;

// True on a thread the simulation adopted instead of starting; CreateWindowExA refuses to make
// windows there.
bool OnTestThread() { return ntsim::CurrentThread()->Adopted; }

// A class may be named by a number in place of a string: 200 becomes "#200", so that both kinds
// can be stored and compared as text.
std::string NameOf(LPCSTR name) {
  if (name == nullptr) return "";
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(ULONG(ULONG_PTR(name)));
  return name;
}

bool SameName(const std::string &a, const std::string &b) {
  return ntsim::detail::Upper(a) == ntsim::detail::Upper(b);
}

// The calling process's class of that name or atom, else the system's.
std::shared_ptr<WindowClass> LookUpClass(LPCSTR name) {
  // A class with a null Process belongs to the system. Two passes are made so that a process's own
  // class hides a system class of the same name, wherever they stand in the list.
  PEPROCESS process = PsGetCurrentProcess();
  auto matches = [name](const WindowClass &c) {
    if (IS_INTRESOURCE(name)) return c.Atom == ATOM(ULONG_PTR(name));
    return SameName(c.Name, name);
  };
  for (auto &c : D().Classes)
    if (c->Process == process && matches(*c)) return c;
  for (auto &c : D().Classes)
    if (c->Process == nullptr && matches(*c)) return c;
  return nullptr;
}

// Gives the live list that holds the window, not a copy: the parent's Children or the desktop's
// TopLevel, first entry on top. Inserting into or erasing from that list ends iterators taken from
// it.
std::vector<HWND> &SiblingsOf(const Window &w) {
  if (w.Parent != nullptr) {
    Window *parent = Find(w.Parent);
    if (parent != nullptr) return parent->Children;
  }
  return D().TopLevel;
}

void Unlink(const Window &w) {
  auto &list = SiblingsOf(w);
  list.erase(std::remove(list.begin(), list.end(), w.Handle), list.end());
}

// Topmost windows stay above the others.
void InsertTopLevel(HWND handle, bool topmost, bool atBottom) {
  auto &list = D().TopLevel;
  // Removed first, so that placing a window that is already listed moves it. This must come before
  // the search below, which the erase would invalidate.
  list.erase(std::remove(list.begin(), list.end(), handle), list.end());
  // The border between the topmost windows and the rest. With topmost T1, T2 and plain A, B, a
  // plain window put on top gives T1, T2, X, A, B; a topmost one goes before T1, or at the bottom
  // of its group between T2 and A.
  auto firstPlain = std::find_if(list.begin(), list.end(), [](HWND h) {
    Window *w = Find(h);
    return w == nullptr || !(w->ExStyle & WS_EX_TOPMOST);
  });
  if (topmost) {
    list.insert(atBottom ? firstPlain : list.begin(), handle);
  } else {
    list.insert(atBottom ? list.end() : firstPlain, handle);
  }
}

// The window leaves the desktop without a message: its thread is gone, or
// its WM_NCDESTROY has been sent.
void RemoveRecord(HWND handle) {
  Window *w = Find(handle);
  if (w == nullptr) return;
  // A copy, because each child removed takes itself out of the parent's own list while this loop
  // runs.
  std::vector<HWND> children = w->Children;
  for (HWND c : children) RemoveRecord(c);
  w = Find(handle);
  if (w == nullptr) return;
  Unlink(*w);
  Desktop &d = D();
  // From here on, each place that holds the handle lets go of it: owners, timers, messages, the
  // foreground, each queue's active and focus window, and open paint contexts. A new field that
  // stores a window handle needs clearing here as well.
  for (auto &[h, other] : d.Windows)
    if (other->Owner == handle) other->Owner = nullptr;
  std::erase_if(d.Timers, [handle](const Timer &t) { return t.Window == handle; });
  PurgeMessagesFor(handle);
  if (d.Foreground == handle) d.Foreground = nullptr;
  for (auto &[t, q] : d.Queues) {
    if (q->Active == handle) q->Active = nullptr;
    if (q->Focus == handle) q->Focus = nullptr;
  }
  std::erase_if(d.PaintDcs, [handle](const auto &entry) { return entry.second == handle; });
  // Must come before the erase, which frees w. UnregisterClassA refuses a class while this count
  // is above zero.
  w->Class->Windows--;
  d.Windows.erase(handle);
}

// Sends WM_DESTROY from the top down. Handlers run the program's code and may destroy windows, so
// the window is looked up again after the send and the children are walked in a copy.
void SendDestroy(HWND handle) {
  Window *w = Find(handle);
  if (w == nullptr) return;
  // Set on the children too, as the recursion reaches them, so that a DestroyWindow on one of them
  // from a handler returns from DestroyTree without a second round of messages.
  w->Destroying = true;
  SendInternal(handle, WM_DESTROY, 0, 0);
  w = Find(handle);
  if (w == nullptr) return;
  std::vector<HWND> children = w->Children;
  for (HWND c : children) SendDestroy(c);
}

// Works from the bottom up: by the time a window gets WM_NCDESTROY, its children have had theirs
// and their records are gone. The record itself goes right after its message, the last one sent to
// it here.
void SendNcDestroy(HWND handle) {
  Window *w = Find(handle);
  if (w == nullptr) return;
  std::vector<HWND> children = w->Children;
  for (HWND c : children) SendNcDestroy(c);
  SendInternal(handle, WM_NCDESTROY, 0, 0);
  RemoveRecord(handle);
}

// Copies what fits, ends it with a zero and returns the length without that zero: "Hello" into 4
// bytes gives "Hel" and 3. With no buffer or no room it writes nothing and returns 0.
int CopyOut(const std::string &text, LPSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  int n = std::min<int>(int(text.size()), size - 1);
  std::memcpy(buffer, text.data(), size_t(n));
  buffer[n] = 0;
  return n;
}

// Right and bottom are outside: in {0, 0, 10, 10} the point (9, 9) lies inside and (10, 9) does
// not.
bool Contains(const RECT &r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool Shown(const Window &w) { return (w.Style & WS_VISIBLE) && !(w.Style & WS_DISABLED); }

// Hidden and disabled windows are passed over with their children, as
// WindowFromPoint documents: over a disabled child its parent answers.
HWND DeepestAt(HWND handle, POINT p) {
  // The handle must name an existing window, as the record is used without a test; the callers
  // have just looked it up.
  Window *w = Find(handle);
  RECT client = ClientRectOf(*w);
  POINT origin = ClientOrigin(*w);
  OffsetRect(&client, origin.x, origin.y);
  // A point on the window's scroll bars is outside the client area, so no child can be there and
  // the window itself answers.
  if (!Contains(client, p)) return handle;
  for (HWND c : w->Children) {
    Window *child = Find(c);
    if (child == nullptr || !(child->Style & WS_VISIBLE) || !Contains(ScreenRect(*child), p))
      continue;
    // The first visible child that contains the point settles the matter, even when it is
    // disabled; siblings below it are not tried.
    if (child->Style & WS_DISABLED) return handle;
    return DeepestAt(c, p);
  }
  return handle;
}

// Lists each window before its children, so a parent comes ahead of everything inside it.
void EnumTree(const std::vector<HWND> &level, std::vector<HWND> *out) {
  for (HWND h : level) {
    Window *w = Find(h);
    if (w == nullptr) continue;
    out->push_back(h);
    EnumTree(w->Children, out);
  }
}

}  // namespace

namespace win32sim::impl {

// The mark and the pointer are set before the classes are registered because that registration
// comes back here: SystemClass calls D(), and would start building another desktop if this one did
// not already count as current.
Desktop &D() {
  State &s = S();
  if (g_desktop == nullptr || g_desktop->Mark != s.Mark) {
    delete g_desktop;
    g_desktop = new Desktop;
    g_desktop->Mark = s.Mark;
    g_desktop->Shape = ArrowCursor();
    BuildExports(g_desktop->Exports);
    RegisterSystemClasses();
    RegisterDialogClasses();
    RegisterComboBoxClass();
    RegisterAnimateClass();
    RegisterEditClasses();
  }
  return *g_desktop;
}

// There is no event for the end of a thread, so the entry points call this first to clear up after
// threads and processes that have ended since. Dead makes each queue be handled once. Window
// pointers held across a call may be left dangling.
void Sweep() {
  Desktop &d = D();
  for (auto &[thread, q] : d.Queues) {
    if (q->Dead || !ntsim::ThreadEnded(thread)) continue;
    q->Dead = true;
    // Senders still waiting for this thread would wait for good; they are told that the message is
    // done but was dropped, and woken.
    for (auto &sent : q->Sent) {
      sent->Done = true;
      sent->Dropped = true;
      if (sent->Sender) Wake(*sent->Sender);
    }
    q->Sent.clear();
    q->Posted.clear();
    Queue *gone = q.get();
    std::erase_if(d.Timers, [gone](const Timer &t) { return t.Owner == gone; });
    // Removes the windows without WM_DESTROY or WM_NCDESTROY, as no thread is left to run their
    // procedures.
    RemoveWindowsOf(thread);
  }
  // System classes have no process and stay. A window holds its class by shared pointer, so a
  // class dropped from this list lives on until its last window has gone.
  std::erase_if(d.Classes, [](const std::shared_ptr<WindowClass> &c) {
    return c->Process != nullptr && ntsim::ProcessEnded(c->Process);
  });
}

// Each call for a point counts down its pending faults and says whether this one should fail. With
// a countdown of 3, two calls pass, the third fails and the fault is used up. Call it once per
// attempt, since asking is what counts.
bool TakeDesktopFault(DesktopFault point) {
  auto &faults = D().Faults;
  for (auto it = faults.begin(); it != faults.end(); ++it) {
    if (it->Point != point || --it->Countdown > 0) continue;
    faults.erase(it);
    return true;
  }
  return false;
}

// Cut to 32 bits, so the count of milliseconds starts again from 0 after about 49.7 days.
DWORD TickNow() { return DWORD(ntsim::Now() / ntsim::kUnitsPerMs); }

ULONG CurrentProcessId() { return ntsim::ProcessId(PsGetCurrentProcess()); }

// Looks the handle up as things stand, without a sweep, for use in the middle of an operation. The
// pointer is good until the record is removed.
Window *Find(HWND handle) {
  auto &windows = D().Windows;
  auto it = windows.find(handle);
  return it == windows.end() ? nullptr : it->second.get();
}

// For the entry points: a window whose thread has ended is cleared away first and is then not
// found.
Window *FindLive(HWND handle) {
  Sweep();
  return Find(handle);
}

HWND DesktopHandle() { return kDesktopWindow; }
bool IsSystemWindow(HWND handle) { return handle == kDesktopWindow; }

// The client area is the window less its scroll bars; frames and captions
// are not drawn here, so they take no room.
static RECT NonClientInsets(const Window &w) {
  RECT inset{0, 0, 0, 0};
  if (w.Style & WS_VSCROLL) inset.right = Metric(SM_CXVSCROLL);
  if (w.Style & WS_HSCROLL) inset.bottom = Metric(SM_CYHSCROLL);
  return inset;
}

// A child's Rect is relative to its parent's client area, so the origins are added up along the
// parents, in turns with ClientOrigin. A window at (100, 50) with a child at (10, 20) and a
// grandchild at (5, 5) puts the grandchild at (115, 75).
RECT ScreenRect(const Window &w) {
  RECT r = w.Rect;
  if (w.Parent != nullptr) {
    Window *parent = Find(w.Parent);
    if (parent != nullptr) {
      POINT origin = ClientOrigin(*parent);
      OffsetRect(&r, origin.x, origin.y);
    }
  }
  return r;
}

POINT ClientOrigin(const Window &w) {
  RECT r = ScreenRect(w);
  RECT inset = NonClientInsets(w);
  return {r.left + inset.left, r.top + inset.top};
}

// In client coordinates, so left and top are 0. A window 100 wide with a 16-pixel vertical scroll
// bar has 84 left, and one narrower than its bar gets 0, not a negative width.
RECT ClientRectOf(const Window &w) {
  RECT inset = NonClientInsets(w);
  LONG width = w.Rect.right - w.Rect.left - inset.left - inset.right;
  LONG height = w.Rect.bottom - w.Rect.top - inset.top - inset.bottom;
  return {0, 0, std::max<LONG>(0, width), std::max<LONG>(0, height)};
}

// Climbs by parent alone; an owner does not count. A top-level window is its own root, and an
// unknown handle comes back unchanged.
HWND RootOf(HWND handle) {
  Window *w = Find(handle);
  while (w != nullptr && w->Parent != nullptr) {
    handle = w->Parent;
    w = Find(handle);
  }
  return handle;
}

// A window with WS_VISIBLE set inside a hidden parent can't be seen, so the whole chain must have
// the style.
bool IsVisibleTree(const Window &w) {
  for (const Window *p = &w; p != nullptr; p = p->Parent ? Find(p->Parent) : nullptr)
    if (!(p->Style & WS_VISIBLE)) return false;
  return true;
}

// Names that differ just in case share one atom, which stays with the name once given. Atoms are
// 16-bit, so 0 is returned when the numbers have run out, and callers must treat that as failure.
ATOM AtomFor(const std::string &name) {
  Desktop &d = D();
  std::string key = ntsim::detail::Upper(name);
  auto it = d.Atoms.find(key);
  if (it != d.Atoms.end()) return it->second;
  if (d.NextAtom > 0xFFFF) return 0;
  ATOM atom = ATOM(d.NextAtom++);
  d.Atoms[key] = atom;
  return atom;
}

// A null Process, left at its default, marks the class as the system's. A second call with the
// same name returns the class already there and does not change its procedure.
std::shared_ptr<WindowClass> SystemClass(const std::string &name, WNDPROC proc) {
  for (auto &c : D().Classes)
    if (c->Process == nullptr && SameName(c->Name, name)) return c;
  auto c = std::make_shared<WindowClass>();
  c->Atom = AtomFor(name);
  c->Name = name;
  c->Proc = proc;
  D().Classes.push_back(c);
  return c;
}

// Takes a class already looked up. The checks come first and change nothing; then the record is
// linked into the tree, and last the window procedure gets WM_NCCREATE and WM_CREATE, either of
// which can refuse the window. On failure the result is null, and the window's record is gone.
HWND CreateWindowFor(const std::shared_ptr<WindowClass> &cls, DWORD exStyle, LPCSTR title,
                     DWORD style, int x, int y, int cx, int cy, HWND parent, HMENU menu,
                     HINSTANCE instance, LPVOID param) {
  Desktop &d = D();
  Queue &q = MyQueue();
  HWND owner = nullptr;
  HWND linkParent = nullptr;
  if (style & WS_CHILD) {
    if (parent == nullptr) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    if (Find(parent) == nullptr) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    linkParent = parent;
  } else if (parent != nullptr && !IsSystemWindow(parent)) {
    if (Find(parent) == nullptr) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    owner = RootOf(parent);  // a child cannot own: its top-level window does
  }
  // Overlapped means neither child nor popup. Such windows get a default place and size; for the
  // other kinds CW_USEDEFAULT comes down to 0.
  bool overlapped = !(style & (WS_CHILD | WS_POPUP));
  if (x == CW_USEDEFAULT) {
    x = overlapped ? kDefaultX : 0;
    y = overlapped ? kDefaultY : 0;
  }
  if (cx == CW_USEDEFAULT) {
    // Three quarters of the screen: 1024 by 768 gives 768 by 576.
    cx = overlapped ? Metric(SM_CXSCREEN) * 3 / 4 : 0;
    cy = overlapped ? Metric(SM_CYSCREEN) * 3 / 4 : 0;
  }

  auto owned = std::make_unique<Window>();
  Window *w = owned.get();
  // Numbers go up by two and a destroyed window's number is not put back, so a stale handle does
  // not come to mean a newer window.
  HWND handle = reinterpret_cast<HWND>(ULONG_PTR(d.NextWindow));
  d.NextWindow += 2;
  w->Handle = handle;
  w->Class = cls;
  w->Proc = cls->Proc;
  // Overlapped windows always have a caption, as the system gives them one.
  w->Style = (style & ~DWORD(WS_VISIBLE)) | (overlapped ? WS_CAPTION | WS_CLIPSIBLINGS : 0);
  w->ExStyle = exStyle;
  w->Instance = instance;
  // For a child, the menu argument carries the control's number, which GetDlgCtrlID and WM_COMMAND
  // deal in; other windows get 0.
  w->Id = (style & WS_CHILD) ? LONG(ULONG_PTR(menu)) : 0;
  // Window words start as zeros, and a negative size in the class counts as none.
  w->Extra.assign(size_t(std::max(0, cls->WindowExtra)), 0);
  w->Parent = linkParent;
  w->Owner = owner;
  w->Rect = {x, y, x + std::max(0, cx), y + std::max(0, cy)};
  w->Thread = ntsim::CurrentThread();
  w->Process = PsGetCurrentProcess();
  // The record must be findable before the first message, because a window procedure calls
  // functions with this handle during WM_NCCREATE. Ownership moves to the map; w still points at
  // the same object.
  d.Windows[handle] = std::move(owned);
  cls->Windows++;
  // A new top-level window goes on top; a new child below its siblings,
  // so the first child made is the first GW_CHILD finds.
  if (linkParent != nullptr)
    Find(linkParent)->Children.push_back(handle);
  else
    InsertTopLevel(handle, (exStyle & WS_EX_TOPMOST) != 0, false);

  // A copy that lasts through both messages, as the structure below carries just a pointer to it.
  std::string className = cls->Name;
  // The structure lists the height before the width and y before x. The style is the one the
  // caller passed, with WS_VISIBLE still in it, not the one stored in the record.
  CREATESTRUCTA cs{param, instance,          menu,   parent, cy, cx, y, x, LONG(style),
                   title, className.c_str(), exStyle};
  // Zero from WM_NCCREATE refuses the window. It then gets WM_NCDESTROY but no WM_DESTROY, unless
  // its procedure has already destroyed it. The error is set last so that the cleanup can't
  // overwrite it.
  if (Deliver(q, Delivery::SentSameThread, handle, WM_NCCREATE, 0, LPARAM(&cs)) == 0) {
    if (Find(handle) != nullptr) {
      Deliver(q, Delivery::SentSameThread, handle, WM_NCDESTROY, 0, 0);
      RemoveRecord(handle);
    }
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (Find(handle) == nullptr) return nullptr;
  // By now the window counts as created, so a refusal with -1 takes the full way out with
  // WM_DESTROY and WM_NCDESTROY for it and its children.
  if (Deliver(q, Delivery::SentSameThread, handle, WM_CREATE, 0, LPARAM(&cs)) == -1) {
    DestroyTree(handle);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (Find(handle) == nullptr) return nullptr;
  // WS_VISIBLE was held back from the stored style above. ShowWindow therefore sees a hidden
  // window become visible, sends WM_SHOWWINDOW and marks it for painting; with the style already
  // set it would do neither.
  if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
  return handle;
}

void DestroyTree(HWND handle) {
  Window *w = Find(handle);
  // A handler that destroys the window again while it is going down ends here.
  if (w == nullptr || w->Destroying) return;
  w->Destroying = true;
  // Owned windows of this thread go first; other threads' lose their owner.
  std::vector<HWND> owned;
  // Collected first, because destroying a window erases from the map this loop walks.
  for (auto &[h, other] : D().Windows)
    if (other->Owner == handle) owned.push_back(h);
  for (HWND o : owned) {
    // Destroying one owned window may have taken another with it, so each is looked up when its
    // turn comes.
    Window *ow = Find(o);
    if (ow == nullptr) continue;
    if (ow->Thread == ntsim::CurrentThread())
      DestroyTree(o);
    else
      ow->Owner = nullptr;
  }
  w = Find(handle);
  if (w == nullptr) return;
  // Hidden by its style alone, without WM_SHOWWINDOW, before the first destroy message goes out.
  w->Style &= ~DWORD(WS_VISIBLE);
  // WM_DESTROY reaches a window before its children, WM_NCDESTROY after them.
  SendDestroy(handle);
  SendNcDestroy(handle);
}

// Removing a parent removes its children too, so later handles in the list may already be gone;
// RemoveRecord ignores those.
void RemoveWindowsOf(PETHREAD thread) {
  std::vector<HWND> handles;
  for (auto &[h, w] : D().Windows)
    if (w->Thread == thread) handles.push_back(h);
  for (HWND h : handles) RemoveRecord(h);
}

}  // namespace win32sim::impl

extern "C" {

// ---- Classes --------------------------------------------------------------------------------

ATOM WINAPI RegisterClassExA(CONST WNDCLASSEXA *lpwcx) {
  Sweep();
  // The size must be that of the extended structure exactly, and the class needs a name and a
  // procedure.
  if (lpwcx == nullptr || lpwcx->cbSize != sizeof(WNDCLASSEXA) || lpwcx->lpszClassName == nullptr ||
      lpwcx->lpfnWndProc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Asked after the arguments are checked, so a call that is wrong in itself does not use up a
  // planned failure.
  if (TakeDesktopFault(DesktopFault::RegisterClass)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  std::string name = NameOf(lpwcx->lpszClassName);
  PEPROCESS process = PsGetCurrentProcess();
  // Names must be unique within the process. A system class or another process's class of the same
  // name is no obstacle; LookUpClass prefers the caller's own.
  for (auto &c : D().Classes) {
    if (c->Process == process && SameName(c->Name, name)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  auto c = std::make_shared<WindowClass>();
  c->Atom = AtomFor(name);
  if (c->Atom == 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  c->Name = name;
  c->Process = process;
  c->Style = lpwcx->style;
  c->Proc = lpwcx->lpfnWndProc;
  c->ClassExtra = lpwcx->cbClsExtra;
  c->WindowExtra = lpwcx->cbWndExtra;
  c->Instance = lpwcx->hInstance;
  c->Icon = lpwcx->hIcon;
  c->SmallIcon = lpwcx->hIconSm;
  c->Cursor = lpwcx->hCursor;
  c->Background = lpwcx->hbrBackground;
  D().Classes.push_back(c);
  return c->Atom;
}

ATOM WINAPI RegisterClassA(CONST WNDCLASSA *lpWndClass) {
  if (lpWndClass == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The older structure lacks the size and the small icon; they are filled in with the expected
  // size and null, and the checks are left to RegisterClassExA.
  WNDCLASSEXA ex{sizeof(WNDCLASSEXA),      lpWndClass->style,         lpWndClass->lpfnWndProc,
                 lpWndClass->cbClsExtra,   lpWndClass->cbWndExtra,    lpWndClass->hInstance,
                 lpWndClass->hIcon,        lpWndClass->hCursor,       lpWndClass->hbrBackground,
                 lpWndClass->lpszMenuName, lpWndClass->lpszClassName, nullptr};
  return RegisterClassExA(&ex);
}

BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance) {
  UNREFERENCED_PARAMETER(hInstance);
  Sweep();
  auto &classes = D().Classes;
  PEPROCESS process = PsGetCurrentProcess();
  for (auto it = classes.begin(); it != classes.end(); ++it) {
    WindowClass &c = **it;
    bool named = IS_INTRESOURCE(lpClassName) ? c.Atom == ATOM(ULONG_PTR(lpClassName))
                                             : lpClassName && SameName(c.Name, lpClassName);
    // System classes have a null Process and so can't be removed from here, nor can those of
    // another process.
    if (c.Process != process || !named) continue;
    if (c.Windows > 0) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
    classes.erase(it);
    return TRUE;
  }
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

// ---- Windows ----------------------------------------------------------------------------------

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle,
                            int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                            HINSTANCE hInstance, LPVOID lpParam) {
  Sweep();
  if (OnTestThread()) {
    ntsim::detail::Violate(rule::kWindowOnTestThread,
                           "CreateWindowExA: start a Win32 thread (win32sim::StartThread)");
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // The class is looked up before the planned failure is asked for, so a creation with an unknown
  // class does not count towards it.
  std::shared_ptr<WindowClass> cls = lpClassName ? LookUpClass(lpClassName) : nullptr;
  if (cls == nullptr) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  if (TakeDesktopFault(DesktopFault::CreateWindow)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return CreateWindowFor(cls, dwExStyle, lpWindowName, dwStyle, X, Y, nWidth, nHeight, hWndParent,
                         hMenu, hInstance, lpParam);
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
  Window *w = FindLive(hWnd);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // A window belongs to the thread that made it, and its destroy messages must run there. Other
  // threads are refused, and the attempt is recorded as a broken rule.
  if (w->Thread != ntsim::CurrentThread()) {
    ntsim::detail::Violate(rule::kDestroyedByOtherThread,
                           "window " + ntsim::detail::Hex(ULONG(ULONG_PTR(hWnd))) + " of thread '" +
                               ntsim::ThreadName(w->Thread) + "', called from '" +
                               ntsim::ThreadName(ntsim::CurrentThread()) + "'");
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DestroyTree(hWnd);
  return TRUE;
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
  Window *w = FindLive(hWnd);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The return value is whether the window was visible before, not whether the call worked:
  // showing a hidden window returns FALSE.
  bool was = (w->Style & WS_VISIBLE) != 0;
  bool show = nCmdShow != SW_HIDE;
  if (show != was) {
    SendInternal(hWnd, WM_SHOWWINDOW, show, 0);
    // The WM_SHOWWINDOW handler may have destroyed the window, so the pointer must be fetched
    // again before the style is touched.
    w = Find(hWnd);
    if (w == nullptr) return was;
  }
  if (show)
    w->Style |= WS_VISIBLE;
  else
    w->Style &= ~DWORD(WS_VISIBLE);
  switch (nCmdShow) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
      // Minimised and maximised exclude each other, so setting one clears the other; SW_RESTORE
      // and SW_SHOWNORMAL clear both.
      w->Style = (w->Style | WS_MINIMIZE) & ~DWORD(WS_MAXIMIZE);
      break;
    case SW_SHOWMAXIMIZED:
      w->Style = (w->Style | WS_MAXIMIZE) & ~DWORD(WS_MINIMIZE);
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      w->Style &= ~DWORD(WS_MINIMIZE | WS_MAXIMIZE);
      break;
    default:
      break;
  }
  if (show && !was) {
    // What the window uncovers, its visible children included, is painted anew.
    std::vector<HWND> exposed{hWnd};
    // Walks down with a list of windows still to visit. A hidden child is not added, so nothing
    // inside it is marked either.
    while (!exposed.empty()) {
      Window *x = Find(exposed.back());
      exposed.pop_back();
      if (x == nullptr) continue;
      RECT client = ClientRectOf(*x);
      // A window without a client area has nothing to paint. For the others the thread is woken,
      // as it may be waiting for a message while its paint is due.
      if (!IsRectEmpty(&client)) {
        x->NeedsPaint = true;
        if (Queue *q = QueueOf(x->Thread)) Wake(*q);
      }
      for (HWND c : x->Children) {
        Window *child = Find(c);
        if (child != nullptr && (child->Style & WS_VISIBLE)) exposed.push_back(c);
      }
    }
  }
  if (!show && D().Foreground == hWnd) D().Foreground = nullptr;
  return was;
}

BOOL WINAPI IsWindow(HWND hWnd) { return IsSystemWindow(hWnd) || FindLive(hWnd) != nullptr; }

BOOL WINAPI IsWindowVisible(HWND hWnd) {
  if (IsSystemWindow(hWnd)) return TRUE;
  Window *w = FindLive(hWnd);
  // Looks at the ancestors as well, while ShowWindow reports the window's own style; the two can
  // differ for a child of a hidden parent.
  return w != nullptr && IsVisibleTree(*w);
}

BOOL WINAPI IsWindowEnabled(HWND hWnd) {
  if (IsSystemWindow(hWnd)) return TRUE;
  Window *w = FindLive(hWnd);
  // Tests the window's own style and not its parents', so an enabled child of a disabled window
  // counts as enabled.
  return w != nullptr && !(w->Style & WS_DISABLED);
}

BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
  Window *w = FindLive(hWnd);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  BOOL wasDisabled = (w->Style & WS_DISABLED) != 0;
  if (bEnable)
    w->Style &= ~DWORD(WS_DISABLED);
  else
    w->Style |= WS_DISABLED;
  // TRUE means it was disabled before, so enabling an enabled window returns FALSE just as a bad
  // handle does; the last error tells them apart.
  return wasDisabled;
}

// True at any depth below the parent. A window is not its own child, and an owned popup is not a
// child of its owner.
BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd) {
  Window *w = FindLive(hWnd);
  while (w != nullptr && w->Parent != nullptr) {
    if (w->Parent == hWndParent) return TRUE;
    w = Find(w->Parent);
  }
  return FALSE;
}

// Class and title are compared without regard to case; a null title
// matches any.
HWND WINAPI FindWindowExA(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass,
                          LPCSTR lpszWindow) {
  Sweep();
  std::vector<HWND> level;
  if (hWndParent == nullptr || IsSystemWindow(hWndParent)) {
    level = D().TopLevel;
  } else {
    Window *parent = Find(hWndParent);
    if (parent == nullptr) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    level = parent->Children;
  }
  auto start = level.begin();
  // The search goes on after this window, so a caller can pass the last result back in to find the
  // next match. A window that is not on this level gives null.
  if (hWndChildAfter != nullptr) {
    start = std::find(level.begin(), level.end(), hWndChildAfter);
    if (start == level.end()) return nullptr;
    ++start;
  }
  for (auto it = start; it != level.end(); ++it) {
    Window *w = Find(*it);
    if (w == nullptr) continue;
    if (lpszClass != nullptr) {
      bool classMatches = IS_INTRESOURCE(lpszClass) ? w->Class->Atom == ATOM(ULONG_PTR(lpszClass))
                                                    : SameName(w->Class->Name, lpszClass);
      if (!classMatches) continue;
    }
    if (lpszWindow != nullptr && !SameName(w->Text, lpszWindow)) continue;
    return *it;
  }
  return nullptr;
}

HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName) {
  return FindWindowExA(nullptr, nullptr, lpClassName, lpWindowName);
}

BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  Sweep();
  // A snapshot: the callback may create, destroy or reorder windows. Those destroyed meanwhile are
  // skipped by the Find below, and new ones are not visited.
  std::vector<HWND> level = D().TopLevel;
  for (HWND h : level)
    if (Find(h) != nullptr && !lpEnumFunc(h, lParam)) return FALSE;
  return TRUE;
}

BOOL WINAPI EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  Sweep();
  std::vector<HWND> all;
  if (hWndParent == nullptr || IsSystemWindow(hWndParent)) {
    EnumTree(D().TopLevel, &all);
  } else {
    Window *parent = Find(hWndParent);
    if (parent == nullptr) return FALSE;
    // Takes in the whole tree below the parent, not just its direct children, listed before the
    // first callback runs.
    EnumTree(parent->Children, &all);
  }
  for (HWND h : all)
    if (Find(h) != nullptr && !lpEnumFunc(h, lParam)) break;
  // TRUE even when the callback stopped the walk, whereas EnumWindows reports that with FALSE.
  return TRUE;
}

DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
  Window *w = FindLive(hWnd);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (lpdwProcessId) *lpdwProcessId = ntsim::ProcessId(w->Process);
  return ntsim::ThreadId(w->Thread);
}

int WINAPI GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount) {
  if (IsSystemWindow(hWnd)) return CopyOut("#32769", lpClassName, nMaxCount);
  Window *w = FindLive(hWnd);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return CopyOut(w->Class->Name, lpClassName, nMaxCount);
}

// A window of the caller's process is asked (WM_GETTEXT); another
// process's title is read directly, as the system does.
int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
  // The buffer is emptied first, so a caller that ignores the return value reads an empty string
  // for a window that does not exist.
  if (lpString != nullptr && nMaxCount > 0) lpString[0] = 0;
  Window *w = FindLive(hWnd);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (lpString == nullptr || nMaxCount <= 0) return 0;
  if (w->Process != PsGetCurrentProcess()) return CopyOut(w->Text, lpString, nMaxCount);
  // The window's procedure answers, so the text may differ from w->Text if the program handles
  // WM_GETTEXT itself.
  return int(SendInternal(hWnd, WM_GETTEXT, WPARAM(nMaxCount), LPARAM(lpString)));
}

int WINAPI GetWindowTextLengthA(HWND hWnd) {
  Window *w = FindLive(hWnd);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (w->Process != PsGetCurrentProcess()) return int(w->Text.size());
  return int(SendInternal(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString) {
  if (FindLive(hWnd) == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Goes through the window's procedure for any process, unlike reading the title, and returns
  // what the procedure answers.
  return BOOL(SendInternal(hWnd, WM_SETTEXT, 0, LPARAM(lpString)));
}

LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex) {
  Window *w = FindLive(hWnd);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (nIndex >= 0) {
    // An index of 0 or more is a byte offset into the window words, and the whole LONG must fit:
    // with 8 bytes, offset 4 is the last that works and 5 fails, as 5 + 4 > 8. The copy allows for
    // offsets that are not aligned.
    if (size_t(nIndex) + sizeof(LONG) > w->Extra.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG value;
    std::memcpy(&value, w->Extra.data() + nIndex, sizeof value);
    return value;
  }
  switch (nIndex) {
    case GWL_WNDPROC:
      return LONG(ULONG_PTR(w->Proc));
    case GWL_HINSTANCE:
      return LONG(ULONG_PTR(w->Instance));
    case GWL_HWNDPARENT:
      // One index serves both relations: a child gives its parent, a top-level window its owner or
      // 0.
      return LONG(ULONG_PTR(w->Parent ? w->Parent : w->Owner));
    case GWL_ID:
      return w->Id;
    case GWL_STYLE:
      return LONG(w->Style);
    case GWL_EXSTYLE:
      return LONG(w->ExStyle);
    case GWL_USERDATA:
      return w->UserData;
    default:
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

LONG WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong) {
  Window *w = FindLive(hWnd);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Read before the write, as the old value is the result. For an index that is out of range this
  // call has already set the error, so the test below just returns.
  LONG old = GetWindowLongA(hWnd, nIndex);
  if (nIndex >= 0) {
    if (size_t(nIndex) + sizeof(LONG) > w->Extra.size()) return 0;
    std::memcpy(w->Extra.data() + nIndex, &dwNewLong, sizeof dwNewLong);
    return old;
  }
  switch (nIndex) {
    case GWL_WNDPROC:
      // Another process's window procedure is out of the caller's reach.
      if (w->Process != PsGetCurrentProcess()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
      }
      w->Proc = reinterpret_cast<WNDPROC>(ULONG_PTR(dwNewLong));
      break;
    case GWL_HINSTANCE:
      w->Instance = reinterpret_cast<HINSTANCE>(ULONG_PTR(dwNewLong));
      break;
    case GWL_HWNDPARENT:
      // Sets the owner of a top-level window. A child's place in the tree is not changed from
      // here.
      if (w->Parent == nullptr) w->Owner = reinterpret_cast<HWND>(ULONG_PTR(dwNewLong));
      break;
    case GWL_ID:
      w->Id = dwNewLong;
      break;
    case GWL_STYLE:
      w->Style = DWORD(dwNewLong);
      break;
    case GWL_EXSTYLE:
      w->ExStyle = DWORD(dwNewLong);
      break;
    case GWL_USERDATA:
      w->UserData = dwNewLong;
      break;
    default:
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
  return old;
}

// A child's parent, a popup's owner, and nothing for other top-level windows.
HWND WINAPI GetParent(HWND hWnd) {
  Window *w = FindLive(hWnd);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // The style decides, not which field is filled: an overlapped window gives null even if it has
  // an owner, which GetWindow with GW_OWNER does report.
  if (w->Style & WS_CHILD) return w->Parent;
  if (w->Style & WS_POPUP) return w->Owner;
  return nullptr;
}

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
  Sweep();
  if (IsSystemWindow(hWnd)) {
    const auto &top = D().TopLevel;
    return uCmd == GW_CHILD && !top.empty() ? top.front() : nullptr;
  }
  Window *w = Find(hWnd);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // Lists run from the top of the z-order down, so GW_HWNDNEXT is the window below and GW_HWNDPREV
  // the one above; past either end the answer is null.
  const std::vector<HWND> &siblings = SiblingsOf(*w);
  auto self = std::find(siblings.begin(), siblings.end(), hWnd);
  switch (uCmd) {
    case GW_HWNDFIRST:
      return siblings.empty() ? nullptr : siblings.front();
    case GW_HWNDLAST:
      return siblings.empty() ? nullptr : siblings.back();
    case GW_HWNDNEXT:
      return self == siblings.end() || self + 1 == siblings.end() ? nullptr : *(self + 1);
    case GW_HWNDPREV:
      return self == siblings.begin() || self == siblings.end() ? nullptr : *(self - 1);
    case GW_OWNER:
      return w->Owner;
    case GW_CHILD:
      return w->Children.empty() ? nullptr : w->Children.front();
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags) {
  Window *w = FindLive(hwnd);
  if (w == nullptr) return nullptr;
  switch (gaFlags) {
    case GA_PARENT:
      return w->Parent ? w->Parent : DesktopHandle();
    case GA_ROOT:
      return RootOf(hwnd);
    case GA_ROOTOWNER: {
      HWND h = RootOf(hwnd);
      // Goes from owner to owner, taking the root each time: for a button in a popup dialog owned
      // by a main window, the root is the dialog, its owner the main window, and the climb ends
      // there.
      for (HWND up = GetParent(h); up != nullptr; up = GetParent(h)) h = RootOf(up);
      return h;
    }
    default:
      return nullptr;
  }
}

HWND WINAPI GetDesktopWindow(VOID) { return DesktopHandle(); }

// ---- Geometry ----------------------------------------------------------------------------------

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
  if (lpRect == nullptr) return FALSE;
  if (IsSystemWindow(hWnd)) {
    *lpRect = {0, 0, Metric(SM_CXSCREEN), Metric(SM_CYSCREEN)};
    return TRUE;
  }
  Window *w = FindLive(hWnd);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *lpRect = ScreenRect(*w);
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
  if (lpRect == nullptr) return FALSE;
  if (IsSystemWindow(hWnd)) return GetWindowRect(hWnd, lpRect);
  Window *w = FindLive(hWnd);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *lpRect = ClientRectOf(*w);
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
  // The desktop's client area starts at (0, 0) of the screen, so the point is already right.
  if (IsSystemWindow(hWnd)) return TRUE;
  Window *w = FindLive(hWnd);
  if (w == nullptr || lpPoint == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  POINT origin = ClientOrigin(*w);
  lpPoint->x += origin.x;
  lpPoint->y += origin.y;
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
  if (IsSystemWindow(hWnd)) return TRUE;
  Window *w = FindLive(hWnd);
  if (w == nullptr || lpPoint == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  POINT origin = ClientOrigin(*w);
  lpPoint->x -= origin.x;
  lpPoint->y -= origin.y;
  return TRUE;
}

HWND WINAPI WindowFromPoint(POINT Point) {
  Sweep();
  for (HWND h : D().TopLevel) {
    Window *w = Find(h);
    // A top-level window that is hidden or disabled is passed over for the one behind it; within
    // the window found, DeepestAt goes on to the children.
    if (w == nullptr || !Shown(*w) || !Contains(ScreenRect(*w), Point)) continue;
    return DeepestAt(h, Point);
  }
  return nullptr;
}

// The point is in the parent's client coordinates; only the parent's own
// children are looked at, first in z-order first.
HWND WINAPI ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags) {
  Sweep();
  const std::vector<HWND> *level = nullptr;
  if (IsSystemWindow(hwnd)) {
    if (pt.x < 0 || pt.y < 0 || pt.x >= Metric(SM_CXSCREEN) || pt.y >= Metric(SM_CYSCREEN))
      return nullptr;
    level = &D().TopLevel;
  } else {
    Window *parent = Find(hwnd);
    if (parent == nullptr) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    // Turned into screen coordinates, which the children's rectangles are compared in.
    POINT origin = ClientOrigin(*parent);
    pt.x += origin.x;
    pt.y += origin.y;
    // Outside the parent the answer is null; inside it but over no child that the flags let
    // through, the loop ends and the parent itself is returned.
    if (!Contains(ScreenRect(*parent), pt)) return nullptr;
    level = &parent->Children;
  }
  for (HWND h : *level) {
    Window *c = Find(h);
    if (c == nullptr || !Contains(ScreenRect(*c), pt)) continue;
    // A child skipped by a flag lets the search go on to the siblings below it.
    if ((flags & CWP_SKIPINVISIBLE) && !(c->Style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (c->Style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (c->ExStyle & WS_EX_TRANSPARENT)) continue;
    return h;
  }
  return hwnd;
}

HWND WINAPI ChildWindowFromPoint(HWND hWndParent, POINT Point) {
  return ChildWindowFromPointEx(hWndParent, Point, CWP_ALL);
}

// Moves without the move and size messages; nothing here needs them yet.
BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy,
                         UINT uFlags) {
  Window *w = FindLive(hWnd);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!(uFlags & SWP_NOMOVE)) {
    LONG width = w->Rect.right - w->Rect.left, height = w->Rect.bottom - w->Rect.top;
    // A move keeps the size, so the right and bottom edges are worked out from the width and
    // height taken before.
    w->Rect = {X, Y, X + width, Y + height};
  }
  if (!(uFlags & SWP_NOSIZE)) {
    // Measured from the corner as it is after a move: moving to (30, 40) with size 100 by 50 gives
    // {30, 40, 130, 90}. A negative size counts as 0.
    w->Rect.right = w->Rect.left + std::max(0, cx);
    w->Rect.bottom = w->Rect.top + std::max(0, cy);
  }
  if (!(uFlags & SWP_NOZORDER)) {
    if (w->Parent == nullptr) {
      // The style is changed before topmost is read from it, so that the window goes into the
      // group it now belongs to.
      if (hWndInsertAfter == HWND_TOPMOST) w->ExStyle |= WS_EX_TOPMOST;
      if (hWndInsertAfter == HWND_NOTOPMOST) w->ExStyle &= ~DWORD(WS_EX_TOPMOST);
      bool topmost = (w->ExStyle & WS_EX_TOPMOST) != 0;
      if (hWndInsertAfter == HWND_BOTTOM) {
        // Sending a window to the bottom also ends its being topmost, since it would otherwise
        // stand below plain windows.
        w->ExStyle &= ~DWORD(WS_EX_TOPMOST);
        InsertTopLevel(hWnd, false, true);
      } else if (hWndInsertAfter == HWND_TOP || hWndInsertAfter == HWND_TOPMOST ||
                 hWndInsertAfter == HWND_NOTOPMOST) {
        InsertTopLevel(hWnd, topmost, false);
      } else {
        auto &list = D().TopLevel;
        // The window is taken out before its new neighbour is looked up, as the erase shifts the
        // entries. It goes in right behind that neighbour, or last if the neighbour is not in the
        // list.
        list.erase(std::remove(list.begin(), list.end(), hWnd), list.end());
        auto after = std::find(list.begin(), list.end(), hWndInsertAfter);
        list.insert(after == list.end() ? list.end() : after + 1, hWnd);
      }
    } else {
      // Children have no topmost group: HWND_TOP, HWND_TOPMOST and HWND_NOTOPMOST all mean the
      // front of the parent's list.
      auto &list = Find(w->Parent)->Children;
      list.erase(std::remove(list.begin(), list.end(), hWnd), list.end());
      if (hWndInsertAfter == HWND_BOTTOM) {
        list.push_back(hWnd);
      } else if (hWndInsertAfter == HWND_TOP || hWndInsertAfter == HWND_TOPMOST ||
                 hWndInsertAfter == HWND_NOTOPMOST) {
        list.insert(list.begin(), hWnd);
      } else {
        auto after = std::find(list.begin(), list.end(), hWndInsertAfter);
        list.insert(after == list.end() ? list.end() : after + 1, hWnd);
      }
    }
  }
  if (uFlags & SWP_SHOWWINDOW) w->Style |= WS_VISIBLE;
  if (uFlags & SWP_HIDEWINDOW) {
    w->Style &= ~DWORD(WS_VISIBLE);
    if (D().Foreground == hWnd) D().Foreground = nullptr;
  }
  // Marked for painting if the window and its parents are visible, after the show and hide flags
  // have taken effect.
  if (!(uFlags & SWP_NOREDRAW) && IsVisibleTree(*w)) {
    w->NeedsPaint = true;
    if (Queue *q = QueueOf(w->Thread)) Wake(*q);
  }
  return TRUE;
}

BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
  // A null insert-after equals HWND_TOP; SWP_NOZORDER keeps it from raising the window.
  return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                      SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

// ---- Rectangles: right and bottom lie outside
// ------------------------------------------------------

BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom) {
  if (lprc == nullptr) return FALSE;
  *lprc = {xLeft, yTop, xRight, yBottom};
  return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT lprc) { return SetRect(lprc, 0, 0, 0, 0); }

BOOL WINAPI CopyRect(LPRECT lprcDst, CONST RECT *lprcSrc) {
  if (lprcDst == nullptr || lprcSrc == nullptr) return FALSE;
  *lprcDst = *lprcSrc;
  return TRUE;
}

BOOL WINAPI IsRectEmpty(CONST RECT *lprc) {
  // A null pointer counts as empty, and so does a rectangle whose edges meet or are the wrong way
  // round.
  return lprc == nullptr || lprc->left >= lprc->right || lprc->top >= lprc->bottom;
}

BOOL WINAPI PtInRect(CONST RECT *lprc, POINT pt) { return lprc != nullptr && Contains(*lprc, pt); }

BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy) {
  if (lprc == nullptr) return FALSE;
  lprc->left += dx;
  lprc->right += dx;
  lprc->top += dy;
  lprc->bottom += dy;
  return TRUE;
}

// Grows by dx and dy on both sides: {10, 10, 20, 20} by 2 and 3 becomes {8, 7, 22, 23}. Negative
// amounts shrink it, and too much of that turns the edges round, which IsRectEmpty reports as
// empty.
BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy) {
  if (lprc == nullptr) return FALSE;
  lprc->left -= dx;
  lprc->right += dx;
  lprc->top -= dy;
  lprc->bottom += dy;
  return TRUE;
}

BOOL WINAPI IntersectRect(LPRECT lprcDst, CONST RECT *lprcSrc1, CONST RECT *lprcSrc2) {
  if (lprcDst == nullptr || lprcSrc1 == nullptr || lprcSrc2 == nullptr) return FALSE;
  // Built in a local first, so the destination may be one of the sources. {0, 0, 10, 10} and {5,
  // 5, 20, 20} share {5, 5, 10, 10}; rectangles that just touch share nothing, which gives an
  // empty rectangle and FALSE.
  RECT r{std::max(lprcSrc1->left, lprcSrc2->left), std::max(lprcSrc1->top, lprcSrc2->top),
         std::min(lprcSrc1->right, lprcSrc2->right), std::min(lprcSrc1->bottom, lprcSrc2->bottom)};
  if (IsRectEmpty(&r)) {
    *lprcDst = {0, 0, 0, 0};
    return FALSE;
  }
  *lprcDst = r;
  return TRUE;
}

// Compares the four edges, so two empty rectangles in different places are not equal, and a null
// pointer equals nothing.
BOOL WINAPI EqualRect(CONST RECT *lprc1, CONST RECT *lprc2) {
  return lprc1 != nullptr && lprc2 != nullptr && lprc1->left == lprc2->left &&
         lprc1->top == lprc2->top && lprc1->right == lprc2->right && lprc1->bottom == lprc2->bottom;
}

}  // extern "C"
