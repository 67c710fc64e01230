// The padport substitute: the port driver below padfilter on every
// pointing-device stack of the simulated machine. It answers padfilter's
// version and registration requests as a test scripts them, announces
// devices from its own thread, hands their packets to the registered packet
// routine at a chosen level, and passes the records that routine fills up to
// the mouse class driver.
#pragma once

#include <padport.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ntsim.h"

namespace padport {

// How a stack's padport answers. Set before the stack is built.
struct Script {
  enum class Version { V2_0, V1_0, V2_1, Fail, NoData, PendingV2_0 } VersionAnswer = Version::V2_0;
  enum class Start { Immediate, PendingSuccess, PendingFailure } StartAnswer = Start::Immediate;
  NTSTATUS StartFailure = STATUS_DEVICE_NOT_READY;
  ULONG Flags = DO_BUFFERED_IO | DO_POWER_PAGABLE;  // of padport's own device
  DEVICE_TYPE DeviceType = FILE_DEVICE_MOUSE;
  ULONG Characteristics = 0;
};

// What padport knows about one device it announced.
struct DeviceSpec {
  USHORT DeviceCode;
  UCHAR Port = 0;
  USHORT Firmware = 0;
  USHORT SubOp = 0;  // its low byte becomes the slot entry's status
};

class Device {
 public:
  DeviceSpec Spec;
  NTSTATUS ArrivalStatus = STATUS_PENDING;  // until padfilter answered
  ULONG Context = 0;
  ULONG PacketRoutine = 0;
  NTSTATUS LastChangeStatus = STATUS_PENDING;
  bool Arrived() const { return ArrivalStatus == STATUS_SUCCESS && PacketRoutine != 0; }
};

// One packet handed to the packet routine, and what came of it.
struct PacketResult {
  ULONG Returned = 0;
  bool RecordUntouched = false;  // the routine left the record as padport filled it
  MOUSE_INPUT_DATA Record{};
};

// A finger's or a mouse's packet: padfilter reads X, Y, Z, wheel and the four buttons.
struct Packet {
  USHORT X = 0;
  USHORT Y = 0;
  UCHAR Z = 0;
  CHAR Wheel = 0;
  UCHAR Buttons[4] = {0, 0, 0, 0};
};
PortPacket ToPortPacket(const Packet &p);

// One padport device object, and so one stack.
class Port {
 public:
  // Every request that reached padport's device: major, minor, control code.
  struct Seen {
    UCHAR Major;
    UCHAR Minor;
    ULONG Code;
  };
  std::vector<Seen> Requests;
  Script Answers;
  PDEVICE_OBJECT Self = nullptr;
  PDEVICE_OBJECT Lower = nullptr;
  PORT_REQUEST_ROUTINE Registered = nullptr;
  bool Removed = false;
  std::vector<std::unique_ptr<Device>> Devices;

  // Announcements go through padport's own thread, at PASSIVE_LEVEL; they
  // are done once the machine has run until idle.
  Device *Arrive(const DeviceSpec &spec);
  void Suspend(Device *device);
  void Remove(Device *device);
  // Arrival again of a device that was suspended (same padport device).
  void ArriveAgain(Device *device);

  // Calls the packet routine on the current thread at `level`; a record the
  // routine passes up reaches the mouse class driver through padport's DPC.
  PacketResult Send(Device *device, const Packet &packet, KIRQL level = DISPATCH_LEVEL);

  // The next request with this major function that reaches padport is held
  // inside its dispatch routine until Release.
  void HoldNext(UCHAR major);
  void Release();
  bool Holding() const;

  // Filled in by the driver; kept here so the test can read them.
  struct Private;
  Private *Inner = nullptr;
};

// Registers "padport.sys" with the kernel's loader. Call after boot.
void Install();
// The script of the next stack padport's AddDevice builds.
void SetNextScript(const Script &script);
Port *PortOfNode(ntsim::DevNode *node);
// Ends padport's thread; the machine calls it before shutdown.
void Stop();

}  // namespace padport
