// The I/O manager: device objects and stacks, requests and their
// completion, cancellation, remove locks and the power manager's two calls.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core.h"

using namespace ntsim;
using namespace ntsim::detail;

namespace {

// Models driver stacks and the requests that travel through them, and reports broken driver rules
// through Violate. A request is registered in g->Irps by NewIrp, moves down one stack location per
// IoCallDriver, and climbs back in IoCompleteRequest, which runs completion routines until it
// reaches IrpCompletedAtTop. The IrpInfo record beside each request holds what the checks need
// after the request's own stack locations have been cleared. Completion can happen inside a
// dispatch call, so release waits until the record's CallDepth is back to zero. Freed requests and
// deleted devices stay in memory for a while, so late uses can still be examined.
constexpr CSHORT kIoTypeDevice = 3;
constexpr CSHORT kIoTypeIrp = 6;
// Once more than this many freed requests are held, the oldest one is really released.
constexpr size_t kIrpQuarantine = 1024;
constexpr UCHAR kBufferPattern = 0xCD;

// Bookkeeping for one device, hung on DeviceObjectExtension by IoCreateDevice and deleted together
// with the device in ReleaseIoState.
struct DeviceInfo {
  std::string Name;  // upper-cased, empty when unnamed
  PDEVICE_OBJECT AttachedTo = nullptr;
  bool Deleted = false;
};

DeviceInfo *InfoOf(PDEVICE_OBJECT dev) { return static_cast<DeviceInfo *>(dev->DeviceObjectExtension); }

// IoDeleteDevice moves devices here instead of freeing them, so pointers still held by requests or
// by other devices in the stack stay readable until ReleaseIoState.
std::vector<PDEVICE_OBJECT> g_deletedDevices;  // freed with the kernel

// Finds the record of a request by its address alone, without reading the request. A freed request
// is still found while it is in quarantine, so callers must test Freed as well as null.
IrpInfo *Lookup(PIRP irp) {
  auto it = g->Irps.find(irp);
  if (it == g->Irps.end()) return nullptr;
  return &it->second;
}

// Marks the request freed but keeps both its memory and its record. That lets IoFreeIrp,
// IoCallDriver and IoCompleteRequest recognise a stale pointer, and lets an IoCallDriver still on
// the call stack finish reading the request. An unknown or already freed request is ignored.
void FreeIrpMemory(PIRP irp) {
  IrpInfo *info = Lookup(irp);
  if (info == nullptr || info->Freed) return;
  info->Freed = true;
  g->IrpQuarantine.push_back(irp);
  // Record and memory go together: with 1024 requests held, freeing one more erases the oldest
  // from g->Irps and releases it. After that its address is simply unknown.
  while (g->IrpQuarantine.size() > kIrpQuarantine) {
    PIRP old = g->IrpQuarantine.front();
    g->IrpQuarantine.pop_front();
    g->Irps.erase(old);
    std::free(old);
  }
}

// One buffer serves both directions, so it takes the larger length. With in = 4 and out = 16 it is
// 16 bytes: the first 4 are the input and the other 12 hold the 0xCD pattern, which makes output
// bytes the driver never wrote recognisable. Two zero lengths give no buffer at all.
PVOID AllocateSystemBuffer(ULONG in, ULONG out, const void *input) {
  ULONG size = std::max(in, out);
  if (size == 0) return nullptr;
  auto *buf = static_cast<UCHAR *>(std::malloc(size));
  std::memset(buf, kBufferPattern, size);
  if (in && input) std::memcpy(buf, input, in);
  return buf;
}

// Checks that a buffered control request does not claim more output than its caller had room for,
// such as Information 12 against an output length of 8. Only error statuses are exempt: a warning
// such as STATUS_BUFFER_OVERFLOW still returns data, so it is checked too.
void CheckInformation(PIRP irp, const IrpInfo &info) {
  if (NT_ERROR(irp->IoStatus.Status)) return;
  bool ioctl = info.OriginalMajor == IRP_MJ_DEVICE_CONTROL ||
               info.OriginalMajor == IRP_MJ_INTERNAL_DEVICE_CONTROL;
  if (ioctl && info.Buffered && irp->IoStatus.Information > info.OriginalOutLength) {
    Violate(rule::kInformationTooLarge,
            "code " + Hex(info.OriginalCode) + ": " + std::to_string(irp->IoStatus.Information) +
                " > " + std::to_string(info.OriginalOutLength));
  }
}

}  // namespace

namespace ntsim::detail {

IrpInfo *IrpInfoOf(PIRP irp) { return Lookup(irp); }

// Allocates the request and its stack locations as one zeroed block, with the locations directly
// behind the IRP. Other code here relies on that layout when it computes Irp + 1 as the base of
// the locations.
PIRP NewIrp(CCHAR stackSize, IrpOrigin origin) {
  size_t bytes = sizeof(IRP) + size_t(stackSize) * sizeof(IO_STACK_LOCATION);
  PIRP irp = static_cast<PIRP>(std::calloc(1, bytes));
  irp->Type = kIoTypeIrp;
  irp->Size = USHORT(bytes);
  irp->StackCount = stackSize;
  // The position starts one above the top location and counts down. With two locations it begins
  // at 3, and the first IoCallDriver brings it to 2, which is index 1 in the arrays below.
  irp->CurrentLocation = CHAR(stackSize + 1);
  // Points just past the last location, so there is no current location to read until the request
  // has been sent once.
  irp->Tail.Overlay.CurrentStackLocation =
      reinterpret_cast<PIO_STACK_LOCATION>(irp + 1) + stackSize;
  // A list entry linked to itself is an empty list.
  irp->ThreadListEntry.Flink = irp->ThreadListEntry.Blink = &irp->ThreadListEntry;
  IrpInfo info;
  info.Origin = origin;
  info.PendingMarked.assign(size_t(stackSize), false);
  info.Walked.assign(size_t(stackSize), false);
  info.PendingToCheck.assign(size_t(stackSize), false);
  g->Irps[irp] = std::move(info);
  return irp;
}

// Ties the request to the calling thread. IrpCompletedAtTop takes it off the thread's list again,
// using the thread stored in the record, since completion may run on a different one.
void ThreadIrp(PIRP irp) {
  PETHREAD t = Current();
  irp->Tail.Overlay.Thread = t;
  IrpInfo *info = Lookup(irp);
  info->Thread = t;
  t->IrpList.push_back(irp);
}

// Called both when completion reaches the top and when a dispatch returns, because either can come
// last. If a driver completes the request inside its dispatch routine, CallDepth is still above
// zero and the outermost IoCallDriver does the release.
void ReleaseIrpIfDone(PIRP irp) {
  IrpInfo *info = Lookup(irp);
  if (info == nullptr || info->Freed || !info->Completed || info->CallDepth > 0) return;
  if (info->Origin == IrpOrigin::DriverAllocated) return;  // its driver frees it
  FreeIrpMemory(irp);
}

// Final stage of a request, reached once the completion walk has passed the top location. Setting
// Completed first makes a further IoCompleteRequest count as a second completion and stops
// IoCancelIrp from acting on the request.
void IrpCompletedAtTop(PIRP irp) {
  IrpInfo *info = Lookup(irp);
  info->Completed = true;
  CheckInformation(irp, *info);
  // Compares the counts kept by IoCallDriver and PoStartNextPowerIrp. A power request dispatched
  // to three drivers needs three calls before it gets here; two are reported.
  if (info->Origin == IrpOrigin::PowerRequest && info->PowerStartNext < info->PowerDispatches) {
    Violate(rule::kPowerStartNext, std::to_string(info->PowerDispatches) + " dispatches, " +
                                       std::to_string(info->PowerStartNext) + " calls");
  }
  g->CompletionLog.push_back({info->OriginalMajor, info->OriginalCode, irp->IoStatus.Status,
                           irp->IoStatus.Information, info->Boost});
  if (info->Thread) {
    auto &list = info->Thread->IrpList;
    list.erase(std::remove(list.begin(), list.end(), irp), list.end());
  }
  // The callback is moved out of the record so that it runs once. It must run before the system
  // buffer is freed, because for a control request it copies the output from that buffer.
  auto onTop = std::move(info->OnTop);
  PFILE_OBJECT file = info->File;
  if (onTop) onTop(irp);
  if (info->Buffered && irp->AssociatedIrp.SystemBuffer) {
    std::free(irp->AssociatedIrp.SystemBuffer);
    irp->AssociatedIrp.SystemBuffer = nullptr;
  }
  if (file) DereferenceFile(file);
  ReleaseIrpIfDone(irp);
}

}  // namespace ntsim::detail

extern "C" {

// ---- Devices and stacks ------------------------------------------------------------------

NTSTATUS NTAPI IoCreateDevice(PDRIVER_OBJECT DriverObject, ULONG DeviceExtensionSize,
                              PUNICODE_STRING DeviceName, DEVICE_TYPE DeviceType,
                              ULONG DeviceCharacteristics, BOOLEAN Exclusive,
                              PDEVICE_OBJECT *DeviceObject) {
  RequireIrqlAtMost(PASSIVE_LEVEL, rule::kPassiveOnly);
  NTSTATUS injected = STATUS_INSUFFICIENT_RESOURCES;
  // The preset status is handed over by pointer, so the injected fault can replace it before it is
  // returned.
  if (TakeFault(Fault::CreateDevice, 0, &injected)) return injected;
  std::string name = DeviceName ? Upper(Narrow(DeviceName)) : std::string();
  // Names are compared in upper case, so two names that differ only in case collide. Unnamed
  // devices are not entered in the table and cannot collide.
  if (!name.empty() && g->NamedDevices.count(name)) return STATUS_OBJECT_NAME_COLLISION;
  size_t bytes = sizeof(DEVICE_OBJECT) + DeviceExtensionSize;
  // The driver's extension sits directly behind the device object in the same zeroed block, so it
  // starts as zeros and is freed with the device.
  auto dev = static_cast<PDEVICE_OBJECT>(std::calloc(1, bytes));
  dev->Type = kIoTypeDevice;
  dev->Size = USHORT(sizeof(DEVICE_OBJECT));
  dev->DriverObject = DriverObject;
  // New devices go to the head of the driver's list, which IoDeleteDevice later searches to unlink
  // them.
  dev->NextDevice = DriverObject->DeviceObject;
  DriverObject->DeviceObject = dev;
  dev->Flags = DO_DEVICE_INITIALIZING | (Exclusive ? DO_EXCLUSIVE : 0);
  dev->Characteristics = DeviceCharacteristics;
  dev->DeviceType = DeviceType;
  dev->StackSize = 1;
  dev->DeviceExtension = DeviceExtensionSize ? reinterpret_cast<PUCHAR>(dev + 1) : nullptr;
  auto info = new DeviceInfo;
  info->Name = name;
  dev->DeviceObjectExtension = info;
  if (!name.empty()) g->NamedDevices[name] = dev;
  *DeviceObject = dev;
  return STATUS_SUCCESS;
}

// Takes the device out of the name table and its driver's list at once, so the name can be used
// again, but leaves the memory to ReleaseIoState. A repeated call does nothing.
VOID NTAPI IoDeleteDevice(PDEVICE_OBJECT DeviceObject) {
  DeviceInfo *info = InfoOf(DeviceObject);
  if (info->Deleted) return;
  info->Deleted = true;
  if (!info->Name.empty()) g->NamedDevices.erase(info->Name);
  // Walks the links rather than the devices, so removing the head of the list needs no special
  // case.
  PDEVICE_OBJECT *link = &DeviceObject->DriverObject->DeviceObject;
  while (*link && *link != DeviceObject) link = &(*link)->NextDevice;
  if (*link) *link = DeviceObject->NextDevice;
  g_deletedDevices.push_back(DeviceObject);
}

// Attaches above whatever is topmost at the moment, which need not be TargetDevice, and returns
// that device as the one to send requests down to. On an injected failure nothing has been
// changed.
PDEVICE_OBJECT NTAPI IoAttachDeviceToDeviceStack(PDEVICE_OBJECT SourceDevice,
                                                 PDEVICE_OBJECT TargetDevice) {
  if (TakeFault(Fault::AttachDevice)) return nullptr;
  PDEVICE_OBJECT top = TargetDevice;
  while (top->AttachedDevice) top = top->AttachedDevice;
  top->AttachedDevice = SourceDevice;
  // A request needs one location per device from here down. Attaching above a device with a stack
  // size of 2 gives 3, which IoBuildDeviceIoControlRequest uses to size its requests.
  SourceDevice->StackSize = CCHAR(top->StackSize + 1);
  SourceDevice->AlignmentRequirement = top->AlignmentRequirement;
  InfoOf(SourceDevice)->AttachedTo = top;
  return top;
}

// TargetDevice is the lower device, the one returned by the attach, not the one being removed from
// above it.
VOID NTAPI IoDetachDevice(PDEVICE_OBJECT TargetDevice) {
  PDEVICE_OBJECT above = TargetDevice->AttachedDevice;
  if (above) InfoOf(above)->AttachedTo = nullptr;
  TargetDevice->AttachedDevice = nullptr;
}

// The reference taken on the top device is the caller's to give back with ObDereferenceObject.
PDEVICE_OBJECT NTAPI IoGetAttachedDeviceReference(PDEVICE_OBJECT DeviceObject) {
  PDEVICE_OBJECT top = DeviceObject;
  while (top->AttachedDevice) top = top->AttachedDevice;
  InterlockedIncrement(&top->ReferenceCount);
  return top;
}

// Tells files from devices by looking the address up in g->Files. Anything not found there is
// treated as a device object, so no other kind of object may be passed.
VOID NTAPI ObReferenceObject(PVOID Object) {
  auto it = g->Files.find(static_cast<PFILE_OBJECT>(Object));
  if (it != g->Files.end()) {
    it->second->RefCount++;
    return;
  }
  InterlockedIncrement(&static_cast<PDEVICE_OBJECT>(Object)->ReferenceCount);
}

VOID NTAPI ObDereferenceObject(PVOID Object) {
  auto file = static_cast<PFILE_OBJECT>(Object);
  if (g->Files.count(file)) {
    DereferenceFile(file);
    return;
  }
  // A device's count is only kept, not acted on: reaching zero here frees nothing.
  InterlockedDecrement(&static_cast<PDEVICE_OBJECT>(Object)->ReferenceCount);
}

// ---- Requests ----------------------------------------------------------------------------

PIRP NTAPI IoAllocateIrp(CCHAR StackSize, BOOLEAN ChargeQuota) {
  UNREFERENCED_PARAMETER(ChargeQuota);
  return NewIrp(StackSize, IrpOrigin::DriverAllocated);
}

// A request that is already in quarantine, or whose record is gone, is reported rather than freed
// again.
VOID NTAPI IoFreeIrp(PIRP Irp) {
  IrpInfo *info = Lookup(Irp);
  if (info == nullptr || info->Freed) {
    Violate(rule::kUnknownIrp, "IoFreeIrp");
    return;
  }
  FreeIrpMemory(Irp);
}

// Moves the request to the next location, calls the target driver's dispatch routine for its major
// function and returns that routine's status. It also checks that a STATUS_PENDING return agrees
// with the pending mark in the location.
NTSTATUS NTAPI IoCallDriver(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
  IrpInfo *info = Lookup(Irp);
  if (info == nullptr || info->Freed) {
    Violate(rule::kUnknownIrp, "IoCallDriver");
    return STATUS_INVALID_PARAMETER;
  }
  // Position 1 is the lowest location. A request with two locations can be sent down twice, at
  // positions 2 and 1, and a third send is refused before it would write in front of the array.
  if (Irp->CurrentLocation <= 1) {
    Violate(rule::kNoStackLocation, "IoCallDriver to " + Hex(ULONG(ULONG_PTR(DeviceObject))));
    return STATUS_INVALID_PARAMETER;
  }
  IoSetNextIrpStackLocation(Irp);
  PIO_STACK_LOCATION sp = IoGetCurrentIrpStackLocation(Irp);
  sp->DeviceObject = DeviceObject;
  size_t loc = size_t(Irp->CurrentLocation - 1);
  // A completion routine may keep the request and send it again through the same location, so
  // results of an earlier pass are cleared.
  info->PendingMarked[loc] = false;
  info->Walked[loc] = false;
  info->PendingToCheck[loc] = false;
  // Remembers what the request first asked for, since the completion walk clears parts of the
  // locations. Requests from IoBuildDeviceIoControlRequest have this filled in already.
  if (info->CallDepth == 0 && info->OriginalMajor == 0 && info->OriginalCode == 0) {
    info->OriginalMajor = sp->MajorFunction;
    info->OriginalCode = sp->Parameters.DeviceIoControl.IoControlCode;
  }
  if (sp->MajorFunction == IRP_MJ_POWER) info->PowerDispatches++;
  // Holds off the release while the dispatch routine runs, since the code after it still reads the
  // request and its record.
  info->CallDepth++;
  if (g->Hook.BeforeDispatch) {
    auto hook = g->Hook.BeforeDispatch;  // a copy: the hook may set the hooks again
    hook(DeviceObject, Irp);
  }
  PDRIVER_DISPATCH dispatch = DeviceObject->DriverObject->MajorFunction[sp->MajorFunction];
  NTSTATUS status = dispatch(DeviceObject, Irp);
  info = Lookup(Irp);
  info->CallDepth--;
  if (status == STATUS_PENDING) {
    // If completion has already passed this location, its Control byte has been zeroed and only
    // the saved PendingMarked can tell whether the driver marked it. Otherwise the Control byte is
    // still valid and is read directly.
    if (info->Walked[loc]) {
      if (!info->PendingMarked[loc])
        Violate(rule::kPendingNotMarked,
                "major " + Hex(sp->MajorFunction) + " to " + Hex(ULONG(ULONG_PTR(DeviceObject))));
    } else if (!(reinterpret_cast<PIO_STACK_LOCATION>(Irp + 1)[loc].Control &
                 SL_PENDING_RETURNED)) {
      // A driver that passes the lower driver's STATUS_PENDING up may leave
      // the mark to its completion routine: judge when the walk gets here.
      info->PendingToCheck[loc] = true;
    }
  }
  ReleaseIrpIfDone(Irp);
  return status;
}

// Walks from the current location up to the top, running the completion routines whose conditions
// match. It stops early if a routine keeps the request; a later call then resumes from the
// location where it stopped.
VOID NTAPI IoCompleteRequest(PIRP Irp, CCHAR PriorityBoost) {
  IrpInfo *info = Lookup(Irp);
  if (info == nullptr) {
    Violate(rule::kUnknownIrp, "IoCompleteRequest");
    return;
  }
  if (info->Freed || info->Completed) {
    Violate(rule::kCompletedTwice, "request " + Hex(ULONG(ULONG_PTR(Irp))));
    return;
  }
  // The leftover routine is cleared after the report so that a later cancel cannot call it for a
  // finished request.
  if (Irp->CancelRoutine != nullptr) {
    Violate(rule::kCompletedWithCancelRoutine, "request " + Hex(ULONG(ULONG_PTR(Irp))));
    Irp->CancelRoutine = nullptr;
  }
  if (Irp->IoStatus.Status == STATUS_PENDING) Violate(rule::kCompletedPending, "");
  RequireIrqlAtMost(DISPATCH_LEVEL, rule::kDispatchOnly);
  if (!Current()->HeldLocks.empty())
    Violate(rule::kCompletedHoldingSpinLock, "request " + Hex(ULONG(ULONG_PTR(Irp))));
  info->Boost = PriorityBoost;
  info->BoostRecorded = true;

  auto *base = reinterpret_cast<PIO_STACK_LOCATION>(Irp + 1);
  PIO_STACK_LOCATION sp = IoGetCurrentIrpStackLocation(Irp);
  // The request's position runs one location ahead of sp. A completion routine is stored in the
  // location of the driver below, so while it runs the current location must be that of the driver
  // that set it.
  Irp->CurrentLocation++;
  Irp->Tail.Overlay.CurrentStackLocation++;
  for (; Irp->CurrentLocation <= CCHAR(Irp->StackCount + 1);
       sp++, Irp->CurrentLocation++, Irp->Tail.Overlay.CurrentStackLocation++) {
    size_t loc = size_t(sp - base);
    bool pending = (sp->Control & SL_PENDING_RETURNED) != 0;
    if (loc < info->PendingMarked.size()) {
      // Saved before Control is zeroed below, because the IoCallDriver that used this location may
      // not have returned yet.
      if (pending) info->PendingMarked[loc] = true;
      info->Walked[loc] = true;
      // Settles the check that IoCallDriver postponed: the dispatch returned STATUS_PENDING
      // without a mark, and none has been added since.
      if (info->PendingToCheck[loc] && !pending)
        Violate(rule::kPendingNotMarked, "major " + Hex(sp->MajorFunction) + " to " +
                                             Hex(ULONG(ULONG_PTR(sp->DeviceObject))));
      info->PendingToCheck[loc] = false;
    }
    Irp->PendingReturned = pending;
    NTSTATUS status = Irp->IoStatus.Status;
    // The success and error flags are chosen by the status; the cancel flag applies whatever the
    // status, if the request has been cancelled.
    bool invoke = (NT_SUCCESS(status) && (sp->Control & SL_INVOKE_ON_SUCCESS)) ||
                  (!NT_SUCCESS(status) && (sp->Control & SL_INVOKE_ON_ERROR)) ||
                  (Irp->Cancel && (sp->Control & SL_INVOKE_ON_CANCEL));
    // Routine and context are copied out and the location is cleared before the call, because the
    // routine may send the request down again and reuse this location.
    PIO_COMPLETION_ROUTINE routine = sp->CompletionRoutine;
    PVOID context = sp->Context;
    sp->MinorFunction = 0;
    sp->Flags = 0;
    sp->Control = 0;
    sp->CompletionRoutine = nullptr;
    sp->Context = nullptr;
    if (invoke && routine) {
      // Above the top location there is no driver, so a routine set by the request's creator gets
      // a null device. With two locations, the routine in index 0 gets the device of index 1, and
      // the one in index 1 gets null.
      PDEVICE_OBJECT dev = Irp->CurrentLocation == CCHAR(Irp->StackCount + 1)
                               ? nullptr
                               : IoGetCurrentIrpStackLocation(Irp)->DeviceObject;
      // The routine's driver now owns the request and may even have freed it, so nothing more is
      // touched. Completed is still unset, which is what allows a second IoCompleteRequest to
      // continue.
      if (routine(dev, Irp, context) == STATUS_MORE_PROCESSING_REQUIRED) return;
      info = Lookup(Irp);
    } else if (Irp->PendingReturned && Irp->CurrentLocation <= Irp->StackCount) {
      // With no routine run to pass the pending mark on, it is carried up here. The position check
      // keeps it from being written beyond the top location.
      IoMarkIrpPending(Irp);
    }
  }
  IrpCompletedAtTop(Irp);
}

// Builds a control request bound to the calling thread and sized for DeviceObject's stack. It is
// released automatically after completion, so the caller must not free it; results arrive through
// the buffer, status block and event.
PIRP NTAPI IoBuildDeviceIoControlRequest(ULONG IoControlCode, PDEVICE_OBJECT DeviceObject,
                                         PVOID InputBuffer, ULONG InputBufferLength,
                                         PVOID OutputBuffer, ULONG OutputBufferLength,
                                         BOOLEAN InternalDeviceIoControl, PKEVENT Event,
                                         PIO_STATUS_BLOCK IoStatusBlock) {
  RequireIrqlAtMost(PASSIVE_LEVEL, rule::kPassiveOnly);
  if (TakeFault(Fault::BuildDeviceIoControlRequest)) return nullptr;
  PIRP irp = NewIrp(DeviceObject->StackSize, IrpOrigin::BuiltIoctl);
  IrpInfo *info = Lookup(irp);
  irp->RequestorMode = KernelMode;
  irp->UserIosb = IoStatusBlock;
  irp->UserEvent = Event;
  PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
  next->MajorFunction =
      InternalDeviceIoControl ? IRP_MJ_INTERNAL_DEVICE_CONTROL : IRP_MJ_DEVICE_CONTROL;
  next->Parameters.DeviceIoControl.OutputBufferLength = OutputBufferLength;
  next->Parameters.DeviceIoControl.InputBufferLength = InputBufferLength;
  next->Parameters.DeviceIoControl.IoControlCode = IoControlCode;
  info->OriginalMajor = next->MajorFunction;
  info->OriginalCode = IoControlCode;
  info->OriginalOutLength = OutputBufferLength;
  info->OutBuffer = OutputBuffer;
  // This method hands the caller's own pointers to the driver, with no system buffer and no
  // copying at completion.
  if (METHOD_FROM_CTL_CODE(IoControlCode) == METHOD_NEITHER) {
    next->Parameters.DeviceIoControl.Type3InputBuffer = InputBuffer;
    irp->UserBuffer = OutputBuffer;
  } else {
    info->Buffered = true;
    irp->AssociatedIrp.SystemBuffer =
        AllocateSystemBuffer(InputBufferLength, OutputBufferLength, InputBuffer);
    irp->UserBuffer = OutputBuffer;
    irp->Flags = IRP_BUFFERED_IO | IRP_DEALLOCATE_BUFFER | (OutputBuffer ? IRP_INPUT_OPERATION : 0);
  }
  // Order matters here: output and status block are written before the event is set, so a waiter
  // that wakes finds both in place.
  info->OnTop = [](PIRP done) {
    IrpInfo *i = Lookup(done);
    if (i->Buffered && !NT_ERROR(done->IoStatus.Status) && i->OutBuffer &&
        done->AssociatedIrp.SystemBuffer) {
      // The copy is limited to the caller's buffer. If the driver claims 12 bytes for a buffer of
      // 8, CheckInformation reports it and only 8 are copied.
      ULONG_PTR n = std::min<ULONG_PTR>(done->IoStatus.Information, i->OriginalOutLength);
      std::memcpy(i->OutBuffer, done->AssociatedIrp.SystemBuffer, n);
    }
    if (done->UserIosb) *done->UserIosb = done->IoStatus;
    if (done->UserEvent) KeSetEvent(done->UserEvent, IO_NO_INCREMENT, FALSE);
  };
  ThreadIrp(irp);
  return irp;
}

// ---- Cancellation ------------------------------------------------------------------------

VOID NTAPI IoAcquireCancelSpinLock(PKIRQL Irql) { KeAcquireSpinLock(&g->CancelLock, Irql); }

VOID NTAPI IoReleaseCancelSpinLock(KIRQL Irql) { KeReleaseSpinLock(&g->CancelLock, Irql); }

// The exchange returns the previous routine. Null after passing null tells a driver that had set
// one that cancellation has already taken it. The hook runs before the exchange, while the old
// routine is still in place.
PDRIVER_CANCEL NTAPI IoSetCancelRoutine(PIRP Irp, PDRIVER_CANCEL CancelRoutine) {
  if (g->Hook.OnSetCancelRoutine) g->Hook.OnSetCancelRoutine(Irp, CancelRoutine);
  return reinterpret_cast<PDRIVER_CANCEL>(InterlockedExchangePointer(
      reinterpret_cast<PVOID volatile *>(&Irp->CancelRoutine),
      reinterpret_cast<PVOID>(CancelRoutine)));
}

// Returns TRUE only if a cancel routine was called. FALSE can still leave Cancel set, for a driver
// that checks the flag later.
BOOLEAN NTAPI IoCancelIrp(PIRP Irp) {
  IrpInfo *info = Lookup(Irp);
  if (info == nullptr || info->Freed || info->Completed) return FALSE;
  KIRQL irql;
  IoAcquireCancelSpinLock(&irql);
  Irp->Cancel = TRUE;
  // Taking the routine out atomically means that either this call or a driver's IoSetCancelRoutine
  // gets it, not both.
  PDRIVER_CANCEL routine = reinterpret_cast<PDRIVER_CANCEL>(InterlockedExchangePointer(
      reinterpret_cast<PVOID volatile *>(&Irp->CancelRoutine), nullptr));
  if (routine == nullptr) {
    IoReleaseCancelSpinLock(irql);
    return FALSE;
  }
  // The routine is entered with the cancel lock held and must release it with this saved level.
  Irp->CancelIrql = irql;
  routine(IoGetCurrentIrpStackLocation(Irp)->DeviceObject, Irp);
  // The routine may have completed and released the request, so this check looks only at the
  // thread's locks. A lock left held is reported and then released, so that later code can run.
  PETHREAD self = Current();
  if (std::find(self->HeldLocks.begin(), self->HeldLocks.end(), &g->CancelLock) !=
      self->HeldLocks.end()) {
    Violate(rule::kCancelLockLeft, "");
    IoReleaseCancelSpinLock(irql);
  }
  return TRUE;
}

// ---- Remove locks ----------------------------------------------------------------------------

VOID NTAPI IoInitializeRemoveLockEx(PIO_REMOVE_LOCK Lock, ULONG AllocateTag,
                                    ULONG MaxLockedMinutes, ULONG HighWatermark,
                                    ULONG RemlockSize) {
  UNREFERENCED_PARAMETER(AllocateTag);
  UNREFERENCED_PARAMETER(MaxLockedMinutes);
  UNREFERENCED_PARAMETER(HighWatermark);
  UNREFERENCED_PARAMETER(RemlockSize);
  Lock->Common.Removed = FALSE;
  // The count starts at 1, a bias that only release-and-wait removes. An idle lock therefore reads
  // 1, and 0 means that removal has begun and the last holder is gone.
  Lock->Common.IoCount = 1;
  KeInitializeEvent(&Lock->Common.RemoveEvent, SynchronizationEvent, FALSE);
}

NTSTATUS NTAPI IoAcquireRemoveLockEx(PIO_REMOVE_LOCK RemoveLock, PVOID Tag, PCSTR File,
                                     ULONG Line, ULONG RemlockSize) {
  UNREFERENCED_PARAMETER(Tag);
  UNREFERENCED_PARAMETER(File);
  UNREFERENCED_PARAMETER(Line);
  UNREFERENCED_PARAMETER(RemlockSize);
  // Counting before testing Removed means a remover either sees this acquisition or has already
  // set the flag. A refused caller takes its count back, and if that reaches zero it must wake the
  // remover itself.
  InterlockedIncrement(&RemoveLock->Common.IoCount);
  if (RemoveLock->Common.Removed) {
    if (InterlockedDecrement(&RemoveLock->Common.IoCount) == 0)
      KeSetEvent(&RemoveLock->Common.RemoveEvent, IO_NO_INCREMENT, FALSE);
    return STATUS_DELETE_PENDING;
  }
  return STATUS_SUCCESS;
}

VOID NTAPI IoReleaseRemoveLockEx(PIO_REMOVE_LOCK RemoveLock, PVOID Tag, ULONG RemlockSize) {
  UNREFERENCED_PARAMETER(Tag);
  UNREFERENCED_PARAMETER(RemlockSize);
  // With one holder the count is 2 and a release brings it to 1. Zero is valid only once Removed
  // is set, when it wakes the waiting remover.
  LONG n = InterlockedDecrement(&RemoveLock->Common.IoCount);
  // Only release-and-wait takes the count's bias of one away: reaching zero
  // before it is one release too many.
  if (n < 0 || (n == 0 && !RemoveLock->Common.Removed)) Violate(rule::kRemoveLock, "");
  if (n == 0) KeSetEvent(&RemoveLock->Common.RemoveEvent, IO_NO_INCREMENT, FALSE);
}

// The caller must hold an acquisition of its own, which is given up here along with the bias. With
// one other holder the count goes from 3 to 1 and the call waits; with none it goes from 2 to 0
// and returns at once.
VOID NTAPI IoReleaseRemoveLockAndWaitEx(PIO_REMOVE_LOCK RemoveLock, PVOID Tag,
                                        ULONG RemlockSize) {
  UNREFERENCED_PARAMETER(Tag);
  UNREFERENCED_PARAMETER(RemlockSize);
  RequireIrqlAtMost(PASSIVE_LEVEL, rule::kPassiveOnly);
  // Set before the count drops, so new acquisitions are refused and a release that reaches zero is
  // accepted as the last one.
  RemoveLock->Common.Removed = TRUE;
  InterlockedDecrement(&RemoveLock->Common.IoCount);  // the caller's own acquisition
  if (InterlockedDecrement(&RemoveLock->Common.IoCount) > 0)
    KeWaitForSingleObject(&RemoveLock->Common.RemoveEvent, Executive, KernelMode, FALSE, nullptr);
}

// ---- Power manager ---------------------------------------------------------------------------

VOID NTAPI PoStartNextPowerIrp(PIRP Irp) {
  IrpInfo *info = Lookup(Irp);
  if (info) info->PowerStartNext++;
}

NTSTATUS NTAPI PoCallDriver(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
  return IoCallDriver(DeviceObject, Irp);
}

}  // extern "C"

namespace ntsim {

// Lists requests that are still outstanding, leaving out those a driver allocated for itself. The
// flag tells whether a cancel routine is set at this moment.
std::vector<PendingRequest> PendingRequests() {
  std::vector<PendingRequest> out;
  for (auto &[irp, info] : g->Irps) {
    if (info.Freed || info.Completed) continue;
    if (info.Origin == IrpOrigin::DriverAllocated) continue;
    out.push_back({irp, info.OriginalMajor, info.OriginalCode, irp->CancelRoutine != nullptr,
                   info.Thread ? info.Thread->Name : std::string()});
  }
  return out;
}

// Returns -1 when no completion has been recorded or the record has left quarantine. The record
// outlives the request's release, so this also works shortly after completion.
int LastBoost(PIRP irp) {
  IrpInfo *info = Lookup(irp);
  if (info == nullptr || !info->BoostRecorded) return -1;
  return info->Boost;
}

// Returns a reference to the live log, which later completions extend; copy it to keep a snapshot.
const std::vector<CompletionRecord> &Completions() { return g->CompletionLog; }

// Plays a cancel arriving from another processor: the flag is set and the routine taken at once,
// even while the current thread holds locks. Only the routine itself may be delayed.
void CancelFromOtherProcessor(PIRP irp) {
  IrpInfo *info = Lookup(irp);
  if (info == nullptr || info->Freed || info->Completed) return;
  irp->Cancel = TRUE;
  auto routine = reinterpret_cast<PDRIVER_CANCEL>(InterlockedExchangePointer(
      reinterpret_cast<PVOID volatile *>(&irp->CancelRoutine), nullptr));
  if (routine == nullptr) return;
  PDEVICE_OBJECT dev = IoGetCurrentIrpStackLocation(irp)->DeviceObject;
  auto run = [irp, routine, dev] {
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    irp->CancelIrql = irql;
    routine(dev, irp);
    PETHREAD self = Current();
    if (std::find(self->HeldLocks.begin(), self->HeldLocks.end(), &g->CancelLock) !=
        self->HeldLocks.end()) {
      Violate(rule::kCancelLockLeft, "");
      IoReleaseCancelSpinLock(irql);
    }
  };
  // The other processor would spin on a lock held here, so the routine is queued until the current
  // thread's locks are released.
  if (Current()->HeldLocks.empty())
    run();
  else
    g->AfterLocksReleased.push_back(run);
}

LONG RemoveLockCount(PIO_REMOVE_LOCK lock) { return lock->Common.IoCount; }

PDEVICE_OBJECT FindDevice(const std::string &name) {
  auto it = g->NamedDevices.find(Upper(name));
  return it == g->NamedDevices.end() ? nullptr : it->second;
}

namespace detail {

PDEVICE_OBJECT ResolveDevicePath(const std::string &path, NTSTATUS *status) {
  std::string p = Upper(path);
  // The limit of eight passes ends the search when links point at each other.
  for (int hops = 0; hops < 8; ++hops) {
    // \DosDevices is itself a link to \??, where the links are kept.
    const std::string dos = "\\DOSDEVICES\\";
    if (p.rfind(dos, 0) == 0) p = "\\??\\" + p.substr(dos.size());
    auto dev = g->NamedDevices.find(p);
    if (dev != g->NamedDevices.end()) {
      *status = STATUS_SUCCESS;
      return dev->second;
    }
    auto link = g->SymbolicLinks.find(p);
    if (link == g->SymbolicLinks.end()) break;
    p = Upper(link->second);
  }
  *status = STATUS_OBJECT_NAME_NOT_FOUND;
  return nullptr;
}

// Frees quarantined requests first, then those in the table not marked Freed, so none is freed
// twice. Only devices already passed to IoDeleteDevice are freed, so DeleteRemainingDevices has to
// come first for the rest.
void ReleaseIoState() {
  for (PIRP irp : g->IrpQuarantine) std::free(irp);
  g->IrpQuarantine.clear();
  for (auto &[irp, info] : g->Irps)
    if (!info.Freed) std::free(irp);
  g->Irps.clear();
  for (PDEVICE_OBJECT dev : g_deletedDevices) {
    delete InfoOf(dev);
    std::free(dev);
  }
  g_deletedDevices.clear();
}

// Deletes the devices that drivers never deleted (the driver stays loaded
// until the machine goes down).
void DeleteRemainingDevices(PDRIVER_OBJECT driver) {
  while (driver->DeviceObject) IoDeleteDevice(driver->DeviceObject);
}

}  // namespace detail
}  // namespace ntsim
