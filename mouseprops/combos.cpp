#include "combos.h"

#include <cstdio>
#include <cstring>

#include "tactovxd.h"

const TapAction g_buttonActions[BUTTON_ACTION_COUNT] = {
    {200, 0},  {201, 1},  {202, 2},  {203, 3},  {204, 4},  {205, 5},  {206, 6},  {207, 7},
    {208, 8},  {213, 13}, {214, 14}, {215, 15}, {236, 31}, {245, 42}, {239, 36}, {240, 37},
    {212, 12}, {223, 23}, {209, 9},  {210, 10}, {211, 11}, {216, 16}, {217, 17}, {218, 18},
    {219, 19}, {220, 20}, {242, 39}, {221, 21}, {222, 22}, {243, 40}, {244, 41}, {232, 29},
    {233, 30}, {237, 34}, {238, 35}, {241, 38}};

const TapAction g_zoneActions[ZONE_ACTION_COUNT] = {
    {200, 0},  {201, 1},  {202, 2},  {203, 3},  {204, 4},  {205, 5},  {206, 6},  {207, 7},
    {208, 8},  {213, 13}, {214, 14}, {215, 15}, {236, 31}, {245, 42}, {239, 36}, {240, 37},
    {212, 12}, {223, 23}, {209, 9},  {210, 10}, {211, 11}, {216, 16}, {217, 17}, {218, 18},
    {219, 19}, {220, 20}, {242, 39}, {221, 21}, {222, 22}, {243, 40}, {244, 41}, {234, 32},
    {235, 33}, {225, 25}, {226, 26}, {227, 27}, {232, 29}, {233, 30}, {237, 34}, {238, 35},
    {241, 38}};

// Rows not listed send no keys.
const ActionKeys g_actionKeys[ACTION_CODE_COUNT] = {
    {}, {}, {}, {}, {}, {}, {}, {}, {},
    /* 9 */ {0, 2, {VK_CONTROL, 0x58}},
    /* 10 */ {0, 2, {VK_CONTROL, 0x43}},
    /* 11 */ {0, 2, {VK_CONTROL, 0x56}},
    {}, {}, {}, {},
    /* 16 */ {0, 2, {VK_MENU, VK_BACK}},
    /* 17 */ {1, 1, {VK_INSERT}},
    /* 18 */ {1, 1, {VK_DELETE}},
    /* 19 */ {1, 1, {VK_HOME}},
    /* 20 */ {1, 1, {VK_END}},
    /* 21 */ {1, 1, {VK_PRIOR}},
    /* 22 */ {1, 1, {VK_NEXT}},
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};

namespace {

bool g_bModifiersFilled = false;

}  // namespace

LONG g_modifierScan[4];

// The keyboard layout is the user's, so the scan codes are read in the
// extension's process rather than built in.
void FillModifierScan() {
  if (g_bModifiersFilled) return;
  g_modifierScan[0] = 0;
  g_modifierScan[1] = LONG(MapVirtualKeyA(VK_CONTROL, 0));
  g_modifierScan[2] = LONG(MapVirtualKeyA(VK_MENU, 0));
  g_modifierScan[3] = LONG(MapVirtualKeyA(VK_SHIFT, 0));
  g_bModifiersFilled = true;
}

BEGIN_MESSAGE_MAP(CTapActionCombo, CComboBox)
END_MESSAGE_MAP()

CTapActionCombo::CTapActionCombo(int nTriggerId, const TapAction *pActions, int nActions,
                                 int nDefaultAction, int nVariant)
    : m_nVariant(nVariant),
      m_nTriggerId(nTriggerId),
      m_nSaved(0),
      m_pActions(pActions),
      m_nActions(nActions),
      m_nDefaultAction(nDefaultAction) {
  FillModifierScan();
  m_nSaved = DefaultIndex();
}

CTapActionCombo::~CTapActionCombo() = default;

int CTapActionCombo::IndexOfAction(int nAction) const {
  for (int i = 0; i < m_nActions; ++i)
    if (m_pActions[i].nAction == nAction) return i;
  return 0;
}

int CTapActionCombo::DefaultIndex() const {
  return m_nVariant != 0 ? 0 : IndexOfAction(m_nDefaultAction);
}

void CTapActionCombo::FillList() {
  ResetContent();
  for (int i = 0; i < m_nActions; ++i) {
    CString text;
    text.LoadString(UINT(m_pActions[i].nStringId));
    AddString(text);
  }
  LoadSelection();
}

namespace {

HKEY DeviceKey() {
  if (g_pTactoVxd == nullptr || g_pTactoVxd->m_currentSlot >= MAX_DEVICE_SLOTS) return nullptr;
  return g_pTactoVxd->m_slotKeys[g_pTactoVxd->m_currentSlot];
}

}  // namespace

void CTapActionCombo::LoadSelection() {
  int index = DefaultIndex();
  HKEY device = DeviceKey();
  CString trigger;
  trigger.LoadString(UINT(m_nTriggerId));
  CString path = CString("ShortCuts\\") + trigger;
  HKEY key = nullptr;
  if (device != nullptr && RegOpenKeyExA(device, path, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    char name[16];
    std::snprintf(name, sizeof name, "%d", int(m_nVariant));
    BYTE value[16] = {};
    DWORD size = sizeof value;
    if (RegQueryValueExA(key, name, nullptr, nullptr, value, &size) == ERROR_SUCCESS)
      index = value[0] == ACTION_RUN_ASSIGNED ? int(m_nActions) : IndexOfAction(value[0]);
    RegCloseKey(key);
  }
  SetCurSel(index);
  m_nSaved = index;
}

int CTapActionCombo::BuildShortcut(int nAction, int nVariant, BYTE (&value)[8]) {
  std::memset(value, 0, sizeof value);
  int n = 0;
  value[n++] = BYTE(nAction);
  // Variants past Shift have no modifier of their own: they store the action alone.
  if (nVariant >= 1 && nVariant <= 3) value[n++] = BYTE(g_modifierScan[nVariant] | 0x80);
  if (nAction < 0 || nAction >= ACTION_CODE_COUNT) return n;
  const ActionKeys &keys = g_actionKeys[nAction];
  if (keys.bExtended == 1) value[n++] = 0xE0;
  for (int i = 0; i < keys.nKeys && n < 8; ++i) value[n++] = BYTE(MapVirtualKeyA(keys.vk[i], 0));
  return n;
}

void CTapActionCombo::SaveSelection() {
  int sel = GetCurSel();
  int action = 0;
  if (sel >= 0 && sel < m_nActions)
    action = m_pActions[sel].nAction;
  else if (sel == m_nActions)
    action = ACTION_RUN_ASSIGNED;
  if (sel == CB_ERR || sel == m_nSaved) return;
  m_nSaved = sel;

  HKEY device = DeviceKey();
  if (device == nullptr) return;
  char emptyClass[] = "";
  HKEY shortcuts = nullptr, key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExA(device, "ShortCuts", 0, emptyClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &shortcuts, &disposition) != ERROR_SUCCESS)
    return;
  CString trigger;
  trigger.LoadString(UINT(m_nTriggerId));
  if (RegCreateKeyExA(shortcuts, trigger, 0, emptyClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, &disposition) == ERROR_SUCCESS) {
    char name[16];
    std::snprintf(name, sizeof name, "%d", int(m_nVariant));
    if (action == m_nDefaultAction) {
      RegDeleteValueA(key, name);
    } else {
      BYTE value[8];
      int length = BuildShortcut(action, int(m_nVariant), value);
      RegSetValueExA(key, name, 0, REG_BINARY, value, DWORD(length));
    }
    RegCloseKey(key);
  }
  RegCloseKey(shortcuts);
}

void CTapActionCombo::SetTrigger(int nTriggerId, int nDefaultAction) {
  m_nTriggerId = nTriggerId;
  m_nDefaultAction = nDefaultAction;
  LoadSelection();
}

void CTapActionCombo::SelectAction(int nAction) {
  SetCurSel(nAction == ACTION_RUN_ASSIGNED ? int(m_nActions) : IndexOfAction(nAction));
}

void CTapActionCombo::SelectDefault() { SetCurSel(DefaultIndex()); }

void CTapActionCombo::AddAssignedName(int n) {
  HKEY device = DeviceKey();
  HKEY shortcuts = nullptr, zone = nullptr;
  if (device != nullptr &&
      RegOpenKeyExA(device, "ShortCuts", 0, KEY_ALL_ACCESS, &shortcuts) == ERROR_SUCCESS) {
    char zoneName[16];
    std::snprintf(zoneName, sizeof zoneName, "TAP%d", n - 1);
    if (RegOpenKeyExA(shortcuts, zoneName, 0, KEY_ALL_ACCESS, &zone) == ERROR_SUCCESS) {
      char name[261] = {};
      DWORD size = 260;
      DWORD type = 0;
      if (RegQueryValueExA(zone, "Name0", nullptr, &type, reinterpret_cast<BYTE *>(name), &size) ==
          ERROR_SUCCESS)
        AddString(name);
    }
  }
  if (zone != nullptr) RegCloseKey(zone);
  if (shortcuts != nullptr) RegCloseKey(shortcuts);
}
