// What the three stand-in images share, kept in one library that outlives
// their loads and frees: devices, sets, open INF files, file queues, the
// record of calls and the injected failures, all for the kernel now booted.
#pragma once

#include <setupapi.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "setupsim.h"

#define SETUPSIM_SHARED __attribute__((visibility("default")))

namespace setupsim::impl {

struct InfLine {
  std::string Key;  // empty without "="
  std::vector<std::string> Fields;
};
struct InfSection {
  std::string Name;
  std::vector<InfLine> Lines;
};
struct Inf {
  std::string Path;
  std::vector<InfSection> Sections;
  const InfSection *Find(const std::string &name) const;
  // The first field of `key` in `section`, or empty.
  std::string Value(const std::string &section, const std::string &key) const;
};

struct Driver {
  DWORD Type;
  std::string Description, Manufacturer, Provider, Section, InfPath, HardwareId;
};

struct SetMember {
  DWORD DevInst;
  SP_DEVINSTALL_PARAMS_A Params;
  std::vector<Driver> Drivers;
  std::vector<BYTE> ClassInstallParams;
};
struct DeviceSet {
  GUID Class{};
  std::vector<SetMember> Members;
  // The set's own install parameters and class drivers (devinstall.cpp);
  // ListSelected 0 once the first of them was selected.
  SetMember List{};
  int ListSelected = -1;
  SetMember *Member(DWORD devInst);
};

struct Machine {
  Device Description;
  DeviceState State;
};

struct State {
  std::string Mark;
  std::vector<Machine> Devices;
  std::vector<std::pair<std::string, GUID>> Classes;
  std::vector<Call> Calls;
  struct Fault {
    std::string Function, Detail;
    DWORD DevInst;
    int Remaining;
    DWORD Error;
  };
  std::vector<Fault> Faults;
  std::map<ULONG_PTR, std::unique_ptr<DeviceSet>> Sets;
  std::map<ULONG_PTR, std::unique_ptr<Inf>> Infs;
  std::map<ULONG_PTR, std::vector<std::pair<std::string, std::string>>> Queues;
  std::vector<std::pair<std::string, std::string>> Committed;
  ULONG_PTR NextHandle = 0x00A00000;
};

SETUPSIM_SHARED State &St();
SETUPSIM_SHARED std::string Upper(std::string s);
// Records the call; false (the error set as the last error) when a failure
// was injected for it.
SETUPSIM_SHARED bool Enter(const std::string &function, const std::string &detail = "",
                           DWORD devInst = 0);
SETUPSIM_SHARED Machine *DeviceAt(DWORD devInst);
SETUPSIM_SHARED Machine *DeviceNamed(const std::string &instanceId);
// An INF file of the disk, parsed; null (with the error set) when it cannot be read.
SETUPSIM_SHARED std::unique_ptr<Inf> ReadInf(const std::string &path, DWORD *error);
// The drivers an INF offers for a device's hardware and compatible ids.
SETUPSIM_SHARED std::vector<Driver> DriversFor(const Inf &inf, const Device &device);
SETUPSIM_SHARED bool IdMatches(const Device &device, const std::string &id);

// A call's result with its last error, as the images answer.
inline BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}
inline BOOL Succeed() {
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
// The set behind a handle; null for one never handed out or destroyed.
inline DeviceSet *SetOf(HDEVINFO h) {
  auto it = St().Sets.find(ULONG_PTR(h));
  return it == St().Sets.end() ? nullptr : it->second.get();
}

}  // namespace setupsim::impl
