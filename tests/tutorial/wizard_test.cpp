// The wizard: its eight pages in order, the buttons each page leaves
// enabled, the Close button, the Run value and the control panel at the end.
#include <gtest/gtest.h>

#include "tutorial_fixture.h"

using namespace tutorialtest;

namespace {

bool Enabled(HWND h) { return h != nullptr && IsWindowEnabled(h) && IsWindowVisible(h); }

std::string Text(HWND h) {
  char text[64] = "";
  GetWindowTextA(h, text, sizeof text);
  return text;
}

}  // namespace

TEST_F(TutorialTest, EightPagesWithNextAndBackAndACloseButton) {
  ASSERT_TRUE(Start());
  auto info = Info();
  ASSERT_EQ(info.Pages.size(), 8u);
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(info.Pages[i].Template, "#" + std::to_string(107 + i));
  for (const auto &p : info.Pages) EXPECT_EQ(p.Flags & PSP_HASHELP, 0u);
  EXPECT_EQ(Button(IDHELP), nullptr) << "no page shows a Help button";
  EXPECT_EQ(Text(Button(IDCANCEL)), "Close");

  struct Row {
    int Page;
    bool Back, Next;
  };
  // Welcome enables Next only; the lessons keep what the page before left;
  // More Hints enables Back only; there is no Finish anywhere.
  const Row forward[] = {{0, false, true}, {1, true, true}, {2, true, true}, {3, true, true},
                         {4, true, true},  {5, true, true}, {6, true, true}, {7, true, false}};
  for (const Row &r : forward) {
    GoTo(r.Page);
    ASSERT_EQ(Info().Current, r.Page);
    EXPECT_EQ(Enabled(Button(ID_PSBACK)), r.Back) << r.Page;
    EXPECT_EQ(Enabled(Button(ID_PSNEXT)), r.Next) << r.Page;
    EXPECT_FALSE(Enabled(Button(ID_PSFINISH))) << r.Page;
  }
  GoTo(6);
  EXPECT_TRUE(Enabled(Button(ID_PSBACK)));
  EXPECT_TRUE(Enabled(Button(ID_PSNEXT))) << "leaving More Hints gives Next back";
  GoTo(0);
  EXPECT_FALSE(Enabled(Button(ID_PSBACK)));
  Close();
  EXPECT_TRUE(win32sim::ProcessEnded(process_));
  EXPECT_EQ(win32sim::ProcessExitCode(process_), 0u);
}

// The control panel opens only when More Hints was shown and its box left on.
TEST_F(TutorialTest, ControlPanelOnlyFromTheLastPageWithItsBoxOn) {
  struct Case {
    const char *Name;
    int LastPage;
    bool ClearBox;
    size_t Launches;
  };
  const Case cases[] = {
      {"closed on Welcome", 0, false, 0},
      {"closed on the last lesson", 6, false, 0},
      {"last page shown, box left on", 7, false, 1},
      {"last page shown, box cleared", 7, true, 0},
      {"last page shown, then back to a lesson", -6, false, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    win32sim::ClearLaunches();
    ASSERT_TRUE(Start());
    GoTo(c.LastPage < 0 ? 7 : c.LastPage);
    if (c.ClearBox) win32sim::ClickButton(GetDlgItem(Page(), 1002));
    if (c.LastPage < 0) GoTo(-c.LastPage);
    ntsim::RunUntilIdle();
    EXPECT_EQ(ControlPanelLaunches(), 0u) << "nothing opens before the wizard closes";
    Close();
    EXPECT_TRUE(win32sim::ProcessEnded(process_));
    EXPECT_EQ(ControlPanelLaunches(), c.Launches);
  }
}

TEST_F(TutorialTest, WelcomeBoxFollowsAndSettlesTheRunValue) {
  const std::string path = "C:\\Program Files\\Tactra\\tutorial.exe";
  simregistry::CreateKey(kRunKey);
  // Absent: the box starts clear; closing leaves it absent.
  ASSERT_TRUE(Start());
  EXPECT_EQ(IsDlgButtonChecked(Page(), 1000), 0u);
  Close();
  EXPECT_FALSE(simregistry::GetValue(kRunKey, "VelmorTutorial").has_value());

  // Checked: the program's full path, without a terminating NUL.
  ASSERT_TRUE(Start());
  win32sim::ClickButton(GetDlgItem(Page(), 1000));
  ntsim::RunUntilIdle();
  Close();
  auto value = simregistry::GetValue(kRunKey, "VelmorTutorial");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->Type, ULONG(REG_SZ));
  EXPECT_EQ(value->Data.size(), path.size() * 2) << "stored without its terminating NUL";
  EXPECT_EQ(simregistry::GetString(kRunKey, "VelmorTutorial"), path);

  // Present: the box starts checked; clearing it deletes the value.
  ASSERT_TRUE(Start());
  EXPECT_EQ(IsDlgButtonChecked(Page(), 1000), 1u);
  win32sim::ClickButton(GetDlgItem(Page(), 1000));
  ntsim::RunUntilIdle();
  Close();
  EXPECT_FALSE(simregistry::GetValue(kRunKey, "VelmorTutorial").has_value());
}
