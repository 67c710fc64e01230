// The virtual devices of Windows 9x. A 9x process's "\\.\NAME.VXD" opens a
// file object on a device of the layer's own driver, "vwin32", so that
// overlapped requests, cancellation and a handle's or a process's end work
// as they do for any device; the driver passes each request to the
// registered device with the caller's own service number and buffers.
#include <algorithm>
#include <vector>

#include "kernel32.h"

using namespace win32sim;
using namespace win32sim::impl;

namespace {

const std::string kDevicePrefix = "\\Device\\VxD\\";

// Wraps a Win32 error as a failing NTSTATUS of the Win32 facility, with the code in the low 16
// bits: ERROR_INVALID_FUNCTION, 1, becomes 0xC0070001.
NTSTATUS StatusOf(DWORD error) {
  return error == ERROR_SUCCESS ? STATUS_SUCCESS : NTSTATUS(0xC0070000u | (error & 0xFFFFu));
}

// The IRP no longer belongs to the driver after IoCompleteRequest, so the status is returned from
// the argument and not read back from the IRP.
NTSTATUS Complete(PIRP irp, NTSTATUS status, ULONG_PTR information = 0) {
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = information;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

VxdDevice *DeviceOf(const std::string &name) {
  auto it = K().Vxds.find(name);
  return it == K().Vxds.end() ? nullptr : &it->second;
}

// The I/O manager calls this with the cancel spin lock held, and the routine must release it at
// the IRP's saved level. The table is keyed by request id, hence the search by IRP.
VOID NTAPI CancelPending(PDEVICE_OBJECT, PIRP irp) {
  IoReleaseCancelSpinLock(irp->CancelIrql);
  auto &pending = K().VxdRequests;
  auto it =
      std::find_if(pending.begin(), pending.end(), [irp](auto &p) { return p.second.Irp == irp; });
  if (it != pending.end()) {
    // The entry is copied and erased before the device hears of the cancel, so a
    // CompleteVxdRequest made from inside Cancelled finds nothing and returns false.
    VxdPending p = it->second;
    pending.erase(it);
    if (VxdDevice *device = DeviceOf(p.Device); device && device->Cancelled)
      device->Cancelled(p.Request);
  }
  Complete(irp, STATUS_CANCELLED);
}

NTSTATUS Control(PIO_STACK_LOCATION sp, PIRP irp, const VxdSession &session) {
  if (sp->Parameters.DeviceIoControl.IoControlCode != kVxdCallCode ||
      sp->Parameters.DeviceIoControl.InputBufferLength != sizeof(VxdCall))
    return Complete(irp, STATUS_INVALID_DEVICE_REQUEST);
  const auto *call = static_cast<const VxdCall *>(sp->Parameters.DeviceIoControl.Type3InputBuffer);
  VxdDevice *device = DeviceOf(session.Device);
  VxdRequest request{K().NextVxdRequest++,
                     session.Id,
                     PsGetCurrentProcess(),
                     call->Service,
                     call->In,
                     call->InSize,
                     call->Out,
                     call->OutSize,
                     call->Overlapped != FALSE};
  DWORD bytes = 0;
  DWORD error =
      device && device->Control ? device->Control(request, &bytes) : ERROR_INVALID_FUNCTION;
  // Anything but ERROR_IO_PENDING finishes the IRP here, and the byte count is passed on only for
  // success.
  if (error != ERROR_IO_PENDING) return Complete(irp, StatusOf(error), error ? 0 : bytes);
  // The routine is set before the Cancel flag is read, because a cancel that came earlier found no
  // routine to call. Getting the routine back non-null means this path owns the IRP and must
  // cancel it itself.
  IoSetCancelRoutine(irp, CancelPending);
  if (irp->Cancel && IoSetCancelRoutine(irp, nullptr) != nullptr) {
    if (device->Cancelled) device->Cancelled(request);
    return Complete(irp, STATUS_CANCELLED);
  }
  IoMarkIrpPending(irp);
  // The request enters the table only after the device's Control has returned, so a device that
  // answered ERROR_IO_PENDING can complete it from then on, not from within Control.
  K().VxdRequests[request.Id] = {irp, request, session.Device};
  return STATUS_PENDING;
}

// The open's requests still pending once its device has heard of the close.
void CancelSession(ULONG session) {
  // Ids are gathered first and looked up again one by one, since a device's Cancelled callback may
  // change the table during the loop.
  std::vector<ULONG> ids;
  for (auto &[id, p] : K().VxdRequests)
    if (p.Request.Session == session) ids.push_back(id);
  for (ULONG id : ids) {
    auto it = K().VxdRequests.find(id);
    // Whoever takes the cancel routine out completes the IRP. A null here means that a cancel
    // already has it, so the entry is left alone.
    if (it == K().VxdRequests.end() || IoSetCancelRoutine(it->second.Irp, nullptr) == nullptr)
      continue;
    VxdPending p = it->second;
    K().VxdRequests.erase(it);
    if (VxdDevice *device = DeviceOf(p.Device); device && device->Cancelled)
      device->Cancelled(p.Request);
    Complete(p.Irp, STATUS_CANCELLED);
  }
}

NTSTATUS NTAPI Dispatch(PDEVICE_OBJECT device, PIRP irp) {
  PIO_STACK_LOCATION sp = IoGetCurrentIrpStackLocation(irp);
  Kernel32State &k = K();
  std::string name = k.VxdDevices[device];
  switch (sp->MajorFunction) {
    case IRP_MJ_CREATE: {
      ULONG id = k.NextVxdSession++;
      VxdDevice *vxd = DeviceOf(name);
      DWORD error = vxd && vxd->Open ? vxd->Open(id, PsGetCurrentProcess()) : ERROR_SUCCESS;
      // Only a successful open gets a session. A refused one still uses up an id, so ids are not
      // consecutive.
      if (error == ERROR_SUCCESS) k.VxdSessions[sp->FileObject] = {id, name};
      return Complete(irp, StatusOf(error));
    }
    // Cleanup comes with the last handle, close with the last reference, so the session entry
    // stays until IRP_MJ_CLOSE. The device's Close runs first and may still complete its requests;
    // CancelSession takes what is left.
    case IRP_MJ_CLEANUP: {
      auto it = k.VxdSessions.find(sp->FileObject);
      if (it != k.VxdSessions.end()) {
        ULONG id = it->second.Id;
        if (VxdDevice *vxd = DeviceOf(name); vxd && vxd->Close) vxd->Close(id);
        CancelSession(id);
      }
      return Complete(irp, STATUS_SUCCESS);
    }
    case IRP_MJ_CLOSE: k.VxdSessions.erase(sp->FileObject); return Complete(irp, STATUS_SUCCESS);
    case IRP_MJ_DEVICE_CONTROL: {
      auto it = k.VxdSessions.find(sp->FileObject);
      if (it == k.VxdSessions.end()) return Complete(irp, STATUS_INVALID_HANDLE);
      return Control(sp, irp, it->second);
    }
    default: return Complete(irp, STATUS_INVALID_DEVICE_REQUEST);
  }
}

NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING) {
  for (UCHAR major : {IRP_MJ_CREATE, IRP_MJ_CLEANUP, IRP_MJ_CLOSE, IRP_MJ_DEVICE_CONTROL})
    driver->MajorFunction[major] = Dispatch;
  return STATUS_SUCCESS;
}

// Registration and opening both go through this form, so "foo.vxd" and "FOO" name one device. A
// bare ".VXD" is kept whole, since the suffix goes only from a longer name.
std::string DeviceName(std::string name) {
  name = UpperCase(name);
  const std::string suffix = ".VXD";
  if (name.size() > suffix.size() &&
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    name.resize(name.size() - suffix.size());
  return name;
}

}  // namespace

namespace win32sim::impl {

std::string VxdPathOf(const std::string &name) {
  std::string device = DeviceName(name);
  return K().Vxds.count(device) ? kDevicePrefix + device : "";
}

bool IsVxdHandle(HANDLE handle) {
  _EPROCESS::HandleEntry entry;
  // Before the first RegisterVxd there is no driver to compare with. The entry's kind is checked
  // before the cast, as other kinds of handle do not point to a FILE_OBJECT.
  if (K().VxdDriver == nullptr ||
      !ntsim::detail::LookupHandle(PsGetCurrentProcess(), handle, &entry) ||
      entry.Type != _EPROCESS::HandleEntry::Kind::File)
    return false;
  return static_cast<PFILE_OBJECT>(entry.Object)->DeviceObject->DriverObject == K().VxdDriver;
}

}  // namespace win32sim::impl

namespace win32sim {

// The first call loads the driver. Registering a name again swaps its callbacks but keeps the
// device object, so sessions already open go on with the new callbacks.
void RegisterVxd(const std::string &name, VxdDevice device) {
  Kernel32State &k = K();
  std::string key = DeviceName(name);
  if (k.VxdDriver == nullptr) {
    ntsim::RegisterBuiltInImage("vwin32.sys", DriverEntry);
    if (!NT_SUCCESS(ntsim::LoadDriver("vwin32.sys", &k.VxdDriver)))
      Fatal("RegisterVxd", "the virtual-device driver does not load");
  }
  if (!k.Vxds.count(key)) {
    std::string path = kDevicePrefix + key;
    std::vector<WCHAR> wide(path.begin(), path.end());
    // RtlInitUnicodeString measures up to the zero and keeps a pointer into this vector, which
    // therefore has to outlive IoCreateDevice.
    wide.push_back(0);
    UNICODE_STRING us;
    RtlInitUnicodeString(&us, wide.data());
    PDEVICE_OBJECT dev = nullptr;
    if (!NT_SUCCESS(IoCreateDevice(k.VxdDriver, 0, &us, FILE_DEVICE_UNKNOWN, 0, FALSE, &dev)))
      Fatal("RegisterVxd", "no device for the virtual device");
    // The I/O manager clears this flag only for devices created during DriverEntry. This one is
    // made later, and opens would be refused while the flag is set.
    dev->Flags &= ~ULONG(DO_DEVICE_INITIALIZING);
    k.VxdDevices[dev] = key;
  }
  k.Vxds[key] = std::move(device);
}

// Returns false when the id is unknown, already finished or being cancelled; the device must then
// treat the request as gone.
bool CompleteVxdRequest(ULONG id, DWORD error, DWORD bytes) {
  auto &pending = K().VxdRequests;
  auto it = pending.find(id);
  if (it == pending.end() || IoSetCancelRoutine(it->second.Irp, nullptr) == nullptr) return false;
  PIRP irp = it->second.Irp;
  pending.erase(it);
  Complete(irp, StatusOf(error), error ? 0 : bytes);
  return true;
}

// Returns copies, so a caller may complete requests while walking the list.
std::vector<VxdRequest> PendingVxdRequests() {
  std::vector<VxdRequest> out;
  for (auto &[id, p] : K().VxdRequests) out.push_back(p.Request);
  return out;
}

}  // namespace win32sim
