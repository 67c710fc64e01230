// The player's commands on a disc: play and pause, stop, previous and next,
// the scans, eject, and what the display shows as the disc plays.
#include "player_fixture.h"

namespace rovercdtest {
namespace {

class CommandTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    Prepare();
    player_ = Start();
    ASSERT_NE(Dialog(), nullptr);
  }
  // Puts the drive at a place, playing or not, and lets the player see it.
  void At(int track, int minutes, int seconds, bool playing) {
    if (playing && mmsim::Drive().What != mmsim::Mode::Playing) Click(CMD_PLAYPAUSE);
    mmsim::SetPosition(track, minutes, seconds);
    Wait(300);
  }
  PEPROCESS player_ = nullptr;
};

TEST_F(CommandTest, PlayPausesResumesAndStopRewinds) {
  size_t from = ActionCount();
  Click(CMD_PLAYPAUSE);
  EXPECT_EQ(Where(), "1 0:00 playing");
  auto plays = mmsim::MciActions();
  EXPECT_EQ(plays.back().Callback, DWORD_PTR(Dialog()));
  mmsim::SetPosition(1, 1, 5);
  Wait(300);
  EXPECT_EQ(Display(), "Track 1 of 5- 1:05 ");
  Click(CMD_PLAYPAUSE);
  Wait(300);
  EXPECT_EQ(Where(), "1 1:05 paused");
  EXPECT_EQ(Display(), "Track 1 of 5- 1:05 (PAUSE)");
  Click(CMD_PLAYPAUSE);
  Wait(2000);
  EXPECT_EQ(Where(), "1 1:07 playing");
  EXPECT_EQ(Display(), "Track 1 of 5- 1:07 ");
  Click(CMD_STOP);
  Wait(300);
  EXPECT_EQ(Where(), "1 0:00 stopped");
  EXPECT_EQ(Display(), "Track 1 of 5- 0:00 ");
  EXPECT_EQ(Actions(from),
            (std::vector<std::string>{"play notify", "pause", "resume", "stop", "seek start"}));
}

// The display over a track's first minute and past it.
TEST_F(CommandTest, TheDisplayGivesTrackCountAndTime) {
  struct Row {
    int Track, Minutes, Seconds;
    const char *Text;
  };
  const Row rows[] = {{1, 0, 7, "Track 1 of 5- 0:07 "},
                      {2, 0, 10, "Track 2 of 5- 0:10 "},
                      {3, 3, 5, "Track 3 of 5- 3:05 "},
                      {5, 4, 59, "Track 5 of 5- 4:59 "}};
  for (const Row &r : rows) {
    mmsim::SetPosition(r.Track, r.Minutes, r.Seconds);
    Wait(300);
    EXPECT_EQ(Display(), r.Text);
  }
  // Each change shows once, at the tick that sees it.
  auto texts = win32sim::StaticTexts(Item(IDC_DISPLAY));
  ASSERT_GE(texts.size(), 5u);
  EXPECT_EQ(texts.front().Text, "Insert Audio CD");
  EXPECT_EQ(texts.back().Text, "Track 5 of 5- 4:59 ");
  EXPECT_EQ(texts[texts.size() - 2].Text, "Track 3 of 5- 3:05 ");
}

struct SkipCase {
  const char *Name;
  int Track, Minutes, Seconds;
  bool Playing;
  int Command;
  const char *After;  // where the drive is once the command is done
};
void PrintTo(const SkipCase &c, std::ostream *os) { *os << c.Name; }

class SkipTable : public CommandTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(SkipTable, PreviousAndNextGoToATracksStart) {
  const SkipCase &c = GetParam();
  At(c.Track, c.Minutes, c.Seconds, c.Playing);
  Click(c.Command);
  EXPECT_EQ(Where(), c.After);
  // A track change goes on playing; a stopped disc stays stopped.
  Wait(3000);
  mmsim::DriveState d = mmsim::Drive();
  EXPECT_EQ(d.What, c.Playing ? mmsim::Mode::Playing : mmsim::Mode::Stopped);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, SkipTable,
    ::testing::Values(
        SkipCase{"PreviousEarlyInTrackOne", 1, 0, 14, false, CMD_PREVIOUS, "5 0:00 stopped"},
        SkipCase{"PreviousLaterInTrackOne", 1, 0, 15, false, CMD_PREVIOUS, "1 0:00 stopped"},
        SkipCase{"PreviousEarlyInTrackThree", 3, 0, 5, true, CMD_PREVIOUS, "2 0:00 playing"},
        SkipCase{"PreviousAMinuteIn", 3, 1, 5, true, CMD_PREVIOUS, "3 0:00 playing"},
        SkipCase{"NextOnTheLast", 5, 2, 0, true, CMD_NEXT, "1 0:00 playing"},
        SkipCase{"NextStopped", 2, 1, 30, false, CMD_NEXT, "3 0:00 stopped"}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(CommandTest, AClickScansOneSecondAndHoldingThreeAPoll) {
  At(2, 2, 1, true);
  size_t from = ActionCount();
  Press(CMD_SCANBACK);
  Wait(300);
  // Held for one poll: 3 s back, the disc halted meanwhile (a seek stops it).
  EXPECT_EQ(Where(), "2 1:59 stopped");
  Release(CMD_SCANBACK);
  EXPECT_EQ(Where(), "2 1:58 stopped");
  Wait(300);
  EXPECT_EQ(Where(), "2 1:58 playing");
  EXPECT_EQ(Actions(from), (std::vector<std::string>{"pause", "seek 2:1:59", "seek 2:1:58", "play notify"}));

  At(2, 0, 59, true);
  Click(CMD_SCANFWD);
  EXPECT_EQ(Where(), "2 1:00 stopped");
  Wait(300);
  EXPECT_EQ(Where(), "2 1:00 playing");
  At(2, 0, 2, true);
  Press(CMD_SCANBACK);
  Wait(300);
  EXPECT_EQ(Where(), "2 0:00 playing");
}

// A scan moves a disc that is not playing and leaves it so; a scan back to
// a track's start plays on once, and stays playing after the release.
TEST_F(CommandTest, AScanResumesOnlyAPlayItPaused) {
  At(3, 1, 0, false);
  Click(CMD_SCANFWD);
  Wait(900);
  EXPECT_EQ(Where(), "3 1:01 stopped");
  At(3, 0, 1, true);
  Click(CMD_SCANBACK);
  Wait(900);
  EXPECT_EQ(mmsim::Drive().What, mmsim::Mode::Playing);
  EXPECT_EQ(Display().find("(PAUSE)"), std::string::npos);
  // A disc the user paused stays paused.
  Click(CMD_PLAYPAUSE);
  Click(CMD_SCANFWD);
  Wait(900);
  EXPECT_EQ(mmsim::Drive().What, mmsim::Mode::Stopped);
  EXPECT_NE(Display().find("(PAUSE)"), std::string::npos);
}

TEST_F(CommandTest, EjectOpensAndClosesTheDoor) {
  Click(CMD_EJECT);
  EXPECT_TRUE(mmsim::Drive().DoorOpen);
  Wait(300);
  EXPECT_EQ(Display(), "Insert Audio CD");
  for (int command : {CMD_PLAYPAUSE, CMD_STOP, CMD_PREVIOUS, CMD_SCANBACK, CMD_SCANFWD, CMD_NEXT})
    EXPECT_EQ(State(command), 0) << command;
  EXPECT_EQ(State(CMD_EJECT), TBSTATE_ENABLED);
  EXPECT_EQ(State(CMD_MIXER), TBSTATE_ENABLED);
  // Its second click closes what it opened, and the disc is back, stopped.
  Click(CMD_EJECT);
  Wait(300);
  EXPECT_FALSE(mmsim::Drive().DoorOpen);
  EXPECT_EQ(Where(), "1 0:00 stopped");
  EXPECT_EQ(Display(), "Track 1 of 5- 0:00 ");
  EXPECT_EQ(State(CMD_PLAYPAUSE), TBSTATE_ENABLED);
}

TEST_F(CommandTest, ADoorOpenedByHandIsOpenedAgainFirst) {
  mmsim::EjectDisc();
  Wait(300);
  size_t from = ActionCount();
  Click(CMD_EJECT);
  Click(CMD_EJECT);
  EXPECT_EQ(Actions(from), (std::vector<std::string>{"set door open", "set door closed"}));
}

// A disc that comes is stopped at its start; one that goes takes the disc
// buttons with it.
TEST_F(CommandTest, DiscsThatComeAndGo) {
  mmsim::EjectDisc();
  Wait(300);
  EXPECT_EQ(Display(), "Insert Audio CD");
  EXPECT_EQ(State(CMD_PLAYPAUSE), 0);
  mmsim::InsertDisc(mmsim::Disc{{{100}, {100}}});
  // Someone else's AutoPlay would start it at once.
  MCI_OPEN_PARMSA open{};
  open.lpstrDeviceType = reinterpret_cast<LPCSTR>(ULONG_PTR(MCI_DEVTYPE_CD_AUDIO));
  ASSERT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID, DWORD_PTR(&open)), 0u);
  MCI_PLAY_PARMS play{};
  mciSendCommandA(open.wDeviceID, MCI_PLAY, 0, DWORD_PTR(&play));
  Wait(300);
  EXPECT_EQ(Where(), "1 0:00 stopped");
  EXPECT_EQ(Display(), "Track 1 of 2- 0:00 ");
  EXPECT_EQ(State(CMD_PLAYPAUSE), TBSTATE_ENABLED);

  // Unannounced, a disc is found by the poll within 2.4 s.
  mmsim::EjectDisc();
  Wait(300);
  mmsim::InsertDisc(AudioDisc(), false);
  Wait(2400);
  EXPECT_EQ(Display(), "Track 1 of 5- 0:00 ");

  // A data disc in place of an audio disc is no audio disc.
  mmsim::EjectDisc(false);
  mmsim::InsertDisc(DataDisc());
  Wait(300);
  EXPECT_EQ(Display(), "Insert Audio CD");
  EXPECT_EQ(State(CMD_PLAYPAUSE), 0);
}

TEST_F(CommandTest, PlayToTheEndRewindsToTrackOne) {
  At(5, 4, 50, true);
  Wait(11000);
  EXPECT_EQ(Where(), "1 0:00 stopped");
  auto notes = mmsim::Notifications();
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back().Flags, WPARAM(MCI_NOTIFY_SUCCESSFUL));
  EXPECT_EQ(notes.back().Window, Dialog());
  EXPECT_EQ(Display(), "Track 1 of 5- 0:00 ");
}

TEST_F(CommandTest, MuteSwitchesTheDiscsAudio) {
  win32sim::ClickButton(Item(IDC_MUTE));
  ntsim::RunUntilIdle();
  EXPECT_EQ(IsDlgButtonChecked(Dialog(), IDC_MUTE), UINT(BST_CHECKED));
  EXPECT_FALSE(mmsim::Drive().AudioOn);
  win32sim::ClickButton(Item(IDC_MUTE));
  ntsim::RunUntilIdle();
  EXPECT_TRUE(mmsim::Drive().AudioOn);
}

TEST_F(CommandTest, TheSliderSetsBothChannels) {
  struct Row {
    int Position;
    DWORD Volume;
  };
  for (const Row &r : {Row{16, 0xFFFFFFFF}, Row{1, 0x10001000}, Row{0, 0}, Row{8, 0x80008000}}) {
    win32sim::DragTrackbar(Item(IDC_VOLUME), r.Position);
    ntsim::RunUntilIdle();
    EXPECT_EQ(mmsim::AuxVolume(0), r.Volume) << r.Position;
    EXPECT_EQ(mmsim::AuxVolumeSets().back().Volume, r.Volume) << r.Position;
  }
}

}  // namespace
}  // namespace rovercdtest
