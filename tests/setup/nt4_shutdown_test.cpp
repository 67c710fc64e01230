// ntportsetup's shutdown prompt: the question in the system's language, the
// shutdown privilege enabled for the request and disabled again, the shut
// down asked for (not a restart) on yes and nothing on no; and its test box.
#include <gtest/gtest.h>

#include <string>

#include "desktopsim.h"
#include "nt4_machine.h"
#include "shutdownsim.h"

namespace nt4test {
namespace {

const char *const kQuestion =
    "In order for Setup to complete, you must shutdown the computer, turn off the power and connect "
    "the Velmor touchpad to the appropriate port. Please remove the setup disk before continuing."
    "\n\nWould you like to shutdown the computer now?";
const char *const kCancelHint =
    "Click on the main window and press the 'Escape' key to cancel shutdown.";

class ShutdownTest : public Nt4Machine {};

struct Answer {
  const char *Name;
  int Reply;
  bool ShutsDown;
};

class ShutdownAnswerTest : public ShutdownTest, public ::testing::WithParamInterface<Answer> {};

TEST_P(ShutdownAnswerTest, AsksAndShutsDownOnlyOnYes) {
  const Answer &a = GetParam();
  win32sim::ScriptMessageBox(a.Reply);
  bool enabledAtBox = false;
  win32sim::SetMessageBoxHook([&](const win32sim::MessageBoxRecord &) {
    enabledAtBox = win32sim::PrivilegeEnabled(process_, SE_SHUTDOWN_NAME);
  });
  EXPECT_EQ(PortSetup("shutdownsys", nullptr), 1);
  win32sim::SetMessageBoxHook(nullptr);

  auto boxes = win32sim::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, kQuestion);
  EXPECT_EQ(boxes[0].Caption, "Shutdown Computer");
  EXPECT_EQ(boxes[0].Type, UINT(MB_ICONINFORMATION | MB_YESNO));
  EXPECT_TRUE(enabledAtBox);
  EXPECT_FALSE(win32sim::PrivilegeEnabled(process_, SE_SHUTDOWN_NAME));

  auto requests = win32sim::ShutdownRequests();
  ASSERT_EQ(requests.size(), a.ShutsDown ? 1u : 0u);
  if (a.ShutsDown) {
    EXPECT_EQ(requests[0].Call, "InitiateSystemShutdownA");
    EXPECT_EQ(requests[0].Machine, "");
    EXPECT_EQ(requests[0].Message, kCancelHint);
    EXPECT_EQ(requests[0].Timeout, 0u);
    EXPECT_FALSE(requests[0].ForceAppsClosed);
    EXPECT_FALSE(requests[0].Reboot);
    EXPECT_EQ(requests[0].Error, DWORD(ERROR_SUCCESS));
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, ShutdownAnswerTest,
                         ::testing::Values(Answer{"Yes", IDYES, true}, Answer{"No", IDNO, false}),
                         [](const auto &info) { return std::string(info.param.Name); });

// Without a token the user is told to restart; nothing is asked.
TEST_F(ShutdownTest, WithoutTheTokenTellsTheUserToRestart) {
  win32sim::FailOpenProcessToken(process_);
  win32sim::ScriptMessageBox(IDOK);
  EXPECT_EQ(PortSetup("shutdownsys", nullptr), 1);
  auto boxes = win32sim::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text,
            "Setup is now complete, you must restart the computer for changes to take effect.");
  EXPECT_EQ(boxes[0].Caption, "Setup Complete");
  EXPECT_EQ(boxes[0].Type, UINT(MB_OK));
  EXPECT_TRUE(win32sim::ShutdownRequests().empty());
}

// A shutdown the system refuses changes nothing: the prompt still returns 1
// and gives the privilege back.
TEST_F(ShutdownTest, ARefusedShutdownStillReturnsOne) {
  win32sim::RefuseShutdown(ERROR_ACCESS_DENIED);
  win32sim::ScriptMessageBox(IDYES);
  EXPECT_EQ(PortSetup("shutdownsys", nullptr), 1);
  win32sim::RefuseShutdown(ERROR_SUCCESS);
  ASSERT_EQ(win32sim::ShutdownRequests().size(), 1u);
  EXPECT_EQ(win32sim::ShutdownRequests()[0].Error, DWORD(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(win32sim::PrivilegeEnabled(process_, SE_SHUTDOWN_NAME));
}

// A German system shows the German texts, which name the edition firm.
TEST_F(ShutdownTest, OnAGermanSystemTheGermanTextsAreShown) {
  win32sim::SetSystemLanguage(0x0407);
  win32sim::ScriptMessageBox(IDYES);
  EXPECT_EQ(PortSetup("shutdownsys", nullptr), 1);
  auto boxes = win32sim::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Caption, "Computer herunterfahren");
  EXPECT_NE(boxes[0].Text.find("Brantec"), std::string::npos);
  EXPECT_EQ(boxes[0].Text.find("Velmor"), std::string::npos);
  EXPECT_EQ(win32sim::ShutdownRequests().at(0).Message.rfind("Klicken Sie", 0), 0u);
}

// A language the library has no set for gets the English one.
TEST_F(ShutdownTest, AnotherLanguageGetsTheEnglishTexts) {
  win32sim::SetSystemLanguage(0x0416);
  win32sim::ScriptMessageBox(IDNO);
  EXPECT_EQ(PortSetup("shutdownsys", nullptr), 1);
  EXPECT_EQ(win32sim::MessageBoxes().at(0).Text, kQuestion);
}

TEST_F(ShutdownTest, TheTestBoxHasNoOwnerAndReturnsZero) {
  win32sim::ScriptMessageBox(IDOK);
  EXPECT_EQ(PortSetup("myfunction", nullptr, reinterpret_cast<HWND>(ULONG_PTR(0x1234))), 0);
  auto boxes = win32sim::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Owner, nullptr);
  EXPECT_EQ(boxes[0].Text, "this is a test");
  EXPECT_EQ(boxes[0].Caption, "TEST");
  EXPECT_EQ(boxes[0].Type, UINT(MB_OK));
}

}  // namespace
}  // namespace nt4test
