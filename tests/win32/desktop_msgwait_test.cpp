// MsgWaitForMultipleObjects: a wait for objects that also ends for what
// the thread's queue holds of the kinds asked for, so that a waiting
// thread handles the messages sent to it; objects come first; the time-out
// runs on the virtual clock.
#include <gmock/gmock.h>

#include "desktop_fixture.h"

namespace desktest {
namespace {

using ::testing::ElementsAre;

constexpr UINT kAsk = WM_APP + 1;
constexpr UINT kPosted = WM_APP + 2;

TEST_F(DesktopTest, MsgWaitEndsForASentMessageThatTheNextLookHandles) {
  PEPROCESS p = Program();
  auto w = Window(p, Top("waiter"));
  HANDLE done = nullptr;
  {
    ntsim::ScopedProcess as(p);
    done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  }
  std::vector<std::string> steps;
  w->On(kAsk, [&](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
    steps.push_back("handled");
    return 5;
  });
  LRESULT answer = 0;
  Thread(p, [&] {
    Sleep(10);
    answer = SendMessageA(w->Handle(), kAsk, 0, 0);
    steps.push_back("answered");
    SetEvent(done);
  }, "sender");
  std::vector<DWORD> results;
  ASSERT_TRUE(w->Run([&] {
    for (;;) {
      DWORD r = MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_SENDMESSAGE);
      results.push_back(r);
      if (r != WAIT_OBJECT_0 + 1) break;
      MSG m;
      EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) << "nothing posted";
    }
  }));
  EXPECT_THAT(results, ElementsAre(WAIT_OBJECT_0 + 1, WAIT_OBJECT_0));
  EXPECT_EQ(answer, 5);
  EXPECT_THAT(steps, ElementsAre("handled", "answered"));
  ntsim::ScopedProcess as(p);
  CloseHandle(done);
}

TEST_F(DesktopTest, MsgWaitTakesTheObjectsFirstAndOnlyTheInputAskedFor) {
  PEPROCESS p = Program();
  auto w = Window(p, Top("waiter"));
  HANDLE event = nullptr;
  {
    ntsim::ScopedProcess as(p);
    event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  }
  struct Result {
    DWORD Value;
    LONGLONG Ms;
    bool operator==(const Result &) const = default;
  };
  std::vector<Result> results;
  ASSERT_TRUE(w->Run([&] {
    auto wait = [&](DWORD ms, DWORD mask) {
      LONGLONG start = ntsim::Now();
      DWORD r = MsgWaitForMultipleObjects(1, &event, FALSE, ms, mask);
      results.push_back({r, ElapsedMs(start)});
    };
    wait(50, QS_SENDMESSAGE);  // nothing comes
    PostMessageA(w->Handle(), kPosted, 0, 0);
    wait(50, QS_SENDMESSAGE);  // a posted message is not asked for
    wait(50, QS_POSTMESSAGE);
    wait(50, QS_KEY);
    SetEvent(event);
    wait(50, QS_ALLINPUT);  // the object before the posted message
    ResetEvent(event);
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);
    wait(0, QS_ALLINPUT);  // a poll
  }));
  EXPECT_THAT(results, ElementsAre(Result{WAIT_TIMEOUT, 50}, Result{WAIT_TIMEOUT, 50},
                                   Result{WAIT_OBJECT_0 + 1, 0}, Result{WAIT_TIMEOUT, 50},
                                   Result{WAIT_OBJECT_0, 0}, Result{WAIT_TIMEOUT, 0}));
  ntsim::ScopedProcess as(p);
  SetLastError(0);
  HANDLE bad = reinterpret_cast<HANDLE>(ULONG_PTR(0x7770));
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &bad, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  CloseHandle(event);
}

}  // namespace
}  // namespace desktest
