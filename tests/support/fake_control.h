// A stand-in for padfilter's control device ("\??\TACTRA") that answers the
// version and the device table as a test says, so that a client's start can
// be tried against drivers of other interface versions or failing ones.
// Every other request succeeds with no bytes (so every slot's settings read
// succeeds, empty), except an event or release wait, which is held until its
// handle closes or its cancel comes.
#pragma once

#include <wdm.h>

#include <padproto.h>

namespace testsupport {

struct FakeControlScript {
  bool VersionFails = false;
  UCHAR Major = INTERFACE_VERSION_MAJOR;
  UCHAR Minor = INTERFACE_VERSION_MINOR;
  ULONG VersionBytes = 2;  // of the version's answer that reach the caller
  bool DeviceInfoFails = false;
  DeviceInfoBlock Table = {};  // the device table it answers
};

// Loads the fake under the name padfilter's control device would have;
// boot the machine without padfilter first.
void LoadFakeControl(const FakeControlScript &script);

}  // namespace testsupport
