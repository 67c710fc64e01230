// The install log's texts for the result record's bits: each text is its
// header and one line per bit set, in bit order.
#include <gtest/gtest.h>

#include <string>

#include "installlog.h"
#include "ntportsetup.h"

namespace {

struct BitsCase {
  const char *Name;
  std::string (*Text)(DWORD);
  DWORD Bits;
  const char *Expected;
};

class LogTextTest : public ::testing::TestWithParam<BitsCase> {};

TEST_P(LogTextTest, HeaderThenOneLinePerBitInBitOrder) {
  const BitsCase &c = GetParam();
  EXPECT_EQ(c.Text(c.Bits), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LogTextTest,
    ::testing::Values(
        BitsCase{"InstallOneBit", InstallErrorText, 0x40,
                 "-- ERROR:\n   Couldn't register new device instance\n"},
        // Every bit together is longer than the 400 bytes a fixed buffer would hold.
        BitsCase{"InstallAllBits", InstallErrorText, 0x3FF,
                 "-- ERROR:\n"
                 "   Couldn't resolve GUID id from name\n"
                 "   Couldn't create device list\n"
                 "   Couldn't retrieve device install params\n"
                 "   Couldn't set device install params\n"
                 "   Couldn't select driver for device\n"
                 "   Couldn't create new device instance\n"
                 "   Couldn't register new device instance\n"
                 "   Couldn't create device registry key\n"
                 "   Couldn't execute the class installer\n"
                 "   Couldn't delete device registry key\n"},
        BitsCase{"ScanGuid", ScanErrorText, 0x10, "-- ERROR:\n  Couldn't resolve GUID id from name\n"},
        BitsCase{"ScanAll", ScanErrorText, 0x1F0,
                 "-- ERROR:\n"
                 "  Couldn't resolve GUID id from name\n"
                 "  Couldn't retrieve class devices\n"
                 "  Couldn't remove previous Velmor PS2 device\n"
                 "  Coudln't remove previous Velmor serial device\n"
                 "  Couldn't change previous device properties (should not affect install)\n"},
        // The count in the low bits has no line of its own.
        BitsCase{"ConflictCountOnly", ConflictText, 0x1F, "-- RESULTS:\n"},
        BitsCase{"ConflictRemoved", ConflictText, 0x223,
                 "-- RESULTS:\n"
                 "  Microsoft Intellipoint Control Extensions removed\n"
                 "  Microsoft Intellipoint Successfully removed\n"}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(InstallLogRunTest, ScanErrorsAndBothInstallsWithErrors) {
  InstallResult r{};
  r.ScanResult = SCAN_NO_GUID;
  r.SerialFound = 1;
  r.SerialErrors = INSTALL_NO_GUID;
  r.Ps2Found = 1;
  r.Ps2Errors = INSTALL_CLASS_INSTALLER;
  r.BackupFailed = 1;
  r.Conflicts = 2;
  SYSTEMTIME t{2001, 7, 0, 4, 9, 5, 3, 0};
  EXPECT_EQ(InstallLogRun(r, t),
            "[START INSTALL]\n\n9:5:3, 7/4/2001\n\n"
            "check_reboot_flag()\n-- PASS:\n\n"
            "backup_services()\n-- FAIL:  Couldn't backup current mouse services.\n\n"
            "scan_devices()\n-- ERROR:\n  Couldn't resolve GUID id from name\n\n"
            "remove_conflicting_programs()\n-- 2 Conflicting program(s) found and removed.\n"
            "-- RESULTS:\n\n"
            "\nsearch_for_serial()\n-- PASS:  Continue with serial install.\n\n"
            "install_serial_driver()\n-- ERROR:\n   Couldn't resolve GUID id from name\n\n"
            "search_for_ps2()\n-- PASS:  Continue with PS2 install.\n\n"
            "install_ps2_driver()\n-- ERROR:\n   Couldn't execute the class installer\n\n"
            "\n[END INSTALL]\n\n");
}

}  // namespace
