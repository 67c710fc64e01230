// The device link with the real driver below it: bring-up and its refusals,
// the working record sent live, the saved records Cancel returns to, the
// per-device keys and values Apply writes, and the names the pages show.
#include "link_fixture.h"

#include <gmock/gmock.h>

#include <cstring>

#include "driver_spy.h"
#include "tacto9x.h"

namespace mousepropstest {
namespace {

using ::testing::ElementsAre;

// A RoverHeron on PS/2 and a wheel mouse on USB port 4 (slot 9), the mouse
// arriving last, so that it is the driver's active device.
class BroughtUp : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    Panel();
    Plug("PS/2 port", 0x8005);
    Plug("USB5", 0x0202, 4);
    ASSERT_TRUE(Run(BringUpTactoVxd));
    ASSERT_NE(g_pTactoVxd, nullptr);
  }
  void TearDown() override {
    Run(TakeDownTactoVxd);
    LinkTest::TearDown();
  }
};

TEST_F(BroughtUp, TheActiveDeviceIsCurrentAndEveryDeviceHasItsSavedRecordAndKey) {
  CTactoVxd &link = *g_pTactoVxd;
  EXPECT_EQ(link.m_versionMajor, 2);
  EXPECT_EQ(link.m_versionMinor, 0);
  EXPECT_EQ(link.m_currentSlot, 9);
  EXPECT_EQ(link.m_kind, DEVICE_KIND_WHEEL);
  EXPECT_EQ(link.m_pSettings, &link.m_settings);
  DeviceSettings driver = DriverRecord(9);
  EXPECT_EQ(std::memcmp(&link.m_settings, &driver, sizeof driver), 0);
  EXPECT_TRUE(link.m_savedValid[0] && link.m_savedValid[9]);
  EXPECT_FALSE(link.m_savedValid[1]);
  EXPECT_NE(link.m_slotKeys[0], nullptr);
  EXPECT_NE(link.m_slotKeys[9], nullptr);
  EXPECT_EQ(link.m_slotKeys[1], nullptr);
  EXPECT_TRUE(ntsim::registry::KeyExists(DeviceKey("PS2 RoverHeron")));
  EXPECT_TRUE(ntsim::registry::KeyExists(DeviceKey("USB5 Wheel")));
  // Only the product key and the device keys stay open.
  size_t open = 0;
  for (const auto &k : win32sim::OpenKeys(panel_)) open += k.Path.find("Tactra") != std::string::npos;
  EXPECT_EQ(open, win32sim::OpenKeys(panel_).size());
  EXPECT_EQ(open, 3u);
}

// An edit reaches the driver at once; Cancel puts back the record saved at
// bring-up, or the one saved by the last Apply.
TEST_F(BroughtUp, EditsGoLiveAndCancelRestoresTheLastSavedRecord) {
  CTactoVxd &link = *g_pTactoVxd;
  USHORT original = link.m_settings.PointerSensitivity;
  ASSERT_TRUE(Run([&] {
    link.SelectDevice(0);
    link.m_pSettings->PointerSensitivity = 77;
    EXPECT_TRUE(link.ApplyCurrentSettings());
  }));
  EXPECT_EQ(DriverRecord(0).PointerSensitivity, 77);
  USHORT saved0 = link.m_saved[0].PointerSensitivity;
  ASSERT_TRUE(Run([&] { link.RestoreAllSettings(); }));
  EXPECT_EQ(DriverRecord(0).PointerSensitivity, saved0);

  ASSERT_TRUE(Run([&] {
    link.m_pSettings->PointerSensitivity = 55;
    link.ApplyCurrentSettings();
    link.RefreshSavedSettings(0);  // Apply
    link.m_pSettings->PointerSensitivity = 33;
    link.ApplyCurrentSettings();
    link.RestoreAllSettings();  // Cancel
  }));
  EXPECT_EQ(DriverRecord(0).PointerSensitivity, 55);
  EXPECT_EQ(DriverRecord(9).PointerSensitivity, original);
}

// A device that arrived after bring-up was never read: Cancel leaves it alone.
TEST_F(BroughtUp, CancelSendsNoRecordForADeviceThatCameLater) {
  Plug("COM2", 0x8106, 1);
  DeviceSettings before = DriverRecord(2);
  testsupport::DriverSpy spy;
  ASSERT_TRUE(Run([&] { g_pTactoVxd->RestoreAllSettings(); }));
  std::vector<USHORT> written;
  for (const auto &s : spy.Of(IOCTL_PAD_SET_SETTINGS)) written.push_back(s.Word0);
  EXPECT_THAT(written, ElementsAre(0, 9));
  DeviceSettings after = DriverRecord(2);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof after), 0);
}

TEST_F(BroughtUp, DeviceValuesAreDecimalTextWithoutTheTerminatingZero) {
  ASSERT_TRUE(Run([&] {
    EXPECT_TRUE(g_pTactoVxd->WriteDeviceValue(0, "PointerSensitivity", 120));
    EXPECT_TRUE(g_pTactoVxd->WriteDeviceValue(9, "ScrollLines", -3));
    EXPECT_FALSE(g_pTactoVxd->WriteDeviceValue(1, "ScrollLines", 3));  // no device, no key
  }));
  auto v = ntsim::registry::GetValue(DeviceKey("PS2 RoverHeron"), "PointerSensitivity");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->Type, ULONG(REG_SZ));
  EXPECT_EQ(v->Data.size(), 3u * 2);  // "120" in the store's UTF-16, no zero
  EXPECT_EQ(ntsim::registry::GetString(DeviceKey("USB5 Wheel"), "ScrollLines"), "-3");
}

// Requests for a slot the table does not hold are device errors.
TEST_F(BroughtUp, SlotsOutsideTheTableOrEmptyAreDeviceErrors) {
  CTactoVxd &link = *g_pTactoVxd;
  DeviceSettings record{};
  for (int slot : {-1, 1, 13})
    EXPECT_FALSE(Run([&] { link.ReadSettings(slot, record); })) << slot;
  EXPECT_FALSE(Run([&] { link.WriteSettings(0, nullptr); }));
  EXPECT_FALSE(Run([&] { link.SelectDevice(4); }));
  EXPECT_EQ(link.m_pSettings, &link.m_settings);  // refused before the old one was dropped
  EXPECT_EQ(link.GetEntryKind(40), 0);
}

TEST_F(BroughtUp, CloseEndsTheLinkAndLeavesNoHandleOpen) {
  ASSERT_TRUE(Run([] { g_pTactoVxd->Close(); }));
  EXPECT_EQ(g_pTactoVxd->m_hDevice, nullptr);
  EXPECT_FALSE(g_pTactoVxd->SetAcceleration(2));
  EXPECT_FALSE(g_pTactoVxd->Reload(RELOAD_SHORTCUTS));
  EXPECT_FALSE(Run([] { g_pTactoVxd->ReadSettings(0, g_pTactoVxd->m_settings); }));
}

// ---- Bring-up refused -------------------------------------------------------------------------

TEST_F(LinkTest, WithoutAnyDeviceBringUpFailsAndLeavesNoLink) {
  Panel();
  EXPECT_FALSE(Run(BringUpTactoVxd));
  EXPECT_EQ(g_pTactoVxd, nullptr);
  // The half-made link was taken down: its device handle too.
  size_t opens = 0;
  for (const auto &o : win32sim::FileOpens(panel_)) opens += o.Error == ERROR_SUCCESS;
  EXPECT_EQ(opens, 1u);
}

// Without the user's Software key the link still comes up, with an error
// box and no key to write under.
TEST_F(LinkTest, WithoutTheSoftwareKeyThereIsAnErrorBoxAndNoDeviceKey) {
  Panel();
  ntsim::registry::DeleteKey(ntsim::registry::UserHive(pc_->UserSid("alice")) + "\\Software");
  Plug("PS/2 port", 0x8005);
  win32sim::ScriptMessageBox(IDOK);
  ASSERT_TRUE(Run(BringUpTactoVxd));
  auto boxes = win32sim::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "No Software key");
  EXPECT_EQ(boxes[0].Type, UINT(MB_OK));
  EXPECT_EQ(g_pTactoVxd->m_hProductKey, nullptr);
  EXPECT_EQ(g_pTactoVxd->m_slotKeys[0], nullptr);
  EXPECT_TRUE(win32sim::OpenKeys(panel_).empty());
  Run(TakeDownTactoVxd);
}

TEST_F(LinkTest, WithoutTheDriverBringUpFails) {
  Panel();
  win32sim::FailOpen(panel_, PAD_USER_PATH, 1);
  EXPECT_FALSE(Run(BringUpTactoVxd));
  EXPECT_EQ(g_pTactoVxd, nullptr);
}

// On Windows 9x the link talks to TACTO.VXD by service number; only 2.0 serves.
TEST_F(LinkTest, OnWindows9xOnlyInterfaceVersion20IsAccepted) {
  struct Case {
    BYTE Major, Minor;
    bool Up;
  } cases[] = {{2, 0, true}, {2, 1, false}, {1, 9, false}, {3, 0, false}};
  Plug("PS/2 port", 0x8005);
  tacto9x::Install();
  Panel(win32sim::kWindows98);
  for (const Case &c : cases) {
    tacto9x::AnswerVersion(c.Major, c.Minor);
    EXPECT_EQ(Run(BringUpTactoVxd), c.Up) << int(c.Major) << "." << int(c.Minor);
    EXPECT_EQ(g_pTactoVxd != nullptr, c.Up);
    if (g_pTactoVxd) {
      EXPECT_EQ(g_pTactoVxd->m_strDevice, CString("TACTO.VXD"));
      EXPECT_FALSE(g_pTactoVxd->IsNT());
      Run(TakeDownTactoVxd);
    }
  }
}

// ---- Names -----------------------------------------------------------------------------------

TEST(DeviceNames, KeyNamesAndDisplayNamesFollowSlotKindAndModel) {
  struct Case {
    BYTE Slot, Kind, Model;
    const char *Key;
  } cases[] = {
      {0, DEVICE_KIND_PAD, PAD_MODEL_ROVERHERON, "PS2 RoverHeron"},
      {3, DEVICE_KIND_STD, 0, "COM3 Std"},
      {9, DEVICE_KIND_WHEEL, 0, "USB5 Wheel"},
      {12, DEVICE_KIND_PAD, 9, "USB8 Unknown"},
      {1, DEVICE_KIND_PAD, PAD_MODEL_CALMHERON, "COM1 CalmHeron"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(CTactoVxd::DeviceKeyName(c.Slot, c.Kind, c.Model).str(), c.Key);
}

TEST_F(LinkTest, DisplayNamesComeFromTheResourceStrings) {
  Panel();
  struct Case {
    BYTE Model, Kind, Slot;
    const char *Text;
  } cases[] = {
      {0, DEVICE_KIND_WHEEL, 9, "Wheel mouse on USB5 device"},
      {PAD_MODEL_ROVERHERON, DEVICE_KIND_PAD, 0, "RoverHeron on PS/2 device"},
      {PAD_MODEL_CLEVERHERON, DEVICE_KIND_PAD, 2, "Touchpad on COM2 device"},
      {0, DEVICE_KIND_STD, 4, "Mouse on COM4 device"},
  };
  for (const Case &c : cases) {
    CString text;
    Run([&] { CTactoVxd::GetDisplayName(c.Model, c.Kind, c.Slot, text); });
    EXPECT_EQ(text.str(), c.Text);
  }
}

}  // namespace
}  // namespace mousepropstest
