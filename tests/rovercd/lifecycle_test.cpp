// How the player ends: by its Cancel (Escape, the system menu), by the
// mixer button, or on Windows 9x by itself after 37.5 s alone; and what it
// leaves behind.
#include "player_fixture.h"

namespace rovercdtest {
namespace {

struct EndCase {
  const char *Name;
  win32sim::Version Version;
  enum class How { Escape, SystemClose, Enter } By;
  bool Ends = true;
  bool StopsTheDisc = false;
};
void PrintTo(const EndCase &c, std::ostream *os) { *os << c.Name; }

class EndTable : public PlayerTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndTable, TheUsersEndLeavesTheDiscPlayingExceptOnNt) {
  const EndCase &c = GetParam();
  PcSetup s;
  s.Version = c.Version;
  Prepare(s);
  PEPROCESS player = Start();
  Click(CMD_PLAYPAUSE);
  size_t from = ActionCount();
  win32sim::SetForeground(Dialog());
  ntsim::RunUntilIdle();
  switch (c.By) {
    case EndCase::How::Escape:
    case EndCase::How::Enter: {
      BYTE vk = c.By == EndCase::How::Escape ? VK_ESCAPE : VK_RETURN;
      PETHREAD t = win32sim::StartThread(win32sim::NewProcess("keys.exe", pc_->UserSid("alice"), c.Version), [vk] {
        keybd_event(vk, 0, 0, 0);
        keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
        return DWORD(0);
      });
      ntsim::RunUntil([t] { return ntsim::ThreadEnded(t); }, ntsim::Ms(1000));
      break;
    }
    case EndCase::How::SystemClose:
      PostMessageA(Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
  }
  ntsim::RunUntilIdle();
  EXPECT_EQ(win32sim::ProcessEnded(player), c.Ends);
  if (!c.Ends) return;
  std::vector<std::string> expected = {"set audio on", "close"};
  if (c.StopsTheDisc) expected.insert(expected.begin() + 1, "stop");
  EXPECT_EQ(Actions(from), expected);
  EXPECT_EQ(mmsim::Drive().What, c.StopsTheDisc ? mmsim::Mode::Stopped : mmsim::Mode::Playing);
  EXPECT_EQ(mmsim::Drive().Opens, 0);
  EXPECT_EQ(reg::GetString(kPlayKey, ""), kOtherPlayer);
  EXPECT_EQ(reg::GetValue(kPlayKey, "Backup"), std::nullopt);
  EXPECT_EQ(win32sim::ProcessExitCode(player), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EndTable,
    ::testing::Values(EndCase{"EscapeOn98", win32sim::kWindows98, EndCase::How::Escape},
                      EndCase{"SystemMenuOn98", win32sim::kWindows98, EndCase::How::SystemClose},
                      EndCase{"EscapeOn2000", win32sim::kWindows2000, EndCase::How::Escape, true, true},
                      // Enter reaches the hidden Close button, which does nothing.
                      EndCase{"EnterDoesNothing", win32sim::kWindows98, EndCase::How::Enter, false}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(PlayerTest, TheMixerButtonRunsTheVolumeControlThenEnds) {
  Prepare();
  bool mixerEnds = false;
  win32sim::RegisterBuiltInProgram("SNDVOL32.EXE", [&mixerEnds](HINSTANCE, LPSTR, int) {
    while (!mixerEnds) Sleep(1000);
    return 0;
  });
  PEPROCESS player = Start();
  Click(CMD_MIXER);
  Wait(5000);
  auto launches = win32sim::Launches();
  ASSERT_EQ(launches.back().Call, "CreateProcessA");
  EXPECT_EQ(launches.back().CommandLine, "C:\\WINDOWS\\SNDVOL32.EXE");
  // The player waits, hidden, and its display stands still.
  EXPECT_FALSE(win32sim::ProcessEnded(player));
  EXPECT_FALSE(IsWindowVisible(Dialog()));
  size_t polls = mmsim::MciCalls().size();
  Wait(3000);
  EXPECT_EQ(mmsim::MciCalls().size(), polls);
  mixerEnds = true;
  Wait(1000);
  EXPECT_TRUE(win32sim::ProcessEnded(player));
  EXPECT_EQ(reg::GetString(kPlayKey, ""), kOtherPlayer);
}

// Without the user the 9x player says "Autoplay" from its fourth idle tick
// and goes at its fifth, the disc playing on; anything the user does, a
// pause or the Mute box keeps it; on NT it stays.
struct IdleCase {
  const char *Name;
  win32sim::Version Version;
  enum class Doing { Nothing, MoveMouse, Pause, Mute } What;
  bool Closes;
};
void PrintTo(const IdleCase &c, std::ostream *os) { *os << c.Name; }

class IdleTable : public PlayerTest, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(IdleTable, AnIdlePlayerClosesOnlyOn9x) {
  const IdleCase &c = GetParam();
  PcSetup s;
  s.Version = c.Version;
  Prepare(s);
  // On 9x the disc plays already, so the player starts without the user
  // (NT's player would not take a playing drive).
  bool nt = c.Version.PlatformId == VER_PLATFORM_WIN32_NT;
  if (!nt) {
    MCI_OPEN_PARMSA open{};
    open.lpstrDeviceType = reinterpret_cast<LPCSTR>(ULONG_PTR(MCI_DEVTYPE_CD_AUDIO));
    ASSERT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID, DWORD_PTR(&open)), 0u);
    MCI_PLAY_PARMS play{};
    ASSERT_EQ(mciSendCommandA(open.wDeviceID, MCI_PLAY, 0, DWORD_PTR(&play)), 0u);
  }
  PEPROCESS player = Start();  // 300 ms in
  if (c.What == IdleCase::Doing::Pause) Click(CMD_PLAYPAUSE);
  if (c.What == IdleCase::Doing::Mute) {
    win32sim::ClickButton(Item(IDC_MUTE));
    ntsim::RunUntilIdle();
  }
  for (int tick = 1; tick <= 4; ++tick) {
    if (c.What == IdleCase::Doing::MoveMouse) PostMessageA(Dialog(), WM_MOUSEMOVE, 0, 0);
    Wait(7500);
  }
  bool autoplay = Display().find("Autoplay") != std::string::npos;
  EXPECT_EQ(autoplay, c.Closes);
  Wait(7500);
  EXPECT_EQ(win32sim::ProcessEnded(player), c.Closes);
  if (c.Closes) {
    EXPECT_EQ(mmsim::Drive().What, mmsim::Mode::Playing);
    EXPECT_EQ(reg::GetString(kPlayKey, ""), kOtherPlayer);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Users, IdleTable,
    ::testing::Values(IdleCase{"Alone98", win32sim::kWindows98, IdleCase::Doing::Nothing, true},
                      IdleCase{"MouseOn98", win32sim::kWindows98, IdleCase::Doing::MoveMouse, false},
                      IdleCase{"PausedOn98", win32sim::kWindows98, IdleCase::Doing::Pause, false},
                      IdleCase{"MutedOn98", win32sim::kWindows98, IdleCase::Doing::Mute, false},
                      IdleCase{"AloneOn2000", win32sim::kWindows2000, IdleCase::Doing::Nothing, false}),
    [](const auto &info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace rovercdtest
