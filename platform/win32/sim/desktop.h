// The desktop's state for one boot, shared by the desktop's sources: window
// classes and windows, the per-thread queues and timers, the input state,
// the records tests read and user32's exports.
//
// The processor is simulated and held by one thread at a time, so nothing
// here is locked. Windows are named by handle, never held by pointer
// across a call into a window procedure: the procedure may destroy them.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktopsim.h"
#include "internal.h"

namespace win32sim::impl {

struct Queue;

struct WindowClass {
  ATOM Atom = 0;
  std::string Name;
  PEPROCESS Process = nullptr;  // null for the system's own classes
  UINT Style = 0;
  WNDPROC Proc = nullptr;
  int ClassExtra = 0;
  int WindowExtra = 0;
  HINSTANCE Instance = nullptr;
  HICON Icon = nullptr;
  HICON SmallIcon = nullptr;
  HCURSOR Cursor = nullptr;
  HBRUSH Background = nullptr;
  int Windows = 0;  // live windows of the class
};

struct Window {
  HWND Handle = nullptr;
  std::shared_ptr<WindowClass> Class;
  std::string Text;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  WNDPROC Proc = nullptr;
  HINSTANCE Instance = nullptr;
  LONG Id = 0;  // a child's control id (its hMenu)
  LONG UserData = 0;
  std::vector<BYTE> Extra;     // cbWndExtra bytes
  HWND Parent = nullptr;       // a child's; top-level windows have none
  HWND Owner = nullptr;        // a top-level window's
  std::vector<HWND> Children;  // z-order, top first
  RECT Rect{};  // in the parent's client coordinates; screen ones for a top-level window
  PETHREAD Thread = nullptr;
  PEPROCESS Process = nullptr;
  bool NeedsPaint = false;
  bool Destroying = false;
  // The window's scroll bars are non-client parts (NonClientInsets); their
  // ranges and positions join the record with GetScrollInfo.
  // By SB_HORZ, SB_VERT and SB_CTL (a ScrollBar control's own): none until
  // SetScrollInfo gives a bar its data.
  std::optional<SCROLLINFO> Bars[3];
};

// The bar the left button holds, as the system tracks it.
struct ScrollTrack {
  bool Active = false;
  HWND Window = nullptr;  // the bar's window (the control, for SB_CTL)
  int Bar = SB_VERT;
  int Part = 0;           // the SB_ code of what was pressed: a line, a page or the thumb
  LONG Grab = 0;          // where the thumb was taken, from its start
  int Pos = 0;            // the thumb's position while it is dragged
};

struct SentMessage {
  HWND Window;
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  Queue *Sender;  // null for a notification
  bool Done = false;
  bool Dropped = false;  // its window went, or its thread, before it was handled
  LRESULT Result = 0;
};

struct Queue {
  PETHREAD Thread = nullptr;
  bool TestThread = false;  // the kernel's adopted test thread
  KEVENT Wake;              // set whenever something arrives for the thread
  std::deque<std::shared_ptr<SentMessage>> Sent;
  std::deque<MSG> Posted;
  bool QuitPosted = false;
  int QuitCode = 0;
  std::vector<Delivery> Delivering;  // the window procedures running on the thread
  LONGLONG LastLook = 0;
  int Pumping = 0;  // waits in its own queue that answer sent messages
  bool Frozen = false;
  HWND Active = nullptr;
  HWND Focus = nullptr;
  bool Dead = false;
};

struct Timer {
  HWND Window;  // null for a thread timer
  UINT_PTR Id;
  Queue *Owner;
  UINT Elapse;  // ms
  TIMERPROC Proc;
  LONGLONG Next;  // virtual time it is due
};

struct OpenBox {
  HWND Box;
  size_t Record;
  Queue *Owner;
  bool Answered = false;
  int Answer = 0;
  LONGLONG AnswerAt = -1;  // a scripted answer's time
};

struct Desktop {
  std::string Mark;  // the boot it belongs to

  std::map<HWND, std::unique_ptr<Window>> Windows;
  std::vector<HWND> TopLevel;  // z-order, topmost first
  ULONG NextWindow = 0x00010020;
  std::vector<std::shared_ptr<WindowClass>> Classes;
  std::map<std::string, ATOM> Atoms;  // the user atom table, by upper-cased name
  ULONG NextAtom = 0xC000;

  std::map<PETHREAD, std::unique_ptr<Queue>> Queues;
  std::vector<Timer> Timers;
  UINT_PTR NextThreadTimer = 0x7FF0;
  size_t PostedLimit = kDefaultPostedMessageLimit;
  HWND Foreground = nullptr;

  std::vector<OpenBox> Boxes;
  struct BoxScript {
    int Answer;
    LONGLONG After;
  };
  std::deque<BoxScript> BoxScripts;
  std::function<void(const MessageBoxRecord &)> BoxHook;

  std::map<HDC, HWND> PaintDcs;
  ULONG NextDc = 0x01010010;

  // Input.
  POINT Cursor{512, 384};
  HCURSOR Shape = nullptr;
  int CursorCount = 0;
  std::array<bool, 256> Down{};
  std::array<bool, 256> Toggled{};
  std::map<int, int> Metrics;
  UINT WheelLines = 3;
  UINT DoubleClickTime = 500;
  int MouseParams[3] = {6, 10, 1};
  UINT MouseTrails = 0;

  // Records.
  std::vector<BroadcastRecord> BroadcastLog;
  std::vector<DefWindowProcCall> DefLog;
  std::function<void(const DefWindowProcCall &)> DefHook;
  std::function<void(const PostedMessage &)> PostHook;
  std::vector<MessageBoxRecord> BoxLog;
  std::vector<DrawTextRecord> DrawLog;
  std::vector<InjectedInput> InputLog;
  std::vector<CursorMove> CursorLog;
  std::vector<FocusCall> FocusLog;
  std::vector<SystemParametersCall> SpiLog;

  struct Fault {
    DesktopFault Point;
    int Countdown;
  };
  std::vector<Fault> Faults;

  std::map<std::string, void *> Exports;

  ScrollTrack Tracking;
};

Desktop &D();
// Forgets the windows, queues and timers of threads that have ended, as
// Windows does when a thread ends, and completes what was sent to them.
void Sweep();
bool TakeDesktopFault(DesktopFault point);
DWORD TickNow();  // ms since boot, as message times are
ULONG CurrentProcessId();

// ---- Windows (desktop.cpp) ----
Window *Find(HWND handle);      // a live window (also while it is being destroyed)
Window *FindLive(HWND handle);  // sweeps first
RECT ScreenRect(const Window &w);
RECT ClientRectOf(const Window &w);  // in client coordinates
POINT ClientOrigin(const Window &w);
HWND RootOf(HWND handle);
bool IsVisibleTree(const Window &w);
bool IsSystemWindow(HWND handle);  // the desktop window
HWND DesktopHandle();
HWND CreateWindowFor(const std::shared_ptr<WindowClass> &cls, DWORD exStyle, LPCSTR title,
                     DWORD style, int x, int y, int cx, int cy, HWND parent, HMENU menu,
                     HINSTANCE instance, LPVOID param);
void DestroyTree(HWND handle);  // on the owning thread
void RemoveWindowsOf(PETHREAD thread);
std::shared_ptr<WindowClass> SystemClass(const std::string &name, WNDPROC proc);
ATOM AtomFor(const std::string &name);

// ---- Queues and messages (messages.cpp) ----
Queue &MyQueue();
Queue &QueueFor(PETHREAD thread);  // made on first use, as user32 makes a thread's queue
Queue *QueueOf(PETHREAD thread);
bool IsHungQueue(const Queue &q);
LRESULT Deliver(Queue &q, Delivery how, HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// SendMessage as a window's own code does it, wherever the window's thread is.
LRESULT SendInternal(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
void Wake(Queue &q);
void PurgeMessagesFor(HWND window);
// Runs the calling thread's message loop until `done` holds; false when
// WM_QUIT came first (it is posted again for the loop outside).
// `filter`, when given, sees each message first and keeps it from dispatch by
// returning true (a dialog's keyboard handling).
bool ModalLoop(const std::function<bool()> &done, const std::function<LONGLONG()> &deadline,
               const std::function<bool(MSG &)> &filter = {});

// ---- Input (input.cpp) ----
void RecordCursor(CursorMove::Source from);
void ClampCursor();
int Metric(int index);
void BuildExports(std::map<std::string, void *> &exports);

// ---- Painting (desktop_paint.cpp) ----
HCURSOR ArrowCursor();

// ---- Mouse messages (mouse_messages.cpp) ----
void MouseMoved();
void LeftButtonChanged(bool down);

// ---- Scroll bars (scrollbars.cpp) ----
void RegisterSystemClasses();  // the ScrollBar control
void RegisterDialogClasses();  // the Button and Static controls (dialogs.cpp)
void RegisterComboBoxClass();  // the ComboBox control (combobox.cpp)
void RegisterAnimateClass();  // the animation control (animate.cpp)
void RegisterEditClasses();     // the Edit and up-down controls (edit.cpp)
// The left button went down or up, or the cursor moved: the system's
// tracking of the scroll bar under it.
void ScrollBarButton(bool down);
void ScrollBarCursorMoved();
// Input for a window (keys, the wheel, a tracked bar's notices), queued as
// the raw input thread queues it: no quota, no injected fault.
void PostInput(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace win32sim::impl
