// The verifier against a deliberately broken driver: each fault is reported
// under its rule, and the correct way of doing the same thing is not.
#include <wdm.h>

#include <string>
#include <vector>

#include "kernel_fixture.h"
#include "nt_test_util.h"

namespace {

using testsupport::KernelTest;

// What the broken driver does with a request; the control code's function
// number selects it.
enum class Act : ULONG {
  // Each faulty act is followed by the correct way of doing the same thing. The values run on from
  // 1, so CodeOf turns CompleteTwice into function 0x801 and InformationEqualsOutput, the
  // sixteenth, into 0x810.
  CompleteTwice = 1,
  CompleteOnce,
  CompleteHoldingLock,
  CompleteAfterRelease,
  CancelLockThenTableLock,
  TableLockThenCancelLock,
  CompleteWithCancelRoutine,
  CompleteAfterClearingCancelRoutine,
  PendingUnmarked,
  PendingMarked,
  TimedWaitAtDispatch,
  ZeroWaitAtDispatch,
  SpinLockAboveDispatch,
  SpinLockAtDispatch,
  InformationAboveOutput,
  InformationEqualsOutput,
};

// CTL_CODE shifts the function number left by two, below the device type: CompleteTwice becomes
// 0x222004. METHOD_BUFFERED makes the I/O manager pass the output through SystemBuffer, which the
// two Information acts fill.
constexpr ULONG CodeOf(Act a) {
  return CTL_CODE(FILE_DEVICE_UNKNOWN, 0x800 + ULONG(a), METHOD_BUFFERED, FILE_ANY_ACCESS);
}
constexpr ULONG kOutLength = 4;

// Shared by all the spin lock acts and initialised in BrokenEntry, before a request can come in.
KSPIN_LOCK g_tableLock;

// Only its address matters, as a cancel routine that is not null; no test here cancels a request.
VOID NTAPI NeverCancelled(PDEVICE_OBJECT, PIRP) {}

// Returns the status it was given instead of reading it back from the IRP, which no longer belongs
// to the driver once IoCompleteRequest has been called.
NTSTATUS Complete(PIRP irp, NTSTATUS status = STATUS_SUCCESS, ULONG_PTR information = 0) {
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = information;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

// Apart from the fault it stands for, each act leaves the request completed, the locks released
// and the IRQL as it was on entry, since the test checks the same results for both halves of a
// pair.
NTSTATUS NTAPI BrokenDispatch(PDEVICE_OBJECT, PIRP irp) {
  PIO_STACK_LOCATION sp = IoGetCurrentIrpStackLocation(irp);
  // Create, cleanup and close simply succeed, so the test can open and close its handle around the
  // one control request.
  if (sp->MajorFunction != IRP_MJ_DEVICE_CONTROL) return Complete(irp);
  KIRQL old, lockOld;
  // Undoes CodeOf: 0x222004 shifted right by two and masked with 0xFFF gives 0x801, and taking off
  // 0x800 leaves 1, CompleteTwice.
  const Act act = Act((sp->Parameters.DeviceIoControl.IoControlCode >> 2 & 0xFFF) - 0x800);
  switch (act) {
    case Act::CompleteTwice:
      Complete(irp);
      IoCompleteRequest(irp, IO_NO_INCREMENT);
      return STATUS_SUCCESS;
    case Act::CompleteOnce:
      return Complete(irp);
    case Act::CompleteHoldingLock:
      KeAcquireSpinLock(&g_tableLock, &old);
      // Completion can run other drivers' completion routines inside this call, and one that came
      // back for the same lock would deadlock.
      Complete(irp);
      KeReleaseSpinLock(&g_tableLock, old);
      return STATUS_SUCCESS;
    case Act::CompleteAfterRelease:
      KeAcquireSpinLock(&g_tableLock, &old);
      KeReleaseSpinLock(&g_tableLock, old);
      return Complete(irp);
    case Act::CancelLockThenTableLock:
      IoAcquireCancelSpinLock(&old);
      // The cancel lock has already raised the IRQL to DISPATCH_LEVEL, so the variant that saves
      // no old level is enough here.
      KeAcquireSpinLockAtDpcLevel(&g_tableLock);
      KeReleaseSpinLockFromDpcLevel(&g_tableLock);
      IoReleaseCancelSpinLock(old);
      return Complete(irp);
    case Act::TableLockThenCancelLock:
      KeAcquireSpinLock(&g_tableLock, &old);
      // The rule wants the cancel lock innermost. lockOld receives DISPATCH_LEVEL, so releasing
      // the cancel lock stays at that level and only the release of the table lock returns to the
      // caller's.
      IoAcquireCancelSpinLock(&lockOld);
      IoReleaseCancelSpinLock(lockOld);
      KeReleaseSpinLock(&g_tableLock, old);
      return Complete(irp);
    case Act::CompleteWithCancelRoutine:
      IoSetCancelRoutine(irp, NeverCancelled);
      return Complete(irp);
    case Act::CompleteAfterClearingCancelRoutine:
      IoSetCancelRoutine(irp, NeverCancelled);
      // Setting a null routine takes the request out of the reach of cancellation, which has to
      // happen before it is completed.
      IoSetCancelRoutine(irp, nullptr);
      return Complete(irp);
    case Act::PendingUnmarked:
      Complete(irp);
      return STATUS_PENDING;
    case Act::PendingMarked:
      // The mark goes into the current stack location, so it must be made before Complete gives
      // the request away.
      IoMarkIrpPending(irp);
      Complete(irp);
      return STATUS_PENDING;
    case Act::TimedWaitAtDispatch:
    case Act::ZeroWaitAtDispatch: {
      // Signalled already, so that the wait itself returns at once.
      KEVENT ready;
      KeInitializeEvent(&ready, NotificationEvent, TRUE);
      // Both acts wait on the same signalled event at the same IRQL; only the timeout differs. At
      // DISPATCH_LEVEL a wait is allowed only with a timeout of zero, because the thread may not
      // block there.
      LARGE_INTEGER timeout =
          nttest::Relative(act == Act::TimedWaitAtDispatch ? ntsim::Ms(10) : 0);
      KeRaiseIrql(DISPATCH_LEVEL, &old);
      KeWaitForSingleObject(&ready, Executive, KernelMode, FALSE, &timeout);
      KeLowerIrql(old);
      return Complete(irp);
    }
    case Act::SpinLockAboveDispatch:
      // Level 5 lies above DISPATCH_LEVEL, which is 2, and that is the highest level at which
      // KeAcquireSpinLock may be called.
      KeRaiseIrql(5, &old);
      KeAcquireSpinLock(&g_tableLock, &lockOld);
      // This release leaves the IRQL alone, so KeLowerIrql by itself brings back the level saved
      // in old.
      KeReleaseSpinLockFromDpcLevel(&g_tableLock);
      KeLowerIrql(old);
      return Complete(irp);
    case Act::SpinLockAtDispatch:
      KeRaiseIrql(DISPATCH_LEVEL, &old);
      // Already at DISPATCH_LEVEL, so lockOld holds that same level and the release does not lower
      // it; KeLowerIrql does that afterwards.
      KeAcquireSpinLock(&g_tableLock, &lockOld);
      KeReleaseSpinLock(&g_tableLock, lockOld);
      KeLowerIrql(old);
      return Complete(irp);
    case Act::InformationAboveOutput:
      RtlFillMemory(irp->AssociatedIrp.SystemBuffer, kOutLength, 0x42);
      // Claims 8 bytes for an output buffer of 4, although only 4 were filled.
      return Complete(irp, STATUS_SUCCESS, kOutLength * 2);
    case Act::InformationEqualsOutput:
      RtlFillMemory(irp->AssociatedIrp.SystemBuffer, kOutLength, 0x42);
      return Complete(irp, STATUS_SUCCESS, kOutLength);
  }
  return Complete(irp, STATUS_INVALID_DEVICE_REQUEST);
}

NTSTATUS NTAPI BrokenEntry(PDRIVER_OBJECT driver, PUNICODE_STRING) {
  nttest::Name name("\\Device\\Broken");
  PDEVICE_OBJECT dev = nullptr;
  NTSTATUS status = IoCreateDevice(driver, 0, name.get(), FILE_DEVICE_UNKNOWN, 0, FALSE, &dev);
  if (!NT_SUCCESS(status)) return status;
  for (UCHAR m : {IRP_MJ_CREATE, IRP_MJ_CLOSE, IRP_MJ_CLEANUP, IRP_MJ_DEVICE_CONTROL})
    driver->MajorFunction[m] = BrokenDispatch;
  KeInitializeSpinLock(&g_tableLock);
  return STATUS_SUCCESS;
}

struct FaultCase {
  const char *Name;
  Act What;
  const char *Rule;  // nullptr: nothing to report
};

// Loads the broken driver afresh for each row of the table, on top of the simulated kernel.
class VerifierTest : public KernelTest, public ::testing::WithParamInterface<FaultCase> {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    // The image has to be registered under its name before LoadDriver asks for that name.
    ntsim::RegisterBuiltInImage("brokendrv.sys", BrokenEntry);
    ASSERT_EQ(ntsim::LoadDriver("brokendrv.sys", nullptr), STATUS_SUCCESS);
  }
};

TEST_P(VerifierTest, ReportsTheFaultUnderItsRule) {
  const FaultCase &c = GetParam();
  HANDLE h = nullptr;
  ASSERT_EQ(nttest::OpenFile("\\Device\\Broken", 0, &h), STATUS_SUCCESS);
  // Four bytes more than the length passed to the request: they must keep their 0x11, which shows
  // that nothing was copied past the end.
  UCHAR out[kOutLength + 4];
  RtlFillMemory(out, sizeof out, 0x11);
  IO_STATUS_BLOCK iosb{};
  NTSTATUS status = NtDeviceIoControlFile(h, nullptr, nullptr, nullptr, &iosb, CodeOf(c.What),
                                          nullptr, 0, out, kOutLength);
  // NT_SUCCESS also accepts STATUS_PENDING, which two of the acts return; the final status is
  // checked exactly in the status block.
  EXPECT_TRUE(NT_SUCCESS(status)) << std::hex << status;
  EXPECT_EQ(iosb.Status, STATUS_SUCCESS);
  // Never more than the output buffer goes back, whatever the driver claims.
  if (c.What == Act::InformationAboveOutput || c.What == Act::InformationEqualsOutput) {
    EXPECT_EQ(std::vector<UCHAR>(out, out + sizeof out),
              (std::vector<UCHAR>{0x42, 0x42, 0x42, 0x42, 0x11, 0x11, 0x11, 0x11}));
  }
  // The request reached the top once, even when completed twice.
  size_t completions = 0;
  // Counting by control code leaves out the completion of the create request that opened the
  // handle.
  for (auto &r : ntsim::Completions())
    if (r.Code == CodeOf(c.What)) ++completions;
  EXPECT_EQ(completions, 1u);
  // The acts that raise the IRQL or take a lock must have brought it back down by now.
  EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
  if (c.Rule) ExpectViolation(c.Rule);
  EXPECT_EQ(NtClose(h), STATUS_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(
    Driver, VerifierTest,
    ::testing::Values(
        FaultCase{"CompletesTwice", Act::CompleteTwice, ntsim::rule::kCompletedTwice},
        FaultCase{"CompletesOnce", Act::CompleteOnce, nullptr},
        FaultCase{"CompletesHoldingASpinLock", Act::CompleteHoldingLock,
                  ntsim::rule::kCompletedHoldingSpinLock},
        FaultCase{"CompletesAfterReleasingTheLock", Act::CompleteAfterRelease, nullptr},
        FaultCase{"TakesTableLockInsideCancelLock", Act::CancelLockThenTableLock,
                  ntsim::rule::kLockOrder},
        FaultCase{"TakesCancelLockInsideTableLock", Act::TableLockThenCancelLock, nullptr},
        FaultCase{"CompletesWithCancelRoutineSet", Act::CompleteWithCancelRoutine,
                  ntsim::rule::kCompletedWithCancelRoutine},
        FaultCase{"CompletesAfterClearingCancelRoutine", Act::CompleteAfterClearingCancelRoutine,
                  nullptr},
        FaultCase{"ReturnsPendingUnmarked", Act::PendingUnmarked, ntsim::rule::kPendingNotMarked},
        FaultCase{"ReturnsPendingMarked", Act::PendingMarked, nullptr},
        FaultCase{"WaitsWithTimeoutAtDispatch", Act::TimedWaitAtDispatch, ntsim::rule::kWaitIrql},
        FaultCase{"WaitsWithZeroTimeoutAtDispatch", Act::ZeroWaitAtDispatch, nullptr},
        FaultCase{"TakesSpinLockAboveDispatch", Act::SpinLockAboveDispatch,
                  ntsim::rule::kSpinLockIrql},
        FaultCase{"TakesSpinLockAtDispatch", Act::SpinLockAtDispatch, nullptr},
        FaultCase{"ReportsInformationAboveOutput", Act::InformationAboveOutput,
                  ntsim::rule::kInformationTooLarge},
        FaultCase{"ReportsInformationEqualToOutput", Act::InformationEqualsOutput, nullptr}),
    [](const auto &info) { return std::string(info.param.Name); });

}  // namespace
