// The tap-action combos on a RoverHeron with the real driver below the
// device link: the lists they show, the stored shortcut they load, and the
// shortcut value (or its deletion) that saving a changed choice writes.
#include <gmock/gmock.h>

#include <functional>
#include <memory>

#include "combos.h"
#include "combosim.h"
#include "link_fixture.h"

namespace mousepropstest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr int kTap2 = 505, kTap3 = 506, kTap4 = 507;

class CombosTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    Panel();
    std::map<UINT, std::string> strings = kStrings;
    for (const TapAction &a : g_zoneActions) strings[a.nStringId] = "action " + std::to_string(a.nAction);
    strings[kTap2] = "Tap2";
    strings[kTap3] = "Tap3";
    strings[kTap4] = "Tap4";
    win32sim::SetModuleStrings("rundll32.exe", strings);
    Plug("PS/2 port", 0x8005);
    ASSERT_TRUE(Run(BringUpTactoVxd));
    // The page's thread: its windows live as long as it runs its loop.
    win32sim::StartThread(panel_, [this]() -> DWORD {
      ui_ = GetCurrentThreadId();
      parent_ = CreateWindowExA(0, "Static", "page", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr,
                                nullptr, nullptr);
      MSG m;
      while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        if (m.hwnd == nullptr && m.message == WM_APP)
          (*reinterpret_cast<std::function<void()> *>(m.lParam))();
        else
          DispatchMessageA(&m);
      }
      return 0;
    });
    ntsim::RunUntilIdle();
    ASSERT_NE(parent_, nullptr);
  }
  void TearDown() override {
    OnPage([&] {
      for (auto &c : combos_) c->Detach();
      combos_.clear();
      DestroyWindow(parent_);
      PostQuitMessage(0);
    });
    Run(TakeDownTactoVxd);
    LinkTest::TearDown();
  }
  void OnPage(std::function<void()> body) {
    PostThreadMessageA(ui_, WM_APP, 0, LPARAM(&body));
    ntsim::RunUntilIdle();
  }

  // A filled combo in a dialog-like parent, as the Buttons page makes one.
  CTapActionCombo &Combo(int trigger, bool zone, int defaultAction, int variant = 0) {
    OnPage([&] {
      auto c = std::make_unique<CTapActionCombo>(trigger, zone ? g_zoneActions : g_buttonActions,
                                                 zone ? ZONE_ACTION_COUNT : BUTTON_ACTION_COUNT,
                                                 defaultAction, variant);
      HWND h = CreateWindowExA(0, "ComboBox", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 100,
                               parent_, HMENU(1142 + combos_.size()), nullptr, nullptr);
      c->Attach(h);
      c->FillList();
      combos_.push_back(std::move(c));
    });
    return *combos_.back();
  }
  void Pick(CTapActionCombo &c, int index) {
    win32sim::PickComboItem(c.m_hWnd, index);
    ntsim::RunUntilIdle();
  }
  void Save(CTapActionCombo &c) {
    OnPage([&] { c.SaveSelection(); });
  }
  std::string TriggerKey(const std::string &trigger) {
    return DeviceKey("PS2 RoverHeron") + "\\ShortCuts\\" + trigger;
  }
  std::optional<std::vector<UCHAR>> Stored(const std::string &trigger, const char *name = "0") {
    auto v = ntsim::registry::GetValue(TriggerKey(trigger), name);
    if (!v) return std::nullopt;
    EXPECT_EQ(v->Type, ULONG(REG_BINARY));
    return v->Data;
  }
  int Shown(CTapActionCombo &c) { return win32sim::InspectCombo(c.m_hWnd).Selection; }

  HWND parent_ = nullptr;
  DWORD ui_ = 0;
  std::vector<std::unique_ptr<CTapActionCombo>> combos_;
};

TEST_F(CombosTest, ListsShowTheActionNamesInOrderAndTheZoneListInsertsFiveBeforeCtrlS) {
  CTapActionCombo &button = Combo(kTap2, false, 2);
  CTapActionCombo &zone = Combo(kTap3, true, 3);
  auto buttons = win32sim::InspectCombo(button.m_hWnd).Items;
  auto zones = win32sim::InspectCombo(zone.m_hWnd).Items;
  ASSERT_EQ(buttons.size(), 36u);
  ASSERT_EQ(zones.size(), 41u);
  EXPECT_EQ(buttons[12], "action 31");
  EXPECT_EQ(buttons[31], "action 29");
  EXPECT_THAT(std::vector<std::string>(zones.begin() + 31, zones.begin() + 37),
              ElementsAre("action 32", "action 33", "action 25", "action 26", "action 27",
                          "action 29"));
  // Apart from the five, the lists agree entry by entry.
  std::vector<std::string> rest(zones.begin(), zones.begin() + 31);
  rest.insert(rest.end(), zones.begin() + 36, zones.end());
  EXPECT_THAT(rest, ElementsAreArray(buttons));
  // Nothing stored: the default shows.
  EXPECT_EQ(Shown(button), 2);
  EXPECT_EQ(Shown(zone), 3);
}

// What a stored value shows, and that loading and saving untouched writes nothing.
TEST_F(CombosTest, StoredValuesSelectTheirEntryAndUnknownOrForeignCodesAreLeftAlone) {
  struct Case {
    const char *trigger;
    int id;
    bool zone;
    int defaultAction;
    std::vector<UCHAR> stored;
    int shown;
  } cases[] = {
      {"Tap2", kTap2, false, 2, {5}, 5},
      {"Tap2", kTap2, false, 2, {10, 0x1D, 0x2E}, 19},
      {"Tap3", kTap3, true, 3, {27}, 35},
      {"Tap3", kTap3, true, 3, {29}, 36},
      // The driver's hot-zone default is in neither list.
      {"Tap3", kTap3, true, 3, {24}, 0},
      // A program run stored for the corner tap: no entry shows.
      {"Tap2", kTap2, false, 2, {28}, CB_ERR},
      // A value too long to read shows the default.
      {"Tap2", kTap2, false, 2, std::vector<UCHAR>(17, 5), 2},
  };
  for (const Case &c : cases) {
    ntsim::registry::SetBinary(TriggerKey(c.trigger), "0", c.stored);
    CTapActionCombo &combo = Combo(c.id, c.zone, c.defaultAction);
    EXPECT_EQ(Shown(combo), c.shown) << int(c.stored[0]);
    Save(combo);
    EXPECT_EQ(Stored(c.trigger), c.stored) << int(c.stored[0]);
  }
}

// A changed choice writes the action, the modifier, the extended prefix and
// the scan codes of the action's keys; the combo's default deletes the value.
TEST_F(CombosTest, SavingAChangedChoiceWritesItsShortcutValue) {
  struct Case {
    int variant;
    int pick;
    std::optional<std::vector<UCHAR>> written;
  } cases[] = {
      {0, 5, std::vector<UCHAR>{5}},
      {0, 0, std::vector<UCHAR>{0}},
      {0, 19, std::vector<UCHAR>{10, 0x1D, 0x2E}},
      {0, 21, std::vector<UCHAR>{16, 0x38, 0x0E}},
      {0, 23, std::vector<UCHAR>{18, 0xE0, 0x53}},
      {0, 28, std::vector<UCHAR>{22, 0xE0, 0x51}},
      {1, 19, std::vector<UCHAR>{10, 0x9D, 0x1D, 0x2E}},
      {2, 5, std::vector<UCHAR>{5, 0xB8}},
      {3, 27, std::vector<UCHAR>{21, 0xAA, 0xE0, 0x49}},
      // The combo's own default: nothing stays stored.
      {0, 2, std::nullopt},
  };
  for (const Case &c : cases) {
    ntsim::registry::SetBinary(TriggerKey("Tap2"), std::to_string(c.variant), {4});
    CTapActionCombo &combo = Combo(kTap2, false, 2, c.variant);
    ASSERT_EQ(Shown(combo), 4);
    Pick(combo, c.pick);
    Save(combo);
    EXPECT_EQ(Stored("Tap2", std::to_string(c.variant).c_str()), c.written)
        << c.variant << " " << c.pick;
    // Saved once, the same choice is not written again.
    ntsim::registry::SetBinary(TriggerKey("Tap2"), std::to_string(c.variant), {4});
    Save(combo);
    EXPECT_EQ(Stored("Tap2", std::to_string(c.variant).c_str()), std::vector<UCHAR>{4});
  }
}

TEST_F(CombosTest, AZoneDefaultDeletesTheValueThoughTheDriversOwnDefaultDiffers) {
  ntsim::registry::SetBinary(TriggerKey("Tap3"), "0", {5});
  CTapActionCombo &zone = Combo(kTap3, true, 3);
  Pick(zone, 3);
  Save(zone);
  EXPECT_TRUE(ntsim::registry::KeyExists(TriggerKey("Tap3")));
  EXPECT_EQ(Stored("Tap3"), std::nullopt);
}

// The program assigned to a zone is the extra last entry, which code 28 selects.
TEST_F(CombosTest, AnAssignedProgramIsTheLastEntryAndSelectingItWritesCode28) {
  std::string zoneKey = DeviceKey("PS2 RoverHeron") + "\\ShortCuts\\TAP4";
  ntsim::registry::SetString(zoneKey, "Name0", "Notepad");
  CTapActionCombo &zone = Combo(kTap4, true, 25);
  CTapActionCombo &plain = Combo(kTap3, true, 3);
  OnPage([&] {
    zone.AddAssignedName(5);
    plain.AddAssignedName(4);  // TAP3 has no program
  });
  auto items = win32sim::InspectCombo(zone.m_hWnd).Items;
  ASSERT_EQ(items.size(), 42u);
  EXPECT_EQ(items.back(), "Notepad");
  EXPECT_EQ(win32sim::InspectCombo(plain.m_hWnd).Items.size(), 41u);
  OnPage([&] { zone.SelectAction(ACTION_RUN_ASSIGNED); });
  EXPECT_EQ(Shown(zone), 41);
  Save(zone);
  EXPECT_EQ(Stored("Tap4"), std::vector<UCHAR>{28});
  // Reloaded, the stored 28 selects the program's entry again.
  OnPage([&] {
    zone.SelectDefault();
    zone.LoadSelection();
  });
  EXPECT_EQ(Shown(zone), 41);
  // Re-keyed to another trigger, the combo shows that trigger's default.
  OnPage([&] { zone.SetTrigger(kTap3, 3); });
  EXPECT_EQ(Shown(zone), 3);
  // No key for the device: loading shows the default and saving writes nothing.
  OnPage([&] {
    RegCloseKey(g_pTactoVxd->m_slotKeys[0]);
    g_pTactoVxd->m_slotKeys[0] = nullptr;
  });
  CTapActionCombo &keyless = Combo(kTap4, true, 25);
  EXPECT_EQ(Shown(keyless), 33);
  Pick(keyless, 5);
  Save(keyless);
  EXPECT_EQ(Stored("Tap4"), std::vector<UCHAR>{28});
}

}  // namespace
}  // namespace mousepropstest
