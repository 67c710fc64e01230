// The drop-down list of what one trigger of the current device does (a
// button, the corner tap or a hot zone), and the trigger's shortcut value
// under the device's key that it loads and, on Apply, writes.
#pragma once

#include <afxwin.h>

// One entry of an action list: the string of its name and the action code.
struct TapAction {
  int nStringId;
  int nAction;
};
static_assert(sizeof(TapAction) == 8);

// Buttons and the corner tap choose from the first list, hot zones from
// the second, which adds the Ctrl+D, Ctrl+B and program-start actions.
constexpr int BUTTON_ACTION_COUNT = 36;
constexpr int ZONE_ACTION_COUNT = 41;
extern const TapAction g_buttonActions[BUTTON_ACTION_COUNT];
extern const TapAction g_zoneActions[ZONE_ACTION_COUNT];

// The keys an action sends: an extended prefix and up to six virtual keys.
struct ActionKeys {
  BYTE bExtended;
  BYTE nKeys;
  BYTE vk[6];
};
static_assert(sizeof(ActionKeys) == 8);
constexpr int ACTION_CODE_COUNT = 43;
extern const ActionKeys g_actionKeys[ACTION_CODE_COUNT];

// Scan codes of the variants' modifiers: none, Ctrl, Alt, Shift.
extern LONG g_modifierScan[4];
void FillModifierScan();

// Running the program assigned to a hot zone: in no list, the extra last entry.
constexpr int ACTION_RUN_ASSIGNED = 28;

class CTapActionCombo : public CComboBox {
 public:
  CTapActionCombo(int nTriggerId, const TapAction *pActions, int nActions, int nDefaultAction,
                  int nVariant = 0);
  ~CTapActionCombo() override;

  void FillList();
  void LoadSelection();
  void SaveSelection();
  void SetTrigger(int nTriggerId, int nDefaultAction);
  void SelectAction(int nAction);
  void SelectDefault();
  int IndexOfAction(int nAction) const;
  int DefaultIndex() const;
  // Adds the name of the program assigned to hot zone n - 3 (combos 4 to 7).
  void AddAssignedName(int n);

  LONG m_nVariant;
  LONG m_nTriggerId;
  LONG m_nSaved;
  const TapAction *m_pActions;
  LONG m_nActions;
  LONG m_nDefaultAction;

  // The shortcut value of `nAction` for `nVariant`; returns its length.
  static int BuildShortcut(int nAction, int nVariant, BYTE (&value)[8]);

 protected:
  DECLARE_MESSAGE_MAP()
};
