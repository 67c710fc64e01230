/*
 * Wraps the native open, control and close calls for user-mode callers, and builds a control
 * request for kernel-mode callers. The user-mode wrappers work on handles of the current process,
 * while the kernel one sends its request straight to a device object and waits until it is
 * finished.
 */
#include "native_io.h"

namespace peers {

NTSTATUS OpenDevice(const std::string &path, HANDLE *handle, bool synchronous) {
  std::vector<WCHAR> wide(path.begin(), path.end());
  // RtlInitUnicodeString measures up to a terminating zero, which the copied characters lack.
  wide.push_back(0);
  UNICODE_STRING name;
  RtlInitUnicodeString(&name, wide.data());
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
  IO_STATUS_BLOCK iosb;
  return NtCreateFile(handle, GENERIC_READ | GENERIC_WRITE | SYNCHRONIZE, &attributes, &iosb,
                      nullptr, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN,
                      synchronous ? FILE_SYNCHRONOUS_IO_NONALERT : 0, nullptr, 0);
}

// Needs a handle opened as synchronous, because the status block is a local that must not be
// written after the return.
NTSTATUS DeviceControl(HANDLE handle, ULONG code, const void *in, ULONG inLength, void *out,
                       ULONG outLength, ULONG_PTR *bytes) {
  IO_STATUS_BLOCK iosb{};
  iosb.Information = 0;
  NTSTATUS status = NtDeviceIoControlFile(handle, nullptr, nullptr, nullptr, &iosb, code,
                                          const_cast<void *>(in), inLength, out, outLength);
  if (bytes) *bytes = NT_ERROR(status) ? 0 : iosb.Information;
  return status;
}

NTSTATUS CloseHandle(HANDLE handle) { return NtClose(handle); }

NTSTATUS KernelDeviceControl(PDEVICE_OBJECT device, ULONG code, bool internal, void *in,
                             ULONG inLength, void *out, ULONG outLength, ULONG_PTR *bytes) {
  KEVENT event;
  IO_STATUS_BLOCK iosb{};
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  PIRP irp = IoBuildDeviceIoControlRequest(code, device, in, inLength, out, outLength,
                                           internal ? TRUE : FALSE, &event, &iosb);
  if (irp == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  NTSTATUS status = IoCallDriver(device, irp);
  // The event and status block live on this stack, so a pending request must finish before the
  // function returns.
  if (status == STATUS_PENDING) {
    KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, nullptr);
    status = iosb.Status;
  }
  if (bytes) *bytes = iosb.Information;
  return status;
}

}  // namespace peers
