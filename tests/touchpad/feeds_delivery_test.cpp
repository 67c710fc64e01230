// What a feed delivers: records of the samples padfilter captured, in
// order, by callback, sent message and posted message with GetData; the
// bounded queues; the teardown of a feed from the thread of the window it
// sends to; resolutions, the cursor, exceptions; and feeds and queries on
// several threads at once.
#include <gmock/gmock.h>
#include <sys/mman.h>

#include <set>
#include <stdexcept>

#include "feeds_fixture.h"

namespace tptest {
namespace {

using testsupport::DriverSpy;

class FeedDeliveryTest : public FeedTest {
 protected:
  // The raw parts must be the samples of the stroke, from `first` on, in order.
  static void ExpectStroke(const std::vector<Got> &got, const std::vector<int> &indexes, HPAD pad) {
    ASSERT_EQ(got.size(), indexes.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE("record " + std::to_string(i));
      padport::Packet sent = Stroke(indexes[i]);
      EXPECT_EQ(got[i].Pad, pad);
      EXPECT_EQ(got[i].Mask(), DWORD(FEED_RAW));
      EXPECT_EQ(got[i].Bytes.size(), 12u);
      FeedRawPart raw = got[i].Raw();
      EXPECT_EQ(raw.X, sent.X);
      EXPECT_EQ(raw.Y, sent.Y);
      EXPECT_EQ(raw.Z, sent.Z);
      EXPECT_EQ(raw.Buttons, 0);
    }
  }
  static std::vector<int> Range(int from, int to) {
    std::vector<int> out;
    for (int i = from; i <= to; ++i) out.push_back(i);
    return out;
  }
  // Every posted record GetData hands out now, on the calling thread.
  std::vector<Got> TakeAll() {
    std::vector<Got> out;
    for (;;) {
      FeedRecord record;
      DWORD size = sizeof record;
      if (!Lib().GetData(pad_, &record, &size)) return out;
      out.push_back(Copy(pad_, &record));
    }
  }
};

// ---- The three ways of delivery ----------------------------------------------------------------

enum class Mode { Callback, Sent, Posted };

class FeedModeTest : public FeedDeliveryTest, public ::testing::WithParamInterface<Mode> {};

TEST_P(FeedModeTest, EachCapturedSampleArrivesOnceInOrderWithThePad) {
  constexpr int kSamples = 12;
  Collected collected;
  win32sim::TestWindow *window = nullptr;
  std::vector<LPARAM> lParams;
  if (GetParam() != Mode::Callback) {
    window = &Window();
    window->On(kFeedMessage, [&](HWND, UINT, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
      lParams.push_back(lParam);
      HPAD pad = reinterpret_cast<HPAD>(wParam);
      if (lParam != 0) {
        // Valid for the length of the call.
        collected.Records.push_back(Copy(pad, reinterpret_cast<const FeedRecord *>(lParam)));
      } else {
        FeedRecord record;
        DWORD size = sizeof record;
        if (Lib().GetData(pad, &record, &size)) collected.Records.push_back(Copy(pad, &record));
      }
      return 0;
    });
  }
  {
    ntsim::ScopedProcess as(client_);
    switch (GetParam()) {
      case Mode::Callback:
        ASSERT_TRUE(Lib().CreateCallback(pad_, Collect, FEED_RAW, UserData(&collected)));
        break;
      case Mode::Sent:
        ASSERT_TRUE(Lib().CreateFeed(pad_, window->Handle(), kFeedMessage, FEED_SENDMESSAGE | FEED_RAW));
        break;
      case Mode::Posted:
        ASSERT_TRUE(Lib().CreateFeed(pad_, window->Handle(), kFeedMessage, FEED_RAW));
        break;
    }
    ASSERT_TRUE(Lib().StartFeed(pad_));
  }
  SendStroke(0, kSamples - 1);
  ExpectStroke(collected.Records, Range(0, kSamples - 1), pad_);
  if (window != nullptr) {
    ASSERT_EQ(lParams.size(), size_t(kSamples));
    for (LPARAM l : lParams) EXPECT_EQ(l == 0, GetParam() == Mode::Posted);
    for (const auto &m : window->Messages(kFeedMessage))
      EXPECT_EQ(m.How, GetParam() == Mode::Sent ? win32sim::Delivery::SentOtherThread
                                                 : win32sim::Delivery::Posted);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, FeedModeTest,
                         ::testing::Values(Mode::Callback, Mode::Sent, Mode::Posted),
                         [](const auto &info) {
                           return std::string(info.param == Mode::Callback ? "Callback"
                                              : info.param == Mode::Sent  ? "Sent"
                                                                          : "Posted");
                         });

// A window that has gone drops the records; the feed goes on.
TEST_F(FeedDeliveryTest, AWindowThatHasGoneDropsRecordsSilently) {
  auto owned = std::make_unique<win32sim::TestWindow>(client_);
  HWND gone = owned->Handle();
  ntsim::ScopedProcess as(client_);
  ASSERT_TRUE(Lib().CreateFeed(pad_, gone, kFeedMessage, FEED_RAW));
  ASSERT_TRUE(Lib().StartFeed(pad_));
  owned.reset();
  ASSERT_FALSE(IsWindow(gone));
  SendStroke(0, 2);
  EXPECT_TRUE(TakeAll().empty());
  Collected collected;
  ASSERT_TRUE(Lib().CreateCallback(pad_, Collect, FEED_RAW, UserData(&collected)));
  ASSERT_TRUE(Lib().StartFeed(pad_));
  SendStroke(3, 4);
  ExpectStroke(collected.Records, {3, 4}, pad_);
}

// ---- Bounded queues ------------------------------------------------------------------------------

// A processor held up in the client keeps the newest 30 samples read.
TEST_F(FeedDeliveryTest, RawQueueOverflowDropsTheOldestSamples) {
  Collected collected;
  HANDLE latch = nullptr;
  {
    ntsim::ScopedProcess as(client_);
    latch = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    collected.Then = [latch](const Got &) { WaitForSingleObject(latch, INFINITE); };
    ASSERT_TRUE(Lib().CreateCallback(pad_, Collect, FEED_RAW, UserData(&collected)));
    ASSERT_TRUE(Lib().StartFeed(pad_));
  }
  SendStroke(1, 40);
  ASSERT_EQ(collected.Records.size(), 1u) << "held in the first callback";
  ntsim::ScopedProcess as(client_);
  SetEvent(latch);
  ntsim::RunUntilIdle();
  std::vector<int> expected{1};
  for (int i = 11; i <= 40; ++i) expected.push_back(i);
  ExpectStroke(collected.Records, expected, pad_);
  CloseHandle(latch);
}

TEST_F(FeedDeliveryTest, PostedRecordsNobodyTakesKeepTheNewestAtTheLimit) {
  win32sim::TestWindow &window = Window();
  ntsim::ScopedProcess as(client_);
  ASSERT_TRUE(Lib().CreateFeed(pad_, window.Handle(), kFeedMessage, FEED_RAW));
  ASSERT_TRUE(Lib().StartFeed(pad_));
  SendStroke(1, 40);
  EXPECT_EQ(window.Messages(kFeedMessage).size(), 40u) << "one message per record";
  ExpectStroke(TakeAll(), Range(11, 40), pad_);
}

struct LimitCase {
  const char *Name;
  DWORD Limit;
  BOOL Accepted;
};

TEST_F(FeedDeliveryTest, LimitsRefuseZeroAndAllOnesAndTakeAnythingElse) {
  ntsim::ScopedProcess as(client_);
  struct Queue {
    const char *Name;
    decltype(&::SetRawBufferSize) Set;
    decltype(&::GetRawBufferSize) Get;
  };
  for (const Queue &q : {Queue{"raw", Lib().SetRawBufferSize, Lib().GetRawBufferSize},
                         Queue{"processed", Lib().SetProcessedBufferSize, Lib().GetProcessedBufferSize}}) {
    EXPECT_EQ(q.Get(pad_), 30u) << q.Name;
    DWORD now = 30;
    for (const LimitCase &c : {LimitCase{"zero", 0, FALSE}, LimitCase{"all ones", 0xFFFFFFFF, FALSE},
                               LimitCase{"five", 5, TRUE}, LimitCase{"one", 1, TRUE},
                               LimitCase{"large", 0xFFFFFFFE, TRUE}}) {
      SCOPED_TRACE(std::string(q.Name) + " " + c.Name);
      EXPECT_EQ(q.Set(pad_, c.Limit), c.Accepted);
      if (c.Accepted) now = c.Limit;
      EXPECT_EQ(q.Get(pad_), now);
    }
  }
}

// A lower limit does not trim what waits: each insertion takes out one.
TEST_F(FeedDeliveryTest, ALowerLimitShrinksTheQueueOnlyAsRecordsAreTaken) {
  win32sim::TestWindow &window = Window();
  ntsim::ScopedProcess as(client_);
  ASSERT_TRUE(Lib().CreateFeed(pad_, window.Handle(), kFeedMessage, FEED_RAW));
  ASSERT_TRUE(Lib().StartFeed(pad_));
  SendStroke(1, 30);
  ASSERT_TRUE(Lib().SetProcessedBufferSize(pad_, 5));
  Send(Stroke(31));
  ExpectStroke(TakeAll(), Range(2, 31), pad_);
}

// ---- GetData ---------------------------------------------------------------------------------------

// Pages the probes must find bad.
class Pages {
 public:
  Pages() {
    base_ = static_cast<BYTE *>(mmap(nullptr, 2 * kPage, PROT_READ | PROT_WRITE,
                                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    std::memset(base_, 0x5A, 2 * kPage);
    mprotect(base_, kPage, PROT_READ);
    mprotect(base_ + kPage, kPage, PROT_NONE);
  }
  ~Pages() { munmap(base_, 2 * kPage); }
  BYTE *ReadOnly() const { return base_; }
  BYTE *NoAccess() const { return base_ + kPage; }

 private:
  static constexpr size_t kPage = 4096;
  BYTE *base_;
};

TEST_F(FeedDeliveryTest, GetDataTellsTheSizeAndKeepsTheRecordUntilItCanCopyIt) {
  win32sim::TestWindow &window = Window();
  Pages pages;
  ntsim::ScopedProcess as(client_);
  ASSERT_TRUE(Lib().CreateFeed(pad_, window.Handle(), kFeedMessage, FEED_RAW));
  BYTE buffer[64];
  DWORD size = 777;
  EXPECT_FALSE(Lib().GetData(pad_, buffer, &size)) << "nothing queued";
  EXPECT_EQ(size, 777u);
  ASSERT_TRUE(Lib().StartFeed(pad_));
  SendStroke(0, 1);

  auto *readOnlySize = reinterpret_cast<DWORD *>(pages.ReadOnly());
  struct Case {
    const char *Name;
    void *Buffer;
    DWORD *Size;
    DWORD SizeIn;
    BOOL Result;
    DWORD SizeOut;
    int Taken;  // the stroke sample copied out, or -1
  };
  const Case cases[] = {
      {"no size", buffer, nullptr, 0, FALSE, 0, -1},
      {"size not writable", buffer, readOnlySize, 0, FALSE, 0x5A5A5A5A, -1},
      {"size 0", buffer, &size, 0, FALSE, 12, -1},
      {"size one short", buffer, &size, 11, FALSE, 12, -1},
      {"no buffer", nullptr, &size, 12, FALSE, 12, -1},
      {"buffer not mapped", pages.NoAccess(), &size, 12, FALSE, 12, -1},
      {"buffer read-only", pages.ReadOnly() + 64, &size, 12, FALSE, 12, -1},
      {"exact size", buffer, &size, 12, TRUE, 12, 0},
      {"larger size", buffer, &size, 64, TRUE, 64, 1},
      {"empty again", buffer, &size, 64, FALSE, 64, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Size == &size) size = c.SizeIn;
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_EQ(Lib().GetData(pad_, c.Buffer, c.Size), c.Result);
    if (c.Size != nullptr) {
      EXPECT_EQ(*c.Size, c.SizeOut);
    }
    if (c.Taken < 0) {
      EXPECT_EQ(buffer[0], 0xEE);
      continue;
    }
    auto *record = reinterpret_cast<const FeedRecord *>(buffer);
    EXPECT_EQ(record->TypeMask, DWORD(FEED_RAW));
    EXPECT_EQ(record->Parts[0].Raw.X, Stroke(c.Taken).X);
    EXPECT_EQ(buffer[12], 0xEE) << "nothing beyond the record";
  }
}

// The size asked for is the record's: 4 and 8 for each part it carries.
TEST_F(FeedDeliveryTest, GetDataAsksForEachRecordsOwnSize) {
  win32sim::TestWindow &window = Window();
  ntsim::ScopedProcess as(client_);
  ASSERT_TRUE(Lib().CreateFeed(pad_, window.Handle(), kFeedMessage,
                               FEED_RAW | FEED_FILTER_A | FEED_FILTER_B));
  ASSERT_TRUE(Lib().StartFeed(pad_));
  SendStroke(0, 20);
  std::set<DWORD> sizes;
  for (;;) {
    DWORD size = 0;
    BYTE buffer[sizeof(FeedRecord)];
    if (Lib().GetData(pad_, buffer, &size)) break;
    if (size == 0) break;  // empty
    sizes.insert(size);
    DWORD asked = size;
    ASSERT_TRUE(Lib().GetData(pad_, buffer, &size));
    EXPECT_EQ(size, asked);
    EXPECT_EQ(RecordSize(reinterpret_cast<const FeedRecord *>(buffer)->TypeMask), asked);
  }
  EXPECT_THAT(sizes, ::testing::ElementsAre(12u, 20u, 28u))
      << "raw alone first, A once the touch is seen, B 13 samples later";
}

// ---- Teardown from the window's own thread -----------------------------------------------------

enum class Teardown { DestroyFeed, ReleasePad };

class FeedTeardownTest : public FeedDeliveryTest, public ::testing::WithParamInterface<Teardown> {};

// The window's thread does not pump when the record is sent; its teardown
// call handles the message while it waits for the feed's threads.
TEST_P(FeedTeardownTest, TearingDownOnTheWindowsThreadWhileARecordIsSentToItReturns) {
  win32sim::TestWindow &window = Window();
  std::vector<std::string> order;
  bool tearingDown = false;
  window.On(kFeedMessage, [&](HWND, UINT, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    auto *record = reinterpret_cast<const FeedRecord *>(lParam);
    order.push_back(std::string(tearingDown ? "inside the teardown: " : "outside: ") +
                    std::to_string(record->Parts[0].Raw.X));
    return 0;
  });
  {
    ntsim::ScopedProcess as(client_);
    ASSERT_TRUE(Lib().CreateFeed(pad_, window.Handle(), kFeedMessage, FEED_SENDMESSAGE | FEED_RAW));
    ASSERT_TRUE(Lib().StartFeed(pad_));
  }
  ASSERT_TRUE(HeldReads());
  BOOL result = -1;
  bool waiting = false;
  ASSERT_TRUE(window.Run([&] {
    Port(kFeedSlot)->Send(Device(kFeedSlot), Stroke(0), 5);
    // Returns once the record is sent to this thread, without handling it.
    waiting = MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0;
    tearingDown = true;
    result = GetParam() == Teardown::DestroyFeed ? Lib().DestroyFeed(pad_) : Lib().ReleasePad(pad_);
    tearingDown = false;
    order.push_back("returned");
  }, ntsim::Ms(5000)));
  EXPECT_TRUE(waiting);
  EXPECT_EQ(result, TRUE);
  EXPECT_THAT(order, ::testing::ElementsAre("inside the teardown: " + std::to_string(Stroke(0).X),
                                            "returned"));
  if (GetParam() == Teardown::ReleasePad) pad_ = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Calls, FeedTeardownTest,
                         ::testing::Values(Teardown::DestroyFeed, Teardown::ReleasePad),
                         [](const auto &info) {
                           return std::string(info.param == Teardown::DestroyFeed ? "DestroyFeed"
                                                                                  : "ReleasePad");
                         });

// ---- Resolutions, cursor, exceptions -----------------------------------------------------------

TEST_F(FeedDeliveryTest, HighResolutionHalvesTheShiftOfTheFeedsOwnPathsFromTheNextSample) {
  Collected collected;
  ntsim::ScopedProcess as(client_);
  EXPECT_FALSE(Lib().SetFeedResolution(pad_, FEED_FILTER_A, TRUE)) << "no feed";
  // A path the feed does not have changes nothing.
  ASSERT_TRUE(Lib().CreateCallback(pad_, Collect, FEED_RAW, UserData(&collected)));
  EXPECT_TRUE(Lib().SetFeedResolution(pad_, FEED_FILTER_A, TRUE));
  ASSERT_TRUE(Lib().StartFeed(pad_));
  padport::Packet still = Stroke(0);
  for (int i = 0; i < 3; ++i) Send(still);
  for (const Got &g : collected.Records) EXPECT_EQ(g.Bytes.size(), 12u);

  collected.Records.clear();
  ASSERT_TRUE(Lib().CreateCallback(pad_, Collect, FEED_FILTER_A, UserData(&collected)));
  ASSERT_TRUE(Lib().StartFeed(pad_));
  auto lastX = [&] {
    FeedFilterPart part{};
    std::memcpy(&part, collected.Records.back().Bytes.data() + 4, sizeof part);
    return int(part.X);
  };
  for (int i = 0; i < 8; ++i) Send(still);
  ASSERT_FALSE(collected.Records.empty());
  int quarter = lastX();
  EXPECT_NEAR(quarter, still.X / 4, 1);
  EXPECT_TRUE(Lib().SetFeedResolution(pad_, FEED_FILTER_A | FEED_FILTER_B, TRUE));
  Send(still);
  EXPECT_NEAR(lastX(), still.X / 2, 1);
  // A new feed starts at quarter steps again.
  ASSERT_TRUE(Lib().CreateCallback(pad_, Collect, FEED_FILTER_A, UserData(&collected)));
  ASSERT_TRUE(Lib().StartFeed(pad_));
  for (int i = 0; i < 8; ++i) Send(still);
  EXPECT_NEAR(lastX(), still.X / 4, 1);
}

// The capture's open switches the cursor off: it must be asked for after
// every start.
TEST_F(FeedDeliveryTest, TheWindowsCursorStaysOnlyUntilTheNextStart) {
  Collected collected;
  ntsim::ScopedProcess as(client_);
  auto pointerMoves = [&](int i) {
    ntsim::RunUntilIdle();
    return Port(kFeedSlot)->Send(Device(kFeedSlot), Stroke(i), 5).Returned != 0;
  };
  ASSERT_TRUE(Lib().CreateCallback(pad_, Collect, FEED_RAW, UserData(&collected)));
  EXPECT_FALSE(Lib().EnableWindowsCursor(pad_, TRUE)) << "no capture open yet";
  ASSERT_TRUE(Lib().StartFeed(pad_));
  EXPECT_FALSE(pointerMoves(0));
  DriverSpy spy;
  EXPECT_TRUE(Lib().EnableWindowsCursor(pad_, TRUE));
  EXPECT_TRUE(pointerMoves(1));
  EXPECT_TRUE(Lib().EnableWindowsCursor(pad_, FALSE));
  EXPECT_FALSE(pointerMoves(2));
  EXPECT_EQ(spy.Count(IOCTL_PAD_CAPTURE, CAPTURE_CURSOR_ON), 1u);
  EXPECT_EQ(spy.Count(IOCTL_PAD_CAPTURE, CAPTURE_CURSOR_OFF), 1u);
  EXPECT_TRUE(Lib().EnableWindowsCursor(pad_, TRUE));
  ASSERT_TRUE(Lib().StopFeed(pad_));
  ASSERT_TRUE(Lib().StartFeed(pad_));
  EXPECT_FALSE(pointerMoves(3)) << "the start switched it off";
  EXPECT_TRUE(HeldReads());
  EXPECT_EQ(collected.Records.size(), 4u) << "captured all the while";
}

TEST_F(FeedDeliveryTest, ACallbackThatThrowsOnEveryRecordLeavesTheFeedRunning) {
  Collected collected;
  collected.Then = [](const Got &) { throw std::runtime_error("client fault"); };
  {
    ntsim::ScopedProcess as(client_);
    ASSERT_TRUE(Lib().CreateCallback(pad_, Collect, FEED_RAW, UserData(&collected)));
    ASSERT_TRUE(Lib().StartFeed(pad_));
  }
  SendStroke(0, 5);
  ExpectStroke(collected.Records, Range(0, 5), pad_);
}

// ---- Several threads -----------------------------------------------------------------------------

// Three programs' threads feed from three devices while others ask
// queries of the same pads; every feed gets each of its samples once.
TEST_F(FeedDeliveryTest, FeedsAndQueriesOnSeveralThreadsAtOnce) {
  const int slots[] = {SLOT_COM1, SLOT_USB1 + 2, kFeedSlot};
  ASSERT_TRUE(Plug(SLOT_COM1, Kind::Pad));
  ASSERT_TRUE(Plug(SLOT_USB1 + 2, Kind::Pad));
  constexpr int kSamples = 15;
  struct Feeder {
    HPAD Pad = nullptr;
    Collected Got;
    bool Started = false;
    bool Done = false;
    HANDLE Finish = nullptr;
  };
  Feeder feeders[3];
  std::vector<PETHREAD> threads;
  bool asking = true;
  int answers = 0;
  {
    ntsim::ScopedProcess as(client_);
    for (Feeder &f : feeders) f.Finish = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  }
  for (int i = 0; i < 3; ++i) {
    Feeder &f = feeders[i];
    int slot = slots[i];
    threads.push_back(Thread(client_, [&, slot] {
      f.Pad = Lib().GetPad(IdOfSlot(slot));
      f.Started = f.Pad && Lib().CreateCallback(f.Pad, Collect, FEED_RAW | FEED_FILTER_A | FEED_FILTER_B,
                                                UserData(&f.Got)) &&
                  Lib().StartFeed(f.Pad);
      WaitForSingleObject(f.Finish, INFINITE);
      f.Done = Lib().StopFeed(f.Pad) && Lib().DestroyFeed(f.Pad) && Lib().ReleasePad(f.Pad);
    }, "feeder"));
    threads.push_back(Thread(client_, [&, i] {
      while (asking) {
        HPAD pad = feeders[i].Pad;
        if (pad != nullptr && Lib().GetMaxX(pad) == 2047 && Lib().GetRotation(pad) == 0) ++answers;
        Lib().GetRawBufferSize(pad);
        Sleep(1);
      }
    }, "asker"));
  }
  ASSERT_TRUE(RunUntil([&] { return feeders[0].Started && feeders[1].Started && feeders[2].Started; }));
  for (int n = 0; n < kSamples; ++n)
    for (int i = 0; i < 3; ++i) Send(Stroke(n), slots[i], 3);
  {
    ntsim::ScopedProcess as(client_);
    for (Feeder &f : feeders) SetEvent(f.Finish);
  }
  asking = false;
  for (PETHREAD t : threads) ASSERT_TRUE(RunUntil([t] { return Ended(t); }));
  EXPECT_GT(answers, 0);
  for (Feeder &f : feeders) {
    EXPECT_TRUE(f.Done);
    ASSERT_EQ(f.Got.Records.size(), size_t(kSamples));
    for (int n = 0; n < kSamples; ++n) {
      EXPECT_EQ(f.Got.Records[n].Pad, f.Pad);
      EXPECT_EQ(f.Got.Records[n].Raw().X, Stroke(n).X);
    }
    ntsim::ScopedProcess as(client_);
    CloseHandle(f.Finish);
  }
}

}  // namespace
}  // namespace tptest
