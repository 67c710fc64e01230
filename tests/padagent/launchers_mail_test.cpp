// The e-mail action's three ways, in order: the Netscape browser after the
// one question the agent asks (its answer kept as "UseNetscapeEmail"), the
// default client's command (as it is, through the shell, then expanded and
// split), and the system's mailto command. While the question is open the
// event pump waits.
#include "action_fixture.h"

namespace agenttest {
namespace {

const char *kNetscape = "\"C:\\Program Files\\Netscape\\Communicator\\Program\\netscape.exe\" -h \"%1\"";
const char *kNetscapePath = "C:\\Program Files\\Netscape\\Communicator\\Program\\netscape.exe";
const char *kExplorer = "\"C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE\" -nohome";
const char *kOutlook = "\"C:\\Program Files\\Outlook Express\\msimn.exe\" /mail";
const char *kOutlookMailto = "\"C:\\Program Files\\Outlook Express\\msimn.exe\" /mailurl:%1";

enum class Stored { Missing, Yes, No, Dword, Text01 };

struct Client {
  std::string Name;
  std::string Mailto;  // its Protocols\mailto command; empty: none
  std::string Open;    // its shell\open\command
};

// One start the shell was asked for: its file (as passed), its parameters,
// its class.
struct ShellCall {
  std::optional<std::string> File;
  std::optional<std::string> Parameters;
  std::optional<std::string> Class;
  bool operator==(const ShellCall &) const = default;
};
void PrintTo(const ShellCall &c, std::ostream *os) {
  *os << "{" << c.File.value_or("(null)") << " | " << c.Parameters.value_or("(null)") << " | "
      << c.Class.value_or("(null)") << "}";
}

struct MailCase {
  const char *Name;
  const char *Browser;
  Stored Answer;
  int Reply;  // to the question, when it is asked
  const char *ClientName;  // the default value of HKLM "SOFTWARE\Clients\Mail"; null: none
  std::vector<Client> Clients;
  const char *Mailto;  // HKCR "mailto\shell\open\command"; null: none
  std::vector<std::string> Failing;  // programs that will not start
  std::vector<std::pair<std::string, UINT>> ShellResults;
  // Expected.
  bool Asked;
  std::optional<std::string> StoredAfter;
  std::vector<std::string> WinExecs;
  std::vector<ShellCall> Shell;
  // What WinExec answers for a program that pretends to start.
  std::vector<std::pair<std::string, UINT>> WinExecResults = {};
};
void PrintTo(const MailCase &c, std::ostream *os) { *os << c.Name; }

class MailTable : public ActionTest, public ::testing::WithParamInterface<MailCase> {
 protected:
  void Arrange(const MailCase &c) {
    if (c.Browser) reg::SetString(Classes("http\\shell\\open\\command"), "", c.Browser);
    switch (c.Answer) {
      case Stored::Missing: break;
      case Stored::Yes: reg::SetValue(UserKey(""), "UseNetscapeEmail", REG_SZ, u"1", 2); break;
      case Stored::No: reg::SetValue(UserKey(""), "UseNetscapeEmail", REG_SZ, u"0", 2); break;
      case Stored::Dword: reg::SetDword(UserKey(""), "UseNetscapeEmail", 1); break;
      case Stored::Text01: reg::SetString(UserKey(""), "UseNetscapeEmail", "01"); break;
    }
    if (c.ClientName) reg::SetString(Machine("Software\\Clients\\Mail"), "", c.ClientName);
    for (const Client &client : c.Clients) {
      std::string key = Machine("Software\\Clients\\Mail\\" + client.Name);
      if (!client.Mailto.empty())
        reg::SetString(key + "\\Protocols\\mailto\\shell\\open\\command", "", client.Mailto);
      reg::SetString(key + "\\shell\\open\\command", "", client.Open);
    }
    if (c.Mailto) reg::SetString(Classes("mailto\\shell\\open\\command"), "", c.Mailto);
    for (const std::string &program : c.Failing)
      win32sim::SetLaunchResult(program, {win32sim::LaunchResult::Outcome::Fail, ERROR_FILE_NOT_FOUND, 0});
    for (const auto &[target, result] : c.ShellResults) win32sim::SetShellExecuteResult(target, result);
    for (const auto &[program, result] : c.WinExecResults)
      win32sim::SetLaunchResult(program, {win32sim::LaunchResult::Outcome::Pretend, ERROR_FILE_NOT_FOUND, result});
    if (c.Asked) win32sim::ScriptMessageBox(c.Reply, ntsim::Ms(50));
  }
};

TEST_P(MailTable, TriesEachWayInTurnUntilOneStarts) {
  const MailCase &c = GetParam();
  Begin(win32sim::kWindows2000, 26);
  Arrange(c);
  PressButton1();
  Effects e = Seen();
  ASSERT_EQ(e.Boxes.size(), c.Asked ? 1u : 0u);
  if (c.Asked) {
    const auto &box = e.Boxes[0];
    EXPECT_EQ(box.Owner, nullptr);
    EXPECT_EQ(box.Caption, "Rover Heron E-MAIL Hot Button");
    EXPECT_EQ(box.Type, UINT(MB_YESNO | MB_TOPMOST));
    EXPECT_EQ(box.Text,
              "Rover Heron has determined that you are using the Netscape Browser for your default 'WWW' Hot "
              "Button assignment.\n\n Would you also like to use Netscape E-MAIL as your default 'E-MAIL' Hot "
              "Button assignment?\n\nNOTE: Selecting 'Use Defaults' in the Rover Heron's 'Taps and Buttons' "
              "page of the Mouse control panel will reset this selection.\n\n");
  }
  auto stored = reg::GetValue(UserKey(""), "UseNetscapeEmail");
  if (c.StoredAfter) {
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Type, ULONG(REG_SZ));
    // One character, no terminator.
    EXPECT_EQ(stored->Data, (std::vector<UCHAR>{UCHAR((*c.StoredAfter)[0]), 0}));
  } else if (c.Answer == Stored::Missing) {
    EXPECT_FALSE(stored);
  }
  EXPECT_EQ(e.WinExecs, c.WinExecs);
  std::vector<ShellCall> calls;
  for (const auto &r : e.Shell) calls.push_back({r.File, r.Parameters, r.Class});
  EXPECT_EQ(calls, c.Shell);
  EXPECT_EQ(ArmsSinceForget(), 1u);
}

const std::string kOE = "C:\\Program Files\\Outlook Express\\msimn.exe";
const Client kOutlookClient{"Outlook Express", kOutlookMailto, kOutlook};

INSTANTIATE_TEST_SUITE_P(
    Ways, MailTable,
    ::testing::Values(
        // The question, once; the answer kept as one character.
        MailCase{"NetscapeAskedYes", kNetscape, Stored::Missing, IDYES, "Outlook Express", {kOutlookClient},
                 nullptr, {}, {}, true, "1", {}, {{kNetscapePath, "-mail", std::nullopt}}},
        MailCase{"NetscapeAskedNo", kNetscape, Stored::Missing, IDNO, "Outlook Express", {kOutlookClient},
                 nullptr, {}, {}, true, "0", {kOutlook}, {}},
        MailCase{"NetscapeStoredYes", kNetscape, Stored::Yes, 0, "Outlook Express", {kOutlookClient}, nullptr,
                 {}, {}, false, std::nullopt, {}, {{kNetscapePath, "-mail", std::nullopt}}},
        MailCase{"NetscapeStoredNo", kNetscape, Stored::No, 0, "Outlook Express", {kOutlookClient}, nullptr, {},
                 {}, false, std::nullopt, {kOutlook}, {}},
        MailCase{"NetscapeStoredAsNumberText", kNetscape, Stored::Text01, 0, "Outlook Express",
                 {kOutlookClient}, nullptr, {}, {}, false, std::nullopt, {}, {{kNetscapePath, "-mail", std::nullopt}}},
        // Not text: not asked yet.
        MailCase{"NetscapeStoredAsDword", kNetscape, Stored::Dword, IDYES, "Outlook Express", {kOutlookClient},
                 nullptr, {}, {}, true, "1", {}, {{kNetscapePath, "-mail", std::nullopt}}},
        MailCase{"OtherBrowserIsNotAsked", kExplorer, Stored::Missing, 0, "Outlook Express", {kOutlookClient},
                 nullptr, {}, {}, false, std::nullopt, {kOutlook}, {}},
        MailCase{"NetscapeThatWillNotStart", kNetscape, Stored::Yes, 0, "Outlook Express", {kOutlookClient},
                 nullptr, {"netscape.exe"}, {}, false, std::nullopt, {kOutlook},
                 {{kNetscapePath, "-mail", std::nullopt}}},
        // The default client: as it is, through the shell, then expanded and split.
        MailCase{"ClientThroughTheShell", kExplorer, Stored::Missing, 0, "Outlook Express", {kOutlookClient},
                 nullptr, {"msimn.exe"}, {{kOE, 42}}, false, std::nullopt, {kOutlook}, {{kOutlook, std::nullopt, std::nullopt}}},
        // WinExec has started the program at 32 already, not at 31.
        MailCase{"WinExecAnswering32HasStarted", kExplorer, Stored::Missing, 0, "Outlook Express", {kOutlookClient},
                 nullptr, {}, {}, false, std::nullopt, {kOutlook}, {}, {{"msimn.exe", 32}}},
        MailCase{"WinExecAnswering31HasNot", kExplorer, Stored::Missing, 0, "Outlook Express", {kOutlookClient},
                 nullptr, {}, {}, false, std::nullopt, {kOutlook}, {{kOutlook, std::nullopt, std::nullopt}},
                 {{"msimn.exe", 31}}},
        // 32 is a failure: the next way is tried.
        MailCase{"ShellAnswering32IsAFailure", kExplorer, Stored::Missing, 0, "Outlook Express",
                 {kOutlookClient}, nullptr, {"msimn.exe"}, {{kOE, 32}}, false, std::nullopt, {kOutlook},
                 {{kOutlook, std::nullopt, std::nullopt},
                  {"\"C:\\Program Files\\Outlook Express\\msimn.exe\"", " /mail", std::nullopt}}},
        MailCase{"ClientExpandedQuoted", kExplorer, Stored::Missing, 0, "Outlook Express",
                 {{"Outlook Express", "", "\"%ProgramFiles%\\Outlook Express\\msimn.exe\" /mail"}}, nullptr,
                 {"msimn.exe"}, {{"%ProgramFiles%\\Outlook Express\\msimn.exe", SE_ERR_PNF}, {kOE, 42}}, false,
                 std::nullopt, {"\"%ProgramFiles%\\Outlook Express\\msimn.exe\" /mail"},
                 {{"\"%ProgramFiles%\\Outlook Express\\msimn.exe\" /mail", std::nullopt, std::nullopt},
                  {"\"C:\\Program Files\\Outlook Express\\msimn.exe\"", " /mail", std::nullopt}}},
        MailCase{"ClientExpandedUnquoted", kExplorer, Stored::Missing, 0, "Mailer",
                 {{"Mailer", "", "%ProgramFiles%\\Mailer\\mail.exe -compose new"}}, nullptr, {"mail.exe"},
                 {{"%ProgramFiles%\\Mailer\\mail.exe -compose new", SE_ERR_FNF},
                  {"C:\\Program Files\\Mailer\\mail.exe", 42}},
                 false, std::nullopt, {"%ProgramFiles%\\Mailer\\mail.exe -compose new"},
                 {{"%ProgramFiles%\\Mailer\\mail.exe -compose new", std::nullopt, std::nullopt},
                  {"C:\\Program Files\\Mailer\\mail.exe", " -compose new", std::nullopt}}},
        // The mailto handler: a client that claims the system's command runs its own.
        MailCase{"MailtoClaimedByAClient", kExplorer, Stored::Missing, 0, nullptr,
                 {{"Pine", "pine.exe -url %1", "C:\\Pine\\pine.exe"}, kOutlookClient}, kOutlookMailto, {}, {},
                 false, std::nullopt, {},
                 {{"\"C:\\Program Files\\Outlook Express\\msimn.exe\"", "/mail", std::nullopt}}},
        MailCase{"MailtoClaimedUnquoted", kExplorer, Stored::Missing, 0, nullptr,
                 {{"Mailer", "C:\\Mailer\\mail.exe -m %1", "C:\\Mailer\\mail.exe -compose new"}},
                 "C:\\Mailer\\mail.exe -m %1", {}, {}, false, std::nullopt, {},
                 {{"C:\\Mailer\\mail.exe", "-compose new", std::nullopt}}},
        MailCase{"MailtoClaimedWithoutParameters", kExplorer, Stored::Missing, 0, nullptr,
                 {{"Mailer", "C:\\Mailer\\mail.exe -m %1", "\"C:\\Mailer\\mail.exe\""}},
                 "C:\\Mailer\\mail.exe -m %1", {}, {}, false, std::nullopt, {},
                 {{"\"C:\\Mailer\\mail.exe\"", std::nullopt, std::nullopt}}},
        // Each client's name is read whole, a short one before it or not, and
        // the longest a key can have.
        MailCase{"MailtoClaimedAfterAShorterName", kExplorer, Stored::Missing, 0, nullptr,
                 {{"A", "C:\\A\\a.exe %1", "C:\\A\\a.exe"},
                  {"Zeta Mail", "C:\\Zeta\\zeta.exe -m %1", "C:\\Zeta\\zeta.exe -compose"}},
                 "C:\\Zeta\\zeta.exe -m %1", {}, {}, false, std::nullopt, {},
                 {{"C:\\Zeta\\zeta.exe", "-compose", std::nullopt}}},
        MailCase{"MailtoClaimedByTheLongestName", kExplorer, Stored::Missing, 0, nullptr,
                 {{"A", "C:\\A\\a.exe %1", "C:\\A\\a.exe"},
                  {std::string(255, 'L'), "C:\\Zeta\\zeta.exe -m %1", "C:\\Zeta\\zeta.exe -compose"}},
                 "C:\\Zeta\\zeta.exe -m %1", {}, {}, false, std::nullopt, {},
                 {{"C:\\Zeta\\zeta.exe", "-compose", std::nullopt}}},
        // Claimed only by the exact text.
        MailCase{"MailtoOfOtherCaseIsNotClaimed", kExplorer, Stored::Missing, 0, nullptr,
                 {{"Mailer", "c:\\mailer\\mail.exe -m %1", "C:\\Mailer\\mail.exe -compose"}},
                 "C:\\Mailer\\mail.exe -m %1", {}, {}, false, std::nullopt, {},
                 {{"C:\\Mailer\\mail.exe", std::nullopt, std::nullopt}}},
        MailCase{"MailtoRundll32StartsTheMailClass", kExplorer, Stored::Missing, 0, nullptr, {},
                 "RUNDLL32.EXE url.dll,MailToProtocolHandler %l", {}, {}, false, std::nullopt, {},
                 {{std::nullopt, std::nullopt, "MailTo"}}},
        MailCase{"MailtoQuotedProgram", kExplorer, Stored::Missing, 0, nullptr, {},
                 "\"C:\\Apps\\Pine\\pine.exe\" -url %1", {}, {}, false, std::nullopt, {},
                 {{"C:\\Apps\\Pine\\pine.exe", std::nullopt, std::nullopt}}},
        // A default client that starts nothing leaves it to the mailto handler.
        MailCase{"ClientFailsThenMailto", kExplorer, Stored::Missing, 0, "Outlook Express", {kOutlookClient},
                 "C:\\Apps\\pine.exe -url %1", {"msimn.exe"}, {}, false, std::nullopt, {kOutlook},
                 {{kOutlook, std::nullopt, std::nullopt},
                  {"\"C:\\Program Files\\Outlook Express\\msimn.exe\"", " /mail", std::nullopt},
                  {"C:\\Apps\\pine.exe", std::nullopt, std::nullopt}}},
        // Without a default, the clients' own commands run only for the mailto handler.
        MailCase{"ClientsWithoutADefault", kExplorer, Stored::Missing, 0, nullptr, {kOutlookClient}, nullptr,
                 {}, {}, false, std::nullopt, {}, {}},
        MailCase{"NothingAtAll", kExplorer, Stored::Missing, 0, nullptr, {}, nullptr, {}, {}, false, std::nullopt,
                 {}, {}}),
    [](const auto &info) { return std::string(info.param.Name); });

// The default value of "SOFTWARE\Clients\Mail" may be an expandable text.
TEST_F(ActionTest, TheDefaultClientMayBeNamedByAnExpandableText) {
  Begin(win32sim::kWindows2000, 26);
  std::u16string name = u"Outlook Express";
  reg::SetValue(Machine("Software\\Clients\\Mail"), "", REG_EXPAND_SZ, name.c_str(), (name.size() + 1) * 2);
  reg::SetString(Machine("Software\\Clients\\Mail\\Outlook Express\\shell\\open\\command"), "", kOutlook);
  PressButton1();
  EXPECT_EQ(Seen().WinExecs, (std::vector<std::string>{kOutlook}));
}

// The client's command, then the expansion and the split, each in the
// agent's debug output.
TEST_F(ActionTest, RunningAClientCommandTellsEachStep) {
  Begin(win32sim::kWindows2000, 26);
  reg::SetString(Machine("Software\\Clients\\Mail"), "", "Outlook Express");
  reg::SetString(Machine("Software\\Clients\\Mail\\Outlook Express\\shell\\open\\command"), "",
                 "\"%ProgramFiles%\\Outlook Express\\msimn.exe\" /mail");
  win32sim::SetLaunchResult("msimn.exe", {win32sim::LaunchResult::Outcome::Fail, ERROR_FILE_NOT_FOUND, 0});
  PressButton1();
  EXPECT_EQ(Debug(), (std::vector<std::string>{
                         "\"%ProgramFiles%\\Outlook Express\\msimn.exe\" /mail\n",
                         "%ProgramFiles%\n",
                         "Expanded = C:\\Program Files\n",
                         "\"C:\\Program Files\\Outlook Express\\msimn.exe\" /mail\n",
                         "\"C:\\Program Files\\Outlook Express\\msimn.exe\"\n",
                         " /mail\n",
                     }));
}

// An expansion longer than its reference must not overrun the command:
// when the expansion or the new command would not fit, the command stays
// as it was (and its '.' lies too far in for a split).
TEST_F(ActionTest, AnExpansionThatWouldNotFitLeavesTheCommandAlone) {
  Begin(win32sim::kWindows2000, 26);
  const std::string program = "%LONGROOT%\\" + std::string(200, 'm') + ".exe /mail";
  struct Case {
    std::string Command;
    size_t Root;
  };
  const auto base = win32sim::EnvironmentOf(agent_);
  // The new command too long; the expansion itself too long for its
  // buffer, with a tail and without one.
  for (const Case &c : {Case{program, 120}, Case{program, 300}, Case{"%LONGROOT%", 300}}) {
    reg::SetString(Machine("Software\\Clients\\Mail"), "", "Big");
    reg::SetString(Machine("Software\\Clients\\Mail\\Big\\shell\\open\\command"), "", c.Command);
    win32sim::SetLaunchResult("*", {win32sim::LaunchResult::Outcome::Fail, ERROR_FILE_NOT_FOUND, 0});
    win32sim::SetShellExecuteResult(c.Command, SE_ERR_FNF);
    auto env = base;
    env.push_back({"LONGROOT", "C:\\" + std::string(c.Root, 'r')});
    win32sim::SetEnvironment(agent_, env);
    Forget();
    PressButton1();
    Effects e = Seen();
    ASSERT_EQ(e.Shell.size(), 2u) << c.Root;
    EXPECT_EQ(e.Shell[1].File, std::optional<std::string>(c.Command)) << c.Root;
    EXPECT_EQ(e.Shell[1].Parameters, std::optional<std::string>("")) << c.Root;
    EXPECT_EQ(ArmsSinceForget(), 1u);
  }
}

// The question holds the pump: the driver's events fail meanwhile, and the
// next one is taken only once it is answered.
TEST_F(ActionTest, WhileTheQuestionIsOpenNoFurtherEventIsHandled) {
  Begin(win32sim::kWindows2000, 26);
  reg::SetString(Classes("http\\shell\\open\\command"), "", kNetscape);
  PressButton1();
  auto boxes = win32sim::MessageBoxes();
  ASSERT_FALSE(boxes.empty());
  ASSERT_TRUE(boxes.back().Open());
  PressButton1();
  ntsim::Advance(ntsim::Ms(2000));
  EXPECT_EQ(win32sim::MessageBoxes().size(), boxes.size());
  EXPECT_EQ(ArmsSinceForget(), 0u);
  EXPECT_TRUE(Seen().Shell.empty());
  ASSERT_TRUE(win32sim::AnswerMessageBox(boxes.back().Box, IDYES));
  ntsim::Advance(ntsim::Ms(300));
  EXPECT_EQ(ArmsSinceForget(), 1u);
  ASSERT_EQ(Seen().Shell.size(), 1u);
  // Asked once: the next e-mail action starts Netscape at once.
  PressButton1();
  Effects e = Seen();
  EXPECT_EQ(e.Boxes.size(), 1u);
  EXPECT_EQ(e.Shell.size(), 2u);
  EXPECT_EQ(ArmsSinceForget(), 2u);
}

// The installer's stop while the question is open: the agent ends once the
// question is answered, without writing into a freed controller.
TEST_F(ActionTest, AStopWhileTheQuestionIsOpenEndsTheAgentAfterIt) {
  Begin(win32sim::kWindows2000, 26);
  reg::SetString(Classes("http\\shell\\open\\command"), "", kNetscape);
  PressButton1();
  auto boxes = win32sim::MessageBoxes();
  ASSERT_FALSE(boxes.empty());
  win32sim::TestWindow installer(win32sim::NewProcess("pnpinstaller.exe", sid_));
  ASSERT_TRUE(installer.Run([] { SendMessageA(FindWindowA("MouseZ", "Magellan MSWHEEL"), WM_DESTROY, 0, 0); },
                            ntsim::Ms(30000)));
  EXPECT_FALSE(win32sim::ProcessEnded(agent_));
  ASSERT_TRUE(win32sim::AnswerMessageBox(boxes.back().Box, IDNO));
  ntsim::Advance(ntsim::Ms(2000));
  EXPECT_TRUE(win32sim::ProcessEnded(agent_));
  EXPECT_EQ(win32sim::ProcessExitCode(agent_), 0u);
  auto stored = reg::GetValue(UserKey(""), "UseNetscapeEmail");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Data, (std::vector<UCHAR>{'0', 0}));
}

// Told to end while the question is open, in each way the system has: the
// installer's WM_DESTROY and the end of the session are taken inside the
// box (the driver's waits end at once) and the agent ends once the user
// answers, the action carried out; the machine ending the user's programs,
// or the process killed, ends it with the box.
enum class StopBy { Destroy, SessionEnd, MachineLogOff, Terminate, Shutdown };

struct StopCase {
  const char *Name;
  const win32sim::Version *Platform;
  StopBy How;
  bool EndsAfterAnswer;  // else the answer keeps it running; moot when killed
};
void PrintTo(const StopCase &c, std::ostream *os) { *os << c.Name; }

class QuestionStopTable : public ActionTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(QuestionStopTable, TheAgentEndsCleanly) {
  const StopCase &c = GetParam();
  Begin(*c.Platform, 26);
  reg::SetString(Classes("http\\shell\\open\\command"), "", kNetscape);
  reg::SetString(Machine("Software\\Clients\\Mail"), "", "Outlook Express");
  reg::SetString(Machine("Software\\Clients\\Mail\\Outlook Express\\shell\\open\\command"), "", kOutlook);
  Act(26);
  auto boxes = win32sim::MessageBoxes();
  ASSERT_FALSE(boxes.empty());
  ASSERT_TRUE(boxes.back().Open());
  HWND box = boxes.back().Box;
  size_t cancels = spy_->Count(IOCTL_PAD_WAIT_EVENT, WAIT_CANCEL);
  bool killed = false;
  switch (c.How) {
    case StopBy::Destroy: {
      win32sim::TestWindow installer(win32sim::NewProcess("pnpinstaller.exe", sid_, *c.Platform));
      LRESULT result = 1;
      ASSERT_TRUE(installer.Run([&] { result = SendMessageA(AgentWindow(), WM_DESTROY, 0, 0); }, ntsim::Ms(30000)));
      EXPECT_EQ(result, 0);
      break;
    }
    case StopBy::SessionEnd:
      win32sim::Logoff(sid_);
      break;
    case StopBy::MachineLogOff:
      pc_->LogOff("alice");
      killed = true;
      break;
    case StopBy::Terminate:
      win32sim::TerminateProcessOf(agent_, 1);
      killed = true;
      break;
    case StopBy::Shutdown:
      // Everything goes down with the box open; the verifier has the rest.
      HaltSystem();
      EXPECT_TRUE(TakeViolations().empty());
      return;
  }
  ntsim::Advance(ntsim::Ms(2000));
  if (c.EndsAfterAnswer && Nt() && c.How != StopBy::Terminate) {
    // The stop ended the event thread's wait, question or not.
    EXPECT_GT(spy_->Count(IOCTL_PAD_WAIT_EVENT, WAIT_CANCEL), cancels);
  }
  if (!killed) {
    EXPECT_FALSE(win32sim::ProcessEnded(agent_));
    ASSERT_TRUE(win32sim::AnswerMessageBox(box, IDNO));
    ntsim::Advance(ntsim::Ms(2000));
    auto stored = reg::GetValue(UserKey(""), "UseNetscapeEmail");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Data, (std::vector<UCHAR>{'0', 0}));
    EXPECT_EQ(Seen().WinExecs, (std::vector<std::string>{kOutlook}));
  } else {
    EXPECT_FALSE(reg::GetValue(UserKey(""), "UseNetscapeEmail"));
    EXPECT_TRUE(Seen().WinExecs.empty());
  }
  if (killed || c.EndsAfterAnswer) {
    EXPECT_TRUE(win32sim::ProcessEnded(agent_));
    if (!killed) {
      EXPECT_EQ(win32sim::ProcessExitCode(agent_), 0u);
    }
    EXPECT_EQ(ntsim::HandleCount(agent_), 0u);
    EXPECT_EQ(AgentWindow(), nullptr);
  } else {
    // A Windows 9x logoff keeps the agent, and its pump goes on.
    EXPECT_FALSE(win32sim::ProcessEnded(agent_));
    EXPECT_EQ(ArmsSinceForget(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stops, QuestionStopTable,
    ::testing::Values(StopCase{"W2000Destroy", &win32sim::kWindows2000, StopBy::Destroy, true},
                      StopCase{"W98Destroy", &win32sim::kWindows98, StopBy::Destroy, true},
                      StopCase{"W2000Logoff", &win32sim::kWindows2000, StopBy::SessionEnd, true},
                      StopCase{"W98Logoff", &win32sim::kWindows98, StopBy::SessionEnd, false},
                      StopCase{"W2000MachineLogOff", &win32sim::kWindows2000, StopBy::MachineLogOff, true},
                      StopCase{"W98MachineLogOff", &win32sim::kWindows98, StopBy::MachineLogOff, true},
                      StopCase{"W2000Killed", &win32sim::kWindows2000, StopBy::Terminate, true},
                      StopCase{"W2000Shutdown", &win32sim::kWindows2000, StopBy::Shutdown, true},
                      StopCase{"W98Shutdown", &win32sim::kWindows98, StopBy::Shutdown, true}),
    [](const auto &info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace agenttest
