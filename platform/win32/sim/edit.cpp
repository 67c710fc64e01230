// user32's single-line edit control (class "Edit") as dialogs use it: the
// typed characters at the end of its text or in place of its selection,
// backspace, and EN_CHANGE for every change of text; comctl's up-down
// control as far as its range goes; and MessageBeep.
#include <commctrl.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "desktop.h"
#include "editsim.h"

using namespace win32sim;
using namespace win32sim::impl;

namespace {

struct Edit {
  DWORD SelStart = 0, SelEnd = 0;
};

struct EditStore {
  std::string Mark;
  std::map<HWND, Edit> Edits;
  std::map<HWND, UpDownInfo> UpDowns;
  std::vector<Beep> Beeps;
};

EditStore &Store() {
  static EditStore *store = nullptr;
  if (store == nullptr || store->Mark != S().Mark) {
    delete store;
    store = new EditStore;
    store->Mark = S().Mark;
  }
  return *store;
}

std::string TextOf(HWND h) {
  char text[512] = {};
  GetWindowTextA(h, text, sizeof text);
  return text;
}

void NotifyChange(HWND h) {
  HWND parent = GetParent(h);
  if (parent != nullptr)
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), EN_CHANGE), LPARAM(h));
}

LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  Edit &e = Store().Edits[h];
  switch (msg) {
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcA(h, msg, wParam, lParam);
      e.SelStart = e.SelEnd = DWORD(TextOf(h).size());
      NotifyChange(h);
      return r;
    }
    case WM_CHAR: {
      if (!IsWindowEnabled(h)) return 0;
      std::string text = TextOf(h);
      DWORD from = std::min<DWORD>(std::min(e.SelStart, e.SelEnd), DWORD(text.size()));
      DWORD to = std::min<DWORD>(std::max(e.SelStart, e.SelEnd), DWORD(text.size()));
      if (wParam == VK_BACK) {
        if (from == to && from > 0) --from;
        text.erase(from, to - from);
      } else if (wParam >= 0x20) {
        text.replace(from, to - from, 1, char(wParam));
        ++from;
      } else {
        return 0;
      }
      DefWindowProcA(h, WM_SETTEXT, 0, LPARAM(text.c_str()));
      e.SelStart = e.SelEnd = from;
      NotifyChange(h);
      return 0;
    }
    case EM_SETSEL: {
      DWORD length = DWORD(TextOf(h).size());
      auto at = [length](LPARAM v) { return v < 0 ? length : std::min<DWORD>(DWORD(v), length); };
      e.SelStart = at(LPARAM(INT_PTR(int(wParam))));
      e.SelEnd = at(lParam);
      return 0;
    }
    case EM_GETSEL:
      return MAKELONG(e.SelStart, e.SelEnd);
    case WM_NCDESTROY:
      Store().Edits.erase(h);
      break;
    default:
      break;
  }
  return DefWindowProcA(h, msg, wParam, lParam);
}

LRESULT CALLBACK UpDownProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      Store().UpDowns[h] = UpDownInfo{100, 0};  // the control's own default range
      return 0;
    case UDM_SETRANGE:
      Store().UpDowns[h] = UpDownInfo{short(HIWORD(lParam)), short(LOWORD(lParam))};
      return 0;
    case UDM_GETRANGE: {
      const UpDownInfo &u = Store().UpDowns[h];
      return MAKELONG(WORD(u.Upper), WORD(u.Lower));
    }
    case WM_NCDESTROY:
      Store().UpDowns.erase(h);
      break;
    default:
      break;
  }
  return DefWindowProcA(h, msg, wParam, lParam);
}

}  // namespace

namespace win32sim::impl {

void RegisterEditClasses() {
  SystemClass("Edit", EditProc);
  SystemClass(UPDOWN_CLASSA, UpDownProc);
}

}  // namespace win32sim::impl

extern "C" BOOL WINAPI MessageBeep(UINT uType) {
  Store().Beeps.push_back({ntsim::Now(), uType, CurrentProcessId()});
  return TRUE;
}

namespace win32sim {

void TypeKeys(HWND edit, const std::string &keys) {
  for (char c : keys) {
    WPARAM vk = WPARAM(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    PostMessageA(edit, WM_KEYDOWN, vk, 1);
    PostMessageA(edit, WM_KEYUP, vk, LPARAM(0xC0000001));
  }
}

std::optional<EditInfo> InspectEdit(HWND edit) {
  auto it = Store().Edits.find(edit);
  if (it == Store().Edits.end()) return std::nullopt;
  return EditInfo{TextOf(edit), it->second.SelStart, it->second.SelEnd};
}

std::optional<UpDownInfo> InspectUpDown(HWND updown) {
  auto it = Store().UpDowns.find(updown);
  if (it == Store().UpDowns.end()) return std::nullopt;
  return it->second;
}

std::vector<Beep> Beeps() { return Store().Beeps; }

}  // namespace win32sim
