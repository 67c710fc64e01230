// The per-user values and shortcut values the driver reads at a reload, of
// any name, type, length and content, read by the agent's first wait and
// by IOCTL_PAD_RELOAD, then a short use of the pad with whatever came of it.
#include <padproto.h>
#include <padregistry.h>

#include <memory>
#include <string>

#include "agent_peer.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "linked_driver.h"
#include "machine.h"
#include "native_io.h"
#include "simregistry.h"

namespace {

const char *const kUser = "S-1-5-21-1000-1001";
const char *const kValues[] = {
    "Acceleration", "MotionExtenders", "Rotation", "ShortCuts", "PointerSensitivity", "EnableTap",
    "PenEnabled", "ButtonSwap", "LeftTapSound", "RightTapSound", "DragSound", "ExtendedRegionSound",
    "ScrollType", "ScrollZoom", "ScrollVertical", "ScrollHor", "ScrollAreaSound", "ScrollSound",
    "ZoomSound", "PreviousNextSound", "EnableGestures", "SingleTapTime", "ScrollDataZoom",
    "DefaultButton2", "DataZoomIn97"};
const char *const kTriggers[] = PAD_TRIGGER_NAMES;
const ULONG kTypes[] = {REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ, REG_NONE};
const char *const kModels[] = {"SimpleHeron", "CleverHeron", "StrongHeron", "RoverHeron", "CalmHeron"};
const USHORT kCodes[] = {0x8004, 0x8007, 0x8008, 0x8005, 0x800A};

std::string Text(fuzz::Input &in, size_t most) {
  std::string s;
  for (size_t n = in.Byte() % (most + 1); n > 0; --n) s.push_back(char(in.Byte()));
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Input in(data, size);
  machine::Options options;
  options.OnViolation = fuzz::OnViolation;
  options.PadfilterEntry = DriverEntry;
  machine::Machine pc(options);
  size_t model = in.Byte() % 5;
  auto *stack = pc.Plug("PS/2 port");
  padport::Device *device = pc.Arrive(stack, {kCodes[model], 0, in.Word(), 0});
  fuzz::Require(device->Arrived(), "the pad did not arrive");

  std::string hive = ntsim::registry::UserHive(kUser);
  std::string key = hive + "\\" PAD_SETTINGS_KEY "\\PS2 " + kModels[model];
  ntsim::registry::CreateKey(key);
  for (int n = in.Byte() % 48; n > 0 && !in.Done(); --n) {
    uint8_t what = in.Byte();
    ULONG type = kTypes[in.Byte() % (sizeof kTypes / sizeof kTypes[0])];
    std::string name, at = key;
    if (what < 0x80) {
      name = kValues[what % (sizeof kValues / sizeof kValues[0])];
    } else if (what < 0xE0) {  // a shortcut value: "0" to "7" under the trigger's key
      at = key + "\\" PAD_SHORTCUTS_SUBKEY "\\" + kTriggers[what % 10];
      name = std::string(1, char('0' + in.Byte() % 10));
      if (in.Byte() & 1) type = REG_BINARY;
    } else {
      name = Text(in, 12);
    }
    std::string value = Text(in, 40);
    ntsim::registry::SetValue(at, name, type, value.data(), ULONG(value.size()));
  }

  PEPROCESS user = ntsim::CreateProcess("user.exe", kUser);
  auto agent = std::make_unique<peers::AgentPeer>(user);
  agent->AnswerLikeAnAgent();
  agent->Start();  // its first wait reloads every device from its user's hive
  {
    ntsim::ScopedProcess as(user);
    HANDLE h = nullptr;
    fuzz::Require(NT_SUCCESS(peers::OpenDevice("\\??\\TACTRA", &h)), "no control device");
    SlotCommand reload{0, USHORT(1 + in.Byte() % 2)};
    peers::DeviceControl(h, IOCTL_PAD_RELOAD, &reload, sizeof reload, nullptr, 0);
    peers::CloseHandle(h);
  }

  // The pad in use under those settings: a tap, a move, a corner, the strips, the buttons.
  const int path[][3] = {{1000, 700, 50}, {1000, 700, 50}, {0, 0, 0},     {0, 0, 0},      {0, 0, 0},
                         {1200, 800, 60}, {1400, 900, 60}, {1950, 600, 60}, {1950, 900, 60}, {2000, 50, 50},
                         {100, 700, 50},  {600, 1450, 60}, {900, 1450, 60}, {60, 800, 60},  {600, 100, 60}};
  for (int round = 0; round < 6; ++round) {
    for (auto &step : path) {
      padport::Packet p;
      p.X = USHORT(step[0]);
      p.Y = USHORT(step[1]);
      p.Z = UCHAR(step[2]);
      p.Buttons[round % 4] = UCHAR(round & 1);
      stack->Port->Send(device, p, 5);
      ntsim::Advance(ntsim::Us(12500));
    }
  }
  agent.reset();
  ntsim::RunUntilIdle();
  return 0;
}
