// The agent's scroll-bar finder and thumb geometry, on their own: the
// thumb's offset for ordinary and odd ranges, the tie-break between two
// matching bars, and the searches over window trees of two programs.
#include <gmock/gmock.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "desktopsim.h"
#include "kernel_fixture.h"
#include "padagent.h"
#include "win32sim.h"

namespace {

using win32sim::TestWindow;

// ---- Thumb geometry -----------------------------------------------------------------------------

struct ThumbCase {
  const char *Name;
  LONG Extent;
  int Arrow;
  int Min, Max;
  UINT Page;
  int Pos;
  bool OnBar;
  LONG Offset;
};

void PrintTo(const ThumbCase &c, std::ostream *os) { *os << c.Name; }

class ThumbOffsetTable : public ::testing::TestWithParam<ThumbCase> {};

TEST_P(ThumbOffsetTable, OffsetOfTheThumbsMiddle) {
  const ThumbCase &c = GetParam();
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, c.Min, c.Max, c.Page, c.Pos, 0};
  LONG offset = -12345;
  EXPECT_EQ(bool(ThumbOffset(c.Extent, c.Arrow, &si, &offset)), c.OnBar);
  if (c.OnBar) {
    EXPECT_EQ(offset, c.Offset);
  }
}

constexpr UINT kBigPage = 1u << 30;

INSTANTIATE_TEST_SUITE_P(
    Ranges, ThumbOffsetTable,
    ::testing::Values(
        // A bar of 200 with arrows of 16: track 168.
        ThumbCase{"BigThumb", 200, 16, 0, 99, 10, 0, true, 24},
        ThumbCase{"BigThumbLower", 200, 16, 0, 99, 10, 89, true, 173},
        ThumbCase{"SmallThumb", 200, 16, 0, 9999, 10, 5000, true, 100},
        ThumbCase{"NoPage", 200, 16, 0, 100, 0, 50, true, 100},
        ThumbCase{"EmptyRangeReadAsOne", 200, 16, 0, 0, 0, 0, true, 24},
        ThumbCase{"MinAboveMax", 200, 16, 50, 10, 0, 50, true, 24},
        ThumbCase{"PageBeyondTheRange", 200, 16, 5, 5, 10, 5, false, 0},
        // A negative minimum compares as a number, not as a huge unsigned one.
        ThumbCase{"NegativeMinSmallThumb", 200, 16, -100, 100, 10, 0, true, 104},
        ThumbCase{"NegativeMinBigThumb", 200, 16, -100, 100, 20, 0, true, 107},
        ThumbCase{"NegativeMinAtTheTop", 200, 16, -100, 100, 10, -100, true, 20},
        // The maximum one above INT_MAX is fine in 64 bits.
        ThumbCase{"MinIsIntMaxAtIt", 200, 16, INT_MAX, INT_MAX, 0, INT_MAX, true, 24},
        ThumbCase{"MinIsIntMaxFarBelow", 200, 16, INT_MAX, INT_MAX, 0, 0, false, 0},
        // No trap for the whole int range without a page.
        ThumbCase{"WholeRangeNoPage", 49, 16, INT_MIN, INT_MAX, 0, 0, true, 24},
        ThumbCase{"WholeRangeNoPageAtTheTop", 200, 16, INT_MIN, INT_MAX, 0, INT_MIN, true, 24},
        // The big thumb's 32-bit divisor is 0 for these two ranges: refused.
        ThumbCase{"DivisorWrapsAt2To31", 200, 16, 0, INT_MAX, kBigPage, 0, false, 0},
        ThumbCase{"DivisorWrapsAt2To32", 200, 16, INT_MIN, INT_MAX, 2 * kBigPage, 0, false, 0},
        ThumbCase{"NextToTheWrap", 200, 16, 0, INT_MAX - 1, kBigPage, 0, true, 58},
        // Shorter than two arrows: no track for a thumb with a page.
        ThumbCase{"ShortBarWithPage", 20, 16, 0, 99, 10, 0, false, 0},
        ThumbCase{"ShortBarNoPage", 20, 16, 0, 100, 0, 50, true, 10},
        ThumbCase{"NoBar", 0, 16, 0, 99, 10, 0, false, 0},
        ThumbCase{"AbsurdBar", 0x10000, 16, 0, 99, 10, 0, false, 0}),
    [](const auto &info) { return std::string(info.param.Name); });

// ---- The tie-break ------------------------------------------------------------------------------

struct TieCase {
  const char *Name;
  bool Vertical;
  RECT Best, Candidate;
  POINT Cursor;
  bool CandidateWins;
};

void PrintTo(const TieCase &c, std::ostream *os) { *os << c.Name; }

class TieBreakTable : public ::testing::TestWithParam<TieCase> {};

TEST_P(TieBreakTable, TheFirstRuleThatAppliesDecides) {
  const TieCase &c = GetParam();
  EXPECT_EQ(bool(CandidateWins(c.Vertical, &c.Best, &c.Candidate, c.Cursor)), c.CandidateWins);
}

// Vertical bars: L left of the cursor, R right of it, T above, D below.
constexpr RECT kL{0, 0, 10, 100}, kR{50, 0, 60, 100}, kT{0, 0, 10, 100}, kD{0, 300, 10, 400};
// Horizontal ones, mirrored: A above the cursor, B below it, W left, E right.
constexpr RECT kA{0, 0, 100, 10}, kB{0, 50, 100, 60}, kW{0, 0, 100, 10}, kE{300, 0, 400, 10};

INSTANTIATE_TEST_SUITE_P(
    Rules, TieBreakTable,
    ::testing::Values(
        // One bar left and one right of the cursor: the right one, either way round.
        TieCase{"V1RightOfTheCursorWins", true, kL, kR, {20, 50}, true},
        TieCase{"V1TheOtherWayRound", true, kR, kL, {20, 50}, false},
        TieCase{"V1StrictAtTheBestsEdge", true, kL, kR, {10, 150}, false},
        TieCase{"V2BestSpansTheCursor", true, kT, kD, {50, 50}, false},
        TieCase{"V2BestsBottomIsInside", true, kT, kD, {50, 100}, false},
        TieCase{"V3CandidateSpansIt", true, kD, kT, {50, 50}, true},
        TieCase{"V4BestAboveAndCursorBelowIt", true, kT, kD, {50, 200}, true},
        TieCase{"V4BestAboveAndCursorAboveAll", true, kT, kD, {50, -50}, false},
        TieCase{"V5CursorAboveTheCandidatesBottom", true, kD, kT, {50, -50}, true},
        TieCase{"V5CursorBelowTheCandidate", true, kD, kT, {50, 200}, false},
        TieCase{"H1BelowTheCursorWins", false, kA, kB, {50, 20}, true},
        TieCase{"H1TheOtherWayRound", false, kB, kA, {50, 20}, false},
        TieCase{"H2BestSpansTheCursor", false, kW, kE, {50, 50}, false},
        TieCase{"H3CandidateSpansIt", false, kE, kW, {50, 50}, true},
        TieCase{"H4BestLeftAndCursorRightOfIt", false, kW, kE, {200, 50}, true},
        TieCase{"H4BestLeftAndCursorLeftOfAll", false, kW, kE, {-50, 50}, false},
        TieCase{"H5CursorLeftOfTheCandidatesRight", false, kE, kW, {-50, 50}, true},
        TieCase{"H5CursorRightOfTheCandidate", false, kE, kW, {200, 50}, false}),
    [](const auto &info) { return std::string(info.param.Name); });

// ---- Searches over window trees -----------------------------------------------------------------

// Two programs' windows; the cursor rests at 150,150. The app's frame is
// 100,100..500,500 and its client area starts at its corner.
class FinderTest : public testsupport::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    app_ = Make("app.exe");
    other_ = Make("other.exe");
    frame_ = Top(*app_, "frame", {100, 100, 500, 500});
    win32sim::SetCursorPosition({150, 150});
  }
  void TearDown() override {
    windows_.clear();
    KernelTest::TearDown();
  }
  TestWindow *Make(const std::string &image) {
    PEPROCESS p = win32sim::NewProcess(image, "S-1-5-21-1000");
    TestWindow::Options o;
    o.Title = image;
    o.Rect = {0, 0, 1, 1};
    o.Style = WS_POPUP;
    windows_.push_back(std::make_unique<TestWindow>(p, o));
    return windows_.back().get();
  }
  static HWND Top(TestWindow &on, const std::string &title, RECT r, DWORD style = 0) {
    TestWindow::Options o;
    o.Title = title;
    o.Rect = r;
    o.Style = WS_POPUP | WS_VISIBLE | style;
    return on.Create(o);
  }
  static HWND Kid(TestWindow &on, HWND parent, const std::string &title, RECT r, DWORD style = 0,
                  const std::string &cls = "Pane") {
    TestWindow::Options o;
    o.Class = cls;
    o.Title = title;
    o.Rect = r;
    o.Style = WS_CHILD | WS_VISIBLE | style;
    o.Parent = parent;
    return on.Create(o);
  }
  // The system's ScrollBar control.
  static HWND Control(TestWindow &on, HWND parent, RECT r, DWORD style) {
    HWND made = nullptr;
    on.Run([&] {
      made = CreateWindowExA(0, "ScrollBar", "", WS_CHILD | style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, parent, nullptr, nullptr, nullptr);
    });
    return made;
  }
  static std::string Title(HWND h) {
    if (h == nullptr) return "(none)";
    char text[64];
    GetWindowTextA(h, text, sizeof text);
    return text;
  }

  TestWindow *app_ = nullptr;
  TestWindow *other_ = nullptr;
  HWND frame_ = nullptr;
  std::vector<std::unique_ptr<TestWindow>> windows_;
};

struct PredicateCase {
  const char *Name;
  RECT Bar;  // in the frame's client area, beside the pane 0,0..300,300
  DWORD Style;
  bool Found;
};

void PrintTo(const PredicateCase &c, std::ostream *os) { *os << c.Name; }

class ControlPredicateTest : public FinderTest, public ::testing::WithParamInterface<PredicateCase> {};

// A vertical control beside the pane under the cursor counts when it is
// shown, enabled, vertical and its middle lies within the pane's height
// (both ends included).
TEST_P(ControlPredicateTest, VerticalControlBesideThePane) {
  const PredicateCase &c = GetParam();
  HWND pane = Kid(*app_, frame_, "pane", {0, 0, 300, 300});
  HWND bar = Control(*app_, frame_, c.Bar, c.Style);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(FindVScrollBarControl(pane), c.Found ? bar : nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Predicates, ControlPredicateTest,
    ::testing::Values(PredicateCase{"Shown", {300, 0, 316, 300}, SBS_VERT | WS_VISIBLE, true},
                      PredicateCase{"Hidden", {300, 0, 316, 300}, SBS_VERT, false},
                      PredicateCase{"Disabled", {300, 0, 316, 300}, SBS_VERT | WS_VISIBLE | WS_DISABLED, false},
                      PredicateCase{"Horizontal", {300, 0, 316, 300}, WS_VISIBLE, false},
                      PredicateCase{"SizeBox", {300, 0, 316, 300}, SBS_SIZEBOX | WS_VISIBLE, false},
                      PredicateCase{"Empty", {300, 0, 316, 0}, SBS_VERT | WS_VISIBLE, false},
                      PredicateCase{"MiddleOnTheBottom", {300, 200, 316, 400}, SBS_VERT | WS_VISIBLE, true},
                      PredicateCase{"MiddleBelowTheBottom", {300, 202, 316, 402}, SBS_VERT | WS_VISIBLE, false},
                      PredicateCase{"MiddleOnTheTop", {300, -100, 316, 100}, SBS_VERT | WS_VISIBLE, true},
                      PredicateCase{"MiddleAboveTheTop", {300, -102, 316, 100}, SBS_VERT | WS_VISIBLE, false}),
    [](const auto &info) { return std::string(info.param.Name); });

// Horizontal controls: neither vertical nor a size box; the middle within
// the pane's width.
TEST_F(FinderTest, HorizontalControlsAndBarWindows) {
  HWND pane = Kid(*app_, frame_, "pane", {0, 0, 300, 300});
  HWND box = Control(*app_, frame_, {300, 300, 316, 316}, SBS_SIZEBOX | WS_VISIBLE);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(FindHScrollBarControl(pane), nullptr);
  HWND bar = Control(*app_, frame_, {0, 300, 300, 316}, WS_VISIBLE);
  EXPECT_EQ(FindHScrollBarControl(pane), bar);
  EXPECT_EQ(FindVScrollBarControl(pane), nullptr);
  // A program's own class of that name, in any case, counts as well.
  HWND own = Kid(*app_, pane, "own", {0, 0, 300, 16}, SBS_VERT, "scrollbar");
  EXPECT_EQ(FindVScrollBarControl(pane), own);
  // Windows with their own bars.
  HWND list = Kid(*app_, frame_, "list", {0, 0, 300, 300}, WS_HSCROLL, "ListBox");
  EXPECT_EQ(FindHScrollWindow(pane), list);
  EXPECT_EQ(FindVScrollWindow(pane), nullptr);
  EXPECT_EQ(FindVScrollWindow(list), nullptr);
  EXPECT_EQ(FindHScrollWindow(list), list) << "the start window itself";
}

// From the pane the search looks at the subtrees under its siblings, and
// once around its parent; the depth of one look does not cut the next.
TEST_F(FinderTest, SubtreesOfSiblingsAndOneClimb) {
  HWND pane = Kid(*app_, frame_, "pane", {0, 0, 300, 300});
  HWND start = Kid(*app_, pane, "start", {0, 0, 100, 100});
  HWND sibling = Kid(*app_, pane, "sibling", {100, 0, 200, 100});
  Kid(*app_, sibling, "nephew", {0, 0, 10, 10});
  HWND bar = Control(*app_, frame_, {300, 0, 316, 100}, SBS_VERT | WS_VISIBLE);
  // Under the sibling's subtree nothing matches; one level up, the bar does.
  EXPECT_EQ(Title(FindVScrollBarControl(start)), Title(bar));
  // A bar in a subtree under a sibling is found before the climb.
  HWND deep = Control(*app_, sibling, {0, 0, 16, 100}, SBS_VERT | WS_VISIBLE);
  EXPECT_EQ(FindVScrollBarControl(start), deep);
}

// The climb is one level only.
TEST_F(FinderTest, NoSecondClimb) {
  HWND inner = Kid(*app_, frame_, "inner", {0, 0, 300, 300});
  HWND pane = Kid(*app_, inner, "pane", {0, 0, 200, 200});
  HWND start = Kid(*app_, pane, "start", {0, 0, 100, 100});
  HWND bar = Control(*app_, frame_, {300, 0, 316, 100}, SBS_VERT | WS_VISIBLE);
  EXPECT_EQ(FindVScrollBarControl(pane), bar) << "one climb from the pane reaches it";
  EXPECT_EQ(FindVScrollBarControl(start), nullptr) << "two would be needed";
}

// Under a parent of another program the search goes downward only, and a
// bar of another program found in a subtree is no answer.
TEST_F(FinderTest, NeverThroughAnotherProgramsWindow) {
  HWND host = Top(*other_, "host", {100, 100, 500, 500});
  HWND guest = Kid(*app_, host, "guest", {0, 0, 300, 300});
  HWND beside = Control(*other_, host, {300, 0, 316, 300}, SBS_VERT | WS_VISIBLE);
  ASSERT_NE(beside, nullptr);
  EXPECT_EQ(FindVScrollBarControl(guest), nullptr);
  HWND below = Control(*app_, guest, {0, 0, 16, 300}, SBS_VERT | WS_VISIBLE);
  EXPECT_EQ(FindVScrollBarControl(guest), below);

  HWND pane = Kid(*app_, frame_, "pane", {0, 0, 300, 300});
  HWND neighbour = Kid(*app_, frame_, "neighbour", {300, 0, 400, 300});
  HWND foreign = Control(*other_, neighbour, {0, 0, 16, 300}, SBS_VERT | WS_VISIBLE);
  ASSERT_NE(foreign, nullptr);
  EXPECT_EQ(FindVScrollBarControl(pane), nullptr);
}

// Between equal bars the first in z-order stays.
TEST_F(FinderTest, ZOrderDecidesBetweenEquals) {
  HWND pane = Kid(*app_, frame_, "pane", {0, 0, 300, 300});
  HWND first = Control(*app_, frame_, {300, 0, 316, 300}, SBS_VERT | WS_VISIBLE);
  HWND second = Control(*app_, frame_, {300, 0, 316, 300}, SBS_VERT | WS_VISIBLE);
  EXPECT_EQ(FindVScrollBarControl(pane), first);
  ASSERT_TRUE(SetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_EQ(FindVScrollBarControl(pane), second);
  // The one right of the cursor wins over the one left of it, whatever the order.
  HWND left = Control(*app_, frame_, {0, 0, 16, 300}, SBS_VERT | WS_VISIBLE);
  ASSERT_TRUE(SetWindowPos(left, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_EQ(FindVScrollBarControl(pane), second);
}

}  // namespace
