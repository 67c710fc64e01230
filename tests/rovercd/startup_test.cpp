// The player's start: its dialog, toolbar, slider and Mute box as each
// system and machine has them, the AutoPlay command it parks, the start that
// finds no usable CD, the second start and the stale backup.
#include "player_fixture.h"

namespace rovercdtest {
namespace {

using StartTest = PlayerTest;

TEST_F(StartTest, ADiscInTheDriveGivesTheWholePlayer) {
  Prepare();
  PEPROCESS player = Start();
  ASSERT_NE(player, nullptr);
  HWND dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  auto info = win32sim::InspectWindow(dialog);
  EXPECT_TRUE(info->Style & WS_VISIBLE);
  EXPECT_TRUE(info->ExStyle & WS_EX_TOOLWINDOW);
  EXPECT_TRUE(info->ExStyle & WS_EX_TOPMOST);
  EXPECT_EQ(info->Process, player);

  auto toolbar = win32sim::InspectToolbar(Toolbar());
  ASSERT_TRUE(toolbar);
  EXPECT_EQ(toolbar->BitmapId, 110u);
  EXPECT_EQ(toolbar->Images, 8);
  EXPECT_EQ(toolbar->ImageSize.cx, 15);
  EXPECT_EQ(toolbar->ImageSize.cy, 10);
  ASSERT_EQ(toolbar->Buttons.size(), 11u);
  std::vector<std::pair<int, int>> buttons;  // command, image; separators as 0, -1
  for (const auto &b : toolbar->Buttons)
    buttons.push_back((b.Style & TBSTYLE_SEP) ? std::pair{0, -1} : std::pair{b.Command, b.Image});
  EXPECT_EQ(buttons, (std::vector<std::pair<int, int>>{{0, -1},
                                                       {CMD_PLAYPAUSE, 0},
                                                       {CMD_STOP, 1},
                                                       {CMD_EJECT, 2},
                                                       {0, -1},
                                                       {CMD_PREVIOUS, 3},
                                                       {CMD_SCANBACK, 4},
                                                       {CMD_SCANFWD, 5},
                                                       {CMD_NEXT, 6},
                                                       {0, -1},
                                                       {CMD_MIXER, 7}}));
  EXPECT_NE(toolbar->ToolTips, nullptr);
  for (int command = CMD_PLAYPAUSE; command <= CMD_MIXER; ++command)
    EXPECT_EQ(State(command), TBSTATE_ENABLED) << command;
  RECT r;
  GetWindowRect(Toolbar(), &r);
  EXPECT_EQ(r.right - r.left, 59);
  EXPECT_EQ(r.bottom - r.top, 20);

  EXPECT_EQ(Display(), "Track 1 of 5- 0:00 ");
  EXPECT_TRUE(IsWindowVisible(Item(IDC_DISPLAY)));
  EXPECT_TRUE(Enabled(IDC_MUTE));
  EXPECT_TRUE(Enabled(IDC_VOLUME));
  EXPECT_TRUE(Enabled(IDC_VOLUME_LABEL));
  auto slider = win32sim::InspectTrackbar(Item(IDC_VOLUME));
  ASSERT_TRUE(slider);
  EXPECT_EQ(slider->Min, 0);
  EXPECT_EQ(slider->Max, 16);
  EXPECT_EQ(slider->Pos, 0x8000 / 4095);

  // The device in TMSF time, the disc left as it was.
  EXPECT_EQ(Actions(), (std::vector<std::string>{"open", "set tmsf"}));
  EXPECT_EQ(mmsim::MciCalls().front().DeviceType, DWORD(MCI_DEVTYPE_CD_AUDIO));
  EXPECT_EQ(Where(), "1 0:00 stopped");

  // The shell's own play command is parked while the player runs.
  EXPECT_EQ(reg::GetValue(kPlayKey, ""), std::nullopt);
  EXPECT_EQ(reg::GetString(kPlayKey, "Backup"), kOtherPlayer);
}

TEST_F(StartTest, TheTooltipsAreTheProgramsStrings) {
  Prepare();
  Start();
  const std::vector<std::string> expected = {"Play / Pause CD",
                                             "Stop CD",
                                             "Eject CD",
                                             "Skip to previous track",
                                             "Scan backward through track",
                                             "Scan forward through track",
                                             "Skip to next track",
                                             "Sound Mixer"};
  for (int command = CMD_PLAYPAUSE; command <= CMD_MIXER; ++command)
    EXPECT_EQ(win32sim::ToolTipText(Toolbar(), command), expected[size_t(command - CMD_PLAYPAUSE)]);
}

}  // namespace
}  // namespace rovercdtest

namespace rovercdtest {
namespace {

// How the player starts on each system and machine.
struct StartCase {
  const char *Name;
  win32sim::Version Version = win32sim::kWindows98;
  bool Drive = true;
  bool VolumeDevice = true;
  bool Mixer = true;
  UINT FailingCommand = 0;  // an MCI command that fails at start
  bool PlayingElsewhere = false;
  // What follows.
  bool Runs = true;
  bool NotAvailableBox = false;
  bool MixerStarted = false;
  bool Slider = true, Mute = true;
  BYTE MixerButton = TBSTATE_ENABLED;
};
void PrintTo(const StartCase &c, std::ostream *os) { *os << c.Name; }

class StartTable : public PlayerTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartTable, ThePlayerFitsWhatTheMachineHas) {
  const StartCase &c = GetParam();
  PcSetup s;
  s.Version = c.Version;
  s.Drive = c.Drive;
  s.VolumeDevice = c.VolumeDevice;
  s.Mixer = c.Mixer;
  Prepare(s);
  if (c.FailingCommand) mmsim::FailMci(c.FailingCommand, MCIERR_HARDWARE);
  if (c.PlayingElsewhere) {
    // Another program plays the disc.
    MCI_OPEN_PARMSA open{};
    open.lpstrDeviceType = reinterpret_cast<LPCSTR>(ULONG_PTR(MCI_DEVTYPE_CD_AUDIO));
    ASSERT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID, DWORD_PTR(&open)), 0u);
    MCI_PLAY_PARMS play{};
    ASSERT_EQ(mciSendCommandA(open.wDeviceID, MCI_PLAY, 0, DWORD_PTR(&play)), 0u);
  }
  // The box is answered when it opens; the volume program ends at once.
  win32sim::ScriptMessageBox(IDOK);
  PEPROCESS player = Start();
  ASSERT_NE(player, nullptr);

  EXPECT_EQ(!win32sim::ProcessEnded(player), c.Runs);
  auto boxes = win32sim::MessageBoxes();
  ASSERT_EQ(boxes.size(), c.NotAvailableBox ? 1u : 0u);
  if (c.NotAvailableBox) {
    EXPECT_EQ(boxes[0].Text,
              "The CD player is not available.\n\nPlease make sure that the CD player is not being "
              "used by another application and that it is installed correctly.");
    EXPECT_EQ(boxes[0].Caption, "RoverCD");
    EXPECT_EQ(boxes[0].Type & MB_ICONMASK, UINT(MB_ICONWARNING));
  }
  std::vector<std::string> started;
  for (const auto &l : win32sim::Launches())
    if (l.Caller == player) started.push_back(l.CommandLine);
  EXPECT_EQ(started, c.MixerStarted ? std::vector<std::string>{MixerPath()} : std::vector<std::string>{});
  if (!c.Runs) {
    // Nothing was parked, so nothing needs putting back.
    EXPECT_EQ(reg::GetString(kPlayKey, ""), kOtherPlayer);
    EXPECT_EQ(reg::GetValue(kPlayKey, "Backup"), std::nullopt);
    EXPECT_EQ(mmsim::Drive().Opens, c.PlayingElsewhere ? 1 : 0);
    return;
  }
  EXPECT_EQ(Enabled(IDC_VOLUME), c.Slider);
  EXPECT_EQ(Enabled(IDC_VOLUME_LABEL), c.Slider);
  EXPECT_EQ(Enabled(IDC_MUTE), c.Mute);
  EXPECT_EQ(State(CMD_MIXER), c.MixerButton);
  EXPECT_EQ(State(CMD_EJECT), TBSTATE_ENABLED);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, StartTable,
    ::testing::Values(
        StartCase{.Name = "Windows98"},
        StartCase{.Name = "Windows95", .Version = win32sim::kWindows95},
        // NT keeps the slider and the Mute box off; its volume program is in system32.
        StartCase{.Name = "Windows2000", .Version = win32sim::kWindows2000, .Slider = false, .Mute = false},
        StartCase{.Name = "NoVolumeDevice", .VolumeDevice = false, .Slider = false,
                  .MixerButton = 0},
        StartCase{.Name = "NoVolumeProgram", .Mixer = false, .MixerButton = 0},
        StartCase{.Name = "NoDrive", .Drive = false, .VolumeDevice = false, .Runs = false,
                  .NotAvailableBox = true},
        StartCase{.Name = "NoDriveButAVolumeDevice", .Drive = false, .Runs = false,
                  .MixerStarted = true},
        StartCase{.Name = "NoDriveNoVolumeProgram", .Drive = false, .Mixer = false, .Runs = false},
        StartCase{.Name = "OpenFails", .VolumeDevice = false, .FailingCommand = MCI_OPEN,
                  .Runs = false, .NotAvailableBox = true},
        StartCase{.Name = "TimeFormatFails", .VolumeDevice = false, .FailingCommand = MCI_SET,
                  .Runs = false, .NotAvailableBox = true},
        // On NT a drive that plays for another program is not the player's.
        StartCase{.Name = "NtDrivePlayingElsewhere", .Version = win32sim::kWindows2000,
                  .VolumeDevice = false, .PlayingElsewhere = true, .Runs = false,
                  .NotAvailableBox = true},
        StartCase{.Name = "NinetyEightDrivePlayingElsewhere", .PlayingElsewhere = true}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(StartTest, ASecondStartEndsAtOnceWithoutAWindow) {
  Prepare();
  PEPROCESS first = Start();
  PEPROCESS second = pc_->Start(Shell(), "RoverCD.exe");
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(win32sim::ProcessEnded(second));
  EXPECT_EQ(win32sim::ProcessExitCode(second), 1u);
  EXPECT_TRUE(win32sim::WindowsOf(second).empty());
  EXPECT_FALSE(win32sim::ProcessEnded(first));
  EXPECT_EQ(mmsim::Drive().Opens, 1);
}

TEST_F(StartTest, AStaleBackupIsPutBackAndParkedAgain) {
  PcSetup s;
  s.AutoPlay = std::nullopt;
  Prepare(s);
  reg::SetString(kPlayKey, "Backup", kOtherPlayer);  // from a run that crashed
  Start();
  EXPECT_EQ(reg::GetValue(kPlayKey, ""), std::nullopt);
  EXPECT_EQ(reg::GetString(kPlayKey, "Backup"), kOtherPlayer);
  PostMessageA(Dialog(), WM_CLOSE, 0, 0);
  ntsim::RunUntilIdle();
  EXPECT_EQ(reg::GetString(kPlayKey, ""), kOtherPlayer);
  EXPECT_EQ(reg::GetValue(kPlayKey, "Backup"), std::nullopt);
}

// With no command to park at its start the player parks nothing at its end,
// though a command has come meanwhile.
TEST_F(StartTest, AnEndPutsBackButNeverParks) {
  PcSetup s;
  s.AutoPlay = std::nullopt;
  Prepare(s);
  Start();
  EXPECT_EQ(reg::ValueNames(kPlayKey), std::vector<std::string>{});
  reg::SetString(kPlayKey, "", kOtherPlayer);
  PostMessageA(Dialog(), WM_CLOSE, 0, 0);
  ntsim::RunUntilIdle();
  EXPECT_EQ(reg::GetString(kPlayKey, ""), kOtherPlayer);
  EXPECT_EQ(reg::GetValue(kPlayKey, "Backup"), std::nullopt);
}

}  // namespace
}  // namespace rovercdtest
