// Other makers' mouse software that ntportsetup removes (removeitems alone,
// and inside installproc with its line in the log): the Mouse control
// panel's page handlers, Run values, uninstall entries and the 9x mouse VxD.
#include <gtest/gtest.h>

#include <string>

#include "nt4_machine.h"

namespace nt4test {
namespace {

const std::string kHandlers =
    "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Controls Folder\\Mouse\\shellex\\"
    "PropertySheetHandlers";
const std::string kRun = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::string kUninstall = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const std::string kLmouse = "HKLM\\System\\CurrentControlSet\\Services\\VxD\\LMOUSE";

struct ConflictCase {
  const char *Name;
  int Handlers;            // how many of the seven handlers are there; -1: no handler key
  int RunValues;           // how many of the six Run values; -1: no Run key
  bool UninstallEntry;     // -: an uninstall key without any of the entries
  bool UninstallKey;
  const char *Expected;    // the log's lines after remove_conflicting_programs()
};

const char *const kHandlerNames[] = {"Basics", "Productivity", "StepSaver", "Visibilty",
                                     "Wheel",  "Logitech",     "SynTP"};
const char *const kRunNames[] = {"MSWHEEL", "POINTER", "TIPS", "EM_EXEC", "SynTPenh", "AlpsPoint"};

class ConflictTest : public Nt4Machine, public ::testing::WithParamInterface<ConflictCase> {
 protected:
  void Seed(const ConflictCase &c) {
    if (c.Handlers >= 0) ntsim::registry::CreateKey(kHandlers);
    for (int i = 0; i < c.Handlers; ++i) ntsim::registry::CreateKey(kHandlers + "\\" + kHandlerNames[i]);
    if (c.Handlers >= 0) ntsim::registry::CreateKey(kHandlers + "\\TactraPages");
    if (c.RunValues >= 0) ntsim::registry::CreateKey(kRun);
    for (int i = 0; i < c.RunValues; ++i) ntsim::registry::SetString(kRun, kRunNames[i], "x.exe");
    if (c.RunValues >= 0) ntsim::registry::SetString(kRun, "VelmorGesture", "padagent.exe");
    if (c.UninstallKey) ntsim::registry::CreateKey(kUninstall + "\\Tactra");
    if (c.UninstallEntry) ntsim::registry::CreateKey(kUninstall + "\\MouseWare");
  }
};

TEST_P(ConflictTest, RemovesWhatIsThereAndLogsTheResult) {
  const ConflictCase &c = GetParam();
  Seed(c);
  win32sim::PutFile(kInf, kInfText);
  EXPECT_EQ(InstallProc(), 1);
  for (const char *name : kHandlerNames)
    EXPECT_FALSE(ntsim::registry::KeyExists(kHandlers + "\\" + name)) << name;
  for (const char *name : kRunNames) EXPECT_FALSE(ntsim::registry::GetValue(kRun, name)) << name;
  EXPECT_FALSE(ntsim::registry::KeyExists(kUninstall + "\\MouseWare"));
  // What is the system's own stays.
  if (c.Handlers >= 0) {
    EXPECT_TRUE(ntsim::registry::KeyExists(kHandlers + "\\TactraPages"));
  }
  if (c.RunValues >= 0) {
    EXPECT_TRUE(ntsim::registry::GetValue(kRun, "VelmorGesture"));
  }
  if (c.UninstallKey) {
    EXPECT_TRUE(ntsim::registry::KeyExists(kUninstall + "\\Tactra"));
  }
  std::string log = Log();
  size_t at = log.find("remove_conflicting_programs()\n");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(log.substr(at, log.find("\nsearch_for_serial()") - at),
            std::string("remove_conflicting_programs()\n") + c.Expected + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Machines, ConflictTest,
    ::testing::Values(
        ConflictCase{"Everything", 7, 6, true, true,
                     "-- 6 Conflicting program(s) found and removed.\n-- RESULTS:\n"
                     "  Microsoft Intellipoint Control Extensions removed\n"
                     "  Microsoft Intellipoint Successfully removed\n"},
        // Four handlers are not more than four.
        ConflictCase{"FourHandlers", 4, 1, false, true,
                     "-- 1 Conflicting program(s) found and removed.\n-- RESULTS:\n"},
        ConflictCase{"FiveHandlers", 5, 0, false, true,
                     "-- 0 Conflicting program(s) found and removed.\n-- RESULTS:\n"
                     "  Microsoft Intellipoint Control Extensions removed\n"},
        ConflictCase{"NoKeys", -1, -1, false, false,
                     "-- 0 Conflicting program(s) found and removed.\n-- RESULTS:\n"
                     "  ERROR: Couldn't open registry run key, conflicting programs will not be "
                     "removed\n"
                     "  ERROR: Couldn't open shellex key, conflicting controlpanels will not be "
                     "removed\n"
                     "  ERROR: Couldn't open uninstall key, conflicting programs will not be "
                     "uninstalled\n"}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(Nt4Machine, RemoveItemsRemovesTheConflictsAloneAndPointsLmouseAtTheStandardVxd) {
  ntsim::registry::CreateKey(kHandlers + "\\Wheel");
  ntsim::registry::SetString(kRun, "POINTER", "point32.exe");
  ntsim::registry::SetString(kLmouse, "StaticVxD", "*lmouse");
  EXPECT_EQ(PortSetup("removeitems", nullptr), 1);
  EXPECT_FALSE(ntsim::registry::KeyExists(kHandlers + "\\Wheel"));
  EXPECT_FALSE(ntsim::registry::GetValue(kRun, "POINTER"));
  EXPECT_EQ(ntsim::registry::GetString(kLmouse, "StaticVxD"), "*vmouse");
  EXPECT_EQ(ntsim::registry::GetValue(kLmouse, "StaticVxD")->Data.size(), 16u);  // 8 characters
  // Nothing else of the install happens, and nothing is logged.
  EXPECT_FALSE(ntsim::registry::KeyExists(kMustReboot));
  EXPECT_TRUE(setupsim::Calls().empty());
  EXPECT_FALSE(win32sim::FileExists(kLog));
}

}  // namespace
}  // namespace nt4test
