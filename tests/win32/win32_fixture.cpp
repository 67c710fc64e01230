/*
 * Implements the NT side of the tests: a small buffered-I/O driver that answers a control request
 * at once or holds it in a queue, and the fixture that loads it for each test. Dispatch logs opens
 * and closes and sends control codes either to Complete or to Hold. A held request ends through
 * the test's CompleteHeld or, if cancellable, through CancelHeld, and the cancel routine decides
 * which of the two owns it. The queue is guarded by TestDriver's lock, and the driver routines
 * reach that state through g_drv.
 */
#include "win32_fixture.h"

#include <algorithm>
#include <cstring>

namespace w32test {

namespace {

// The driver's callbacks have no context argument, so they find the running test's state here;
// SetUp sets it and TearDown clears it.
TestDriver *g_drv = nullptr;

void Log(const char *what, PFILE_OBJECT file) {
  g_drv->Log.push_back({what, ntsim::ThreadName(ntsim::CurrentThread()), file});
}

NTSTATUS Complete(PIRP irp, NTSTATUS status, ULONG_PTR information = 0) {
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = information;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

// Buffered requests share one system buffer for input and output, as long as the larger of the
// two: 16 bytes in and 4 out fills 16. The buffer is null when both lengths are zero.
void FillOutput(PIRP irp) {
  PIO_STACK_LOCATION sp = IoGetCurrentIrpStackLocation(irp);
  ULONG size = std::max(sp->Parameters.DeviceIoControl.InputBufferLength,
                        sp->Parameters.DeviceIoControl.OutputBufferLength);
  if (irp->AssociatedIrp.SystemBuffer) std::memset(irp->AssociatedIrp.SystemBuffer, kDriverFill, size);
}

VOID NTAPI CancelHeld(PDEVICE_OBJECT, PIRP irp) {
  Log("cancel", IoGetCurrentIrpStackLocation(irp)->FileObject);
  // A cancel routine is entered with the cancel spin lock held and must release it at the IRQL
  // saved in the request.
  IoReleaseCancelSpinLock(irp->CancelIrql);
  KIRQL old;
  KeAcquireSpinLock(&g_drv->Lock, &old);
  auto &q = g_drv->Queue;
  q.erase(std::remove_if(q.begin(), q.end(), [irp](auto &h) { return h.Irp == irp; }), q.end());
  KeReleaseSpinLock(&g_drv->Lock, old);
  Complete(irp, STATUS_CANCELLED);
}

NTSTATUS Hold(PIRP irp, bool cancellable) {
  Log("hold", IoGetCurrentIrpStackLocation(irp)->FileObject);
  KIRQL old;
  KeAcquireSpinLock(&g_drv->Lock, &old);
  if (cancellable) {
    IoSetCancelRoutine(irp, CancelHeld);
    // Cancel may have been set before the routine was installed. Getting the routine back means
    // nobody else will call it, so the request is completed here. Getting null means CancelHeld
    // has been claimed; the request is queued as usual, and CancelHeld removes it once it gets the
    // lock.
    if (irp->Cancel && IoSetCancelRoutine(irp, nullptr) != nullptr) {
      KeReleaseSpinLock(&g_drv->Lock, old);
      return Complete(irp, STATUS_CANCELLED);
    }
  }
  // Must precede the release of the lock, as another thread may complete the request as soon as it
  // can find it in the queue.
  IoMarkIrpPending(irp);
  g_drv->Queue.push_back({irp, cancellable});
  KeReleaseSpinLock(&g_drv->Lock, old);
  return STATUS_PENDING;
}

NTSTATUS NTAPI Dispatch(PDEVICE_OBJECT, PIRP irp) {
  PIO_STACK_LOCATION sp = IoGetCurrentIrpStackLocation(irp);
  switch (sp->MajorFunction) {
    case IRP_MJ_CREATE:
      Log("create", sp->FileObject);
      return Complete(irp, g_drv->CreateStatus);
    case IRP_MJ_CLEANUP:
      Log("cleanup", sp->FileObject);
      return Complete(irp, STATUS_SUCCESS);
    case IRP_MJ_CLOSE:
      Log("close", sp->FileObject);
      return Complete(irp, STATUS_SUCCESS);
    default:
      break;
  }
  switch (sp->Parameters.DeviceIoControl.IoControlCode) {
    case kIoctlReply:
      FillOutput(irp);
      return Complete(irp, g_drv->ReplyStatus, g_drv->ReplyInformation);
    case kIoctlHold: return Hold(irp, true);
    case kIoctlHoldNoCancel: return Hold(irp, false);
    default: return Complete(irp, STATUS_INVALID_DEVICE_REQUEST);
  }
}

NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING) {
  UNICODE_STRING device = RTL_CONSTANT_STRING(L"\\Device\\W32Test");
  UNICODE_STRING link = RTL_CONSTANT_STRING(L"\\??\\TESTDEV");
  PDEVICE_OBJECT dev = nullptr;
  NTSTATUS status = IoCreateDevice(driver, 0, &device, FILE_DEVICE_UNKNOWN, 0, FALSE, &dev);
  if (!NT_SUCCESS(status)) return status;
  status = IoCreateSymbolicLink(&link, &device);
  if (!NT_SUCCESS(status)) {
    IoDeleteDevice(dev);
    return status;
  }
  dev->Flags |= DO_BUFFERED_IO;
  for (UCHAR m : {IRP_MJ_CREATE, IRP_MJ_CLEANUP, IRP_MJ_CLOSE, IRP_MJ_DEVICE_CONTROL})
    driver->MajorFunction[m] = Dispatch;
  return STATUS_SUCCESS;
}

}  // namespace

std::vector<std::string> TestDriver::What() const {
  std::vector<std::string> out;
  for (auto &s : Log) out.push_back(s.What);
  return out;
}

bool TestDriver::CompleteHeld(NTSTATUS status, ULONG_PTR information) {
  KIRQL old;
  KeAcquireSpinLock(&Lock, &old);
  PIRP done = nullptr;
  for (auto it = Queue.begin(); it != Queue.end(); ++it) {
    // Taking the cancel routine away claims the request. A null result means a cancellation got
    // there first, so the entry is left for CancelHeld and the search goes on.
    if (!it->Cancellable || IoSetCancelRoutine(it->Irp, nullptr) != nullptr) {
      done = it->Irp;
      Queue.erase(it);
      break;
    }
  }
  KeReleaseSpinLock(&Lock, old);
  if (done == nullptr) return false;
  // The buffer is filled before completion, after which the request no longer belongs to the
  // driver.
  FillOutput(done);
  Complete(done, status, information);
  return true;
}

void Win32Test::SetUp() {
  KernelTest::SetUp();
  g_drv = &drv_;
  ntsim::RegisterBuiltInImage("w32test.sys", DriverEntry);
  ASSERT_EQ(ntsim::LoadDriver("w32test.sys", nullptr), STATUS_SUCCESS);
}

void Win32Test::TearDown() {
  // The base teardown runs while g_drv is still set, so a request dispatched during it still finds
  // its state.
  KernelTest::TearDown();
  g_drv = nullptr;
}

}  // namespace w32test
