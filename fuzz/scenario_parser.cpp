// padsim's scenario parser on any text: it either gives commands whose
// numbers are in their ranges, or an error on a line of the text.
#include <algorithm>
#include <string>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  padsim::ParseError error{};
  auto commands = padsim::Parse(text, &error);
  int lines = int(std::count(text.begin(), text.end(), '\n')) + 1;
  if (!commands) {
    fuzz::Require(error.Line >= 1 && error.Line <= lines, "an error outside the text");
    fuzz::Require(!error.Message.empty(), "an error without a reason");
    return 0;
  }
  for (const auto &c : *commands) {
    fuzz::Require(c.Line >= 1 && c.Line <= lines, "a command outside the text");
    fuzz::Require(c.Slot >= 0 && c.Slot < 13, "a slot that does not exist");
    fuzz::Require(padsim::SlotByName(padsim::SlotName(c.Slot)) == c.Slot, "a slot name that does not round-trip");
    if (c.What == padsim::Op::Device && c.Kind == padsim::DeviceKind::Pad)
      fuzz::Require(c.Model >= 1 && c.Model <= 5, "a model that does not exist");
  }
  return 0;
}
