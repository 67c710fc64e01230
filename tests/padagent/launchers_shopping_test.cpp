// The shopping portal: the directory page as it is, and four pages by
// registry or by default, through the dial-up launcher when Internet
// Explorer is there, each step told in the agent's debug output.
#include "action_fixture.h"

namespace agenttest {
namespace {

const std::string kDirectory = "http://www.example.com/directory.html";

// What the shell was asked: ShellExecuteExA's file, parameters and verb.
struct Asked {
  std::optional<std::string> File;
  std::optional<std::string> Parameters;
  bool operator==(const Asked &) const = default;
};
void PrintTo(const Asked &a, std::ostream *os) {
  *os << "{" << a.File.value_or("(null)") << " | " << a.Parameters.value_or("(null)") << "}";
}

struct ShopCase {
  const char *Name;
  int Code;
  std::vector<std::pair<std::string, std::string>> Replacements;  // "%u_DefaultURL" values
  bool Explorer;
  bool LauncherThroughShell;  // VlmInet starts through the shell
  bool LauncherByCommand;     // VlmInet.exe starts by WinExec
  bool PlainStarts;
  std::vector<Asked> Shell;
  std::vector<std::string> WinExecs;
  std::vector<std::string> Debug;
};
void PrintTo(const ShopCase &c, std::ostream *os) { *os << c.Name; }

const char *kGet = "padagent->0x1 GetURLFromRegistry\n";
const char *kOpen = "padagent->0x1 RegOpen success\n";
const char *kRead = "padagent->0x1 Value successfully read\n";
const char *kFound = "padagent->0x0 Found RegURL:";
const char *kDefault = "padagent->0x0 Error RegURL, use default:";
const char *kAskIE = "padagent->0x2 GetInternetExplorerVersion()\n";
const char *kIE = "padagent->0x2 Version 4.0 or above\n";
const char *kNoIE = "padagent->0x0 IE version too low, skip autodial and shellexecute URL\n";
const char *kLauncherStarted = "padagent->0x0 ShellExecuteEx launched VlmInet.exe\n";
const char *kLauncherFailed = "padagent->0x0 ShellExecute VlmInet.exe failed, try alternate\n";
const char *kAllFailed = "padagent->0x0 All tries to launch VlmInet.exe failed\n";
const char *kAsIs = "padagent->0x0 VlmInet execution failed. Just launch the URL as is\n";
const char *kPlain = "padagent->0x0 ShellExecuteEx launched plain URL\n";
const char *kNoPlain = "padagent->0x0 Couldn't use ShellExecute to launch plain URL\n";

class ShoppingTable : public ActionTest, public ::testing::WithParamInterface<ShopCase> {};

TEST_P(ShoppingTable, OpensThePageByTheFirstWayThatStarts) {
  const ShopCase &c = GetParam();
  Begin(win32sim::kWindows2000, c.Code);
  reg::SetString(Classes("http\\shell\\open\\command"), "",
                 "\"C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE\" -nohome");
  if (!c.Replacements.empty()) reg::CreateKey(Machine("Software\\Velmor\\Brightmall"));
  for (const auto &[name, url] : c.Replacements) reg::SetString(Machine("Software\\Velmor\\Brightmall"), name, url);
  if (c.Explorer) reg::SetString(Machine("Software\\Microsoft\\Internet Explorer"), "Version", "5.50.4134.0100");
  if (!c.LauncherThroughShell) win32sim::SetShellExecuteResult("VlmInet", SE_ERR_FNF);
  if (!c.LauncherByCommand)
    win32sim::SetLaunchResult("VlmInet.exe", {win32sim::LaunchResult::Outcome::Fail, ERROR_FILE_NOT_FOUND, 0});
  if (!c.PlainStarts)
    for (const Asked &a : c.Shell)
      if (a.File && *a.File != "VlmInet") win32sim::SetShellExecuteResult(*a.File, SE_ERR_NOASSOC);
  PressButton1();
  Effects e = Seen();
  std::vector<Asked> asked;
  for (const auto &r : e.Shell) {
    asked.push_back({r.File, r.Parameters});
    EXPECT_EQ(r.Window, app_->Handle());
    EXPECT_EQ(r.Show, SW_SHOWNORMAL);
    if (c.Code == 43) {
      EXPECT_EQ(r.How, win32sim::ShellExecution::Call::ShellExecute);
      EXPECT_EQ(r.Verb, std::optional<std::string>("open"));
    } else {
      EXPECT_EQ(r.How, win32sim::ShellExecution::Call::ShellExecuteEx);
      EXPECT_EQ(r.Mask, ULONG(SEE_MASK_FLAG_NO_UI));
      EXPECT_EQ(r.Verb, std::optional<std::string>("Open"));
    }
  }
  EXPECT_EQ(asked, c.Shell);
  EXPECT_EQ(e.WinExecs, c.WinExecs);
  EXPECT_EQ(Debug(), c.Debug);
  EXPECT_EQ(ArmsSinceForget(), 1u);
}

const std::string kOurs = "http://shop.example.org/cars";
// The launcher's command holds at most 259 characters: "VlmInet.exe " and
// an address of 247.
const std::string kFits = "http://shop.example.org/" + std::string(247 - 24, 'f');
const std::string kTooLong = "http://shop.example.org/" + std::string(248 - 24, 'l');

INSTANTIATE_TEST_SUITE_P(
    Pages, ShoppingTable,
    ::testing::Values(
        ShopCase{"PlainDefaultWithoutExplorer", 58, {}, false, true, true, true, {{kDirectory, std::nullopt}}, {},
                 {kGet, kDefault, kDirectory + "\n", kAskIE, kNoIE, kAsIs, kPlain}},
        ShopCase{"ReplacementOfItsPage", 60, {{"2_DefaultURL", kOurs}}, false, true, true, true,
                 {{kOurs, std::nullopt}}, {}, {kGet, kOpen, kRead, kFound, kOurs + "\n", kAskIE, kNoIE, kAsIs, kPlain}},
        ShopCase{"ReplacementOfAnotherPage", 59, {{"2_DefaultURL", kOurs}}, false, true, true, true,
                 {{kDirectory + "#books", std::nullopt}}, {},
                 {kGet, kOpen, kDefault, kDirectory + "#books\n", kAskIE, kNoIE, kAsIs, kPlain}},
        ShopCase{"EmptyReplacementIsNone", 58, {{"0_DefaultURL", ""}}, false, true, true, true,
                 {{kDirectory, std::nullopt}}, {}, {kGet, kOpen, kDefault, kDirectory + "\n", kAskIE, kNoIE, kAsIs, kPlain}},
        ShopCase{"LauncherThroughTheShell", 61, {}, true, true, true, true, {{"VlmInet", kDirectory + "#fashion"}}, {},
                 {kGet, kDefault, kDirectory + "#fashion\n", kAskIE, kIE, kLauncherStarted}},
        ShopCase{"LauncherByItsCommand", 60, {}, true, false, true, true, {{"VlmInet", kDirectory + "#auto"}},
                 {"VlmInet.exe " + kDirectory + "#auto"},
                 {kGet, kDefault, kDirectory + "#auto\n", kAskIE, kIE, kLauncherFailed}},
        ShopCase{"LauncherFailsThenThePlainAddress", 59, {}, true, false, false, true,
                 {{"VlmInet", kDirectory + "#books"}, {kDirectory + "#books", std::nullopt}},
                 {"VlmInet.exe " + kDirectory + "#books"},
                 {kGet, kDefault, kDirectory + "#books\n", kAskIE, kIE, kLauncherFailed, kAllFailed, kAsIs, kPlain}},
        ShopCase{"NothingStarts", 58, {}, false, true, true, false, {{kDirectory, std::nullopt}}, {},
                 {kGet, kDefault, kDirectory + "\n", kAskIE, kNoIE, kAsIs, kNoPlain}},
        ShopCase{"LongestAddressForTheCommand", 58, {{"0_DefaultURL", kFits}}, true, false, true, true,
                 {{"VlmInet", kFits}}, {"VlmInet.exe " + kFits},
                 {kGet, kOpen, kRead, kFound, kFits + "\n", kAskIE, kIE, kLauncherFailed}},
        // One more character and the command would not fit: that try is skipped.
        ShopCase{"AddressTooLongForTheCommand", 58, {{"0_DefaultURL", kTooLong}}, true, false, true, true,
                 {{"VlmInet", kTooLong}, {kTooLong, std::nullopt}}, {},
                 {kGet, kOpen, kRead, kFound, kTooLong + "\n", kAskIE, kIE, kLauncherFailed, kAllFailed, kAsIs, kPlain}},
        // The directory never looks at replacements or the launcher.
        ShopCase{"Directory", 43, {{"0_DefaultURL", kOurs}}, true, true, true, true, {{kDirectory, std::nullopt}}, {},
                 {}}),
    [](const auto &info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace agenttest
