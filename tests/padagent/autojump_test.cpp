// AutoJump on the virtual clock: a window announced to the agent gets the
// cursor once it has stayed in place for three timer ticks after the tick
// that found it; one that moves starts over, one that stays covered is
// dropped after 51 ticks. And the stored AutoJump level at the start.
#include <gmock/gmock.h>

#include "region_fixture.h"

namespace agenttest {
namespace {

using ::testing::ElementsAre;

class AutoJumpTest : public RegionTest {
 protected:
  void SetUp() override {
    RegionTest::SetUp();
    Start();
    // A first jump shows when the agent's timer ticks.
    HWND probe = Window("probe.exe", Popup("probe", Rect(800, 600, 900, 700))).Handle();
    Announce(1, probe);
    ASSERT_TRUE(ntsim::RunUntil([&] { return !AgentCursorMoves().empty(); }, ntsim::Ms(1000)));
    tick_ = win32sim::CursorMoves().back().Time;
  }
  // As some component announces its window: posted, never acknowledged.
  void Announce(WPARAM kind, HWND window) {
    size_t arms = Arms();
    ASSERT_TRUE(PostMessageA(AgentWindow(), PADMSG_AUTOJUMP_WINDOW, kind, LPARAM(window)));
    ntsim::RunUntilIdle();
    EXPECT_EQ(Arms(), arms);
  }
  // `ms` after the tick that the set-up's jump came with.
  void AdvanceTo(LONGLONG ms) { ntsim::Advance(tick_ + ntsim::Ms(ms) - ntsim::Now()); }
  // The agent's jumps after the set-up's, with the time since that tick.
  std::vector<std::pair<LONGLONG, XY>> Jumps() const {
    std::vector<std::pair<LONGLONG, XY>> out;
    for (const auto &m : win32sim::CursorMoves())
      if (m.From == win32sim::CursorMove::Source::SetCursorPos && m.Time > tick_)
        out.push_back({(m.Time - tick_) / ntsim::kUnitsPerMs, At(m.At)});
    return out;
  }
  HWND Dialog() { return Window("dialog.exe", Popup("dialog", Rect(200, 100, 600, 500))).Handle(); }

  LONGLONG tick_ = 0;
};

struct KindCase {
  const char *Name;
  WPARAM Kind;
  std::vector<std::pair<LONGLONG, XY>> Jumps;
};

void PrintTo(const KindCase &c, std::ostream *os) { *os << c.Name; }

class AutoJumpKindTest : public AutoJumpTest, public ::testing::WithParamInterface<KindCase> {};

// Announced between two ticks: found at the next (100), settled at the
// three after it, the jump with the last (400). Kinds 1 and 4 go to the
// middle, kind 2 half a menu bar in from the top left corner.
TEST_P(AutoJumpKindTest, JumpsOnTheThirdTickAfterTheWindowWasFound) {
  HWND dialog = Dialog();
  AdvanceTo(50);
  Announce(GetParam().Kind, dialog);
  AdvanceTo(399);
  EXPECT_TRUE(Jumps().empty());
  AdvanceTo(1500);
  EXPECT_EQ(Jumps(), GetParam().Jumps);
}

INSTANTIATE_TEST_SUITE_P(Kinds, AutoJumpKindTest,
                         ::testing::Values(KindCase{"Middle", 1, {{400, {400, 300}}}},
                                           KindCase{"Corner", 2, {{400, {209, 109}}}},
                                           KindCase{"MiddleToo", 4, {{400, {400, 300}}}},
                                           KindCase{"KindZero", 0, {}}, KindCase{"KindThree", 3, {}},
                                           KindCase{"KindFive", 5, {}}),
                         [](const auto &info) { return std::string(info.param.Name); });

// A window that moves before its jump starts over from where it went.
TEST_F(AutoJumpTest, AWindowThatMovesStartsOver) {
  HWND dialog = Dialog();
  AdvanceTo(50);
  Announce(1, dialog);
  AdvanceTo(250);
  ASSERT_TRUE(SetWindowPos(dialog, nullptr, 250, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
  AdvanceTo(699);
  EXPECT_TRUE(Jumps().empty());
  AdvanceTo(1500);
  EXPECT_EQ(Jumps(), (std::vector<std::pair<LONGLONG, XY>>{{700, {450, 350}}}));
}

// Covered at its probe point it is not found; the 51st tick without it
// drops it, so that uncovering it later changes nothing.
TEST_F(AutoJumpTest, AWindowNotFoundFor51TicksIsDropped) {
  for (LONGLONG uncover : {5050, 5150}) {
    HWND dialog = Dialog();
    HWND cover = Window("tip.exe", Popup("tip", Rect(190, 90, 230, 130))).Handle();
    size_t before = Jumps().size();
    LONGLONG start = (ntsim::Now() - tick_) / ntsim::kUnitsPerMs / 100 * 100 + 100;
    AdvanceTo(start + 50);
    Announce(1, dialog);
    AdvanceTo(start + uncover);
    ASSERT_TRUE(SetWindowPos(cover, nullptr, 0, 0, 0, 0,
                             SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    AdvanceTo(start + 6000);
    auto jumps = Jumps();
    if (uncover == 5050) {
      // Found at the 51st tick, jumped three after it.
      ASSERT_EQ(jumps.size(), before + 1);
      EXPECT_EQ(jumps.back(), (std::pair<LONGLONG, XY>{start + 5400, {400, 300}}));
    } else {
      EXPECT_EQ(jumps.size(), before) << "dropped at the 51st tick";
    }
  }
}

// ---- The stored level ---------------------------------------------------------------------------

struct LevelCase {
  const char *Name;
  enum { Binary, Dword, NoValue, NoKey } Stored;
  ULONG Value;
  std::vector<int> Heard;  // by the library, after the link's -1
};

void PrintTo(const LevelCase &c, std::ostream *os) { *os << c.Name; }

class StoredLevelTest : public RegionTest, public ::testing::WithParamInterface<LevelCase> {};

// Only a binary level 0 to 3 is passed on; anything else leaves the
// library at the link's -1.
TEST_P(StoredLevelTest, OnlyABinaryLevelUpToThreeIsPassedOn) {
  const LevelCase &c = GetParam();
  Shell();
  std::string common = ntsim::registry::UserHive(Sid()) + "\\Software\\Velmor\\Tactra\\Common";
  switch (c.Stored) {
    case LevelCase::Binary:
      ntsim::registry::SetBinary(common, "AutoJump", {UCHAR(c.Value), 0, 0, 0});
      break;
    case LevelCase::Dword:
      ntsim::registry::SetDword(common, "AutoJump", c.Value);
      break;
    case LevelCase::NoValue:
      ntsim::registry::SetString(common, "Other", "1");
      break;
    case LevelCase::NoKey:
      break;
  }
  Start();
  std::vector<int> expected{-1};
  expected.insert(expected.end(), c.Heard.begin(), c.Heard.end());
  EXPECT_EQ(AutoJumpCalls(), expected);
}

INSTANTIATE_TEST_SUITE_P(Levels, StoredLevelTest,
                         ::testing::Values(LevelCase{"Zero", LevelCase::Binary, 0, {0}},
                                           LevelCase{"One", LevelCase::Binary, 1, {1}},
                                           LevelCase{"Two", LevelCase::Binary, 2, {2}},
                                           LevelCase{"Three", LevelCase::Binary, 3, {3}},
                                           LevelCase{"Five", LevelCase::Binary, 5, {}},
                                           LevelCase{"Dword", LevelCase::Dword, 2, {}},
                                           LevelCase{"NoValue", LevelCase::NoValue, 0, {}},
                                           LevelCase{"NoKey", LevelCase::NoKey, 0, {}}),
                         [](const auto &info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace agenttest
