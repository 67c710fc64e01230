// The control surface of the simulated desktop, for tests, peers and the
// machine: what the windows are, what their queues hold, what programs
// broadcast, asked DefWindowProc, showed in message boxes, drew and
// injected; the cursor, the keys, the screen and its metrics; the user's
// logoff; and application windows for tests. System code never includes it.
//
// One desktop per boot, shared by every simulated process. Every record
// carries the virtual time it was made at.
#pragma once

#include <ntddmou.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ntsim.h"
#include "win32sim.h"

namespace win32sim {

// Rule names, as the desktop reports them through the kernel's verifier.
namespace rule {
constexpr const char *kDestroyedByOtherThread =
    "DestroyWindow from a thread that does not own the window";
constexpr const char *kWindowOnTestThread = "window or message loop on the test's own thread";
constexpr const char *kSendUnanswered = "message sent from the test's thread was never answered";
constexpr const char *kPaintNotValidated = "WM_PAINT handled without validating the window";
}  // namespace rule

// ---- Windows ------------------------------------------------------------------------------

struct WindowInfo {
  HWND Handle;
  std::string Class;
  std::string Title;
  DWORD Style;
  DWORD ExStyle;
  HWND Parent;  // of a child window
  HWND Owner;   // of a top-level window
  RECT Rect;    // in screen coordinates
  RECT Client;  // in client coordinates
  PEPROCESS Process;
  PETHREAD Thread;
};
std::optional<WindowInfo> InspectWindow(HWND window);

// A class as its process registered it.
struct ClassInfo {
  ATOM Atom;
  std::string Name;
  UINT Style;
  WNDPROC Proc;
  int ClassExtra;
  int WindowExtra;
  HINSTANCE Instance;
  HICON Icon;
  HICON SmallIcon;
  HCURSOR Cursor;
  HBRUSH Background;
  int Windows;  // live windows of the class
};
std::optional<ClassInfo> InspectClass(PEPROCESS process, const std::string &name);
// In z-order, topmost first.
std::vector<HWND> TopLevelWindows();
// A process's windows, top-level and children, in creation order.
std::vector<HWND> WindowsOf(PEPROCESS process);

// Makes `window`'s top-level window the foreground one, as the user's click
// would; its thread's active and focus window follow.
void SetForeground(HWND window);

// ---- Queues -------------------------------------------------------------------------------

// Posted messages a queue takes before PostMessage fails (per thread).
constexpr size_t kDefaultPostedMessageLimit = 10000;
void SetPostedMessageLimit(size_t limit);
size_t PostedMessageCount(PETHREAD thread);

// A thread that has not looked at its queue for this long, and is not
// waiting in it, counts as hung (SMTO_ABORTIFHUNG, IsHungAppWindow).
constexpr LONGLONG kHungAfter = ntsim::Ms(5000);
// A thread marked hung leaves its queue alone, as a hung program does,
// and counts as hung at once; unmarked, it catches up.
void SetHung(PETHREAD thread, bool hung);
bool IsHung(PETHREAD thread);

// How the message that the calling thread's window procedure is handling
// reached it.
enum class Delivery { None, Posted, SentSameThread, SentOtherThread, Notify };
Delivery CurrentDelivery();
const char *DeliveryName(Delivery delivery);

// ---- Broadcasts -------------------------------------------------------------------------------

struct BroadcastTarget {
  enum class Outcome { Answered, TimedOut, SkippedHung, Queued, Gone };
  HWND Window;
  Outcome Result;
  LRESULT Value;  // when answered
};
struct BroadcastRecord {
  enum class Kind { Send, SendTimeout, SendNotify, Post };
  LONGLONG Time;
  LONGLONG Finished;  // -1 while it goes on
  Kind How;
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  UINT Flags;    // SendMessageTimeoutA's
  UINT Timeout;  // SendMessageTimeoutA's, per window
  ULONG ProcessId;
  ULONG ThreadId;
  std::vector<BroadcastTarget> Targets;
};
std::vector<BroadcastRecord> Broadcasts();

// ---- DefWindowProc ------------------------------------------------------------------------------

struct DefWindowProcCall {
  LONGLONG Time;
  HWND Window;
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
};
std::vector<DefWindowProcCall> DefWindowProcCalls();
// Called on the window's thread before the default handling.
void SetDefWindowProcHook(std::function<void(const DefWindowProcCall &)> hook);

// ---- Posted messages
// --------------------------------------------------------------------------------

struct PostedMessage {
  LONGLONG Time;
  HWND Window;
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  ULONG ProcessId;  // the poster's
};
// Called on the poster's thread for every message PostMessageA queued for a
// window.
void SetPostMessageHook(std::function<void(const PostedMessage &)> hook);

// ---- Message boxes
// --------------------------------------------------------------------------------

struct MessageBoxRecord {
  LONGLONG Opened;
  LONGLONG Closed;  // -1 while open
  HWND Owner;
  HWND Box;  // the box's own window, class "#32770", while open
  std::string Text;
  std::string Caption;
  UINT Type;
  ULONG ProcessId;
  ULONG ThreadId;
  int Answer;
  bool Open() const { return Closed < 0; }
};
std::vector<MessageBoxRecord> MessageBoxes();
// The next box opened is answered `answer` once it has been open for
// `after` (its modal loop runs meanwhile). Scripts queue up; a box opened
// with none stays open until AnswerMessageBox.
void ScriptMessageBox(int answer, LONGLONG after = 0);
// Called on the box's thread when it opens, inside its modal loop: it may
// post, send, run code and answer.
void SetMessageBoxHook(std::function<void(const MessageBoxRecord &)> hook);
// Closes an open box with `answer`; false when it is not open.
bool AnswerMessageBox(HWND box, int answer);

// ---- Painting
// ------------------------------------------------------------------------------------------

struct DrawTextRecord {
  LONGLONG Time;
  HWND Window;
  std::string Text;
  RECT Rect;
  UINT Format;
};
std::vector<DrawTextRecord> DrawTexts();

// ---- Keyboard and mouse
// ----------------------------------------------------------------------------------

// One keybd_event, mouse_event or SendInput entry, as the program passed it.
struct InjectedInput {
  enum class Source { KeybdEvent, MouseEvent, SendInput };
  Source From;
  LONGLONG Time;
  ULONG ProcessId;
  DWORD Type;  // INPUT_MOUSE, INPUT_KEYBOARD or INPUT_HARDWARE
  WORD Vk;
  WORD Scan;
  LONG Dx;
  LONG Dy;
  DWORD MouseData;
  DWORD Flags;
  DWORD Timestamp;  // the record's own time field
  ULONG_PTR Extra;
};
std::vector<InjectedInput> InjectedInputs();
void ClearInjectedInputs();

// The keys' and buttons' state as GetAsyncKeyState reports it. A test that
// sets VK_SHIFT, VK_CONTROL or VK_MENU down sets its left key; up, both.
void SetKeyDown(int vk, bool down);
bool KeyDown(int vk);
// The keys and buttons down, by their own (left or right) codes.
std::vector<int> KeysDown();

struct CursorMove {
  enum class Source { SetCursorPos, Injected, MouseClass, Test };
  Source From;
  LONGLONG Time;
  POINT At;  // after clipping to the screen
  ULONG ProcessId;
};
std::vector<CursorMove> CursorMoves();
POINT CursorPosition();
void SetCursorPosition(POINT at);
HCURSOR CursorShape();
int CursorDisplayCount();

// SM_CXSCREEN and SM_CYSCREEN; the cursor stays on the screen.
void SetScreenSize(int cx, int cy);
void SetSystemMetric(int index, int value);

// Moves the cursor by one mouse record's motion (clipped to the screen)
// and keeps its buttons, as the raw input thread does.
void ApplyMouseInput(const MOUSE_INPUT_DATA &record);
// Makes every record the mouse class driver reports reach ApplyMouseInput.
void FollowMouseClass();

// ---- Focus and system parameters
// ---------------------------------------------------------------------------

struct FocusCall {
  enum class Call { SetForegroundWindow, SetActiveWindow, SetFocus };
  Call What;
  LONGLONG Time;
  HWND Window;
  ULONG ThreadId;
  bool Succeeded;
};
std::vector<FocusCall> FocusCalls();

struct SystemParametersCall {
  LONGLONG Time;
  UINT Action;
  UINT UiParam;
  UINT WinIni;
  BOOL Result;
  ULONG ProcessId;
};
std::vector<SystemParametersCall> SystemParametersCalls();

// ---- user32's exports
// ---------------------------------------------------------------------------------

// The export is gone from "USER32.DLL" for the rest of the boot, as on a
// system that lacks it.
void RemoveUser32Export(const std::string &name);

// ---- Injected faults
// -------------------------------------------------------------------------------------

enum class DesktopFault {
  RegisterWindowMessage,  // returns 0
  RegisterClass,          // returns 0
  CreateWindow,           // returns NULL
  SetTimer,               // returns 0
  PostMessage,            // returns FALSE, ERROR_NOT_ENOUGH_QUOTA
};
// The `nth` call from now fails.
void InjectDesktopFault(DesktopFault point, int nth = 1);

// ---- Logoff
// ---------------------------------------------------------------------------------------------

struct EndSessionReply {
  HWND Window;
  ULONG ProcessId;
  bool Answered;        // within the time-out
  LRESULT QueryResult;  // WM_QUERYENDSESSION's
};
struct LogoffResult {
  bool Ended;  // every window agreed (or did not answer)
  std::vector<EndSessionReply> Windows;
};
// As the system ends `userSid`'s session: WM_QUERYENDSESSION(0, reason) to
// every top-level window of the user's processes, then WM_ENDSESSION(ended,
// reason) to each, each send waiting at most `timeoutMs`. The processes go
// on running; end them with TerminateProcessOf.
LogoffResult Logoff(const std::string &userSid, LPARAM reason = LPARAM(ENDSESSION_LOGOFF),
                    UINT timeoutMs = 20000);

// ---- Application windows for tests
// --------------------------------------------------------------------

// A window of `process` on a thread of its own that runs a message loop,
// with a recorder of every message its procedure gets and handlers that
// answer before the default (DefWindowProcA). The thread ends when the
// window is destroyed or Close is called.
struct TestWindowOptions {
  std::string Class = "TactraTestWindow";
  std::string Title;
  DWORD Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  DWORD ExStyle = 0;
  RECT Rect{0, 0, 0, 0};  // screen for a top-level window, the parent's client area for a child
  HWND Parent = nullptr;  // the parent of a WS_CHILD window, else the owner
  UINT Id = 0;            // a child's control id
  // On WM_VSCROLL and WM_HSCROLL it moves the bar they name (its own, or the
  // control in lParam) as a list view does: a line, a page, the dragged
  // thumb (within 16 bits), the ends.
  bool ScrollsItself = false;
};

class TestWindow {
 public:
  using Options = TestWindowOptions;
  struct Message {
    LONGLONG Time;
    HWND Window;
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    Delivery How;
    LRESULT Result;
    bool Returned;  // false while its handling goes on
  };
  // An empty result lets the default handle the message.
  using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

  // Starts the thread and lets it run until it waits in its loop.
  explicit TestWindow(PEPROCESS process, const Options &options = {});
  // Closes the window, its handlers dropped first (they may refer to the
  // test's variables).
  ~TestWindow();
  TestWindow(const TestWindow &) = delete;
  TestWindow &operator=(const TestWindow &) = delete;

  HWND Handle() const;
  PETHREAD Thread() const;
  PEPROCESS Process() const;
  // Another window of the same thread and recorder (a child or a popup).
  HWND Create(const Options &options);

  void On(UINT msg, Handler handler);
  void OnAny(Handler handler);  // after the handlers of single messages

  // Runs `work` on the window's thread from its loop; true when it
  // finished within `limit` of virtual time.
  bool Run(std::function<void()> work, LONGLONG limit = ntsim::Ms(60000));

  std::vector<Message> Messages() const;
  std::vector<Message> Messages(UINT msg) const;
  // The message numbers, in order, that reached `window`.
  std::vector<UINT> Received(HWND window) const;
  void ClearMessages();

  // Posts WM_QUIT to its thread and lets it end (within a minute of virtual time).
  void Close();
  bool Ended() const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace win32sim
