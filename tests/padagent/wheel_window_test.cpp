// The agent's window as other programs see it: the wheel-support messages,
// the wheel lines read from the user's desktop settings, the control
// panel's change with its broadcast, and the numbers it leaves to the
// default handling.
#include "agent_fixture.h"

#include <cstring>

#include "simregistry.h"

namespace agenttest {
namespace {

// Plays the other programs around the agent: Ask sends messages from a client process of the same
// user, and WriteLines changes the setting through the registry API from another.
class WheelWindowTest : public AgentTest {
 protected:
  // Sends `msg` to the agent window from a program of the same user.
  LRESULT Ask(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    // Made at the first question and kept for the later ones, so a test that asks nothing starts
    // no client process.
    if (client_ == nullptr) client_ = std::make_unique<win32sim::TestWindow>(win32sim::NewProcess("client.exe", Sid()));
    // No test expects this value, so a send that never came back cannot pass for a reply of 0.
    LRESULT result = -12345;
    EXPECT_TRUE(client_->Run([&] { result = SendMessageA(AgentWindow(), msg, wParam, lParam); }));
    return result;
  }
  std::string DesktopKey() { return ntsim::registry::UserHive(Sid()) + "\\Control Panel\\desktop"; }
  // The value as a program of the user writes it, in its ANSI form.
  void WriteLines(DWORD type, const std::string &data) {
    // The type and data are captured by value because the wait below gives up after a second, and
    // the thread may outlive this call.
    PETHREAD t = win32sim::StartThread(win32sim::NewProcess("mouseprops.exe", Sid()), [type, data] {
      HKEY key;
      if (RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\desktop", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          &key, nullptr) != ERROR_SUCCESS)
        return DWORD(1);
      // Writes exactly the bytes given and adds no terminating zero, so a case can store text
      // without one.
      RegSetValueExA(key, "WheelScrollLines", 0, type, reinterpret_cast<const BYTE *>(data.data()),
                     DWORD(data.size()));
      RegCloseKey(key);
      return DWORD(0);
    });
    ntsim::RunUntil([t] { return ntsim::ThreadEnded(t); }, ntsim::Ms(1000));
  }
  void HaltSystem() override {
    // The client's window belongs to the simulated machine, so it goes before the base class halts
    // that machine.
    client_.reset();
    AgentTest::HaltSystem();
  }
  std::unique_ptr<win32sim::TestWindow> client_;
};

TEST_F(WheelWindowTest, AnswersTheWheelSupportMessages) {
  ASSERT_NE(StartAgent(), nullptr);
  EXPECT_EQ(Ask(RegisterWindowMessageA("MSH_WHEELSUPPORT_MSG")), 1);
  EXPECT_EQ(Ask(RegisterWindowMessageA("MSWHEEL_ROLLMSG"), 120, 0), 0);
  EXPECT_EQ(Ask(RegisterWindowMessageA("MSH_SCROLL_LINES_MSG")), 3);
}

// Text and Bytes are written alike, as REG_SZ with the bytes of Data; the two names only tell the
// reader whether the data is a plain terminated string. The other forms ignore Data.
struct LinesCase {
  const char *Name;
  enum { Missing, KeyMissing, Text, Bytes, Dword } Form;
  std::string Data;
  UINT32 Lines;
};

class WheelLinesTable : public WheelWindowTest, public ::testing::WithParamInterface<LinesCase> {};

// The setting is changed after the agent has started and no message announces it, so the reply
// must follow the value as it stands when the question comes.
TEST_P(WheelLinesTable, ReadsTheDigitsAtTheStart) {
  const LinesCase &c = GetParam();
  ASSERT_NE(StartAgent(), nullptr);
  if (c.Form == LinesCase::KeyMissing) ntsim::registry::DeleteKey(DesktopKey());
  if (c.Form == LinesCase::Missing) ntsim::registry::DeleteValue(DesktopKey(), "WheelScrollLines");
  if (c.Form == LinesCase::Text || c.Form == LinesCase::Bytes) WriteLines(REG_SZ, c.Data);
  // The explicit length keeps the zero bytes in the string. The expected answer is 0 and not 3:
  // the value's first byte is 3, not the digit character.
  if (c.Form == LinesCase::Dword) WriteLines(REG_DWORD, std::string("\x03\0\0\0", 4));
  // The cast keeps the low 32 bits, so page mode compares as 4294967295 whatever the width and
  // sign of LRESULT.
  EXPECT_EQ(UINT32(Ask(RegisterWindowMessageA("MSH_SCROLL_LINES_MSG"))), c.Lines);
}

// A missing value and one of 17 bytes both give the default of 3, while 16 bytes are still read
// and their number is capped at 4294967295. Text without leading digits gives 0, not the default.
// Strings with zeros inside carry their length, or they would be cut at the first one.
INSTANTIATE_TEST_SUITE_P(
    Values, WheelLinesTable,
    ::testing::Values(LinesCase{"NoKey", LinesCase::KeyMissing, "", 3},
                      LinesCase{"NoValue", LinesCase::Missing, "", 3},
                      LinesCase{"Five", LinesCase::Text, std::string("5\0", 2), 5},
                      LinesCase{"BlanksThenDigits", LinesCase::Text, std::string("  12ab\0", 7), 12},
                      // The control panel's form: the text, its zero and padding, 11 bytes.
                      LinesCase{"PanelsElevenBytes", LinesCase::Bytes, std::string("3\0\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xCC", 11), 3},
                      LinesCase{"NoZeroAtAll", LinesCase::Bytes, "42", 42},
                      LinesCase{"PageMode", LinesCase::Text, std::string("4294967295\0", 11), 4294967295u},
                      LinesCase{"Beyond32Bits", LinesCase::Text, std::string("99999999999\0", 12), 4294967295u},
                      LinesCase{"Empty", LinesCase::Text, std::string("\0", 1), 0},
                      LinesCase{"Letters", LinesCase::Text, std::string("abc\0", 4), 0},
                      LinesCase{"NoSign", LinesCase::Text, std::string("-1\0", 3), 0},
                      LinesCase{"SeventeenBytes", LinesCase::Bytes, std::string(17, '1'), 3},
                      LinesCase{"SixteenBytes", LinesCase::Bytes, std::string(16, '1'), 4294967295u},
                      LinesCase{"ADword", LinesCase::Dword, "", 0}),
    [](const auto &info) { return std::string(info.param.Name); });

// Broadcasts counts only those caused by the control panel's message, not the one an agent on the
// NT family sends at its start.
struct PanelCase {
  const char *Name;
  win32sim::Version Platform;
  bool Changed;
  size_t Broadcasts;
};

class ControlPanelTable : public WheelWindowTest, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(ControlPanelTable, BroadcastsOnlyAChangeOnTheNtFamily) {
  const PanelCase &c = GetParam();
  // Stored before the agent starts, so that it begins from a known 3 and the later 8 is a real
  // change.
  ntsim::registry::SetString(ntsim::registry::UserHive(pc_->UserSid("alice")) + "\\Control Panel\\desktop",
                             "WheelScrollLines", "3");
  PEPROCESS agent = StartAgent(c.Platform);
  ASSERT_NE(agent, nullptr);
  size_t atStart = WheelBroadcasts(agent);
  // Only the registry changes here; the agent hears of it through the control panel's message on
  // the next line.
  if (c.Changed) ntsim::registry::SetString(DesktopKey(), "WheelScrollLines", "8");
  EXPECT_EQ(Ask(RegisterWindowMessageA("TactraControlPanel")), 0);
  EXPECT_EQ(WheelBroadcasts(agent) - atStart, c.Broadcasts);
  // The new number is answered on Windows 98 too, where the change brings no broadcast.
  EXPECT_EQ(UINT32(Ask(RegisterWindowMessageA("MSH_SCROLL_LINES_MSG"))), c.Changed ? 8u : 3u);
}

INSTANTIATE_TEST_SUITE_P(Platforms, ControlPanelTable,
                         ::testing::Values(PanelCase{"W2000Same", win32sim::kWindows2000, false, 0},
                                           PanelCase{"W2000Changed", win32sim::kWindows2000, true, 1},
                                           PanelCase{"NT4Changed", win32sim::kWindowsNT4, true, 1},
                                           PanelCase{"W98Changed", win32sim::kWindows98, true, 0}),
                         [](const auto &info) { return std::string(info.param.Name); });

// The broadcast waits for no hung window of another program: the agent
// still gets to its loop and its driver wait.
TEST_F(WheelWindowTest, AHungWindowElsewhereDoesNotHoldTheStartUp) {
  win32sim::TestWindow hung(win32sim::NewProcess("frozen.exe", pc_->UserSid("alice")));
  // Hung before the agent starts, so that the broadcast at its start already meets a window that
  // does not answer.
  win32sim::SetHung(hung.Thread(), true);
  testsupport::DriverSpy spy;
  PEPROCESS agent = StartAgent();
  ntsim::Advance(ntsim::Ms(500));
  // One armed wait within 500 ms shows that the event thread got through to the driver despite the
  // hung window.
  EXPECT_EQ(spy.Count(IOCTL_PAD_WAIT_EVENT, WAIT_ARM), 1u);
  bool found = false;
  for (const auto &b : win32sim::Broadcasts()) {
    if (b.ProcessId != ntsim::ProcessId(agent) || b.Msg != WM_SETTINGCHANGE) continue;
    found = true;
    EXPECT_EQ(b.How, win32sim::BroadcastRecord::Kind::SendTimeout);
    EXPECT_TRUE(b.Flags & SMTO_ABORTIFHUNG);
    EXPECT_GE(b.Finished, 0);
  }
  EXPECT_TRUE(found);
  // Lets the thread answer again before the window object is destroyed at the end of the test.
  win32sim::SetHung(hung.Thread(), false);
}

// The numbers between the driver's events that name nothing go to the
// default handling; the named ones do not.
TEST_F(WheelWindowTest, UnnamedNumbersGoToTheDefaultHandling) {
  ASSERT_NE(StartAgent(), nullptr);
  const UINT unnamed[] = {0x503, 0x505, 0x50A, 0x50F, 0x511, 0x517, 0x519, 0x51F};
  for (UINT msg : unnamed) Ask(msg);
  // A named number, sent last: it must not turn up in the list compared below.
  Ask(PADMSG_SETAUTOJUMP, 1);
  std::vector<UINT> defaulted;
  for (const auto &call : win32sim::DefWindowProcCalls())
    if (call.Window == AgentWindow() && call.Msg >= 0x500 && call.Msg <= 0x520) defaulted.push_back(call.Msg);
  // Compares order and number as well, so a message passed on twice fails just like one that was
  // swallowed.
  EXPECT_EQ(defaulted, std::vector<UINT>(std::begin(unnamed), std::end(unnamed)));
}

// The control panel's AutoJump level goes to the library, whose answer is
// the reply; no event is released by it.
TEST_F(WheelWindowTest, SetAutoJumpAnswersWhatTheLibraryAnswers) {
  ASSERT_NE(StartAgent(), nullptr);
  // Created after the start, so the agent's first wait is not counted and a count of 0 below means
  // that no further one was made.
  testsupport::DriverSpy spy;
  // 77 differs from the level sent, so the reply cannot be the argument handed back.
  tactoapi::AnswerSetAutoJump(77);
  EXPECT_EQ(Ask(PADMSG_SETAUTOJUMP, 2), 77);
  // The last call is the one to look at, because the agent already set a level of -1 when it
  // started.
  EXPECT_EQ(AutoJumpCalls().back(), 2);
  // Gives the event thread time to ask again, had the message wrongly released it.
  ntsim::Advance(ntsim::Ms(200));
  EXPECT_EQ(spy.Count(IOCTL_PAD_WAIT_EVENT, WAIT_ARM), 0u);
}

}  // namespace
}  // namespace agenttest
