// The practice pages: double clicks on the square, drags onto the target,
// single taps, with the mouse as the desktop delivers it.
#include <gtest/gtest.h>

#include "tutorial_fixture.h"

using namespace tutorialtest;

namespace {

const COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255), kGrey = RGB(128, 128, 128);

int CityBlock(const RECT &a, const RECT &b) { return std::abs(a.left - b.left) + std::abs(a.top - b.top); }

}  // namespace

TEST_F(TutorialTest, DoubleTapPracticeMovesTheSquareOnADoubleClick) {
  ASSERT_TRUE(Start());
  GoTo(2);
  auto blacks = Fills(kBlack);
  ASSERT_FALSE(blacks.empty());
  RECT square = blacks.back();

  // Off the square: ignored. Two slow presses on it: too slow.
  ClickAt(square.left > 60 ? square.left - 20 : square.right + 20, square.top);
  Wait(1000);
  ClickAt(square.left + 5, square.top + 5);
  Wait(1000);
  ClickAt(square.left + 5, square.top + 5);
  EXPECT_EQ(Sentence(), "Faster, please.");

  Wait(1000);
  ClickAt(square.left + 5, square.top + 5);
  ClickAt(square.left + 5, square.top + 5);
  RECT moved = Fills(kBlack).back();
  EXPECT_GE(CityBlock(square, moved), 100);

  // The idle sentence never comes after the double click.
  Wait(20000);
  for (const std::string &s : Sentences()) EXPECT_NE(s, "For coaching, go to the previous lesson.");
}

TEST_F(TutorialTest, PracticeIdleSendsTheUserBackToTheLesson) {
  ASSERT_TRUE(Start());
  GoTo(2);
  Wait(10000);
  EXPECT_EQ(Sentence(), "For coaching, go to the previous lesson.");
}

TEST_F(TutorialTest, DragPracticeDropOnTheTargetMovesBoth) {
  ASSERT_TRUE(Start());
  GoTo(4);
  RECT square = Fills(kBlack).back();
  RECT target = Fills(kWhite).back();
  int d = CityBlock(square, target);
  EXPECT_GE(d, 150);
  EXPECT_LE(d, 275);

  // Dropped elsewhere: the square stays black where it was left.
  MoveTo(square.left + 1, square.top + 1);
  Left(true);
  EXPECT_EQ(Fills(kGrey).back().left, square.left) << "taken up, it turns grey";
  Left(false);
  EXPECT_EQ(Fills(kBlack).back().left, square.left);

  // Dragged onto the target (later than a double click): the target greys,
  // and the drop moves both.
  Wait(1000);
  MoveTo(square.left + 1, square.top + 1);
  Left(true);
  MoveTo(target.left + 1, target.top + 1);
  auto greys = Fills(kGrey);
  ASSERT_GE(greys.size(), 2u);
  EXPECT_EQ(greys[greys.size() - 2].left, target.left) << "the target is highlighted";
  Left(false);
  RECT newSquare = Fills(kBlack).back();
  RECT newTarget = Fills(kWhite).back();
  EXPECT_GE(CityBlock(newSquare, RECT{target.left, target.top, 0, 0}), 100);
  int nd = CityBlock(newSquare, newTarget);
  EXPECT_GE(nd, 150);
  EXPECT_LE(nd, 275);
  EXPECT_GE(CityBlock(newTarget, target), 100);
}

TEST_F(TutorialTest, SingleTapPracticeMovesTheSquareOnATap) {
  ASSERT_TRUE(Start());
  GoTo(6);
  RECT square = Fills(kBlack).back();
  ClickAt(square.left + 40, square.top + 40);  // both edges count
  RECT moved = Fills(kBlack).back();
  EXPECT_GE(CityBlock(square, moved), 100);
  Wait(20000);
  EXPECT_TRUE(Sentences().empty() || Sentences().back().empty()) << "no timer, no sentences";
}

TEST_F(TutorialTest, WindowsNineXTonesGoStraightToTheSpeaker) {
  ASSERT_TRUE(Start(win32sim::kWindows98));
  GoTo(5);  // single tap lesson
  MoveTo(100, 100);
  LONGLONG start = ntsim::Now();
  Wait(30 * 10);
  auto tones = Tones(start);
  ASSERT_FALSE(tones.empty());
  EXPECT_EQ(tones[0], 1193180u / 1700u) << "divisor 1190000 / 700";
  for (const auto &o : win32sim::FileOpens(process_)) EXPECT_EQ(o.Name.find("TACT"), std::string::npos);
}
