// The mouse class driver's stand-in: the upper filter of every pointing
// stack. It connects to the port driver below when the stack starts and
// records every input record the port driver reports through it.
#include <kbdmou.h>

#include <map>

#include "core.h"

using namespace ntsim;
using namespace ntsim::detail;

namespace {

// Self is handed to the port driver and comes back as ClassService's NormalContext, Lower receives
// the forwarded IRPs, and Pdo is the key for the records.
struct ClassExtension {
  PDEVICE_OBJECT Self;
  PDEVICE_OBJECT Lower;
  PDEVICE_OBJECT Pdo;
};

std::map<PDEVICE_OBJECT, std::vector<MouseRecord>> g_records;  // by physical device
MouseListener g_listener;

ClassExtension *Ext(PDEVICE_OBJECT dev) { return static_cast<ClassExtension *>(dev->DeviceExtension); }

// The callback given to the port driver by Connect. The records form a half-open range: with end =
// start + 3, three are stored and 3 is reported as consumed, and with end equal to start the count
// is 0.
VOID NTAPI ClassService(PVOID NormalContext, PVOID SystemArgument1, PVOID SystemArgument2,
                        PVOID SystemArgument3) {
  auto dev = static_cast<PDEVICE_OBJECT>(NormalContext);
  auto start = static_cast<PMOUSE_INPUT_DATA>(SystemArgument1);
  auto end = static_cast<PMOUSE_INPUT_DATA>(SystemArgument2);
  auto consumed = static_cast<PULONG>(SystemArgument3);
  if (Current()->Irql != DISPATCH_LEVEL)
    Violate(rule::kDispatchOnly, "the class service runs at DISPATCH_LEVEL");
  ULONG n = 0;
  DevNode *node = DevNodeOfPdo(Ext(dev)->Pdo);
  for (PMOUSE_INPUT_DATA p = start; p < end; ++p, ++n) {
    // Stored before the listener is called, so a listener that asks for MouseRecords finds this
    // record included.
    g_records[Ext(dev)->Pdo].push_back({g->Now, *p});
    if (g_listener) g_listener(node, *p);
  }
  *consumed = n;
}

// Returning STATUS_MORE_PROCESSING_REQUIRED stops the completion, so the IRP belongs to
// ClassDispatch again, which then reads its status and completes it.
NTSTATUS NTAPI SignalCompletion(PDEVICE_OBJECT DeviceObject, PIRP Irp, PVOID Context) {
  UNREFERENCED_PARAMETER(DeviceObject);
  UNREFERENCED_PARAMETER(Irp);
  KeSetEvent(static_cast<PKEVENT>(Context), IO_NO_INCREMENT, FALSE);
  return STATUS_MORE_PROCESSING_REQUIRED;
}

// Hands ClassService and this device to the port driver in an internal device control request. The
// event, the status block and the connect data are all on this stack, so a pending request must be
// waited for before returning.
NTSTATUS Connect(ClassExtension *ext) {
  CONNECT_DATA connect{ext->Self, reinterpret_cast<PVOID>(&ClassService)};
  KEVENT event;
  IO_STATUS_BLOCK iosb;
  KeInitializeEvent(&event, NotificationEvent, FALSE);
  PIRP irp = IoBuildDeviceIoControlRequest(IOCTL_INTERNAL_MOUSE_CONNECT, ext->Lower, &connect,
                                           sizeof connect, nullptr, 0, TRUE, &event, &iosb);
  if (irp == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  NTSTATUS status = IoCallDriver(ext->Lower, irp);
  if (status == STATUS_PENDING) {
    KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, nullptr);
    // The status block is read only after a wait; otherwise the value returned by IoCallDriver is
    // the answer.
    status = iosb.Status;
  }
  return status;
}

NTSTATUS NTAPI ClassDispatch(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
  ClassExtension *ext = Ext(DeviceObject);
  PIO_STACK_LOCATION sp = IoGetCurrentIrpStackLocation(Irp);
  switch (sp->MajorFunction) {
    case IRP_MJ_PNP:
      if (sp->MinorFunction == IRP_MN_START_DEVICE) {
        KEVENT event;
        KeInitializeEvent(&event, NotificationEvent, FALSE);
        // Copied, not skipped: the completion routine is stored in the next stack location, so the
        // lower driver needs one separate from ours.
        IoCopyCurrentIrpStackLocationToNext(Irp);
        IoSetCompletionRoutine(Irp, SignalCompletion, &event, TRUE, TRUE, TRUE);
        if (IoCallDriver(ext->Lower, Irp) == STATUS_PENDING)
          KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, nullptr);
        NTSTATUS status = Irp->IoStatus.Status;
        // The port driver must have started before it is asked to connect. If connecting fails,
        // the whole start request fails with that status.
        if (NT_SUCCESS(status)) status = Connect(ext);
        Irp->IoStatus.Status = status;
        Irp->IoStatus.Information = 0;
        // SignalCompletion halted the first completion, so the IRP has to be completed a second
        // time here.
        IoCompleteRequest(Irp, IO_NO_INCREMENT);
        return status;
      }
      if (sp->MinorFunction == IRP_MN_REMOVE_DEVICE) {
        // Passes the removal down first, then detaches and deletes. The extension goes with the
        // device, so ext->Lower has to be used before IoDeleteDevice.
        IoSkipCurrentIrpStackLocation(Irp);
        NTSTATUS status = IoCallDriver(ext->Lower, Irp);
        IoDetachDevice(ext->Lower);
        IoDeleteDevice(DeviceObject);
        return status;
      }
      IoSkipCurrentIrpStackLocation(Irp);
      return IoCallDriver(ext->Lower, Irp);
    case IRP_MJ_POWER:
      // Power IRPs have their own protocol in Windows 2000: the next one is released while the IRP
      // still points at our stack location, and PoCallDriver takes the place of IoCallDriver.
      PoStartNextPowerIrp(Irp);
      IoSkipCurrentIrpStackLocation(Irp);
      return PoCallDriver(ext->Lower, Irp);
    default:
      IoSkipCurrentIrpStackLocation(Irp);
      return IoCallDriver(ext->Lower, Irp);
  }
}

NTSTATUS NTAPI ClassAddDevice(PDRIVER_OBJECT DriverObject, PDEVICE_OBJECT Pdo) {
  PDEVICE_OBJECT dev = nullptr;
  NTSTATUS status =
      IoCreateDevice(DriverObject, sizeof(ClassExtension), nullptr, FILE_DEVICE_MOUSE, 0, FALSE, &dev);
  if (!NT_SUCCESS(status)) return status;
  ClassExtension *ext = Ext(dev);
  ext->Self = dev;
  ext->Pdo = Pdo;
  // Returns the device that was on top of the stack until now, which may be another driver's
  // device and not the Pdo itself.
  ext->Lower = IoAttachDeviceToDeviceStack(dev, Pdo);
  if (ext->Lower == nullptr) {
    IoDeleteDevice(dev);
    return STATUS_NO_SUCH_DEVICE;
  }
  dev->Flags |= DO_BUFFERED_IO | DO_POWER_PAGABLE;
  // LoadDriver clears this flag only for devices made in DriverEntry; one made in AddDevice must
  // do it itself.
  dev->Flags &= ~ULONG(DO_DEVICE_INITIALIZING);
  return STATUS_SUCCESS;
}

}  // namespace

namespace ntsim {

namespace detail {
NTSTATUS NTAPI MouClassDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath) {
  UNREFERENCED_PARAMETER(registryPath);
  // Replaces the loader's default handlers, so requests this driver has no interest in are passed
  // down instead of failed.
  for (auto &f : driver->MajorFunction) f = ClassDispatch;
  driver->DriverExtension->AddDevice = ClassAddDevice;
  return STATUS_SUCCESS;
}
// The records are keyed by device address, which a later device could be given again, so they must
// not outlive their devices.
void ResetMouClass() {
  g_records.clear();
  g_listener = nullptr;
}
}  // namespace detail

// Returns a copy, so records that arrive later do not change what the caller holds. A device with
// no records gives an empty list.
std::vector<MouseRecord> MouseRecords(DevNode *node) {
  auto it = g_records.find(PhysicalDevice(node));
  return it == g_records.end() ? std::vector<MouseRecord>{} : it->second;
}

void ClearMouseRecords(DevNode *node) { g_records.erase(PhysicalDevice(node)); }

void SetMouseListener(MouseListener listener) { g_listener = std::move(listener); }

}  // namespace ntsim
