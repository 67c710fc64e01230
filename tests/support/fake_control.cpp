#include "fake_control.h"

#include <cstring>

#include "ntsim.h"

namespace testsupport {

namespace {

FakeControlScript g_script;
PIRP g_heldEvent = nullptr;
PIRP g_heldRelease = nullptr;
// The file entries mean something only while the matching slot is occupied; they are not cleared
// with it.
PFILE_OBJECT g_heldEventFile = nullptr;
PFILE_OBJECT g_heldReleaseFile = nullptr;

NTSTATUS Complete(PIRP irp, NTSTATUS status, ULONG_PTR bytes) {
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = bytes;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  // Returns the parameter because the IRP may be gone once IoCompleteRequest has run.
  return status;
}

VOID NTAPI CancelHeld(PDEVICE_OBJECT, PIRP irp) {
  // The I/O manager calls a cancel routine with the cancel spin lock held, so it must be released
  // here, at the saved IRQL, before completing the request.
  IoReleaseCancelSpinLock(irp->CancelIrql);
  if (irp == g_heldEvent) g_heldEvent = nullptr;
  if (irp == g_heldRelease) g_heldRelease = nullptr;
  Complete(irp, STATUS_CANCELLED, 0);
}

PIRP Take(PIRP *slot) {
  PIRP irp = *slot;
  // A null old routine means cancellation has already claimed the IRP and CancelHeld will complete
  // it. Giving up here prevents a second completion.
  if (irp != nullptr && IoSetCancelRoutine(irp, nullptr) != nullptr) {
    *slot = nullptr;
    return irp;
  }
  return nullptr;
}

NTSTATUS Hold(PIRP irp, PIRP *slot, PFILE_OBJECT *file) {
  // Each slot holds one request; a second wait of the same kind succeeds at once with no bytes.
  if (*slot != nullptr) return Complete(irp, STATUS_SUCCESS, 0);
  IoMarkIrpPending(irp);
  *slot = irp;
  *file = IoGetCurrentIrpStackLocation(irp)->FileObject;
  IoSetCancelRoutine(irp, CancelHeld);
  return STATUS_PENDING;
}

NTSTATUS NTAPI Dispatch(PDEVICE_OBJECT, PIRP irp) {
  PIO_STACK_LOCATION sp = IoGetCurrentIrpStackLocation(irp);
  if (sp->MajorFunction == IRP_MJ_CLEANUP) {
    for (auto [slot, file] : {std::pair{&g_heldEvent, &g_heldEventFile}, std::pair{&g_heldRelease, &g_heldReleaseFile}})
      if (*slot != nullptr && *file == sp->FileObject)
        if (PIRP held = Take(slot)) Complete(held, STATUS_CANCELLED, 0);
    return Complete(irp, STATUS_SUCCESS, 0);
  }
  if (sp->MajorFunction != IRP_MJ_DEVICE_CONTROL) return Complete(irp, STATUS_SUCCESS, 0);
  auto *buffer = static_cast<UCHAR *>(irp->AssociatedIrp.SystemBuffer);
  ULONG in = sp->Parameters.DeviceIoControl.InputBufferLength;
  ULONG out = sp->Parameters.DeviceIoControl.OutputBufferLength;
  USHORT op = in >= 4 ? reinterpret_cast<USHORT *>(buffer)[1] : 0;
  switch (sp->Parameters.DeviceIoControl.IoControlCode) {
    case IOCTL_PAD_GET_VERSION:
      if (g_script.VersionFails || out < 2) return Complete(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
      buffer[0] = g_script.Major;
      buffer[1] = g_script.Minor;
      return Complete(irp, STATUS_SUCCESS, g_script.VersionBytes < 2 ? g_script.VersionBytes : 2);
    case IOCTL_PAD_GET_DEVICE_INFO:
      if (g_script.DeviceInfoFails || out < sizeof(DeviceInfoBlock)) return Complete(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
      std::memcpy(buffer, &g_script.Table, sizeof(DeviceInfoBlock));
      return Complete(irp, STATUS_SUCCESS, sizeof(DeviceInfoBlock));
    case IOCTL_PAD_WAIT_EVENT:
    case IOCTL_PAD_WAIT_RELEASE: {
      bool event = sp->Parameters.DeviceIoControl.IoControlCode == IOCTL_PAD_WAIT_EVENT;
      PIRP *slot = event ? &g_heldEvent : &g_heldRelease;
      if (op == WAIT_CANCEL) {
        if (PIRP held = Take(slot)) Complete(held, STATUS_SUCCESS, 0);
        return Complete(irp, STATUS_SUCCESS, 0);
      }
      return Hold(irp, slot, event ? &g_heldEventFile : &g_heldReleaseFile);
    }
    default:
      return Complete(irp, STATUS_SUCCESS, 0);
  }
}

NTSTATUS NTAPI FakeEntry(PDRIVER_OBJECT driver, PUNICODE_STRING) {
  for (auto &f : driver->MajorFunction) f = Dispatch;
  UNICODE_STRING name, link;
  RtlInitUnicodeString(&name, L"\\Device\\PADFILTER");
  RtlInitUnicodeString(&link, L"\\DosDevices\\TACTRA");
  PDEVICE_OBJECT device = nullptr;
  NTSTATUS status = IoCreateDevice(driver, 0, &name, FILE_DEVICE_UNKNOWN, 0, FALSE, &device);
  if (!NT_SUCCESS(status)) return status;
  device->Flags |= DO_BUFFERED_IO;
  device->Flags &= ~DO_DEVICE_INITIALIZING;
  return IoCreateSymbolicLink(&link, &name);
}

}  // namespace

void LoadFakeControl(const FakeControlScript &script) {
  // Set before the driver loads, so its first request already sees the script.
  g_script = script;
  g_heldEvent = g_heldRelease = nullptr;
  ntsim::RegisterBuiltInImage("fakectl.sys", FakeEntry);
  ntsim::LoadDriver("fakectl.sys", nullptr);
}

}  // namespace testsupport
