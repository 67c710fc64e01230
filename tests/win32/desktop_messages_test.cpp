// A thread's message queue: the order GetMessage takes messages in, posting
// and its limits, WM_QUIT, timers on the virtual clock, painting, registered
// messages, DefWindowProc, message boxes and the user's logoff.
#include <gmock/gmock.h>

#include "desktop_fixture.h"

namespace desktest {
namespace {

using ::testing::ElementsAre;

// ---- Retrieval order
// ------------------------------------------------------------------------------

std::vector<std::string> *g_trace = nullptr;

// Traces WM_USER and above plus WM_PAINT and WM_TIMER, so the messages of window creation stay out
// of the expected lists. g_trace must point to a live vector by then. Everything goes on to
// DefWindowProcA, which validates the window on WM_PAINT, so one paint does not lead to another,
// and returns 0 for the WM_USER messages.
LRESULT CALLBACK TracingProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (Msg >= WM_USER || Msg == WM_PAINT || Msg == WM_TIMER)
    g_trace->push_back("proc " + std::to_string(Msg));
  return DefWindowProcA(hWnd, Msg, wParam, lParam);
}

// Must be called on the thread that is to own the window, since its queue gets the messages. The
// default style makes the window visible, so a WM_PAINT is due from the start; pass WS_POPUP alone
// for a window with nothing pending.
HWND TracingWindow(const char *title, DWORD style = WS_POPUP | WS_VISIBLE) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = TracingProc;
  wc.lpszClassName = "Tracing";
  RegisterClassExA(&wc);
  return CreateWindowExA(0, "Tracing", title, style, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                         nullptr);
}

// Lends each test's own trace_ to the plain window procedure, which has no other way to reach the
// fixture.
class QueueTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    g_trace = &trace_;
  }
  void TearDown() override {
    // The base teardown goes first, so a message still handled during it finds g_trace set.
    DesktopTest::TearDown();
    g_trace = nullptr;
  }
  std::vector<std::string> trace_;
};

// Sent messages first, then posted ones in order, then WM_QUIT, then
// WM_PAINT, then WM_TIMER.
TEST_F(QueueTest, GetMessageTakesSentThenPostedThenQuitThenPaintThenTimer) {
  PEPROCESS app = Program();
  HWND h = nullptr;
  BOOL peekLeft = FALSE, peekFiltered = FALSE;
  UINT leftMsg = 0, filteredMsg = 0;
  // The clock for this thread: it sets up at 0 ms and sleeps until 50; the other program sends at
  // 10 ms and has to wait, since a sleeping thread takes no sent messages; the 10 ms timer is long
  // due at 50.
  Thread(app, [&] {
    h = TracingWindow("q");
    SetTimer(h, 1, 10, nullptr);
    PostMessageA(h, WM_USER + 1, 0, 0);
    PostMessageA(h, WM_USER + 2, 0, 0);
    PostMessageA(h, WM_USER + 3, 0, 0);
    Sleep(50);  // a message is sent meanwhile; the timer falls due
    // Quit is asked for before the posted messages are taken, yet must come out after them.
    PostQuitMessage(3);
    MSG m;
    // PM_NOREMOVE leaves WM_USER + 1 in the queue, so the loop below gets it again. The call also
    // runs the waiting WM_USER + 9, which is why that heads the trace.
    peekLeft = PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
    leftMsg = m.message;
    // The filter takes WM_USER + 2 out of turn. The loop then gets + 1 and + 3, with no + 2
    // between them.
    peekFiltered = PeekMessageA(&m, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE);
    filteredMsg = m.message;
    for (;;) {
      // GetMessage returns 0 for WM_QUIT, but the loop goes on regardless, to show that the paint
      // and the timer still follow it.
      BOOL got = GetMessageA(&m, nullptr, 0, 0);
      trace_.push_back("get " + std::to_string(m.message) + (got ? "" : " ends"));
      if (m.message == WM_QUIT) {
        EXPECT_EQ(m.wParam, 3u);
      }
      // WM_QUIT has no window, so dispatching it calls no procedure and the trace has a "get" for
      // it without a "proc".
      DispatchMessageA(&m);
      // The timer comes last in the order, so once it is taken everything else has been seen. The
      // timer is still set, and without this break the loop would go on getting it.
      if (m.message == WM_TIMER) break;
    }
  });
  // Gives the first thread time to create the window, as the sender reads h when it runs.
  ntsim::Advance(ntsim::Ms(10));
  LRESULT sent = -1;
  Thread(Program("sender.exe"), [&] { sent = SendMessageA(h, WM_USER + 9, 0, 0); });
  ntsim::Advance(ntsim::Ms(100));
  EXPECT_EQ(sent, 0);
  EXPECT_TRUE(peekLeft);
  EXPECT_EQ(leftMsg, UINT(WM_USER + 1));
  EXPECT_TRUE(peekFiltered);
  EXPECT_EQ(filteredMsg, UINT(WM_USER + 2));
  auto id = [](UINT m) { return std::to_string(m); };
  EXPECT_THAT(
      trace_,
      ElementsAre("proc " + id(WM_USER + 9),  // handled inside the first PeekMessage
                  "get " + id(WM_USER + 1), "proc " + id(WM_USER + 1), "get " + id(WM_USER + 3),
                  "proc " + id(WM_USER + 3), "get " + id(WM_QUIT) + " ends", "get " + id(WM_PAINT),
                  "proc " + id(WM_PAINT), "get " + id(WM_TIMER), "proc " + id(WM_TIMER)));
}

TEST_F(QueueTest, PostingFailsForNoWindowNoThreadAndAFullQueue) {
  PEPROCESS app = Program();
  auto w = Window(app, Top("full"));
  HWND h = w->Handle();
  // This thread makes no window and no message call, so it has no queue to post to.
  PETHREAD plain = Thread(
      app, [] { Sleep(INFINITE); }, "no queue");
  ntsim::RunUntilIdle();
  win32sim::SetPostedMessageLimit(3);
  // A hung thread takes nothing, so the posts pile up against the limit of 3 and can be counted.
  win32sim::SetHung(w->Thread(), true);

  struct Try {
    BOOL Result;
    DWORD Error;
  };
  auto post = [](HWND to, UINT msg) {
    // A successful post need not touch the last error, so it is cleared first; otherwise an
    // earlier failure's code could be read as this one's.
    SetLastError(0);
    BOOL r = PostMessageA(to, msg, 0, 0);
    return Try{r, GetLastError()};
  };
  std::vector<std::pair<BOOL, DWORD>> got;
  // With the limit at 3 the first three posts succeed and the fourth fails with the quota error,
  // leaving the count at 3.
  for (UINT m : {WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_USER + 4}) {
    Try t = post(h, m);
    got.emplace_back(t.Result, t.Error);
  }
  Try none = post(reinterpret_cast<HWND>(0x4440), WM_USER);
  SetLastError(0);
  BOOL toPlain = PostThreadMessageA(ntsim::ThreadId(plain), WM_USER, 0, 0);
  DWORD plainError = GetLastError();
  EXPECT_EQ(got, (std::vector<std::pair<BOOL, DWORD>>{
                     {TRUE, 0}, {TRUE, 0}, {TRUE, 0}, {FALSE, ERROR_NOT_ENOUGH_QUOTA}}));
  EXPECT_EQ(win32sim::PostedMessageCount(w->Thread()), 3u);
  EXPECT_FALSE(none.Result);
  EXPECT_EQ(none.Error, DWORD(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(toPlain);
  EXPECT_EQ(plainError, DWORD(ERROR_INVALID_THREAD_ID));

  // Once the thread runs again it handles the three accepted messages in order; the refused fourth
  // is lost, not delayed.
  win32sim::SetHung(w->Thread(), false);
  ntsim::RunUntilIdle();
  EXPECT_EQ(Only(*w, {WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_USER + 4}),
            (std::vector<Seen>{{h, WM_USER + 1}, {h, WM_USER + 2}, {h, WM_USER + 3}}));

  // The default limit is Windows' own, and an injected failure is one post's.
  win32sim::SetPostedMessageLimit(win32sim::kDefaultPostedMessageLimit);
  win32sim::SetHung(w->Thread(), true);
  size_t accepted = 0;
  // One post more than the limit: of 10001 posts 10000 return TRUE, and each adds 1 to the sum.
  for (size_t i = 0; i < win32sim::kDefaultPostedMessageLimit + 1; ++i)
    accepted += PostMessageA(h, WM_USER, 0, 0);
  EXPECT_EQ(accepted, 10000u);
  // The queue is drained before the next step, so that the failure there comes from the injected
  // fault and not from a full queue.
  win32sim::SetHung(w->Thread(), false);
  ntsim::RunUntilIdle();
  // The 2 picks the second post from here: the first succeeds, the second fails and the third
  // succeeds again.
  win32sim::InjectDesktopFault(win32sim::DesktopFault::PostMessage, 2);
  EXPECT_TRUE(PostMessageA(h, WM_USER + 5, 0, 0));
  EXPECT_FALSE(PostMessageA(h, WM_USER + 6, 0, 0));
  EXPECT_TRUE(PostMessageA(h, WM_USER + 7, 0, 0));
  // The plain thread sleeps without end, so its process is ended explicitly.
  win32sim::TerminateProcessOf(app, 0);
}

// A thread's own messages have no window; WaitMessage returns once there
// is something to take, having handled what was sent meanwhile.
TEST_F(QueueTest, ThreadMessagesAndWaitMessage) {
  PEPROCESS app = Program();
  std::vector<std::string> steps;
  DWORD tid = 0;
  HWND h = nullptr;
  Thread(app, [&] {
    tid = GetCurrentThreadId();
    // The window is hidden, so no WM_PAINT is due that would end the wait at once.
    h = TracingWindow("waiting", WS_POPUP);
    MSG m;
    steps.push_back(WaitMessage() ? "woke" : "failed");
    // The loop ends on 0 for WM_QUIT and also on -1 for an error, which a bare truth test would
    // take for a message.
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
      steps.push_back("got " + std::to_string(m.message) +
                      (m.hwnd ? " for the window" : " for the thread"));
      DispatchMessageA(&m);
    }
    steps.push_back("quit " + std::to_string(m.wParam));
  });
  ntsim::Advance(ntsim::Ms(100));
  EXPECT_TRUE(trace_.empty());
  EXPECT_TRUE(steps.empty()) << "nothing to wake it";
  // SendNotifyMessageA does not wait for another thread's window to handle the message. The
  // message reaches the procedure without showing up as one got from the queue, so steps holds
  // just "woke".
  Thread(Program("sender.exe"), [&] { SendNotifyMessageA(h, WM_USER + 1, 0, 0); });
  ntsim::RunUntilIdle();
  EXPECT_EQ(steps, (std::vector<std::string>{"woke"}));
  EXPECT_EQ(trace_, (std::vector<std::string>{"proc " + std::to_string(WM_USER + 1)}));
  EXPECT_TRUE(PostThreadMessageA(tid, WM_USER + 2, 0, 0));
  // A WM_QUIT posted by hand works like PostQuitMessage: GetMessage returns 0 and the 4 arrives as
  // the exit code in wParam.
  EXPECT_TRUE(PostThreadMessageA(tid, WM_QUIT, 4, 0));
  ntsim::RunUntilIdle();
  EXPECT_EQ(steps,
            (std::vector<std::string>{
                "woke", "got " + std::to_string(WM_USER + 2) + " for the thread", "quit 4"}));
}

// ---- Timers
// ----------------------------------------------------------------------------------------

std::vector<LONGLONG> Times(const TestWindow &w, UINT msg, LONGLONG since) {
  std::vector<LONGLONG> out;
  // Turns the clock's units into whole milliseconds since the given moment, so a test can write
  // 100 for the first tick of a 100 ms timer.
  for (const auto &m : w.Messages(msg)) out.push_back((m.Time - since) / ntsim::kUnitsPerMs);
  return out;
}

TEST_F(DesktopTest, TimersTickOnTheVirtualClockAndNeverPileUp) {
  auto w = Window(Program(), Top("timed"));
  HWND h = w->Handle();
  w->On(WM_USER, [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
    Sleep(350);  // busy across three periods
    return 0;
  });
  LONGLONG start = ntsim::Now();
  // SetTimer must run on the thread that owns the window, so it goes through Run rather than being
  // called from the test body.
  ASSERT_TRUE(w->Run([h] { EXPECT_EQ(SetTimer(h, 100, 100, nullptr), 100u); }));
  ntsim::Advance(ntsim::Ms(350));
  EXPECT_THAT(Times(*w, WM_TIMER, start), ElementsAre(100, 200, 300));
  for (const auto &m : w->Messages(WM_TIMER)) {
    EXPECT_EQ(m.WParam, 100u);
    EXPECT_EQ(m.How, Delivery::Posted);
  }

  PostMessageA(h, WM_USER, 0, 0);  // at 350: busy until 700
  // The handler sleeps from 350 to 700, past the periods at 400, 500 and 600. A due timer is a
  // state and not a queue of messages, so one tick comes at 700 and the next at 800, on the old
  // rhythm.
  ntsim::Advance(ntsim::Ms(500));
  EXPECT_THAT(Times(*w, WM_TIMER, start), ElementsAre(100, 200, 300, 700, 800))
      << "one for 400 to 700";

  // Posted messages go first; the timer's one message comes after them.
  win32sim::SetHung(w->Thread(), true);
  // From 850 to 1100 the periods at 900, 1000 and 1100 pass while the thread is hung, and they
  // again come to a single WM_TIMER.
  ntsim::Advance(ntsim::Ms(250));
  for (UINT m : {WM_USER + 1, WM_USER + 2}) PostMessageA(h, m, 0, 0);
  w->ClearMessages();
  win32sim::SetHung(w->Thread(), false);
  ntsim::RunUntilIdle();
  EXPECT_EQ(Only(*w, {WM_USER + 1, WM_USER + 2, WM_TIMER}),
            (std::vector<Seen>{{h, WM_USER + 1}, {h, WM_USER + 2}, {h, WM_TIMER}}));

  ASSERT_TRUE(w->Run([h] { EXPECT_TRUE(KillTimer(h, 100)); }));
  w->ClearMessages();
  // Ten periods go by with no tick, which also shows that no due tick was left over from before
  // KillTimer.
  ntsim::Advance(ntsim::Ms(1000));
  EXPECT_TRUE(w->Messages(WM_TIMER).empty());
}

std::vector<std::pair<UINT_PTR, DWORD>> *g_ticks = nullptr;

// DispatchMessage calls this in place of a window procedure when a WM_TIMER carries its address in
// lParam. g_ticks must be set for as long as such a timer can be dispatched.
VOID CALLBACK Tick(HWND, UINT msg, UINT_PTR id, DWORD time) {
  EXPECT_EQ(msg, UINT(WM_TIMER));
  g_ticks->emplace_back(id, time);
}

TEST_F(DesktopTest, ThreadTimersAndTimerProcedures) {
  std::vector<std::pair<UINT_PTR, DWORD>> ticks;
  g_ticks = &ticks;
  PEPROCESS app = Program();
  auto other = Window(Program("other.exe"), Top("other"));
  // foreign starts at 1 so that the 0 of a failed SetTimer can be told from a call that did not
  // run.
  UINT_PTR id = 0, again = 0, foreign = 1;
  DWORD foreignError = 0;
  std::vector<MSG> got;
  BOOL killed = FALSE;
  Thread(app, [&] {
    // With no window the id passed in is not used for a new timer; the system picks one and
    // returns it, and that value is needed to reset or kill the timer.
    id = SetTimer(nullptr, 0, 50, Tick);
    foreign = SetTimer(other->Handle(), 1, 50, nullptr);
    foreignError = GetLastError();
    MSG m;
    for (int i = 0; i < 2; ++i) {
      GetMessageA(&m, nullptr, 0, 0);
      got.push_back(m);
      DispatchMessageA(&m);
    }
    // Passing the returned id replaces the timer and starts its period afresh: ticks at 50 and 100
    // under the old period, then 100 + 30 = 130.
    again = SetTimer(nullptr, id, 30, Tick);  // the same timer, set anew
    GetMessageA(&m, nullptr, 0, 0);
    got.push_back(m);
    DispatchMessageA(&m);
    // The timer is killed before the thread ends, so Tick is not called after g_ticks is cleared
    // below.
    killed = KillTimer(nullptr, id);
  });
  LONGLONG start = ntsim::Now();
  ntsim::Advance(ntsim::Ms(200));
  g_ticks = nullptr;
  EXPECT_NE(id, 0u);
  EXPECT_EQ(again, id);
  EXPECT_EQ(foreign, 0u) << "a window of another thread";
  EXPECT_EQ(foreignError, DWORD(ERROR_ACCESS_DENIED));
  ASSERT_EQ(got.size(), 3u);
  for (const MSG &m : got) {
    EXPECT_EQ(m.hwnd, nullptr);
    EXPECT_EQ(m.message, UINT(WM_TIMER));
    EXPECT_EQ(m.wParam, id);
    EXPECT_EQ(m.lParam, LPARAM(&Tick));
  }
  // Tick gets its time in milliseconds, so the start is converted the same way before 50, 100 and
  // 130 are added.
  DWORD base = DWORD(start / ntsim::kUnitsPerMs);
  EXPECT_EQ(ticks, (std::vector<std::pair<UINT_PTR, DWORD>>{
                       {id, base + 50}, {id, base + 100}, {id, base + 130}}));
  EXPECT_TRUE(killed);
}

// ---- Painting
// ---------------------------------------------------------------------------------------

TEST_F(DesktopTest, PaintingComesOnceForAnInvalidShownWindow) {
  auto w = Window(Program(), Top("painted", Rect(0, 0, 120, 80), WS_POPUP | WS_VISIBLE));
  HWND h = w->Handle();
  w->On(WM_PAINT, [](HWND hWnd, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
    PAINTSTRUCT ps;
    // BeginPaint validates the window's update region. Without it the window would stay invalid
    // after the handler returns.
    HDC dc = BeginPaint(hWnd, &ps);
    RECT r;
    GetClientRect(hWnd, &r);
    DrawTextA(dc, "Hello, Windows 95/NT!", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EndPaint(hWnd, &ps);
    return 0;
  });
  // Shown at creation: painted once, before the handler was set.
  EXPECT_EQ(w->Messages(WM_PAINT).size(), 1u);
  ASSERT_TRUE(InvalidateRect(h, nullptr, TRUE));
  ntsim::RunUntilIdle();
  EXPECT_EQ(w->Messages(WM_PAINT).size(), 2u);
  auto texts = win32sim::DrawTexts();
  // One text for two paints, since the first paint came before this handler was there to draw.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].Window, h);
  EXPECT_EQ(texts[0].Text, "Hello, Windows 95/NT!");
  // A popup with no border has a client area as large as the window, so the text's rectangle is
  // the full 120 by 80.
  EXPECT_EQ(texts[0].Rect, Rect(0, 0, 120, 80));
  EXPECT_EQ(texts[0].Format, UINT(DT_CENTER | DT_VCENTER | DT_SINGLELINE));
  // A hidden window is not painted; shown again, it is.
  ShowWindow(h, SW_HIDE);
  // The invalid region is kept while the window is hidden, and WM_PAINT waits until it is shown.
  InvalidateRect(h, nullptr, TRUE);
  ntsim::RunUntilIdle();
  EXPECT_EQ(w->Messages(WM_PAINT).size(), 2u);
  ShowWindow(h, SW_SHOW);
  ntsim::RunUntilIdle();
  EXPECT_EQ(w->Messages(WM_PAINT).size(), 3u);
  // UpdateWindow paints at once, past the queue.
  size_t before = 0;
  // The count is taken inside the same call on the window's thread, before that thread can return
  // to its queue, so a fourth paint by then can have come just from UpdateWindow.
  ASSERT_TRUE(w->Run([&] {
    InvalidateRect(h, nullptr, FALSE);
    UpdateWindow(h);
    before = w->Messages(WM_PAINT).size();
  }));
  EXPECT_EQ(before, 4u);
  EXPECT_EQ(w->Messages(WM_PAINT).back().How, Delivery::SentSameThread);
  ntsim::RunUntilIdle();
  EXPECT_EQ(w->Messages(WM_PAINT).size(), 4u) << "validated by its handler";
}

TEST_F(DesktopTest, APaintHandlerThatDoesNotValidateIsReported) {
  // Created hidden, so that the handler is in place before the first paint.
  auto w = Window(Program(), Top("careless", Rect(0, 0, 10, 10), WS_POPUP));
  // Returning 0 without BeginPaint or ValidateRect leaves the region invalid. Windows would then
  // produce WM_PAINT over and over; here it comes once and a violation is recorded.
  w->On(WM_PAINT, [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> { return 0; });
  ShowWindow(w->Handle(), SW_SHOW);
  ntsim::RunUntilIdle();
  EXPECT_EQ(w->Messages(WM_PAINT).size(), 1u) << "not again and again";
  ExpectViolation(win32sim::rule::kPaintNotValidated);
}

// ---- Registered messages and DefWindowProc
// ------------------------------------------------------------

TEST_F(DesktopTest, RegisteredMessagesAreOneIdPerNameForTheDesktop) {
  UINT inAgent = 0, inPanel = 0, other = 0, upper = 0;
  Thread(Program("padagent.exe"), [&] { inAgent = RegisterWindowMessageA("TactraControlPanel"); });
  // A different program under a different user still gets the same id for the same name, which is
  // what lets two programs talk through it. The upper-case spelling shows that case does not
  // matter.
  Thread(Program("mouseprops.exe", kOtherUser), [&] {
    inPanel = RegisterWindowMessageA("TactraControlPanel");
    upper = RegisterWindowMessageA("TACTRACONTROLPANEL");
    other = RegisterWindowMessageA("MSH_WHEELSUPPORT_MSG");
  });
  ntsim::RunUntilIdle();
  // Registered messages lie in the range 0xC000 to 0xFFFF, clear of the WM_USER and WM_APP ranges.
  EXPECT_GE(inAgent, 0xC000u);
  EXPECT_LE(inAgent, 0xFFFFu);
  EXPECT_EQ(inPanel, inAgent);
  EXPECT_EQ(upper, inAgent);
  EXPECT_NE(other, inAgent);
  EXPECT_GE(other, 0xC000u);
  EXPECT_EQ(RegisterWindowMessageA(""), 0u);
  EXPECT_EQ(RegisterWindowMessageA(nullptr), 0u);
  // The fault hits one call: the same name fails first and is registered on the next try.
  win32sim::InjectDesktopFault(win32sim::DesktopFault::RegisterWindowMessage);
  EXPECT_EQ(RegisterWindowMessageA("MSWHEEL_ROLLMSG"), 0u);
  EXPECT_NE(RegisterWindowMessageA("MSWHEEL_ROLLMSG"), 0u);
}

TEST_F(DesktopTest, DefWindowProcClosesAgreesToEndAndIgnoresTheRest) {
  auto w = Window(Program(), Top("default"));
  HWND h = w->Handle();
  std::vector<UINT> hooked;
  win32sim::SetDefWindowProcHook([&](const win32sim::DefWindowProcCall &c) {
    if (c.Window == h) hooked.push_back(c.Msg);
  });
  // The test body acts as another program from here, so the sends below cross from one process to
  // another.
  ntsim::ScopedProcess as(Program("sender.exe"));
  for (UINT m : {0x503u, 0x505u, 0x50Au, 0x51Fu}) EXPECT_EQ(SendMessageA(h, m, 1, 2), 0);
  // The default answer to the query is TRUE, so a window that does not handle it does not hold up
  // a logoff.
  EXPECT_EQ(SendMessageA(h, WM_QUERYENDSESSION, 0, LPARAM(ENDSESSION_LOGOFF)), TRUE);
  EXPECT_EQ(SendMessageA(h, WM_ENDSESSION, TRUE, LPARAM(ENDSESSION_LOGOFF)), 0);
  EXPECT_EQ(hooked,
            (std::vector<UINT>{0x503, 0x505, 0x50A, 0x51F, WM_QUERYENDSESSION, WM_ENDSESSION}));
  size_t unknown = 0;
  // The call log keeps the parameters too, so 1 and 2 are checked to have arrived unchanged, and
  // exactly once.
  for (const auto &c : win32sim::DefWindowProcCalls())
    if (c.Window == h && c.Msg == 0x50A && c.WParam == 1 && c.LParam == 2) ++unknown;
  EXPECT_EQ(unknown, 1u);
  // WM_SYSCOMMAND's close sends WM_CLOSE, whose default destroys the window.
  PostMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0);
  ntsim::RunUntilIdle();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(Only(*w, {WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}),
            (std::vector<Seen>{{h, WM_SYSCOMMAND}, {h, WM_CLOSE}, {h, WM_DESTROY}}));
  // The hook refers to locals of this test and must be gone before they are.
  win32sim::SetDefWindowProcHook(nullptr);
}

// ---- Message boxes
// ---------------------------------------------------------------------------------------

TEST_F(DesktopTest, MessageBoxIsAnsweredByItsScriptAndRecorded) {
  PEPROCESS app = Program("padagent.exe");
  auto w = Window(app, Top("owner"));
  HWND h = w->Handle();
  // Scripted answers are used in order, one per box: the first box closes with IDNO after 250 ms,
  // the second with IDYES at once. The second is an MB_OK box, so a script's answer is not held to
  // the buttons shown.
  win32sim::ScriptMessageBox(IDNO, ntsim::Ms(250));
  win32sim::ScriptMessageBox(IDYES);
  std::vector<int> answers;
  bool ownerDisabledWhileOpen = false;
  HWND found = nullptr;
  // Runs while the box is open, the one time the disabled owner can be seen. It runs for both
  // boxes, so found ends up holding the second; #32770 is the window class of dialogs.
  win32sim::SetMessageBoxHook([&](const win32sim::MessageBoxRecord &r) {
    if (r.Owner == h) ownerDisabledWhileOpen = !IsWindowEnabled(h);
    found = FindWindowA("#32770", r.Caption.c_str());
  });
  LONGLONG start = ntsim::Now();
  ASSERT_TRUE(w->Run([&] {
    answers.push_back(MessageBoxA(h, "Use it for e-mail?", "Rover Heron E-MAIL Hot Button",
                                  MB_YESNO | MB_TOPMOST));
    answers.push_back(MessageBoxA(nullptr, "Second", nullptr, MB_OK));
  }));
  win32sim::SetMessageBoxHook(nullptr);
  EXPECT_EQ(answers, (std::vector<int>{IDNO, IDYES}));
  EXPECT_TRUE(ownerDisabledWhileOpen);
  // The owner is enabled again once the box has closed, or it would be left deaf to input.
  EXPECT_TRUE(IsWindowEnabled(h));
  auto boxes = win32sim::MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(found, boxes[1].Box);
  EXPECT_EQ(boxes[0].Owner, h);
  EXPECT_EQ(boxes[0].Text, "Use it for e-mail?");
  EXPECT_EQ(boxes[0].Caption, "Rover Heron E-MAIL Hot Button");
  EXPECT_EQ(boxes[0].Type, UINT(MB_YESNO | MB_TOPMOST));
  EXPECT_EQ(boxes[0].ProcessId, ntsim::ProcessId(app));
  EXPECT_EQ(boxes[0].ThreadId, ntsim::ThreadId(w->Thread()));
  EXPECT_EQ(boxes[0].Opened - start, 0);
  EXPECT_EQ(boxes[0].Closed - boxes[0].Opened, ntsim::Ms(250));
  EXPECT_EQ(boxes[1].Caption, "Error") << "the system's caption for none";
  EXPECT_EQ(boxes[1].Owner, nullptr);
  EXPECT_FALSE(boxes[1].Open());
  EXPECT_FALSE(IsWindow(boxes[0].Box));
}

// One kind of box and what closing it returns. PrintTo lets the test framework show the name
// instead of the raw bytes.
struct CloseCase {
  const char *Name;
  UINT Type;
  int Answer;  // 0: the box stays open
  friend void PrintTo(const CloseCase &c, std::ostream *os) { *os << c.Name; }
};

class MessageBoxCloseTest : public DesktopTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(MessageBoxCloseTest, ClosingTheBoxAnswersCancelWhereItHasOne) {
  auto w = Window(Program(), Top("owner"));
  // Stays at -1 until MessageBoxA returns, which tells an open box from any answer.
  int answer = -1;
  PostMessageA(w->Handle(), WM_USER, 0, 0);
  // The box runs inside a handler on the window's own thread, which leaves the test body free to
  // close it. Setting the handler after the post is fine, as that thread does not run before
  // RunUntilIdle.
  w->On(WM_USER, [&](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
    answer = MessageBoxA(nullptr, "?", "Question", GetParam().Type);
    return 0;
  });
  ntsim::RunUntilIdle();
  auto boxes = win32sim::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  PostMessageA(boxes[0].Box, WM_CLOSE, 0, 0);
  ntsim::RunUntilIdle();
  // An MB_YESNO box has no cancel button and ignores WM_CLOSE, so it is still open and has to be
  // answered. MB_OK gives IDOK, its one button; the types with a cancel button give IDCANCEL.
  if (GetParam().Answer == 0) {
    EXPECT_EQ(answer, -1);
    // boxes is a copy from before the close, so the present state is read afresh.
    EXPECT_TRUE(win32sim::MessageBoxes()[0].Open());
    EXPECT_TRUE(win32sim::AnswerMessageBox(boxes[0].Box, IDNO));
    EXPECT_FALSE(win32sim::AnswerMessageBox(boxes[0].Box, IDYES)) << "answered once";
    ntsim::RunUntilIdle();
    EXPECT_EQ(answer, IDNO);
  } else {
    EXPECT_EQ(answer, GetParam().Answer);
  }
  EXPECT_FALSE(win32sim::MessageBoxes()[0].Open());
}

INSTANTIATE_TEST_SUITE_P(Types, MessageBoxCloseTest,
                         ::testing::Values(CloseCase{"Ok", MB_OK, IDOK},
                                           CloseCase{"OkCancel", MB_OKCANCEL, IDCANCEL},
                                           CloseCase{"YesNoCancel", MB_YESNOCANCEL, IDCANCEL},
                                           CloseCase{"YesNo", MB_YESNO, 0}),
                         [](const auto &info) { return std::string(info.param.Name); });

// While the box is open its thread goes on: timers tick, a WM_DESTROY sent
// from another program is handled, and WM_QUIT ends the box and the loop
// outside alike.
TEST_F(DesktopTest, AMessageBoxsLoopHandlesTheThreadsMessages) {
  PEPROCESS app = Program("padagent.exe");
  auto w = Window(app, Top("agent"));
  HWND h = w->Handle();
  int answer = -1;
  bool boxOpenInDestroy = false;
  w->On(WM_USER, [&](HWND hWnd, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
    SetTimer(hWnd, 100, 100, nullptr);
    // No answer is scripted, so the box stays open and its own loop dispatches the messages of
    // this thread.
    answer = MessageBoxA(nullptr, "Question", "Caption", MB_YESNO);
    return 0;
  });
  w->On(WM_DESTROY, [&](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
    boxOpenInDestroy = win32sim::MessageBoxes().at(0).Open();
    PostQuitMessage(0);
    return 0;
  });
  PostMessageA(h, WM_USER, 0, 0);
  // Ticks at 100, 200 and 300 reach the window although its WM_USER handler has not yet returned.
  ntsim::Advance(ntsim::Ms(350));
  EXPECT_EQ(w->Messages(WM_TIMER).size(), 3u);

  LRESULT destroyed = -1;
  // Sending WM_DESTROY destroys nothing by itself; it just runs the handler, here from within the
  // box's loop, and the handler asks for the quit.
  Thread(Program("pnpinstaller.exe"), [&] { destroyed = SendMessageA(h, WM_DESTROY, 0, 0); });
  ntsim::RunUntilIdle();
  EXPECT_EQ(destroyed, 0);
  EXPECT_TRUE(boxOpenInDestroy);
  auto destroy = w->Messages(WM_DESTROY);
  ASSERT_EQ(destroy.size(), 1u);
  EXPECT_EQ(destroy[0].How, Delivery::SentOtherThread);
  // The quit ended the box with no answer, and then the loop outside.
  EXPECT_EQ(answer, 0);
  EXPECT_FALSE(win32sim::MessageBoxes()[0].Open());
  EXPECT_TRUE(w->Ended());
}

// ---- Logoff
// -------------------------------------------------------------------------------------------

TEST_F(DesktopTest, LogoffAsksEveryWindowOfTheUserThenEndsTheSession) {
  auto a = Window(Program("padagent.exe"), Top("a"));
  auto b = Window(Program("app.exe"), Top("b"));
  auto other = Window(Program("app.exe", kOtherUser), Top("other"));
  // A child window of a, there to show that the logoff asks top-level windows alone.
  HWND child = a->Create(Child(a->Handle(), "child", Rect(0, 0, 5, 5)));
  std::vector<std::string> order;
  for (auto [w, name] : {std::pair{a.get(), "a"}, std::pair{b.get(), "b"}}) {
    for (UINT m : {WM_QUERYENDSESSION, WM_ENDSESSION}) {
      // The name is copied into each handler, as a structured binding cannot be captured by plain
      // name before C++20.
      w->On(m,
            [&order, name = std::string(name)](HWND, UINT msg, WPARAM,
                                               LPARAM) -> std::optional<LRESULT> {
              order.push_back(name + (msg == WM_QUERYENDSESSION ? " query" : " end"));
              // Leaves the message to the default handling, which agrees to end, so recording the
              // order does not change the outcome.
              return std::nullopt;
            });
    }
  }

  win32sim::LogoffResult r = win32sim::Logoff(kUser);
  EXPECT_TRUE(r.Ended);
  // Just a and b: the other user's window and the child are left out.
  ASSERT_EQ(r.Windows.size(), 2u);
  for (auto *w : {a.get(), b.get()}) {
    auto q = w->Messages(WM_QUERYENDSESSION);
    auto e = w->Messages(WM_ENDSESSION);
    ASSERT_EQ(q.size(), 1u);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(q[0].LParam, LPARAM(ENDSESSION_LOGOFF));
    EXPECT_EQ(e[0].WParam, WPARAM(TRUE));
    EXPECT_EQ(e[0].LParam, LPARAM(ENDSESSION_LOGOFF));
  }
  // Every query before any end, in z-order.
  EXPECT_THAT(order, ElementsAre("b query", "a query", "b end", "a end"));
  EXPECT_TRUE(other->Messages(WM_QUERYENDSESSION).empty());
  EXPECT_TRUE(other->Messages(WM_ENDSESSION).empty());
  for (const Seen &m : Only(*a, {WM_QUERYENDSESSION, WM_ENDSESSION})) EXPECT_NE(m.Window, child);
}

TEST_F(DesktopTest, AWindowThatRefusesKeepsTheSession) {
  // Asked in z-order: c, then b, then a.
  auto a = Window(Program("a.exe"), Top("a"));
  auto b = Window(Program("b.exe"), Top("b"));
  auto c = Window(Program("c.exe"), Top("c"));
  // b is asked second, so one window has agreed before the refusal and one is still to be asked.
  b->On(WM_QUERYENDSESSION,
        [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> { return FALSE; });
  win32sim::LogoffResult r = win32sim::Logoff(kUser);
  EXPECT_FALSE(r.Ended);
  ASSERT_EQ(r.Windows.size(), 2u) << "asking stops at the refusal";
  EXPECT_EQ(r.Windows[0].Window, c->Handle());
  EXPECT_EQ(r.Windows[1].QueryResult, FALSE);
  EXPECT_TRUE(a->Messages(WM_QUERYENDSESSION).empty());
  // Both windows that were asked, the one that agreed and the one that refused, get WM_ENDSESSION
  // with FALSE, so that they know the session goes on.
  for (auto *w : {b.get(), c.get()}) {
    auto e = w->Messages(WM_ENDSESSION);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].WParam, WPARAM(FALSE));
  }
  // a was not asked, so it has nothing to be told either.
  EXPECT_TRUE(a->Messages(WM_ENDSESSION).empty());
}

}  // namespace
}  // namespace desktest
