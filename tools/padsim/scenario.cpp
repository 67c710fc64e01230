#include "scenario.h"

#include <cctype>
#include <map>
#include <cstdlib>
#include <sstream>

namespace padsim {

namespace {

// A slot's number is its position here. SlotName and SlotByName both rely on 13 entries, so a new
// slot means changing the table and both functions together.
const char *const kSlots[] = {"PS2",  "COM1", "COM2", "COM3", "COM4", "USB1", "USB2",
                              "USB3", "USB4", "USB5", "USB6", "USB7", "USB8"};
// Position 0 is only for output: the device command searches from 1, so a scenario cannot ask for
// it by name.
const char *const kModels[] = {"Unknown", "SimpleHeron", "CleverHeron", "StrongHeron", "RoverHeron", "CalmHeron"};

std::string Upper(std::string s) {
  // toupper is undefined for a negative char, hence the unsigned step.
  for (auto &c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Splits a line into words; a word in double quotes may hold blanks.
bool Words(const std::string &line, std::vector<std::string> *out, std::string *problem) {
  size_t i = 0;
  while (i < line.size()) {
    if (std::isspace(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    if (line[i] == '#') break;
    std::string word;
    // A quote opens an argument only at the start of a word; inside a bare word it is an ordinary
    // character and does not protect blanks.
    if (line[i] == '"') {
      size_t end = line.find('"', i + 1);
      if (end == std::string::npos) {
        *problem = "a quoted argument is not closed";
        return false;
      }
      // The quotes are dropped, but an empty pair still adds an empty word, so an empty registry
      // value can be written. A # inside quotes stays text.
      word = line.substr(i + 1, end - i - 1);
      i = end + 1;
    } else {
      // A # ends a bare word too: 40#light gives the word 40, and the rest is a comment.
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != '#')
        word.push_back(line[i++]);
    }
    out->push_back(word);
  }
  return true;
}

// Checks the words of one line; W[0] is the command, so argument i is W[i]. A failed check returns
// false and leaves its message in Problem; callers chain checks with && so that the first failure
// is the one reported. W is a reference, so the words must outlive the Checker.
struct Checker {
  const std::vector<std::string> &W;
  std::string Problem;

  // Has to come before Number and Slot, which index W without looking at its length.
  bool Count(size_t least, size_t most) {
    size_t args = W.size() - 1;
    if (args < least || args > most) {
      std::ostringstream os;
      os << "'" << W[0] << "' takes ";
      if (least == most)
        os << least;
      else
        os << least << " to " << most;
      os << " argument" << (most == 1 ? "" : "s") << ", not " << args;
      Problem = os.str();
      return false;
    }
    return true;
  }
  bool Number(size_t index, long low, long high, const char *what, long *out) {
    const std::string &s = W[index];
    char *end = nullptr;
    // Base 0 also takes hex and octal: 0x10 is 16 and 010 is 8. A number too large for long comes
    // back as the limit of long and then fails the range check.
    long v = std::strtol(s.c_str(), &end, 0);
    // The empty word needs its own test, since strtol leaves end on its terminator, just as after
    // a good number.
    if (s.empty() || *end != '\0') {
      Problem = std::string(what) + " '" + s + "' is not a number";
      return false;
    }
    if (v < low || v > high) {
      std::ostringstream os;
      os << what << " " << v << " is out of range (" << low << " to " << high << ")";
      Problem = os.str();
      return false;
    }
    *out = v;
    return true;
  }
  bool Slot(size_t index, int *slot) {
    auto s = SlotByName(W[index]);
    if (!s) {
      Problem = "no slot '" + W[index] + "' (PS2, COM1 to COM4, USB1 to USB8)";
      return false;
    }
    *slot = *s;
    return true;
  }
};

bool ParseLine(const std::vector<std::string> &w, Command *c, std::string *problem) {
  static const std::map<std::string, Op> ops = {
      {"user", Op::User},     {"reg", Op::Reg},     {"device", Op::Device}, {"suspend", Op::Suspend},
      {"remove", Op::Remove}, {"agent", Op::Agent}, {"touch", Op::Touch},   {"move", Op::Move},
      {"lift", Op::Lift},     {"tap", Op::Tap},     {"button", Op::Button}, {"mouse", Op::Mouse},
      {"wait", Op::Wait},     {"echo", Op::Echo},     {"logoff", Op::Logoff},
      {"window", Op::Window}, {"cursor", Op::Cursor}};
  auto it = ops.find(w[0]);
  if (it == ops.end()) {
    *problem = "unknown command '" + w[0] + "'";
    return false;
  }
  c->What = it->second;
  Checker k{w, {}};
  long n;
  auto numbers = [&](size_t from, std::initializer_list<std::tuple<long, long, const char *>> ranges) {
    size_t i = from;
    for (auto &[lo, hi, what] : ranges) {
      if (i >= w.size()) break;
      if (!k.Number(i, lo, hi, what, &n)) return false;
      c->Numbers.push_back(n);
      ++i;
    }
    return true;
  };
  bool ok = true;
  switch (c->What) {
    case Op::User:
      ok = k.Count(1, 1);
      c->Name = ok ? w[1] : "";
      break;
    case Op::Reg: {
      ok = k.Count(4, 4);
      if (!ok) break;
      std::string path = w[1];
      std::string root = Upper(path.substr(0, path.find('\\')));
      if (root != "HKCU" && root != "HKLM" && root != "HKCR") {
        k.Problem = "a registry path starts with HKCU\\, HKLM\\ or HKCR\\, not '" + path + "'";
        ok = false;
        break;
      }
      c->Path = path;
      c->Name = w[2];
      c->Type = w[3];
      c->Value = w[4];
      if (c->Type == "dword") {
        char *end = nullptr;
        unsigned long long v = std::strtoull(w[4].c_str(), &end, 0);
        if (w[4].empty() || *end != '\0' || w[4][0] == '-' || v > 0xFFFFFFFFull) {
          k.Problem = "a dword value is a number from 0 to 0xFFFFFFFF, not '" + w[4] + "'";
          ok = false;
        }
      } else if (c->Type == "binary") {
        std::string hex;
        for (char ch : w[4])
          if (!std::isspace(static_cast<unsigned char>(ch))) hex.push_back(ch);
        if (hex.size() % 2 != 0 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
          k.Problem = "a binary value is pairs of hex digits, not '" + w[4] + "'";
          ok = false;
          break;
        }
        for (size_t i = 0; i < hex.size(); i += 2)
          c->Bytes.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
      } else if (c->Type != "sz") {
        k.Problem = "a registry type is sz, dword or binary, not '" + c->Type + "'";
        ok = false;
      }
      break;
    }
    case Op::Device:
      ok = k.Count(2, 4) && k.Slot(1, &c->Slot);
      if (!ok) break;
      if (w[2] == "pad") {
        c->Kind = DeviceKind::Pad;
        if (w.size() < 4) {
          k.Problem = "a pad needs its model (SimpleHeron, CleverHeron, StrongHeron, RoverHeron, CalmHeron)";
          ok = false;
          break;
        }
        c->Model = 0;
        for (int m = 1; m <= 5; ++m)
          if (w[3] == kModels[m]) c->Model = m;
        if (c->Model == 0) {
          k.Problem = "no model '" + w[3] + "'";
          ok = false;
          break;
        }
        if (w.size() == 5) {
          ok = k.Number(4, 0, 0xFFFF, "the firmware", &n);
          c->Firmware = int(n);
        }
      } else if (w[2] == "mouse" || w[2] == "wheel") {
        c->Kind = w[2] == "mouse" ? DeviceKind::Mouse : DeviceKind::Wheel;
        ok = k.Count(2, 2);
      } else {
        k.Problem = "a device is a pad, a mouse or a wheel, not '" + w[2] + "'";
        ok = false;
      }
      break;
    case Op::Suspend:
    case Op::Remove:
      ok = k.Count(1, 1) && k.Slot(1, &c->Slot);
      break;
    case Op::Agent:
    case Op::Logoff:
      ok = k.Count(0, 0);
      break;
    case Op::Touch:
      ok = k.Count(4, 5) && k.Slot(1, &c->Slot) &&
           numbers(2, {{0, 2047, "X"}, {0, 1535, "Y"}, {0, 255, "the pressure"}, {1, 100000, "the count"}});
      break;
    case Op::Move:
      ok = k.Count(7, 7) && k.Slot(1, &c->Slot) &&
           numbers(2, {{0, 2047, "X"}, {0, 1535, "Y"}, {0, 2047, "X"}, {0, 1535, "Y"},
                       {0, 255, "the pressure"}, {1, 100000, "the count"}});
      break;
    case Op::Lift:
      ok = k.Count(1, 2) && k.Slot(1, &c->Slot) && numbers(2, {{1, 100000, "the count"}});
      break;
    case Op::Tap:
      ok = k.Count(3, 3) && k.Slot(1, &c->Slot) && numbers(2, {{0, 2047, "X"}, {0, 1535, "Y"}});
      break;
    case Op::Button:
      ok = k.Count(3, 3) && k.Slot(1, &c->Slot) && numbers(2, {{1, 4, "the button"}});
      if (ok) {
        if (w[3] != "down" && w[3] != "up") {
          k.Problem = "a button goes down or up, not '" + w[3] + "'";
          ok = false;
        }
        c->Down = w[3] == "down";
      }
      break;
    case Op::Mouse:
      ok = k.Count(3, 6) && k.Slot(1, &c->Slot) &&
           numbers(2, {{-128, 127, "DX"}, {-128, 127, "DY"}, {0, 15, "the buttons"}, {-128, 127, "the wheel"},
                       {1, 100000, "the count"}});
      break;
    case Op::Wait:
      ok = k.Count(1, 1) && numbers(1, {{0, 3600000, "the time"}});
      break;
    case Op::Window: {
      ok = k.Count(6, 16);
      if (!ok) break;
      c->Type = w[1];
      c->Value = w[2];
      ok = numbers(3, {{-4000, 4000, "X"}, {-4000, 4000, "Y"}, {0, 4000, "the width"}, {0, 4000, "the height"}});
      for (size_t i = 7; ok && i < w.size();) {
        ScrollBar *bar = w[i] == "vscroll" ? &c->VScroll : w[i] == "hscroll" ? &c->HScroll : nullptr;
        if (bar == nullptr || bar->Present) {
          k.Problem = "a window's bars are 'vscroll' or 'hscroll', once each, not '" + w[i] + "'";
          ok = false;
          break;
        }
        if (i + 4 >= w.size()) {
          k.Problem = "'" + w[i] + "' takes MIN MAX PAGE POS";
          ok = false;
          break;
        }
        long v[4];
        const char *what[4] = {"the minimum", "the maximum", "the page", "the position"};
        for (int j = 0; ok && j < 4; ++j) ok = k.Number(i + 1 + j, -100000, 100000, what[j], &v[j]);
        if (!ok) break;
        if (v[1] < v[0] || v[2] < 0) {
          k.Problem = "a scroll bar's maximum is below its minimum, or its page is negative";
          ok = false;
          break;
        }
        *bar = {true, v[0], v[1], v[2], v[3]};
        i += 5;
      }
      break;
    }
    case Op::Cursor:
      ok = k.Count(2, 2) && numbers(1, {{0, 4000, "X"}, {0, 4000, "Y"}});
      break;
    case Op::Echo:
      for (size_t i = 1; i < w.size(); ++i) c->Value += (i > 1 ? " " : "") + w[i];
      break;
  }
  if (!ok) *problem = k.Problem;
  return ok;
}

}  // namespace

const char *SlotName(int slot) { return slot >= 0 && slot < 13 ? kSlots[slot] : "?"; }

std::optional<int> SlotByName(const std::string &name) {
  std::string n = Upper(name);
  for (int i = 0; i < 13; ++i)
    if (n == kSlots[i]) return i;
  return std::nullopt;
}

const char *ModelName(int model) { return model >= 0 && model <= 5 ? kModels[model] : "?"; }

std::optional<std::vector<Command>> Parse(const std::string &text, ParseError *error) {
  std::vector<Command> commands;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Blank and comment lines count as well, so the number matches the line of the text.
    ++number;
    std::vector<std::string> words;
    std::string problem;
    if (!Words(line, &words, &problem)) {
      *error = {number, problem};
      return std::nullopt;
    }
    // ParseLine reads the first word unchecked, so an empty line must not reach it.
    if (words.empty()) continue;
    Command c;
    c.Line = number;
    if (!ParseLine(words, &c, &problem)) {
      *error = {number, problem};
      return std::nullopt;
    }
    commands.push_back(std::move(c));
  }
  return commands;
}

}  // namespace padsim
