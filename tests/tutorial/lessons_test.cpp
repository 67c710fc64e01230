// The lesson pages over virtual time: the wait for the cursor, the hand's
// frames and the driver's tones of each demonstration, the coaching
// sentences in turn, and the replies to the user's clicks.
#include <gtest/gtest.h>

#include "tutorial_fixture.h"

using namespace tutorialtest;

namespace {

constexpr int kTick = 60;  // ms, on an NT-family system

std::vector<LONG> Ys(const std::vector<POINT> &corners) {
  std::vector<LONG> out;
  for (const POINT &p : corners) out.push_back(p.y);
  return out;
}

}  // namespace

TEST_F(TutorialTest, DoubleTapLessonAnimatesTonesAndCoaches) {
  ASSERT_TRUE(Start());
  GoTo(1);
  RECT client;
  GetClientRect(Area(), &client);
  const LONG home = (client.right - 148) / 2;

  // Untouched for 10 s: the invitation, and the lesson waits on.
  Wait(10000);
  EXPECT_EQ(Sentence(), "Glide cursor into this area to begin.");
  EXPECT_TRUE(HandCorners().empty());

  // The cursor enters: pad surface and hand at home, 20 ticks of pause.
  LONGLONG start = ntsim::Now();
  MoveTo(200, 150);
  auto first = HandCorners(start);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].x, home);
  EXPECT_EQ(first[0].y, 10);
  Wait(20 * kTick);
  EXPECT_EQ(HandCorners(start).size(), 1u) << "still the pause";

  // The double tap: down, down, up, up, down 22, up, up.
  LONGLONG demo = ntsim::Now();
  for (int i = 0; i < 8; ++i) Wait(kTick);
  EXPECT_EQ(Ys(HandCorners(demo)), (std::vector<LONG>{21, 32, 21, 10, 32, 21, 10}));
  EXPECT_EQ(Tones(start), (std::vector<ULONG>{1193180u / (1193180u / 700u), 1193180u / (1193180u / 700u)}));
  for (const auto &s : ntsim::SpeakerTimeline()) EXPECT_NE(s.End, -1) << "every tone was stopped";

  // 3 s later the first sentence, then the next demonstration after a pause.
  Wait(3000);
  EXPECT_EQ(Sentence(), "Tap your finger this speed.");
  std::vector<std::string> expected = {"Try lighter and quicker.", "Tapping harder just slows you down.",
                                       "It takes a bit of practice.", "Tapping harder doesn't help."};
  for (const std::string &next : expected) {
    Wait(28 * kTick + 3000);
    EXPECT_EQ(Sentence(), next);
  }
}

TEST_F(TutorialTest, DoubleTapLessonAnswersClicks) {
  ASSERT_TRUE(Start());
  GoTo(1);
  MoveTo(100, 100);
  // Two slow presses: the sentences alternate, starting with the speed one.
  ClickAt(100, 100);
  Wait(1000);
  ClickAt(100, 100);
  EXPECT_EQ(Sentence(), "You need to move at this speed.");
  Wait(1000);
  ClickAt(100, 100);
  Wait(1000);
  ClickAt(100, 100);
  EXPECT_EQ(Sentence(), "Faster, please.");

  // A double click: praise, cleared at the end of the following pause.
  Wait(5000);
  ClickAt(100, 100);
  ClickAt(100, 100);
  EXPECT_EQ(Sentence(), "Good double click.");
  Wait(19 * kTick);
  EXPECT_EQ(Sentence(), "Good double click.");
  Wait(kTick);
  EXPECT_EQ(Sentence(), "");
}

TEST_F(TutorialTest, LeavingALessonStopsItsTimerAndComingBackRestartsIt) {
  ASSERT_TRUE(Start());
  GoTo(1);
  MoveTo(100, 100);
  Wait(21 * kTick + kTick / 2);  // into the demonstration, with its tone sounding
  GoTo(2);
  for (const auto &s : ntsim::SpeakerTimeline()) EXPECT_NE(s.End, -1) << "the tone stopped with the page";
  LONGLONG left = ntsim::Now();
  GoTo(1);
  Wait(10000);
  EXPECT_TRUE(HandCorners(left).empty()) << "the lesson waits for the cursor again";
  EXPECT_EQ(Sentence(), "Glide cursor into this area to begin.");
}
