// The control surface of the simulated edit and up-down controls and of
// MessageBeep, for tests: the user's typing, an up-down's range, and every
// beep. System code never includes it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "ntsim.h"

namespace win32sim {

// The user types `keys` (digits and letters) into the edit control: each
// key's WM_KEYDOWN and WM_KEYUP are posted to it, as the keyboard would
// deliver them to its thread; let the machine run for them to take effect.
void TypeKeys(HWND edit, const std::string &keys);

struct EditInfo {
  std::string Text;
  DWORD SelStart, SelEnd;
};
std::optional<EditInfo> InspectEdit(HWND edit);

struct UpDownInfo {
  int Lower, Upper;
};
std::optional<UpDownInfo> InspectUpDown(HWND updown);

struct Beep {
  LONGLONG Time;
  UINT Type;
  ULONG ProcessId;
};
std::vector<Beep> Beeps();

}  // namespace win32sim
