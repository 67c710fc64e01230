// user32's combo box (class "ComboBox"): a list of strings and the entry
// that shows, kept for the drop-down-list style the dialogs use; the edit
// part and owner drawing are not there.
#include <map>
#include <string>
#include <vector>

#include "combosim.h"
#include "desktop.h"

using namespace win32sim;
using namespace win32sim::impl;

namespace {

// The user's pick, posted to the combo so that it runs on its thread.
constexpr UINT kPickMessage = 0x7F01;

// Items and Data run in parallel: one index names an entry's text and its item data, so an insert
// or erase on one must be matched on the other. Selection is such an index, or CB_ERR (-1) while
// nothing is picked.
struct Combo {
  std::vector<std::string> Items;
  std::vector<LPARAM> Data;
  int Selection = CB_ERR;
};

struct ComboStore {
  std::string Mark;
  std::map<HWND, Combo> Combos;
};

// The store is dropped and built anew once S().Mark differs from the mark it was made under, so a
// reference into it must not be kept across a change of state.
ComboStore &Store() {
  static ComboStore *store = nullptr;
  if (store == nullptr || store->Mark != S().Mark) {
    delete store;
    store = new ComboStore;
    store->Mark = S().Mark;
  }
  return *store;
}

LRESULT Insert(Combo &c, int at, LPARAM text) {
  std::string s = text ? reinterpret_cast<LPCSTR>(text) : "";
  // A position outside the list means append, which is how the -1 of CB_ADDSTRING works.
  if (at < 0 || at > int(c.Items.size())) at = int(c.Items.size());
  c.Items.insert(c.Items.begin() + at, s);
  c.Data.insert(c.Data.begin() + at, 0);
  // The picked entry stays picked while it shifts: with selection 1, an insert at 0 makes it 2 and
  // an insert at 2 leaves it 1. CB_ERR lies below every position and stays.
  if (c.Selection >= at) ++c.Selection;
  return at;
}

LRESULT CALLBACK ComboProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  // operator[] makes the record at the window's first message, so no creation message needs
  // handling.
  Combo &c = Store().Combos[h];
  int count = int(c.Items.size());
  int i = int(wParam);
  switch (msg) {
    case CB_ADDSTRING:
      return Insert(c, -1, lParam);
    case CB_INSERTSTRING:
      return Insert(c, i, lParam);
    case CB_DELETESTRING:
      if (i < 0 || i >= count) return CB_ERR;
      c.Items.erase(c.Items.begin() + i);
      c.Data.erase(c.Data.begin() + i);
      if (c.Selection == i) c.Selection = CB_ERR;
      else if (c.Selection > i) --c.Selection;
      return count - 1;
    case CB_RESETCONTENT:
      c = Combo{};
      return TRUE;
    case CB_GETCOUNT:
      return count;
    case CB_GETCURSEL:
      return c.Selection;
    case CB_SETCURSEL:
      // An index outside the list clears the selection and reports CB_ERR.
      c.Selection = (i >= 0 && i < count) ? i : CB_ERR;
      return c.Selection;
    case CB_GETLBTEXTLEN:
      return (i >= 0 && i < count) ? LRESULT(c.Items[i].size()) : CB_ERR;
    case CB_GETLBTEXT:
      if (i < 0 || i >= count) return CB_ERR;
      lstrcpyA(reinterpret_cast<LPSTR>(lParam), c.Items[i].c_str());
      return LRESULT(c.Items[i].size());
    case CB_GETITEMDATA:
      return (i >= 0 && i < count) ? c.Data[i] : CB_ERR;
    case CB_SETITEMDATA:
      if (i < 0 || i >= count) return CB_ERR;
      c.Data[i] = lParam;
      return TRUE;
    case kPickMessage:
      // The pick was posted, so the list or the enabled state may have changed since; both are
      // tested when it runs.
      if (!IsWindowEnabled(h) || i < 0 || i >= count) return 0;
      // Stored before the parent is told, so its CBN_SELCHANGE handler reads the new index from
      // CB_GETCURSEL.
      c.Selection = i;
      if (HWND parent = GetParent(h))
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID(h)), CBN_SELCHANGE),
                     LPARAM(h));
      return 0;
    case WM_NCDESTROY:
      Store().Combos.erase(h);
      break;
    default:
      break;
  }
  return DefWindowProcA(h, msg, wParam, lParam);
}

}  // namespace

namespace win32sim::impl {

void RegisterComboBoxClass() { SystemClass("ComboBox", ComboProc); }

}  // namespace win32sim::impl

namespace win32sim {

ComboState InspectCombo(HWND combo) {
  // A lookup with find leaves no empty record behind for a window that is not a combo.
  auto it = Store().Combos.find(combo);
  if (it == Store().Combos.end()) return {{}, CB_ERR};
  return {it->second.Items, it->second.Selection};
}

void PickComboItem(HWND combo, int index) { PostMessageA(combo, kPickMessage, WPARAM(index), 0); }

}  // namespace win32sim
