// Small wrappers over the native services, for peers and tests that act as
// a user program or a kernel client without the Win32 layer.
#pragma once

#include <string>
#include <vector>

#include "ntnative.h"
#include "ntsim.h"

namespace peers {

// Opens "\??\NAME" or "\Device\NAME" from the current thread's process.
NTSTATUS OpenDevice(const std::string &path, HANDLE *handle, bool synchronous = true);
NTSTATUS DeviceControl(HANDLE handle, ULONG code, const void *in, ULONG inLength, void *out,
                       ULONG outLength, ULONG_PTR *bytes = nullptr);
NTSTATUS CloseHandle(HANDLE handle);

// A request from kernel mode to a device, with IoBuildDeviceIoControlRequest.
NTSTATUS KernelDeviceControl(PDEVICE_OBJECT device, ULONG code, bool internal, void *in,
                             ULONG inLength, void *out, ULONG outLength,
                             ULONG_PTR *bytes = nullptr);

}  // namespace peers
