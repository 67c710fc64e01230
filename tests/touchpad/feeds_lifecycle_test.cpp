// A feed's life: the state machine over create, start, stop and destroy,
// with the device going away and coming back in between; feeds that cannot
// get their events or threads, or whose threads end by themselves; and the
// captures a program leaves running when it ends.
#include <gmock/gmock.h>

#include <functional>
#include <string>

#include "feeds_fixture.h"

namespace tptest {
namespace {

using testsupport::DriverSpy;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The capture commands that reached the driver, reads left out.
std::vector<USHORT> Commands(const DriverSpy &spy) {
  std::vector<USHORT> out;
  for (const auto &s : spy.Of(IOCTL_PAD_CAPTURE))
    if (s.Word2 != CAPTURE_READ) out.push_back(s.Word2);
  return out;
}

class FeedLifecycleTest : public FeedTest {
 protected:
  // The device goes to standby and comes back: the driver closes its capture.
  void Rearrive() {
    Suspend(kFeedSlot);
    Wake(kFeedSlot);
  }
  // `call` on a thread of the program while the driver holds `command` at
  // its door; the device comes back meanwhile, so the driver refuses it.
  DWORD WithRearrivalAt(DriverSpy &hold, USHORT command, std::function<DWORD()> call) {
    hold.HoldNext([command](const DriverSpy::Seen &s) {
      return s.Code == IOCTL_PAD_CAPTURE && s.Word2 == command;
    });
    DWORD result = 0xDEAD;
    PETHREAD caller = Thread(client_, [&] { result = call(); });
    EXPECT_TRUE(RunUntil([&] { return hold.Holding(); }));
    Rearrive();
    hold.Release();
    EXPECT_TRUE(RunUntil([&] { return Ended(caller); }));
    ntsim::RunUntilIdle();
    return result;
  }
  // One sample through the driver: whether the client got a record of it.
  bool Delivers() {
    size_t before = collected_.Records.size();
    Send(Stroke(int(before)));
    return collected_.Records.size() > before;
  }
  Collected collected_;
};

enum class Action {
  CreateCallback,
  CreateFeedNoWindow,
  Start,
  Stop,
  Destroy,
  Rearrive,  // the device suspended and back while the test waits
  StartRefusedAtStart,
  StopRefusedAtClose,
};

const char *ActionName(Action a) {
  switch (a) {
    case Action::CreateCallback: return "CreateCallback";
    case Action::CreateFeedNoWindow: return "CreateFeed(not a window)";
    case Action::Start: return "StartFeed";
    case Action::Stop: return "StopFeed";
    case Action::Destroy: return "DestroyFeed";
    case Action::Rearrive: return "re-arrival";
    case Action::StartRefusedAtStart: return "StartFeed, START refused";
    case Action::StopRefusedAtClose: return "StopFeed, CLOSE refused";
  }
  return "?";
}

struct Step {
  Action Do;
  DWORD Result;                 // of the export; ignored for a re-arrival
  std::vector<USHORT> Sent;     // the capture commands it sent
  bool Delivering;              // a sample afterwards reaches the callback
};

struct Walk {
  const char *Name;
  std::vector<Step> Steps;
};

class FeedStateTest : public FeedLifecycleTest, public ::testing::WithParamInterface<Walk> {};

TEST_P(FeedStateTest, EachStepAnswersSendsAndDeliversAsItsStateSays) {
  const Walk &walk = GetParam();
  int n = 0;
  for (const Step &step : walk.Steps) {
    SCOPED_TRACE(std::to_string(++n) + ": " + ActionName(step.Do));
    DriverSpy spy;
    DWORD result = 0;
    switch (step.Do) {
      case Action::CreateCallback: {
        ntsim::ScopedProcess as(client_);
        result = Lib().CreateCallback(pad_, Collect, FEED_RAW, UserData(&collected_));
        break;
      }
      case Action::CreateFeedNoWindow: {
        ntsim::ScopedProcess as(client_);
        int notAWindow = 0;
        result = Lib().CreateFeed(pad_, reinterpret_cast<HWND>(&notAWindow), kFeedMessage, FEED_RAW);
        break;
      }
      case Action::Start: {
        ntsim::ScopedProcess as(client_);
        result = Lib().StartFeed(pad_);
        break;
      }
      case Action::Stop: {
        ntsim::ScopedProcess as(client_);
        result = Lib().StopFeed(pad_);
        break;
      }
      case Action::Destroy: {
        ntsim::ScopedProcess as(client_);
        result = Lib().DestroyFeed(pad_);
        break;
      }
      case Action::Rearrive:
        Rearrive();
        result = step.Result;
        break;
      case Action::StartRefusedAtStart:
        result = WithRearrivalAt(spy, CAPTURE_START, [&] { return DWORD(Lib().StartFeed(pad_)); });
        break;
      case Action::StopRefusedAtClose:
        result = WithRearrivalAt(spy, CAPTURE_CLOSE, [&] { return DWORD(Lib().StopFeed(pad_)); });
        break;
    }
    ntsim::RunUntilIdle();
    EXPECT_EQ(result, step.Result);
    EXPECT_THAT(Commands(spy), ElementsAreArray(step.Sent));
    EXPECT_EQ(Delivers(), step.Delivering);
  }
}

constexpr USHORT OPEN = CAPTURE_OPEN, CLOSE = CAPTURE_CLOSE, START = CAPTURE_START,
                 STOP = CAPTURE_STOP;

const Walk kWalks[] = {
    {"Ordinary",
     {{Action::Start, FALSE, {}, false},
      {Action::Stop, TRUE, {}, false},
      {Action::CreateCallback, TRUE, {}, false},
      {Action::Start, TRUE, {OPEN, START}, true},
      {Action::Start, TRUE, {}, true},
      {Action::CreateFeedNoWindow, FALSE, {}, true},
      {Action::Stop, TRUE, {STOP, CLOSE}, false},
      {Action::Stop, TRUE, {}, false},
      // The threads stayed: the same feed starts again.
      {Action::Start, TRUE, {OPEN, START}, true},
      {Action::Destroy, TRUE, {STOP, CLOSE}, false},
      {Action::Start, FALSE, {}, false},
      {Action::Destroy, TRUE, {}, false},
      {Action::CreateCallback, TRUE, {}, false},
      {Action::Start, TRUE, {OPEN, START}, true},
      // A new feed over a running one stops the old capture first.
      {Action::CreateCallback, TRUE, {STOP, CLOSE}, false},
      {Action::Start, TRUE, {OPEN, START}, true},
      {Action::Destroy, TRUE, {STOP, CLOSE}, false}}},
    // The driver closes a capture whose device comes back: the old capture
    // refuses to stop, yet the client's recovery starts a real new one.
    {"DeviceBackWhileFeeding",
     {{Action::CreateCallback, TRUE, {}, false},
      {Action::Start, TRUE, {OPEN, START}, true},
      {Action::Rearrive, 0, {}, false},
      {Action::Stop, FALSE, {STOP}, false},
      {Action::Stop, FALSE, {STOP}, false},
      {Action::Start, TRUE, {}, false},
      // Closed once more, best effort, and no longer feeding.
      {Action::Destroy, TRUE, {STOP, CLOSE}, false},
      {Action::CreateCallback, TRUE, {}, false},
      {Action::Start, TRUE, {OPEN, START}, true},
      {Action::Stop, TRUE, {STOP, CLOSE}, false}}},
    {"DeviceBackThenCreateAgain",
     {{Action::CreateCallback, TRUE, {}, false},
      {Action::Start, TRUE, {OPEN, START}, true},
      {Action::Rearrive, 0, {}, false},
      // CreateCallback tears the stuck feed down as DestroyFeed would.
      {Action::CreateCallback, TRUE, {STOP, CLOSE}, false},
      {Action::Start, TRUE, {OPEN, START}, true},
      {Action::Destroy, TRUE, {STOP, CLOSE}, false}}},
    {"StartRefused",
     {{Action::CreateCallback, TRUE, {}, false},
      // The capture is closed again; the feed stays created.
      {Action::StartRefusedAtStart, FALSE, {OPEN, START, CLOSE}, false},
      {Action::Start, TRUE, {OPEN, START}, true},
      {Action::Destroy, TRUE, {STOP, CLOSE}, false}}},
    {"CloseRefused",
     {{Action::CreateCallback, TRUE, {}, false},
      {Action::Start, TRUE, {OPEN, START}, true},
      {Action::StopRefusedAtClose, FALSE, {STOP, CLOSE}, false},
      // Still feeding as far as the library knows.
      {Action::Start, TRUE, {}, false},
      {Action::Destroy, TRUE, {STOP, CLOSE}, false},
      {Action::CreateCallback, TRUE, {}, false},
      {Action::Start, TRUE, {OPEN, START}, true},
      {Action::Destroy, TRUE, {STOP, CLOSE}, false}}},
};

INSTANTIATE_TEST_SUITE_P(Walks, FeedStateTest, ::testing::ValuesIn(kWalks),
                         [](const auto &info) { return std::string(info.param.Name); });

// Another pad's feed holds the device's capture: OPEN is refused.
TEST_F(FeedLifecycleTest, ADeviceFeedingAnotherPadRefusesASecondCapture) {
  ntsim::ScopedProcess as(client_);
  HPAD other = Lib().GetPad(IdOfSlot(kFeedSlot));
  ASSERT_NE(other, nullptr);
  Collected first, second;
  ASSERT_TRUE(Lib().CreateCallback(pad_, Collect, FEED_RAW, UserData(&first)));
  ASSERT_TRUE(Lib().StartFeed(pad_));
  ASSERT_TRUE(Lib().CreateCallback(other, Collect, FEED_RAW, UserData(&second)));
  DriverSpy spy;
  EXPECT_FALSE(Lib().StartFeed(other));
  EXPECT_THAT(Commands(spy), ElementsAre(CAPTURE_OPEN));
  SendStroke(0, 2);
  EXPECT_EQ(first.Records.size(), 3u);
  EXPECT_TRUE(second.Records.empty());
  EXPECT_TRUE(Lib().ReleasePad(other));
  // The refusal took nothing from the first feed's capture.
  Send(Stroke(3));
  EXPECT_EQ(first.Records.size(), 4u);
}

// The reader runs above normal priority and issues the capture reads; the
// processor runs at normal priority.
TEST_F(FeedLifecycleTest, TheReaderRunsAboveNormalPriority) {
  ntsim::ScopedProcess as(client_);
  DriverSpy spy;
  ASSERT_TRUE(Lib().CreateCallback(pad_, Collect, FEED_RAW, UserData(&collected_)));
  ASSERT_TRUE(Lib().StartFeed(pad_));
  ntsim::RunUntilIdle();
  auto reads = spy.Of(IOCTL_PAD_CAPTURE, CAPTURE_READ);
  ASSERT_FALSE(reads.empty());
  EXPECT_EQ(win32sim::ThreadPriority(reads[0].Thread), THREAD_PRIORITY_ABOVE_NORMAL);
  PETHREAD processor = nullptr;
  collected_.Then = [&](const Got &) { processor = ntsim::CurrentThread(); };
  Send(Stroke(0));
  ASSERT_NE(processor, nullptr);
  EXPECT_NE(processor, reads[0].Thread);
  EXPECT_EQ(win32sim::ThreadPriority(processor), THREAD_PRIORITY_NORMAL);
}

// ---- Events and threads that cannot be made, threads that end by themselves -----------------

struct BuildFault {
  const char *Name;
  win32sim::CallFault Point;
  int Nth;
};

class FeedBuildFaultTest : public FeedLifecycleTest,
                           public ::testing::WithParamInterface<BuildFault> {};

// A feed short of any of its four events or two threads is not created,
// and keeps nothing of what it made.
TEST_P(FeedBuildFaultTest, AFeedMissingAnyPartIsNotCreatedAndLeavesNothing) {
  const BuildFault &f = GetParam();
  ntsim::ScopedProcess as(client_);
  size_t handles = ntsim::HandleCount(client_);
  win32sim::FailCall(client_, f.Point, f.Nth);
  DriverSpy spy;
  EXPECT_FALSE(Lib().CreateCallback(pad_, Collect, FEED_RAW, UserData(&collected_)));
  ntsim::RunUntilIdle();
  EXPECT_EQ(ntsim::HandleCount(client_), handles);
  EXPECT_FALSE(Lib().StartFeed(pad_));
  EXPECT_FALSE(Lib().SetFeedResolution(pad_, FEED_FILTER_A, TRUE));
  EXPECT_TRUE(Commands(spy).empty());
  win32sim::ClearCallFaults();
  // Nothing is left over that a new feed would take for its own.
  EXPECT_TRUE(Lib().CreateCallback(pad_, Collect, FEED_RAW, UserData(&collected_)));
  EXPECT_TRUE(Lib().StartFeed(pad_));
  EXPECT_TRUE(Delivers());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FeedBuildFaultTest,
    ::testing::Values(BuildFault{"ReaderStopEvent", win32sim::CallFault::CreateEvent, 1},
                      BuildFault{"ReaderRunEvent", win32sim::CallFault::CreateEvent, 2},
                      BuildFault{"ProcessorStopEvent", win32sim::CallFault::CreateEvent, 3},
                      BuildFault{"DataReadyEvent", win32sim::CallFault::CreateEvent, 4},
                      BuildFault{"ReaderThread", win32sim::CallFault::CreateThread, 1},
                      BuildFault{"ProcessorThread", win32sim::CallFault::CreateThread, 2}),
    [](const auto &info) { return std::string(info.param.Name); });

// Threads whose waits keep failing give up; what is left of them is
// closed all the same, and the next feed has threads of its own.
TEST_F(FeedLifecycleTest, ThreadsThatEndedByThemselvesLeaveNoHandleBehind) {
  ntsim::ScopedProcess as(client_);
  // One whole feed first, so that the slot's read handle exists.
  ASSERT_TRUE(Lib().CreateCallback(pad_, Collect, FEED_RAW, UserData(&collected_)));
  ASSERT_TRUE(Lib().StartFeed(pad_));
  ASSERT_TRUE(Delivers());
  ASSERT_TRUE(Lib().DestroyFeed(pad_));
  size_t handles = ntsim::HandleCount(client_);

  ASSERT_TRUE(Lib().CreateCallback(pad_, Collect, FEED_RAW, UserData(&collected_)));
  ASSERT_TRUE(Lib().StartFeed(pad_));
  ASSERT_TRUE(Delivers());
  win32sim::FailCall(client_, win32sim::CallFault::Wait, 1000, ERROR_INVALID_HANDLE);
  for (int i = 1; i < 1000; ++i)
    win32sim::FailCall(client_, win32sim::CallFault::Wait, i, ERROR_INVALID_HANDLE);
  // The record of the sample read now still comes; then both threads give up.
  EXPECT_TRUE(Delivers());
  EXPECT_FALSE(Delivers());
  win32sim::ClearCallFaults();
  EXPECT_TRUE(Lib().DestroyFeed(pad_));
  EXPECT_EQ(ntsim::HandleCount(client_), handles);
  ASSERT_TRUE(Lib().CreateCallback(pad_, Collect, FEED_RAW, UserData(&collected_)));
  ASSERT_TRUE(Lib().StartFeed(pad_));
  EXPECT_TRUE(Delivers());
}

// ---- A program that ends with its feed running --------------------------------------------------

// The library stops and closes the capture on its way out, on its own
// handle, and the device moves the pointer again.
TEST_F(FeedLifecycleTest, AProgramEndingWhileItFeedsStopsAndClosesTheCapture) {
  PEPROCESS p = Client(win32sim::kWindows2000, "feeder.exe");
  HPAD kept = nullptr;
  DriverSpy spy;
  win32sim::StartMain(p, [&] {
    HMODULE library = LoadLibraryA("touchpad.dll");
    auto getPad = reinterpret_cast<decltype(&::GetPad)>(GetProcAddress(library, "GetPad"));
    auto create = reinterpret_cast<decltype(&::CreateCallback)>(GetProcAddress(library, "CreateCallback"));
    auto start = reinterpret_cast<decltype(&::StartFeed)>(GetProcAddress(library, "StartFeed"));
    kept = getPad(IdOfSlot(kFeedSlot));
    if (kept == nullptr || !create(kept, Collect, FEED_RAW, UserData(&collected_))) return 1;
    return start(kept) ? 0 : 2;
  });
  ASSERT_TRUE(RunUntil([&] { return win32sim::ProcessEnded(p); }));
  EXPECT_EQ(win32sim::ProcessExitCode(p), 0u);
  std::vector<std::pair<USHORT, PEPROCESS>> commands;
  for (const auto &s : spy.Of(IOCTL_PAD_CAPTURE))
    if (s.Word2 != CAPTURE_READ) commands.push_back({s.Word2, s.Process});
  using Sent = std::pair<USHORT, PEPROCESS>;
  EXPECT_THAT(commands, ElementsAre(Sent{CAPTURE_OPEN, p}, Sent{CAPTURE_START, p},
                                    Sent{CAPTURE_STOP, p}, Sent{CAPTURE_CLOSE, p}));
  Send(Stroke(0));
  EXPECT_EQ(Port(kFeedSlot)->Send(Device(kFeedSlot), Stroke(1), 5).Returned, 1u)
      << "the pointer moves again";
  KeptAtUnload(kept);
}

}  // namespace
}  // namespace tptest
