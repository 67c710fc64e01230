// Messages sent across threads and processes: the receiver handles them
// whenever it looks at its queue, also while it waits in its own send or a
// modal loop; the sender gets the result, or 0 when the window or its
// thread goes first; time-outs and hung windows; broadcasts.
#include <gmock/gmock.h>

#include "desktop_fixture.h"

namespace desktest {
namespace {

using ::testing::ElementsAre;
using Outcome = win32sim::BroadcastTarget::Outcome;

// Sends and posts messages between windows of simulated programs on a simulated clock, then checks
// which messages arrived, how they were delivered, what the sender got back and after how long.
// Handlers installed with On play the receiver; the sender is a thread started with Thread, the
// window's own thread through Run, or the test's thread. Threads leave their results in locals
// captured by reference, so the clock has to be moved on before those locals are read. The message
// numbers lie in the WM_APP range, which the system leaves to applications.
constexpr UINT kAsk = WM_APP + 1;
constexpr UINT kRelay = WM_APP + 2;
constexpr UINT kBack = WM_APP + 3;
constexpr UINT kPosted = WM_APP + 4;
constexpr UINT kLate = WM_APP + 5;
constexpr UINT kBusy = WM_APP + 6;

// One handled message: which window got it, its number and how it was delivered. Comparing whole
// sequences of these checks order and delivery together.
struct Step {
  std::string Window;
  UINT Msg;
  Delivery How;
  bool operator==(const Step &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Step.
// A step for kAsk on A starts with "A:8001/"; std::dec puts the stream back for whatever is
// printed next.
void PrintTo(const Step &s, std::ostream *os) {
  *os << s.Window << ":" << std::hex << s.Msg << std::dec << "/" << win32sim::DeliveryName(s.How);
}

// The agent's window A sends on to B; B sends back to A, which is still in
// its own send; then B opens a message box, inside which a posted message
// and another program's send are handled. Results travel back each way.
TEST_F(DesktopTest, NestedSendsAcrossThreadsAndAModalLoop) {
  auto a = Window(Program("padagent.exe"), Top("agent"));
  auto b = Window(Program("app.exe"), Top("app"));
  HWND A = a->Handle(), B = b->Handle();
  std::vector<Step> steps;
  // Returning nullopt leaves the message to its normal handling, so logging changes no result. The
  // name is captured by value because the inner lambda outlives the call that made it.
  auto log = [&steps](const std::string &name) {
    return [&steps, name](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
      steps.push_back({name, msg, win32sim::CurrentDelivery()});
      return std::nullopt;
    };
  };
  // Installed only once both windows exist, so their creation messages stay out of steps.
  a->OnAny(log("A"));
  b->OnAny(log("B"));
  // Both start at -1, so a result of 0 can be told from a send that has not returned.
  LRESULT backResult = -1, lateResult = -1;
  bool inSend = false;
  a->On(kAsk, [&](HWND, UINT, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    steps.push_back({"A", kAsk, win32sim::CurrentDelivery()});
    inSend = InSendMessage();
    // The added 1 marks the result as having passed through A on its way back.
    return SendMessageA(B, kRelay, w, 0) + 1;
  });
  a->On(kBack, [&](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
    steps.push_back({"A", kBack, win32sim::CurrentDelivery()});
    return 30;
  });
  b->On(kRelay, [&](HWND hWnd, UINT, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    steps.push_back({"B", kRelay, win32sim::CurrentDelivery()});
    // A's thread is waiting in its own send to B at this point. Unless A handles incoming sends
    // during that wait, neither thread could go on.
    backResult = SendMessageA(A, kBack, 0, 0);
    // The box runs its own message loop on B's thread, so B can handle further messages although
    // this handler has not returned yet.
    int answer = MessageBoxA(hWnd, "Go on?", "Question", MB_YESNO);
    return LRESULT(w) + answer;
  });
  PEPROCESS third = Program("third.exe");
  // Has to be set before the first send, since the box opens inside it: the answer is Yes, after
  // 100 simulated milliseconds.
  win32sim::ScriptMessageBox(IDYES, ntsim::Ms(100));
  // Puts both messages on their way while the box is up. The send needs a thread of its own in a
  // third process, or the hook would itself have to wait for B.
  win32sim::SetMessageBoxHook([&](const win32sim::MessageBoxRecord &) {
    PostMessageA(B, kPosted, 0, 0);
    Thread(
        third, [&] { lateResult = SendMessageA(B, kLate, 0, 0); }, "late sender");
  });

  // The test's thread stands for another program's: its send drives the clock.
  LRESULT result;
  {
    // Only the send runs under this identity; the scope ends before anything is checked.
    ntsim::ScopedProcess as(Program("mouseprops.exe"));
    result = SendMessageA(A, kAsk, 20, 0);
  }
  // The hook captures locals of this test by reference, so it is removed while they still exist.
  win32sim::SetMessageBoxHook(nullptr);
  // B returns 20 + 6 (IDYES) = 26 and A adds 1, which makes 27.
  EXPECT_EQ(result, 20 + IDYES + 1);
  EXPECT_TRUE(inSend);
  EXPECT_EQ(backResult, 30);
  // The late sender's thread may still have to wake up and store its result.
  ntsim::RunUntilIdle();
  // No handler answers kLate: the catch-all only logs it, so the default result 0 comes back, not
  // the initial -1.
  EXPECT_EQ(lateResult, 0);
  // The match is exact, so any further message logged by either window would fail here as well.
  EXPECT_THAT(steps, ElementsAre(Step{"A", kAsk, Delivery::SentOtherThread},
                                 Step{"B", kRelay, Delivery::SentOtherThread},
                                 Step{"A", kBack, Delivery::SentOtherThread},
                                 Step{"B", kPosted, Delivery::Posted},
                                 Step{"B", kLate, Delivery::SentOtherThread}));
  auto boxes = win32sim::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Owner, B);
  // Handling messages inside the box neither shortens nor lengthens its scripted time.
  EXPECT_EQ(boxes[0].Closed - boxes[0].Opened, ntsim::Ms(100));
}

TEST_F(DesktopTest, ASendToTheSendersOwnThreadIsACall) {
  auto w = Window(Program(), Top("self"));
  HWND h = w->Handle();
  w->On(kAsk, [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> { return 5; });
  LRESULT r = 0;
  // Run executes the lambda on the window's own thread, which makes sender and receiver the same
  // thread.
  ASSERT_TRUE(w->Run([&] { r = SendMessageA(h, kAsk, 0, 0); }));
  EXPECT_EQ(r, 5);
  ASSERT_EQ(w->Messages(kAsk).size(), 1u);
  EXPECT_EQ(w->Messages(kAsk)[0].How, Delivery::SentSameThread);
}

// ---- The receiver goes before it answers
// ------------------------------------------------------------

struct GoneCase {
  const char *Name;
  // The first two happen inside the window's own handler once its sleep is over; ProcessEnds is
  // brought about by the test while that handler still sleeps.
  enum class How { DestroysItsWindow, ThreadExits, ProcessEnds } Way;
  friend void PrintTo(const GoneCase &c, std::ostream *os) { *os << c.Name; }
};

class SendToAWindowThatGoesTest : public DesktopTest,
                                  public ::testing::WithParamInterface<GoneCase> {};

// Keeps the window's thread busy, sends it a message that has to wait, then lets the window go in
// one of three ways and checks that the waiting sender is released with 0 at that moment.
TEST_P(SendToAWindowThatGoesTest, TheSenderGetsZero) {
  PEPROCESS app = Program("app.exe");
  auto w = Window(app, Top("going"));
  HWND h = w->Handle();
  const GoneCase &c = GetParam();
  w->On(kBusy, [&](HWND hWnd, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Sleep does not look at the message queue, so kAsk stays pending until the window goes.
    Sleep(1000);
    if (c.Way == GoneCase::How::DestroysItsWindow) DestroyWindow(hWnd);
    // ExitThread does not return, so the handler never gives an answer in this case.
    if (c.Way == GoneCase::How::ThreadExits) ExitThread(0);
    return 0;
  });
  PostMessageA(h, kBusy, 0, 0);
  // Starts the busy handler without using up its sleep; the 1000 ms expected below depend on sleep
  // and send beginning at the same time.
  ntsim::RunUntilIdle();
  LRESULT got = -1;
  LONGLONG sentAt = ntsim::Now(), answeredAt = -1;
  Thread(Program("sender.exe"), [&] {
    got = SendMessageA(h, kAsk, 0, 0);
    answeredAt = ntsim::Now();
  });
  ntsim::Advance(ntsim::Ms(500));
  // Half-way through the sleep the sender must still be waiting.
  EXPECT_EQ(answeredAt, -1);
  if (c.Way == GoneCase::How::ProcessEnds) win32sim::TerminateProcessOf(app, 0);
  ASSERT_TRUE(RunUntil([&] { return answeredAt >= 0; }, ntsim::Ms(2000)));
  EXPECT_EQ(got, 0);
  // The process is ended after the 500 ms advance; the other two ways wait for the full 1000 ms
  // sleep.
  EXPECT_EQ((answeredAt - sentAt) / ntsim::kUnitsPerMs,
            c.Way == GoneCase::How::ProcessEnds ? 500 : 1000);
  EXPECT_TRUE(w->Messages(kAsk).empty()) << "it never reached the window";
  EXPECT_FALSE(IsWindow(h));
}

INSTANTIATE_TEST_SUITE_P(Ways, SendToAWindowThatGoesTest,
                         ::testing::Values(GoneCase{"WindowDestroyed",
                                                    GoneCase::How::DestroysItsWindow},
                                           GoneCase{"ThreadExits", GoneCase::How::ThreadExits},
                                           GoneCase{"ProcessEnds", GoneCase::How::ProcessEnds}),
                         [](const auto &info) { return std::string(info.param.Name); });

// ---- Time-outs and hung windows
// -------------------------------------------------------------------

struct TimeoutCase {
  const char *Name;
  LONGLONG BusyMs;    // the window's thread is in a handler this long...
  LONGLONG BeforeMs;  // ...of which this much has passed when the send starts
  DWORD HandlerMs;    // the sent message's own handling
  bool Marked;        // marked hung
  UINT Flags;
  UINT Timeout;
  // What SendMessageTimeoutA itself returns: nonzero if the message was answered, 0 if not. The
  // handler's answer comes separately, in Result.
  LRESULT Returned;
  DWORD_PTR Result;
  DWORD Error;
  // Simulated time the sender spends in the call, not counting BeforeMs.
  LONGLONG ElapsedMs;
  friend void PrintTo(const TimeoutCase &c, std::ostream *os) { *os << c.Name; }
};

class SendTimeoutTest : public DesktopTest, public ::testing::WithParamInterface<TimeoutCase> {};

// Brings the target into the state the case asks for, sends from another program's thread and
// compares return value, result, last error and time spent, then checks whether the message was
// handled in the end.
TEST_P(SendTimeoutTest, WaitsAtMostItsTimeAndNotAtAllForAHungWindow) {
  const TimeoutCase &c = GetParam();
  auto w = Window(Program("target.exe"), Top("target"));
  HWND h = w->Handle();
  w->On(kBusy, [&c](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
    Sleep(DWORD(c.BusyMs));
    return 0;
  });
  w->On(kAsk, [&c](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (c.HandlerMs) Sleep(c.HandlerMs);
    return 42;
  });
  // Posted before the clock moves, so the handler has already run for BeforeMs when the send
  // starts. With 2000 ms busy and 1000 passed, 1000 remain, which is the expected wait.
  if (c.BusyMs) PostMessageA(h, kBusy, 0, 0);
  ntsim::Advance(ntsim::Ms(c.BeforeMs));
  if (c.Marked) win32sim::SetHung(w->Thread(), true);
  LRESULT returned = -1;
  // A value no case expects: the failing cases want 0, so the call has to clear the result even
  // when it gets no answer.
  DWORD_PTR result = 0xDEAD;
  DWORD error = 0;
  LONGLONG start = ntsim::Now(), end = -1;
  Thread(Program("sender.exe"), [&] {
    // Cleared first so that the 0 expected after a success is not left to chance.
    SetLastError(0);
    returned = SendMessageTimeoutA(h, kAsk, 0, 0, c.Flags, c.Timeout, &result);
    error = GetLastError();
    end = ntsim::Now();
  });
  ASSERT_TRUE(RunUntil([&] { return end >= 0; }));
  EXPECT_EQ(returned, c.Returned);
  EXPECT_EQ(result, c.Result);
  EXPECT_EQ(error, c.Error);
  EXPECT_EQ((end - start) / ntsim::kUnitsPerMs, c.ElapsedMs);
  // A message that timed out is still handled, for nobody.
  if (c.Marked) win32sim::SetHung(w->Thread(), false);
  // Long enough for every case: the longest handler has 14000 ms left when the send starts.
  ntsim::Advance(ntsim::Ms(20000));
  // A window found hung under SMTO_ABORTIFHUNG is given up on before the message is queued, so it
  // never arrives, not even later.
  bool skipped = (c.Flags & SMTO_ABORTIFHUNG) != 0 && c.Returned == 0;
  EXPECT_EQ(w->Messages(kAsk).size(), skipped ? 0u : 1u);
}

// A handler that has run for 1000 ms does not count as hung, one that has run for 6000 ms does.
// Being hung matters only with SMTO_ABORTIFHUNG: with SMTO_NORMAL the sender waits out its 2000
// ms. A thread that idles for 30000 ms waiting for messages is not hung, because it would take one
// at once.
INSTANTIATE_TEST_SUITE_P(
    Cases, SendTimeoutTest,
    ::testing::Values(
        TimeoutCase{"Responsive", 0, 0, 0, false, SMTO_NORMAL, 1000, TRUE, 42, 0, 0},
        TimeoutCase{"SlowWithinTime", 0, 0, 300, false, SMTO_NORMAL, 1000, TRUE, 42, 0, 300},
        TimeoutCase{"SlowBeyondTime", 0, 0, 3000, false, SMTO_NORMAL, 1000, 0, 0, ERROR_TIMEOUT,
                    1000},
        TimeoutCase{"BusyButNotYetHung", 2000, 1000, 0, false, SMTO_ABORTIFHUNG, 5000, TRUE, 42, 0,
                    1000},
        TimeoutCase{"BusyLongEnoughToBeHung", 20000, 6000, 0, false, SMTO_ABORTIFHUNG, 5000, 0, 0,
                    ERROR_TIMEOUT, 0},
        TimeoutCase{"HungButNotAskedToAbort", 20000, 6000, 0, false, SMTO_NORMAL, 2000, 0, 0,
                    ERROR_TIMEOUT, 2000},
        TimeoutCase{"MarkedHung", 0, 0, 0, true, SMTO_ABORTIFHUNG, 5000, 0, 0, ERROR_TIMEOUT, 0},
        TimeoutCase{"IdleForLongIsNotHung", 0, 30000, 0, false, SMTO_ABORTIFHUNG, 5000, TRUE, 42, 0,
                    0}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(DesktopTest, ABlockedSenderDoesNotAnswerWhatIsSentToIt) {
  auto a = Window(Program("a.exe"), Top("a"));
  auto b = Window(Program("b.exe"), Top("b"));
  HWND A = a->Handle(), B = b->Handle();
  LRESULT blocked = -1, normal = -1;
  // B answers with whatever its own send back to A brings, so a time-out there shows up as 0.
  b->On(kAsk, [&](HWND, UINT, WPARAM flags, LPARAM) -> std::optional<LRESULT> {
    DWORD_PTR r = 0;
    SendMessageTimeoutA(A, kBack, 0, 0, UINT(flags), 1000, &r);
    return LRESULT(r);
  });
  a->On(kAsk, [&](HWND, UINT, WPARAM flags, LPARAM) -> std::optional<LRESULT> {
    DWORD_PTR r = 0;
    // The 5000 ms outlast B's 1000 ms, so B's failed send comes back as an answer of 0 and this
    // outer send does not time out itself.
    SendMessageTimeoutA(B, kAsk, flags, 0, UINT(flags), 5000, &r);
    (flags == SMTO_BLOCK ? blocked : normal) = LRESULT(r);
    return 0;
  });
  a->On(kBack, [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> { return 9; });
  // Posted, so that the handler runs on A's thread and the test's thread does not wait. The flags
  // travel as wParam through both handlers.
  PostMessageA(A, kAsk, SMTO_NORMAL, 0);
  ntsim::Advance(ntsim::Ms(10));
  // A plain wait still handles incoming sends, so A answers kBack with 9 and B passes it on.
  EXPECT_EQ(normal, 9);
  PostMessageA(A, kAsk, SMTO_BLOCK, 0);
  // Covers the 1000 ms that B waits in vain.
  ntsim::Advance(ntsim::Ms(2000));
  EXPECT_EQ(blocked, 0) << "B's send to A, itself blocked in its send to B, timed out";
}

TEST_F(DesktopTest, ASendFromTheTestsThreadThatCanNeverBeAnsweredIsReported) {
  auto w = Window(Program(), Top("stuck"));
  win32sim::SetHung(w->Thread(), true);
  EXPECT_EQ(SendMessageA(w->Handle(), kAsk, 0, 0), 0);
  // An answer of 0 looks the same as no answer; the recorded violation tells them apart.
  ExpectViolation(win32sim::rule::kSendUnanswered);
  win32sim::SetHung(w->Thread(), false);
  // The test's own thread may not own windows either: creation returns null and is recorded.
  EXPECT_EQ(CreateWindowExA(0, "TactraTestWindow", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                            nullptr, nullptr),
            nullptr);
  ExpectViolation(win32sim::rule::kWindowOnTestThread);
}

// ---- Broadcasts
// ----------------------------------------------------------------------------------------

TEST_F(DesktopTest, ABroadcastReachesEveryTopLevelWindowOnce) {
  auto a = Window(Program("a.exe"), Top("a"));
  // Neither being hidden nor belonging to a different process keeps a top-level window out of a
  // broadcast.
  auto hidden = Window(Program("b.exe"), Top("hidden", Rect(0, 0, 10, 10), WS_POPUP));
  auto self = Window(Program("padagent.exe", kOtherUser), Top("self"));
  HWND child = a->Create(Child(a->Handle(), "child", Rect(0, 0, 5, 5)));
  // The answer 7 differs from the default 0, so the recorded values show that each handler really
  // ran.
  for (auto *w : {a.get(), hidden.get(), self.get()})
    w->On(WM_SETTINGCHANGE, [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> { return 7; });
  // Sent from the thread of one of the targets, so that both kinds of delivery occur in one
  // broadcast.
  ASSERT_TRUE(self->Run(
      [] { SendMessageA(HWND_BROADCAST, WM_SETTINGCHANGE, SPI_SETWHEELSCROLLLINES, 0); }));

  std::vector<Delivery> how;
  for (auto *w : {a.get(), hidden.get(), self.get()}) {
    auto got = w->Messages(WM_SETTINGCHANGE);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].WParam, WPARAM(SPI_SETWHEELSCROLLLINES));
    how.push_back(got[0].How);
  }
  // Listed in the order of the loop above, not in the order of delivery.
  EXPECT_EQ(how, (std::vector<Delivery>{Delivery::SentOtherThread, Delivery::SentOtherThread,
                                        Delivery::SentSameThread}));
  for (const Seen &m : Only(*a, {WM_SETTINGCHANGE})) EXPECT_NE(m.Window, child);
  auto records = win32sim::Broadcasts();
  ASSERT_EQ(records.size(), 1u);
  const auto &r = records[0];
  EXPECT_EQ(r.How, win32sim::BroadcastRecord::Kind::Send);
  EXPECT_EQ(r.Msg, UINT(WM_SETTINGCHANGE));
  EXPECT_EQ(r.ProcessId, ntsim::ProcessId(self->Process()));
  ASSERT_EQ(r.Targets.size(), 3u);
  // It was created last, so it lies on top.
  EXPECT_EQ(r.Targets[0].Window, self->Handle()) << "in z-order";
  for (const auto &t : r.Targets) {
    EXPECT_EQ(t.Result, Outcome::Answered);
    EXPECT_EQ(t.Value, 7);
  }

  // Posted to each, and handled when each looks at its queue.
  ASSERT_TRUE(PostMessageA(HWND_BROADCAST, kPosted, 1, 2));
  ntsim::RunUntilIdle();
  for (auto *w : {a.get(), hidden.get(), self.get()}) {
    ASSERT_EQ(w->Messages(kPosted).size(), 1u);
    EXPECT_EQ(w->Messages(kPosted)[0].How, Delivery::Posted);
  }
  EXPECT_EQ(win32sim::Broadcasts().back().How, win32sim::BroadcastRecord::Kind::Post);
}

struct BroadcastCase {
  const char *Name;
  UINT Flags;
  LONGLONG ElapsedMs;
  // The order follows the z-order of the targets, which the test sets up by creating the windows
  // in reverse.
  std::vector<Outcome> Outcomes;  // responsive, hung, slow
  friend void PrintTo(const BroadcastCase &c, std::ostream *os) { *os << c.Name; }
};

class BroadcastTimeoutTest : public DesktopTest,
                             public ::testing::WithParamInterface<BroadcastCase> {};

// One hung window in another program cannot hold the sender longer than
// the time it allows each window.
TEST_P(BroadcastTimeoutTest, EachWindowGetsItsTimeAtMost) {
  const BroadcastCase &c = GetParam();
  // Each new window goes on top of the earlier ones, so the broadcast meets fine first, then hung,
  // then slow.
  auto slow = Window(Program("slow.exe"), Top("slow"));
  auto hung = Window(Program("hung.exe"), Top("hung"));
  auto fine = Window(Program("fine.exe"), Top("fine"));
  slow->On(WM_SETTINGCHANGE, [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Longer than the 2000 ms allowed for each window, so this one times out under either flag.
    Sleep(10000);
    return 0;
  });
  win32sim::SetHung(hung->Thread(), true);
  LONGLONG start = ntsim::Now(), end = -1;
  Thread(Program("padagent.exe"), [&] {
    DWORD_PTR r;
    // The call succeeds even though some of the windows did not answer.
    EXPECT_TRUE(SendMessageTimeoutA(HWND_BROADCAST, WM_SETTINGCHANGE, SPI_SETWHEELSCROLLLINES, 0,
                                    c.Flags, 2000, &r));
    end = ntsim::Now();
  });
  ASSERT_TRUE(RunUntil([&] { return end >= 0; }));
  // The waits add up: with SMTO_ABORTIFHUNG 0 + 0 + 2000, with SMTO_NORMAL 0 + 2000 + 2000 = 4000.
  EXPECT_EQ((end - start) / ntsim::kUnitsPerMs, c.ElapsedMs);
  auto r = win32sim::Broadcasts().at(0);
  EXPECT_EQ(r.How, win32sim::BroadcastRecord::Kind::SendTimeout);
  EXPECT_EQ(r.Timeout, 2000u);
  std::vector<Outcome> outcomes;
  for (const auto &t : r.Targets) outcomes.push_back(t.Result);
  EXPECT_EQ(outcomes, c.Outcomes);
  win32sim::SetHung(hung->Thread(), false);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, BroadcastTimeoutTest,
    ::testing::Values(BroadcastCase{"AbortIfHung",
                                    SMTO_ABORTIFHUNG,
                                    2000,
                                    {Outcome::Answered, Outcome::SkippedHung, Outcome::TimedOut}},
                      BroadcastCase{"Normal",
                                    SMTO_NORMAL,
                                    4000,
                                    {Outcome::Answered, Outcome::TimedOut, Outcome::TimedOut}}),
    [](const auto &info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace desktest
