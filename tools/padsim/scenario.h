// A padsim scenario: a text file of commands, one a line, `#` starting a
// comment, an argument with blanks in double quotes. The whole file is
// parsed and checked before any of it runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace padsim {

enum class Op {
  User,     // user NAME
  Logoff,   // logoff: the current user's agents end
  Reg,      // reg PATH NAME TYPE VALUE
  Device,   // device SLOT pad MODEL [FIRMWARE] | device SLOT mouse | device SLOT wheel
  Suspend,  // suspend SLOT
  Remove,   // remove SLOT
  Agent,    // agent: the user's shell starts padagent.exe
  Touch,    // touch SLOT X Y Z [COUNT]
  Move,     // move SLOT X1 Y1 X2 Y2 Z COUNT
  Lift,     // lift SLOT [COUNT]
  Tap,      // tap SLOT X Y
  Button,   // button SLOT N down|up
  Mouse,    // mouse SLOT DX DY [BUTTONS] [WHEEL] [COUNT]
  Wait,     // wait MS
  Echo,     // echo TEXT...: a line of its own in the output
  Window,   // window CLASS "TITLE" X Y W H [vscroll MIN MAX PAGE POS] [hscroll MIN MAX PAGE POS]
  Cursor,   // cursor X Y
};

// A scroll bar of a test window: SCROLLINFO's range, page and position.
struct ScrollBar {
  bool Present = false;
  long Min = 0, Max = 0, Page = 0, Pos = 0;
};

enum class DeviceKind { Pad, Mouse, Wheel };

struct Command {
  Op What;
  int Line = 0;
  int Slot = 0;  // 0 PS2, 1..4 COM1..4, 5..12 USB1..8
  DeviceKind Kind = DeviceKind::Pad;
  int Model = 0;        // 1..5
  int Firmware = 0x0402;
  std::vector<long> Numbers;  // the command's numeric arguments, in order
  std::string Name;           // user name, or the registry value's name
  std::string Path;           // registry key
  std::string Type;           // sz, dword, binary
  std::string Value;          // registry value text
  std::vector<uint8_t> Bytes;  // a binary value
  bool Down = false;           // button
  ScrollBar VScroll, HScroll;  // window
};

struct ParseError {
  int Line;
  std::string Message;
};

// Parses a scenario; nullopt with the first error in `error`.
std::optional<std::vector<Command>> Parse(const std::string &text, ParseError *error);

// Names used in commands and in the output.
const char *SlotName(int slot);
std::optional<int> SlotByName(const std::string &name);
const char *ModelName(int model);

}  // namespace padsim
