// The control surface of the simulated combo box: what its list holds and
// which entry shows, and the user picking an entry from the drop-down list.
// System code never includes it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace win32sim {

struct ComboState {
  std::vector<std::string> Items;
  int Selection;  // CB_ERR when none shows
};

ComboState InspectCombo(HWND combo);
// The user picks entry `index` from the list: queued on the combo's
// thread, which selects it and tells the parent CBN_SELCHANGE. A disabled
// combo ignores it.
void PickComboItem(HWND combo, int index);

}  // namespace win32sim
