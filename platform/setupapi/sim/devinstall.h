// New devices and class driver lists: what SETUPAPI.DLL does for a setup
// library that creates a root device from an INF's class drivers. The
// general calls hand their list-level and class-driver cases here.
#pragma once

#include <setupapi.h>

namespace setupsim::impl {

// SetupDiSetDeviceInstallParamsA for the set as a whole.
BOOL SetListInstallParams(HDEVINFO set, PSP_DEVINSTALL_PARAMS_A params);
// SetupDiBuildDriverInfoList(SPDIT_CLASSDRIVER): the drivers of the set's
// class in the INF its install parameters name.
BOOL BuildClassDriverList(HDEVINFO set, PSP_DEVINFO_DATA device);

}  // namespace setupsim::impl
