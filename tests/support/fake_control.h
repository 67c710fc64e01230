// A stand-in for padfilter's control device ("\??\TACTRA") that answers the
// version and the device table as a test says, so that a client's start can
// be tried against drivers of other interface versions or failing ones.
// Every other request succeeds with no bytes, except an event or release
// wait, which is held until its handle closes or its cancel comes.
#pragma once

#include <wdm.h>

#include <padproto.h>

namespace testsupport {

struct FakeControlScript {
  bool VersionFails = false;
  UCHAR Major = INTERFACE_VERSION_MAJOR;
  UCHAR Minor = INTERFACE_VERSION_MINOR;
  bool DeviceInfoFails = false;
};

// Loads the fake under the name padfilter's control device would have;
// boot the machine without padfilter first.
void LoadFakeControl(const FakeControlScript &script);

}  // namespace testsupport
