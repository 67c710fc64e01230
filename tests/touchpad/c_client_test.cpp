// An outside application in C, built from the public header alone, started
// by the user's shell: it loads the library by name, finds the exports by
// name and one by its ordinal, lists the devices, gets a pad for the first
// touchpad, moves it, and releases it; on the NT family and on Windows 9x.
#include <gmock/gmock.h>

#include "touchpad_fixture.h"

namespace tptest {
namespace {

struct ClientCase {
  const char *Name;
  const char *User;
  win32sim::Version Version;
};

class CClientTest : public TouchpadTest, public ::testing::WithParamInterface<ClientCase> {};

TEST_P(CClientTest, PlainCProgramUsesTheLibraryThroughTheLoader) {
  ASSERT_TRUE(Plug(SLOT_PS2, Kind::Wheel));
  ASSERT_TRUE(Plug(2, Kind::Pad, PAD_MODEL_ROVERHERON, 0x0512));
  ASSERT_TRUE(Plug(7, Kind::Pad, PAD_MODEL_CALMHERON, 0x0601));
  PEPROCESS shell = pc_->LogOn(GetParam().User, GetParam().Version);
  PEPROCESS client = pc_->Start(shell, "tpclient.exe");
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(RunUntil([&] { return win32sim::ProcessEnded(client); }));
  EXPECT_EQ(win32sim::ProcessExitCode(client), 0u);
  EXPECT_THAT(win32sim::DebugStrings(client),
              ::testing::ElementsAre("ordinal 38 is InitTouchpadAPI",
                                     "driver 1 init 1",
                                     "device 0x00020000 type 0",  // a wheel mouse has no type
                                     "device 0x00010002 type 2",
                                     "device 0x00040007 type 2",
                                     "3 devices, active 0x00040007",  // the last to arrive
                                     "first touchpad type 2",
                                     "pad type 2 touchpad 1 firmware 0x0512",
                                     "range 2047 x 1535 pressure 128",
                                     "select 0x00040007 firmware 0x0601",
                                     "select 0xFFFFFFFF type 2",  // no device there: the pad stays
                                     "release 1 again 0",
                                     "freed 1"));
}

INSTANTIATE_TEST_SUITE_P(Families, CClientTest,
                         ::testing::Values(ClientCase{"Windows2000", "alice", win32sim::kWindows2000},
                                           ClientCase{"Windows98", "bob", win32sim::kWindows98},
                                           ClientCase{"WindowsMe", "carol", win32sim::kWindowsMe}),
                         [](const auto &info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace tptest
