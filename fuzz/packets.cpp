// Packet sequences for every model, bus and kind of device, after a
// settings record of any content has been written with
// IOCTL_PAD_SET_SETTINGS, with or without an agent answering the scroll
// sessions, at dispatch and at device level, with time passing between.
#include <padproto.h>

#include <cstring>
#include <memory>

#include "agent_peer.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "linked_driver.h"
#include "machine.h"
#include "native_io.h"
#include "simregistry.h"

namespace {

const char *const kUser = "S-1-5-21-1000-1001";
constexpr int kMaxPackets = 600;

// padport's device codes: bus in the high byte, kind and model below.
USHORT DeviceCode(uint8_t bus, uint8_t pick) {
  static const USHORT pads[3][5] = {{0x8004, 0x8007, 0x8008, 0x8005, 0x800A},
                                    {0x8105, 0x8108, 0x8109, 0x8106, 0x810B},
                                    {0x8204, 0x8205, 0x8206, 0x8207, 0x8208}};
  static const USHORT mice[3][2] = {{0x0001, 0x0002}, {0x0101, 0x0103}, {0x0201, 0x0202}};
  return pick < 5 ? pads[bus][pick] : mice[bus][pick & 1];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Input in(data, size);
  machine::Options options;
  options.OnViolation = fuzz::OnViolation;
  options.PadfilterEntry = DriverEntry;
  machine::Machine pc(options);
  uint8_t bus = in.Byte() % 3;
  uint8_t pick = in.Byte() % 7;
  USHORT firmware = in.Word();
  auto *stack = pc.Plug("port");
  padport::Device *device = pc.Arrive(stack, {DeviceCode(bus, pick), UCHAR(in.Byte() % 4), firmware, 0});
  if (!device->Arrived()) return 0;

  ntsim::registry::CreateKey(ntsim::registry::UserHive(kUser));
  PEPROCESS user = ntsim::CreateProcess("user.exe", kUser);
  std::unique_ptr<peers::AgentPeer> agent;
  if (in.Byte() & 1) {
    agent = std::make_unique<peers::AgentPeer>(user);
    agent->AnswerLikeAnAgent();
    agent->Start();
  }

  // Any record at all, for the slot the device took.
  {
    DeviceInfoBlock info{};
    ntsim::ScopedProcess as(user);
    HANDLE h = nullptr;
    fuzz::Require(NT_SUCCESS(peers::OpenDevice("\\??\\TACTRA", &h)), "no control device");
    ULONG_PTR bytes = 0;
    SlotCommand none{};
    peers::DeviceControl(h, IOCTL_PAD_GET_DEVICE_INFO, &none, sizeof none, &info, sizeof info, &bytes);
    SettingsWriteRequest write{};
    for (USHORT slot = 0; slot < MAX_DEVICE_SLOTS; ++slot)
      if (info.Entries[slot].Present) write.Slot = slot;
    auto record = in.Bytes(sizeof write.Settings);
    std::memcpy(&write.Settings, record.data(), sizeof write.Settings);
    peers::DeviceControl(h, IOCTL_PAD_SET_SETTINGS, &write, sizeof write, nullptr, 0, &bytes);
    peers::CloseHandle(h);
  }

  for (int n = 0; n < kMaxPackets && !in.Done(); ++n) {
    padport::Packet p;
    uint8_t head = in.Byte();
    if (head == 0xFF) {  // a pause: the idle timer and the agent get their turn
      ntsim::Advance(ntsim::Ms(in.Byte()));
      continue;
    }
    p.X = in.Word();
    p.Y = in.Word();
    p.Z = in.Byte();
    for (int k = 0; k < 4; ++k) p.Buttons[k] = (head >> k) & 1;
    p.Wheel = CHAR(in.Byte());
    stack->Port->Send(device, p, (head & 0x10) ? 5 : DISPATCH_LEVEL);
    ntsim::Advance(ntsim::Us(bus == 1 ? 25000 : bus == 2 ? 8000 : 12500));
  }
  agent.reset();
  ntsim::RunUntilIdle();
  return 0;
}
