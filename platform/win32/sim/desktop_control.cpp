// The desktop's control surface: inspection, records, scripts, the
// user's logoff and application windows for tests.
#include <algorithm>
#include <climits>

#include "desktop.h"

namespace win32sim {

using namespace impl;

// ---- Windows and queues -----------------------------------------------------------------------

std::optional<WindowInfo> InspectWindow(HWND window) {
  Window *w = FindLive(window);
  if (w == nullptr) return std::nullopt;
  return WindowInfo{w->Handle, w->Class->Name, w->Text,          w->Style,   w->ExStyle, w->Parent,
                    w->Owner,  ScreenRect(*w), ClientRectOf(*w), w->Process, w->Thread};
}

std::optional<ClassInfo> InspectClass(PEPROCESS process, const std::string &name) {
  // Names are compared in upper case within one process, so two processes that each register the
  // same class name get separate answers.
  Sweep();
  for (const auto &c : D().Classes) {
    if (c->Process != process || ntsim::detail::Upper(c->Name) != ntsim::detail::Upper(name))
      continue;
    return ClassInfo{c->Atom,     c->Name, c->Style,     c->Proc,   c->ClassExtra, c->WindowExtra,
                     c->Instance, c->Icon, c->SmallIcon, c->Cursor, c->Background, c->Windows};
  }
  return std::nullopt;
}

std::vector<HWND> TopLevelWindows() {
  Sweep();
  return D().TopLevel;
}

std::vector<HWND> WindowsOf(PEPROCESS process) {
  Sweep();
  std::vector<HWND> out;
  for (auto &[h, w] : D().Windows)
    if (w->Process == process) out.push_back(h);
  return out;
}

void SetForeground(HWND window) {
  Window *w = FindLive(window);
  if (w == nullptr) return;
  // A child is resolved to its root, and that root becomes both the foreground window and the
  // active window of its thread. Focus stays where it is when it already lies under that root;
  // otherwise it moves to the root.
  HWND root = RootOf(window);
  D().Foreground = root;
  Queue &q = QueueFor(Find(root)->Thread);
  q.Active = root;
  if (q.Focus == nullptr || RootOf(q.Focus) != root) q.Focus = root;
}

void SetPostedMessageLimit(size_t limit) { D().PostedLimit = limit; }

size_t PostedMessageCount(PETHREAD thread) {
  Queue *q = QueueOf(thread);
  return q ? q->Posted.size() : 0;
}

void SetHung(PETHREAD thread, bool hung) {
  Queue &q = QueueFor(thread);
  q.Frozen = hung;
  // On release the last look is stamped with the present time before the wake, so the thread does
  // not resume with the old stamp.
  if (!hung) {
    q.LastLook = ntsim::Now();
    Wake(q);
  }
}

bool IsHung(PETHREAD thread) {
  Queue *q = QueueOf(thread);
  return q != nullptr && IsHungQueue(*q);
}

Delivery CurrentDelivery() {
  Queue *q = QueueOf(ntsim::CurrentThread());
  // Deliveries nest when a handler sends another message, so the back of the list is the innermost
  // one. TestWindowProc reads this for each message it logs.
  return q == nullptr || q->Delivering.empty() ? Delivery::None : q->Delivering.back();
}

const char *DeliveryName(Delivery delivery) {
  switch (delivery) {
    case Delivery::None:
      return "None";
    case Delivery::Posted:
      return "Posted";
    case Delivery::SentSameThread:
      return "SentSameThread";
    case Delivery::SentOtherThread:
      return "SentOtherThread";
    case Delivery::Notify:
      return "Notify";
  }
  return "?";
}

// ---- Records and scripts
// -------------------------------------------------------------------------

std::vector<BroadcastRecord> Broadcasts() { return D().BroadcastLog; }

std::vector<DefWindowProcCall> DefWindowProcCalls() { return D().DefLog; }

void SetDefWindowProcHook(std::function<void(const DefWindowProcCall &)> hook) {
  D().DefHook = std::move(hook);
}

void SetPostMessageHook(std::function<void(const PostedMessage &)> hook) { D().PostHook = std::move(hook); }

std::vector<MessageBoxRecord> MessageBoxes() { return D().BoxLog; }

void ScriptMessageBox(int answer, LONGLONG after) { D().BoxScripts.push_back({answer, after}); }

void SetMessageBoxHook(std::function<void(const MessageBoxRecord &)> hook) {
  D().BoxHook = std::move(hook);
}

std::vector<DrawTextRecord> DrawTexts() { return D().DrawLog; }

std::vector<InjectedInput> InjectedInputs() { return D().InputLog; }

void ClearInjectedInputs() { D().InputLog.clear(); }

std::vector<CursorMove> CursorMoves() { return D().CursorLog; }

POINT CursorPosition() { return D().Cursor; }

void SetCursorPosition(POINT at) {
  D().Cursor = at;
  // ClampCursor takes no argument, so the position must be stored first. The move is recorded
  // last, once the position is final.
  ClampCursor();
  RecordCursor(CursorMove::Source::Test);
}

HCURSOR CursorShape() { return D().Shape; }

int CursorDisplayCount() { return D().CursorCount; }

void SetScreenSize(int cx, int cy) {
  SetSystemMetric(SM_CXSCREEN, cx);
  SetSystemMetric(SM_CYSCREEN, cy);
  // The clamp waits until both metrics are set; between the two calls it would see a mix of old
  // and new size. SetSystemMetric called directly does not clamp.
  ClampCursor();
}

void SetSystemMetric(int index, int value) { D().Metrics[index] = value; }

std::vector<FocusCall> FocusCalls() { return D().FocusLog; }

std::vector<SystemParametersCall> SystemParametersCalls() { return D().SpiLog; }

void RemoveUser32Export(const std::string &name) { D().Exports.erase(name); }

void InjectDesktopFault(DesktopFault point, int nth) { D().Faults.push_back({point, nth}); }

// ---- Logoff
// ------------------------------------------------------------------------------------------

// The first window that refuses keeps the session, and the windows asked
// so far hear that it goes on.
LogoffResult Logoff(const std::string &userSid, LPARAM reason, UINT timeoutMs) {
  Sweep();
  // The handles are copied before anything is sent, because window procedures run during the sends
  // and may create or destroy windows, which would disturb a loop over TopLevel.
  std::vector<HWND> windows;
  for (HWND h : D().TopLevel) {
    Window *w = Find(h);
    if (w != nullptr && ntsim::UserOf(w->Process) == userSid && !ntsim::ProcessEnding(w->Process))
      windows.push_back(h);
  }
  LogoffResult result{true, {}};
  for (HWND h : windows) {
    Window *w = FindLive(h);
    // An earlier window's handler may have destroyed this one, so each handle is looked up again
    // just before use.
    if (w == nullptr) continue;
    ULONG pid = ntsim::ProcessId(w->Process);
    DWORD_PTR answer = 0;
    bool answered =
        SendMessageTimeoutA(h, WM_QUERYENDSESSION, 0, reason, SMTO_NORMAL, timeoutMs, &answer) != 0;
    result.Windows.push_back({h, pid, answered, LRESULT(answer)});
    // Only a real answer of 0 refuses. If A answers 1, B times out and C answers 0, B does not
    // stop the loop but C does: Ended is false, windows after C are not asked, and A, B and C are
    // all sent WM_ENDSESSION with wParam 0.
    if (answered && answer == 0) {
      result.Ended = false;
      break;
    }
  }
  for (const EndSessionReply &reply : result.Windows) {
    if (FindLive(reply.Window) == nullptr) continue;
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(reply.Window, WM_ENDSESSION, result.Ended, reason, SMTO_NORMAL, timeoutMs,
                        &ignored);
  }
  return result;
}

// ---- Application windows for tests
// -----------------------------------------------------------------

struct TestWindow::Impl {
  PEPROCESS Owner = nullptr;
  PETHREAD Thread = nullptr;
  HWND Main = nullptr;
  std::string Mark;  // the boot it belongs to
  UINT RunMessage = 0;
  std::map<UINT, Handler> Handlers;
  Handler Any;
  std::vector<Message> Log;
  unsigned Cleared =
      0;  // ClearMessages calls, so a handler running across one leaves the log alone
  struct Request {
    std::function<void()> Work;
    bool Done = false;
  };
  std::vector<std::shared_ptr<Request>> Requests;
  std::vector<HWND> SelfScrolling;
};

namespace {

// The pointers do not own. An entry is made at WM_NCCREATE and goes at WM_NCDESTROY, or in the
// destructor if that message never came.
std::map<HWND, TestWindow::Impl *> g_testWindows;

// IsBooted is tested first so that D() is reached only while a boot exists. A window object left
// from an earlier boot fails the comparison of marks.
bool Current(const TestWindow::Impl &impl) { return ntsim::IsBooted() && D().Mark == impl.Mark; }

void ScrollAsAListView(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  HWND bar = lParam != 0 ? reinterpret_cast<HWND>(lParam) : hWnd;
  int which = lParam != 0 ? SB_CTL : (Msg == WM_VSCROLL ? SB_VERT : SB_HORZ);
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(bar, which, &si)) return;
  LONGLONG pos = si.nPos, page = std::max<LONGLONG>(si.nPage, 1);
  switch (LOWORD(wParam)) {
    case SB_LINEUP: pos -= 1; break;
    case SB_LINEDOWN: pos += 1; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = HIWORD(wParam); break;
    case SB_TOP: pos = si.nMin; break;
    case SB_BOTTOM: pos = si.nMax; break;
    default: return;
  }
  SCROLLINFO set{sizeof set, SIF_POS, 0, 0, 0, int(std::clamp<LONGLONG>(pos, INT_MIN, INT_MAX)), 0};
  SetScrollInfo(bar, which, &set, TRUE);
}

LRESULT CALLBACK TestWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (Msg == WM_NCCREATE) {
    auto *cs = reinterpret_cast<CREATESTRUCTA *>(lParam);
    if (cs != nullptr && cs->lpCreateParams != nullptr)
      g_testWindows[hWnd] = static_cast<TestWindow::Impl *>(cs->lpCreateParams);
  }
  auto it = g_testWindows.find(hWnd);
  TestWindow::Impl *impl = it == g_testWindows.end() ? nullptr : it->second;
  if (impl == nullptr || !Current(*impl)) return DefWindowProcA(hWnd, Msg, wParam, lParam);
  if (Msg == impl->RunMessage) {
    auto *request = reinterpret_cast<TestWindow::Impl::Request *>(lParam);
    request->Work();
    request->Done = true;
    return 0;
  }
  size_t index = impl->Log.size();
  unsigned cleared = impl->Cleared;
  impl->Log.push_back({ntsim::Now(), hWnd, Msg, wParam, lParam, CurrentDelivery(), 0, false});
  std::optional<LRESULT> answer;
  auto handler = impl->Handlers.find(Msg);
  if (handler != impl->Handlers.end()) {
    TestWindow::Handler h = handler->second;  // it may replace itself
    answer = h(hWnd, Msg, wParam, lParam);
  }
  if (!answer && impl->Any) {
    TestWindow::Handler h = impl->Any;
    answer = h(hWnd, Msg, wParam, lParam);
  }
  LRESULT result = answer ? *answer : DefWindowProcA(hWnd, Msg, wParam, lParam);
  if ((Msg == WM_VSCROLL || Msg == WM_HSCROLL) &&
      std::find(impl->SelfScrolling.begin(), impl->SelfScrolling.end(), hWnd) != impl->SelfScrolling.end())
    ScrollAsAListView(hWnd, Msg, wParam, lParam);
  if (impl->Cleared == cleared && index < impl->Log.size()) {
    impl->Log[index].Result = result;
    impl->Log[index].Returned = true;
  }
  if (Msg == WM_NCDESTROY) {
    g_testWindows.erase(hWnd);
    if (hWnd == impl->Main) PostQuitMessage(0);
  }
  return result;
}

// On the window's thread.
HWND CreateOn(TestWindow::Impl *impl, const TestWindow::Options &o) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = TestWindowProc;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = o.Class.c_str();
  RegisterClassExA(&wc);  // the process may have it from an earlier window
  HWND h = CreateWindowExA(o.ExStyle, o.Class.c_str(), o.Title.c_str(), o.Style, o.Rect.left,
                           o.Rect.top, o.Rect.right - o.Rect.left, o.Rect.bottom - o.Rect.top,
                           o.Parent, reinterpret_cast<HMENU>(ULONG_PTR(o.Id)), nullptr, impl);
  if (h != nullptr && o.ScrollsItself) impl->SelfScrolling.push_back(h);
  return h;
}

}  // namespace

TestWindow::TestWindow(PEPROCESS process, const Options &options)
    : impl_(std::make_shared<Impl>()) {
  impl_->Owner = process;
  impl_->Mark = D().Mark;
  impl_->RunMessage = RegisterWindowMessageA("Win32Sim.TestWindow.Run");
  // The thread's function holds its own share of the Impl, and a copy of the options, so both
  // outlive this constructor and even the TestWindow if the thread runs longer.
  std::shared_ptr<Impl> impl = impl_;
  impl_->Thread = StartThread(
      process,
      [impl, options]() -> DWORD {
        impl->Main = CreateOn(impl.get(), options);
        if (impl->Main == nullptr) return 1;
        MSG m;
        // GetMessageA returns 0 for WM_QUIT and -1 on an error; testing for more than 0 leaves the
        // loop in both cases.
        while (GetMessageA(&m, nullptr, 0, 0) > 0) {
          TranslateMessage(&m);
          DispatchMessageA(&m);
        }
        return 0;
      },
      "window '" + (options.Title.empty() ? options.Class : options.Title) + "'");
  // Lets the new thread run and create its window, so that Handle has a value for the caller. If
  // creation failed, the thread has returned 1 and Handle stays null.
  ntsim::RunUntilIdle();
}

// The handlers may hold the test's own variables, gone by now: the window
// goes with the default handling only.
TestWindow::~TestWindow() {
  impl_->Handlers.clear();
  impl_->Any = nullptr;
  // A thread from an earlier boot must not be touched, so closing is skipped for it. The entries
  // are erased in either case, as they point to an Impl about to lose this owner.
  if (Current(*impl_)) Close();
  std::erase_if(g_testWindows, [this](const auto &entry) { return entry.second == impl_.get(); });
}

HWND TestWindow::Handle() const { return impl_->Main; }
PETHREAD TestWindow::Thread() const { return impl_->Thread; }
PEPROCESS TestWindow::Process() const { return impl_->Owner; }

HWND TestWindow::Create(const Options &options) {
  HWND made = nullptr;
  Impl *impl = impl_.get();
  // A window belongs to the thread that creates it, so creation is handed to the window's thread.
  // The new window shares this Impl, and with it the handlers and the log.
  Run([&made, impl, &options] { made = CreateOn(impl, options); });
  return made;
}

void TestWindow::On(UINT msg, Handler handler) { impl_->Handlers[msg] = std::move(handler); }

void TestWindow::OnAny(Handler handler) { impl_->Any = std::move(handler); }

bool TestWindow::Run(std::function<void()> work, LONGLONG limit) {
  // False means the work was not seen to finish: there is no main window, the thread has ended,
  // the post failed or the limit passed. After the limit the work may still run later, so what it
  // captures must last.
  if (impl_->Main == nullptr || Ended()) return false;
  auto request = std::make_shared<Impl::Request>();
  request->Work = std::move(work);
  impl_->Requests.push_back(request);
  if (!PostMessageA(impl_->Main, impl_->RunMessage, 0, LPARAM(request.get()))) return false;
  return ntsim::RunUntil([&request] { return request->Done; }, limit);
}

std::vector<TestWindow::Message> TestWindow::Messages() const { return impl_->Log; }

std::vector<TestWindow::Message> TestWindow::Messages(UINT msg) const {
  std::vector<Message> out;
  for (const Message &m : impl_->Log)
    if (m.Msg == msg) out.push_back(m);
  return out;
}

std::vector<UINT> TestWindow::Received(HWND window) const {
  std::vector<UINT> out;
  // The log mixes the main window with those made by Create, hence the filter by handle.
  for (const Message &m : impl_->Log)
    if (m.Window == window) out.push_back(m.Msg);
  return out;
}

void TestWindow::ClearMessages() {
  impl_->Log.clear();
  // Tells a TestWindowProc call still in progress that its log position no longer holds.
  ++impl_->Cleared;
}

bool TestWindow::Ended() const {
  return impl_->Thread == nullptr || ntsim::ThreadEnded(impl_->Thread);
}

// Bounded at every step: a window stuck in a handler is ended as
// TerminateThread would, so no test leaves a thread blocked behind it.
void TestWindow::Close() {
  if (Ended()) return;
  // A thread the test left frozen is released first, since the steps below need it to take
  // messages.
  SetHung(impl_->Thread, false);
  constexpr LONGLONG kLimit = ntsim::Ms(60000);
  HWND main = impl_->Main;
  // DestroyWindow works only on the thread that owns the window, so it goes through Run.
  // Destroying the main window leads to WM_NCDESTROY, the quit message, the end of the loop and so
  // the end of the thread.
  if (IsWindow(main)) Run([main] { DestroyWindow(main); }, kLimit);
  auto ended = [this] { return Ended(); };
  if (!ntsim::RunUntil(ended, kLimit)) {
    // Reached when destroying the window did not end the thread; WM_QUIT goes to the thread itself
    // and needs no window. Each of the up to three waits has its own kLimit.
    PostThreadMessageA(ntsim::ThreadId(impl_->Thread), WM_QUIT, 0, 0);
    if (!ntsim::RunUntil(ended, kLimit)) ntsim::TerminateThreadOf(impl_->Thread);
  }
  ntsim::RunUntilIdle();
}

}  // namespace win32sim
