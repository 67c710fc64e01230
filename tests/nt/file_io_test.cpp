// Requests from callers of the native services to a named device: buffered
// device control, synchronous and overlapped file objects, cleanup and
// close, and the ways a pending request gets cancelled.
#include <wdm.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "kernel_fixture.h"
#include "nt_test_util.h"

namespace {

using nttest::OpenFile;
using nttest::Signalled;
using testsupport::KernelTest;

// Both codes are METHOD_BUFFERED, so TestDispatch finds input and leaves output in the request's
// one system buffer and does not touch the caller's own pointers.
constexpr ULONG kIoctlEcho = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x800, METHOD_BUFFERED, FILE_ANY_ACCESS);
constexpr ULONG kIoctlQueue = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x801, METHOD_BUFFERED, FILE_ANY_ACCESS);
// The two fills differ from each other and from the test input, whose bytes run from 1 to at most
// 12. Any output byte therefore shows whether it came from the driver, was left as the caller had
// it, or is input that leaked back.
constexpr UCHAR kDriverFill = 0xA5;
constexpr UCHAR kCallerFill = 0x11;

struct Seen {
  UCHAR Major;
  PFILE_OBJECT File;
  std::string Thread;
};

// A snapshot taken on entry to CancelQueued, before it releases or takes any lock, so the tests
// can check the conditions under which the routine was called.
struct CancelCall {
  PIRP Irp;
  bool CancelFlag;
  KIRQL Irql;
  bool QueueLockHeld;
  std::string Thread;
};

// The driver's state and what it saw; one per test.
struct Driver {
  PDEVICE_OBJECT Device = nullptr;
  // Appended in order of arrival, before the request is handled, so a request that fails or stays
  // pending is listed too.
  std::vector<Seen> Requests;
  // The echo request: what arrived and how to answer.
  PVOID SystemBuffer = nullptr;
  // A copy, because the echo branch overwrites the system buffer right after reading it.
  std::vector<UCHAR> Input;
  NTSTATUS ReplyStatus = STATUS_SUCCESS;
  ULONG_PTR ReplyInformation = 0;
  // The queue of pending requests, cancellable.
  KSPIN_LOCK QueueLock = 0;
  // Mirrors the state of QueueLock for CancelQueued and the race test's hook to read. It is
  // written only by LockQueue and UnlockQueue, so code that takes the lock must go through them.
  bool QueueLockHeld = false;
  // Holds plain pointers to requests the driver has yet to complete. An entry must be removed
  // before its request is completed, since the IRP no longer belongs to the driver after that.
  std::deque<PIRP> Queue;
  std::vector<CancelCall> Cancels;
};
// The dispatch and cancel routines have fixed signatures with no room for test state, so they
// reach the current test's Driver through this pointer. It must be set before the driver is
// loaded.
Driver *g_drv = nullptr;

std::vector<UCHAR> Majors() {
  std::vector<UCHAR> out;
  for (auto &r : g_drv->Requests) out.push_back(r.Major);
  return out;
}

// Fills in the status block first, because IoCompleteRequest hands the IRP back and it must not be
// touched afterwards. The result is returned from the argument for the same reason, which lets
// dispatch code end with "return Complete(...)".
NTSTATUS Complete(PIRP irp, NTSTATUS status, ULONG_PTR information = 0) {
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = information;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

// The flag is raised after the lock is taken and lowered before it is released, so it is true only
// while the lock is really held.
void LockQueue(KIRQL *old) {
  KeAcquireSpinLock(&g_drv->QueueLock, old);
  g_drv->QueueLockHeld = true;
}
void UnlockQueue(KIRQL old) {
  g_drv->QueueLockHeld = false;
  KeReleaseSpinLock(&g_drv->QueueLock, old);
}

// Entered with the system cancel lock held. That lock is released, at the level saved in the IRP,
// before the queue lock is taken, so the two are not nested. The request is then unlinked under
// the queue lock and completed with neither lock held. Waiting for the queue lock also lets a
// QueueRequest or CompleteOldest in progress finish with the queue first.
VOID NTAPI CancelQueued(PDEVICE_OBJECT, PIRP irp) {
  g_drv->Cancels.push_back({irp, irp->Cancel != FALSE, KeGetCurrentIrql(), g_drv->QueueLockHeld,
                            ntsim::ThreadName(ntsim::CurrentThread())});
  // Releasing a lock that is not held is reported: this proves it was.
  IoReleaseCancelSpinLock(irp->CancelIrql);
  KIRQL old;
  LockQueue(&old);
  auto &q = g_drv->Queue;
  q.erase(std::remove(q.begin(), q.end(), irp), q.end());
  UnlockQueue(old);
  Complete(irp, STATUS_CANCELLED);
}

// Installs the cancel routine and queues the request under one hold of the queue lock, so a cancel
// arriving midway waits in CancelQueued until the entry is there to be removed.
NTSTATUS QueueRequest(PIRP irp) {
  KIRQL old;
  LockQueue(&old);
  IoSetCancelRoutine(irp, CancelQueued);
  // A cancel that came before the routine was installed has set the flag but called nothing, so
  // the request must be completed here. Getting the routine back non-null proves that nobody else
  // has claimed it. If null comes back, CancelQueued is already on its way, and the request is
  // queued as usual for it to remove and complete.
  if (irp->Cancel && IoSetCancelRoutine(irp, nullptr) != nullptr) {
    UnlockQueue(old);
    return Complete(irp, STATUS_CANCELLED);
  }
  // The request is marked while the lock is still held, because once it is released another thread
  // may complete the IRP. Marking it pending and returning STATUS_PENDING must go together.
  IoMarkIrpPending(irp);
  g_drv->Queue.push_back(irp);
  UnlockQueue(old);
  return STATUS_PENDING;
}

// Completes the oldest queued request that is not being cancelled; a request
// whose cancel routine is already claimed is left to that routine.
bool CompleteOldest(NTSTATUS status, ULONG_PTR information = 0, bool fillOutput = false) {
  KIRQL old;
  LockQueue(&old);
  PIRP done = nullptr;
  for (PIRP irp : g_drv->Queue) {
    // Taking the routine back decides who completes the request: non-null means this caller owns
    // it, and null means a cancel got there first. A claimed entry stays in the queue for
    // CancelQueued to unlink, and the search moves on to the next one.
    if (IoSetCancelRoutine(irp, nullptr) != nullptr) {
      done = irp;
      break;
    }
  }
  if (done) {
    auto &q = g_drv->Queue;
    q.erase(std::find(q.begin(), q.end(), done));
  }
  // Released before completion, so that whatever completion sets off can take the queue lock
  // again, and so that a waiting cancel routine can go ahead.
  UnlockQueue(old);
  // Fills the full output length whatever the value of information, so a partial result shows how
  // much was copied back. With 8 bytes filled and information 3, only 3 should reach the caller.
  // This must come before Complete, which gives up the buffer.
  if (done && fillOutput)
    std::memset(done->AssociatedIrp.SystemBuffer, kDriverFill,
                IoGetCurrentIrpStackLocation(done)->Parameters.DeviceIoControl.OutputBufferLength);
  if (done) Complete(done, status, information);
  return done != nullptr;
}

// Logs each request, then answers create, cleanup and close with success at once. Cleanup does not
// cancel queued requests, and the tests of closing a handle with a request pending depend on that.
NTSTATUS NTAPI TestDispatch(PDEVICE_OBJECT, PIRP irp) {
  PIO_STACK_LOCATION sp = IoGetCurrentIrpStackLocation(irp);
  g_drv->Requests.push_back(
      {sp->MajorFunction, sp->FileObject, ntsim::ThreadName(ntsim::CurrentThread())});
  if (sp->MajorFunction != IRP_MJ_DEVICE_CONTROL) return Complete(irp, STATUS_SUCCESS);
  switch (sp->Parameters.DeviceIoControl.IoControlCode) {
    case kIoctlEcho: {
      ULONG in = sp->Parameters.DeviceIoControl.InputBufferLength;
      ULONG out = sp->Parameters.DeviceIoControl.OutputBufferLength;
      auto *buf = static_cast<UCHAR *>(irp->AssociatedIrp.SystemBuffer);
      g_drv->SystemBuffer = buf;
      // With both lengths zero there is no buffer, and the range collapses to an empty one instead
      // of doing arithmetic on null.
      g_drv->Input.assign(buf, buf + (buf ? in : 0));
      // The whole buffer is the driver's to write: max(in, out) bytes.
      if (buf) std::memset(buf, kDriverFill, std::max(in, out));
      return Complete(irp, g_drv->ReplyStatus, g_drv->ReplyInformation);
    }
    case kIoctlQueue:
      return QueueRequest(irp);
    default:
      return Complete(irp, STATUS_INVALID_DEVICE_REQUEST);
  }
}

// Creates the device and then its link, and undoes the first if the second fails, so a failed load
// leaves no device name behind to collide with the next load. Device is recorded only once both
// exist.
NTSTATUS NTAPI TestDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING) {
  nttest::Name device("\\Device\\TestDev");
  nttest::Name link("\\DosDevices\\TestDev");
  PDEVICE_OBJECT dev = nullptr;
  NTSTATUS status =
      IoCreateDevice(driver, 0, device.get(), FILE_DEVICE_UNKNOWN, 0, FALSE, &dev);
  if (!NT_SUCCESS(status)) return status;
  status = IoCreateSymbolicLink(link.get(), device.get());
  if (!NT_SUCCESS(status)) {
    IoDeleteDevice(dev);
    return status;
  }
  dev->Flags |= DO_BUFFERED_IO;
  for (UCHAR m : {IRP_MJ_CREATE, IRP_MJ_CLOSE, IRP_MJ_CLEANUP, IRP_MJ_DEVICE_CONTROL})
    driver->MajorFunction[m] = TestDispatch;
  g_drv->Device = dev;
  return STATUS_SUCCESS;
}

// Registers the driver image without loading it, so a test can inject a fault before calling Load.
class NamedDeviceTest : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    g_drv = &drv_;
    ntsim::RegisterBuiltInImage("testdrv.sys", TestDriverEntry);
  }
  void TearDown() override {
    // The base class is torn down first, while g_drv is still valid for any driver routine that
    // runs during it.
    KernelTest::TearDown();
    g_drv = nullptr;
  }
  NTSTATUS Load() { return ntsim::LoadDriver("testdrv.sys", nullptr); }

  Driver drv_;
};

// Adds a loaded driver and a client process. Handles belong to the process that is current when
// they are made, so tests enter user_ through ScopedProcess to open, use and close them.
class FileIoTest : public NamedDeviceTest {
 protected:
  void SetUp() override {
    NamedDeviceTest::SetUp();
    ASSERT_EQ(Load(), STATUS_SUCCESS);
    user_ = ntsim::CreateProcess("client.exe", "S-1-5-21-1000");
  }
  // An overlapped request to the queue, with its own event and status block.
  struct Overlapped {
    // Created by the first Issue and closed by the test. The whole structure must outlive its
    // request, since completion writes to Iosb and signals Event.
    HANDLE Event = nullptr;
    IO_STATUS_BLOCK Iosb{};
    NTSTATUS Returned = STATUS_UNSUCCESSFUL;
  };
  void Issue(HANDLE file, Overlapped &o, PVOID out = nullptr, ULONG outLength = 0) {
    if (o.Event == nullptr) {
      ASSERT_EQ(NtCreateEvent(&o.Event, 0, nullptr, NotificationEvent, FALSE), STATUS_SUCCESS);
    }
    // A marker that no completion in these tests uses, so finding it later proves the status block
    // has not been written.
    o.Iosb.Status = LONG(0xDEADBEEF);
    o.Returned =
        NtDeviceIoControlFile(file, o.Event, nullptr, nullptr, &o.Iosb, kIoctlQueue, nullptr, 0,
                              out, outLength);
  }

  PEPROCESS user_ = nullptr;
};

// ---- Buffered device control ------------------------------------------------------------------

struct BufferedCase {
  const char *Name;
  ULONG In, Out;
  NTSTATUS Status;
  ULONG_PTR Information;
  ULONG CopiedBack;  // bytes of the caller's output buffer the driver's data reaches
};

class BufferedTest : public FileIoTest, public ::testing::WithParamInterface<BufferedCase> {};

TEST_P(BufferedTest, OneSystemBufferCarriesInputInAndOutputBack) {
  const BufferedCase &c = GetParam();
  ntsim::ScopedProcess as(user_);
  HANDLE h = nullptr;
  ASSERT_EQ(OpenFile("\\??\\TestDev", FILE_SYNCHRONOUS_IO_NONALERT, &h), STATUS_SUCCESS);
  std::vector<UCHAR> in(c.In);
  for (ULONG i = 0; i < c.In; ++i) in[i] = UCHAR(i + 1);
  std::vector<UCHAR> out(c.Out + 4, kCallerFill);  // 4 guard bytes past the end
  drv_.ReplyStatus = c.Status;
  drv_.ReplyInformation = c.Information;
  IO_STATUS_BLOCK iosb;
  iosb.Status = LONG(0xDEADBEEF);
  iosb.Information = 0xDEADBEEF;

  NTSTATUS status = NtDeviceIoControlFile(h, nullptr, nullptr, nullptr, &iosb, kIoctlEcho,
                                          c.In ? in.data() : nullptr, c.In,
                                          c.Out ? out.data() : nullptr, c.Out);
  EXPECT_EQ(status, c.Status);
  // A system buffer exists when either length is nonzero. Only the NoBuffers case has none.
  EXPECT_EQ(drv_.SystemBuffer == nullptr, c.In == 0 && c.Out == 0);
  // The driver must see the whole input even when the output is shorter: in InputLongerThanOutput
  // all 12 bytes arrive, although only 4 go back.
  EXPECT_EQ(drv_.Input, in);
  // The driver fills max(In, Out) bytes, but Information limits the copy. In
  // InformationBelowOutput it fills 16, the first 5 reach the caller, and bytes 5 to 19, guard
  // bytes included, keep the caller's fill.
  for (ULONG i = 0; i < c.Out + 4; ++i)
    EXPECT_EQ(out[i], i < c.CopiedBack ? kDriverFill : kCallerFill) << "byte " << i;
  // A request that fails at once reports by its return value alone.
  if (NT_ERROR(c.Status)) {
    EXPECT_EQ(iosb.Status, LONG(0xDEADBEEF));
  } else {
    // STATUS_BUFFER_OVERFLOW also comes this way: it is a warning, which NT_ERROR does not match,
    // so its data and status block are delivered.
    EXPECT_EQ(iosb.Status, c.Status);
    EXPECT_EQ(iosb.Information, c.Information);
  }
  EXPECT_EQ(NtClose(h), STATUS_SUCCESS);
}

// The last two cases differ only in the severity of the status. Both report 8 bytes, yet the
// warning delivers all of them and the error none.
INSTANTIATE_TEST_SUITE_P(
    Lengths, BufferedTest,
    ::testing::Values(
        BufferedCase{"NoBuffers", 0, 0, STATUS_SUCCESS, 0, 0},
        BufferedCase{"InputOnly", 6, 0, STATUS_SUCCESS, 0, 0},
        BufferedCase{"OutputOnly", 0, 8, STATUS_SUCCESS, 8, 8},
        BufferedCase{"InputLongerThanOutput", 12, 4, STATUS_SUCCESS, 4, 4},
        BufferedCase{"OutputLongerThanInput", 3, 16, STATUS_SUCCESS, 16, 16},
        BufferedCase{"InformationBelowOutput", 4, 16, STATUS_SUCCESS, 5, 5},
        BufferedCase{"WarningStillCopies", 4, 8, STATUS_BUFFER_OVERFLOW, 8, 8},
        BufferedCase{"ErrorCopiesNothing", 4, 8, STATUS_INVALID_PARAMETER, 8, 0}),
    [](const auto &info) { return std::string(info.param.Name); });

// ---- Synchronous and overlapped file objects --------------------------------------------------

struct LateCase {
  const char *Name;
  NTSTATUS Status;
  ULONG_PTR Information;
  ULONG CopiedBack;
};

class OverlappedTest : public FileIoTest, public ::testing::WithParamInterface<LateCase> {};

// Once a request has gone pending, even an error reaches the status block
// and the event; only data stays behind.
TEST_P(OverlappedTest, ReturnsPendingAndReportsThroughEventAndStatusBlockLater) {
  const LateCase &c = GetParam();
  ntsim::ScopedProcess as(user_);
  HANDLE h = nullptr;
  // Opened without a synchronous option, so the call returns STATUS_PENDING instead of waiting for
  // completion.
  ASSERT_EQ(OpenFile("\\??\\TestDev", 0, &h), STATUS_SUCCESS);
  Overlapped o;
  std::vector<UCHAR> out(8, kCallerFill);
  Issue(h, o, out.data(), ULONG(out.size()));
  EXPECT_EQ(o.Returned, STATUS_PENDING);
  EXPECT_FALSE(Signalled(o.Event));
  EXPECT_EQ(o.Iosb.Status, LONG(0xDEADBEEF));

  ASSERT_TRUE(CompleteOldest(c.Status, c.Information, /*fillOutput=*/true));
  EXPECT_TRUE(Signalled(o.Event));
  EXPECT_EQ(o.Iosb.Status, c.Status);
  EXPECT_EQ(o.Iosb.Information, c.Information);
  for (ULONG i = 0; i < out.size(); ++i)
    EXPECT_EQ(out[i], i < c.CopiedBack ? kDriverFill : kCallerFill) << "byte " << i;
  EXPECT_EQ(NtClose(o.Event), STATUS_SUCCESS);
  EXPECT_EQ(NtClose(h), STATUS_SUCCESS);
}

// In ErrorCopiesNothing the Information of 8 still reaches the status block while no byte of data
// does, so a caller must check the status before trusting the length.
INSTANTIATE_TEST_SUITE_P(Outcomes, OverlappedTest,
                         ::testing::Values(LateCase{"Success", STATUS_SUCCESS, 8, 8},
                                           LateCase{"SuccessPartial", STATUS_SUCCESS, 3, 3},
                                           LateCase{"ErrorCopiesNothing", STATUS_DEVICE_NOT_READY, 8, 0}),
                         [](const auto &info) { return std::string(info.param.Name); });

// The first caller blocks with its request in the driver. The second is held at the file object,
// before its request reaches TestDispatch, so the queue holds one entry and not two. Completing
// the first lets the second through.
TEST_F(FileIoTest, SynchronousFileObjectBlocksAndServesOneRequestAtATime) {
  HANDLE h = nullptr;
  {
    ntsim::ScopedProcess as(user_);
    ASSERT_EQ(OpenFile("\\??\\TestDev", FILE_SYNCHRONOUS_IO_NONALERT, &h), STATUS_SUCCESS);
  }
  struct Caller {
    IO_STATUS_BLOCK Iosb{};
    NTSTATUS Returned = STATUS_UNSUCCESSFUL;
    PETHREAD Thread = nullptr;
  } first, second;
  auto call = [h](Caller *c) {
    c->Returned = NtDeviceIoControlFile(h, nullptr, nullptr, nullptr, &c->Iosb, kIoctlQueue,
                                        nullptr, 0, nullptr, 0);
  };
  // Running until idle between the two starts fixes the order: the first thread owns the file
  // object before the second one tries.
  first.Thread = ntsim::StartThread(user_, [&] { call(&first); }, "first");
  ntsim::RunUntilIdle();
  second.Thread = ntsim::StartThread(user_, [&] { call(&second); }, "second");
  ntsim::RunUntilIdle();
  EXPECT_FALSE(ntsim::ThreadEnded(first.Thread));
  EXPECT_FALSE(ntsim::ThreadEnded(second.Thread));
  EXPECT_EQ(drv_.Queue.size(), 1u) << "the second request must wait behind the first";

  ASSERT_TRUE(CompleteOldest(STATUS_SUCCESS));
  ntsim::RunUntilIdle();
  EXPECT_TRUE(ntsim::ThreadEnded(first.Thread));
  EXPECT_EQ(first.Returned, STATUS_SUCCESS);
  EXPECT_FALSE(ntsim::ThreadEnded(second.Thread));
  ASSERT_EQ(drv_.Queue.size(), 1u);
  EXPECT_EQ(drv_.Requests.back().Thread, "second");

  ASSERT_TRUE(CompleteOldest(STATUS_UNSUCCESSFUL));
  ntsim::JoinThread(second.Thread);
  EXPECT_EQ(second.Returned, STATUS_UNSUCCESSFUL);
  // Iosb starts zeroed, which reads as STATUS_SUCCESS, so this value shows that completion wrote
  // the block.
  EXPECT_EQ(second.Iosb.Status, STATUS_UNSUCCESSFUL);
  ntsim::ScopedProcess as(user_);
  EXPECT_EQ(NtClose(h), STATUS_SUCCESS);
}

// ---- Cleanup and close ------------------------------------------------------------------------

TEST_F(FileIoTest, LastCloseSendsCleanupAndClosePassesAfterThePendingRequest) {
  ntsim::ScopedProcess as(user_);
  HANDLE h = nullptr;
  ASSERT_EQ(OpenFile("\\??\\TestDev", 0, &h), STATUS_SUCCESS);
  Overlapped o;
  Issue(h, o);
  ASSERT_EQ(o.Returned, STATUS_PENDING);
  EXPECT_EQ(NtClose(h), STATUS_SUCCESS);
  ntsim::RunUntilIdle();
  // Cleanup follows the last handle at once, but close is held back because the pending request
  // still references the file object.
  EXPECT_EQ(Majors(), (std::vector<UCHAR>{IRP_MJ_CREATE, IRP_MJ_DEVICE_CONTROL, IRP_MJ_CLEANUP}));

  ASSERT_TRUE(CompleteOldest(STATUS_SUCCESS));
  ntsim::RunUntilIdle();
  ASSERT_EQ(drv_.Requests.size(), 4u);
  EXPECT_EQ(drv_.Requests[3].Major, IRP_MJ_CLOSE);
  for (auto &r : drv_.Requests) EXPECT_EQ(r.File, drv_.Requests[0].File);
  EXPECT_EQ(NtClose(o.Event), STATUS_SUCCESS);
}

TEST_F(FileIoTest, ObjectReferenceKeepsTheFileOpenPastItsLastHandle) {
  ntsim::ScopedProcess as(user_);
  HANDLE h = nullptr;
  ASSERT_EQ(OpenFile("\\??\\TestDev", 0, &h), STATUS_SUCCESS);
  PVOID file = nullptr;
  // The reference is separate from the handle: closing the handle brings cleanup, and only
  // dropping this reference brings close.
  ASSERT_EQ(ObReferenceObjectByHandle(h, 0, nullptr, KernelMode, &file, nullptr), STATUS_SUCCESS);
  EXPECT_EQ(NtClose(h), STATUS_SUCCESS);
  EXPECT_EQ(Majors(), (std::vector<UCHAR>{IRP_MJ_CREATE, IRP_MJ_CLEANUP}));
  EXPECT_EQ(NtClose(h), STATUS_INVALID_HANDLE);
  ObDereferenceObject(file);
  EXPECT_EQ(Majors(), (std::vector<UCHAR>{IRP_MJ_CREATE, IRP_MJ_CLEANUP, IRP_MJ_CLOSE}));
}


// The thread ends at once, but its object stays reachable through the handle until that is closed.
VOID NTAPI SystemThreadThatEnds(PVOID) { PsTerminateSystemThread(STATUS_SUCCESS); }

// A handle value is only meaningful in the table it came from: a user's file
// handle must not find the System thread that happens to share its number,
// and a kernel handle passed in from user mode must be refused.
TEST_F(FileIoTest, UserAndKernelHandlesNeverNameEachOthersObjects) {
  HANDLE thread = nullptr;
  ASSERT_EQ(PsCreateSystemThread(&thread, 0, nullptr, nullptr, nullptr,
                                 SystemThreadThatEnds, nullptr),
            STATUS_SUCCESS);
  ntsim::RunUntilIdle();
  ntsim::ScopedProcess as(user_);
  HANDLE file = nullptr;
  ASSERT_EQ(OpenFile("\\??\\TestDev", 0, &file), STATUS_SUCCESS);
  EXPECT_NE(file, thread);
  PVOID object = nullptr;
  // The lookup is made as a user-mode caller in the client process, so the handle made earlier
  // under the System process must be refused. The same call with the client's own handle then
  // succeeds, which shows that the handle is what was refused.
  EXPECT_EQ(ObReferenceObjectByHandle(thread, 0, nullptr, UserMode, &object, nullptr), STATUS_INVALID_HANDLE);
  ASSERT_EQ(ObReferenceObjectByHandle(file, 0, nullptr, UserMode, &object, nullptr), STATUS_SUCCESS);
  EXPECT_EQ(object, drv_.Requests[0].File);
  ObDereferenceObject(object);
  EXPECT_EQ(NtClose(file), STATUS_SUCCESS);
  // The thread handle has to be closed in the process whose table holds it.
  ntsim::ScopedProcess system(ntsim::SystemProcess());
  EXPECT_EQ(ZwClose(thread), STATUS_SUCCESS);
}
// ---- Cancellation ----------------------------------------------------------------------------------

struct ThreadEndCase {
  const char *Name;
  bool Terminated;  // ended from outside while blocked, rather than returning
};

class ThreadEndTest : public FileIoTest, public ::testing::WithParamInterface<ThreadEndCase> {};

TEST_P(ThreadEndTest, EndingThreadCancelsItsRequestsThroughTheirCancelRoutine) {
  // Declared outside the thread's function, because cancellation writes these status blocks while
  // the thread is ending and the test reads them afterwards.
  Overlapped a, b;
  KEVENT finish;  // set to let the thread return; never set when it is terminated
  KeInitializeEvent(&finish, NotificationEvent, FALSE);
  HANDLE h = nullptr;
  PETHREAD t = ntsim::StartThread(user_, [&] {
    // A failed ASSERT here leaves only the thread's function. The queue size check after
    // RunUntilIdle is what then stops the test.
    ASSERT_EQ(OpenFile("\\??\\TestDev", 0, &h), STATUS_SUCCESS);
    Issue(h, a);
    Issue(h, b);
    // Waits in UserMode so that termination can break the wait, since a kernel-mode wait would
    // hold the thread until the event was set.
    KeWaitForSingleObject(&finish, Executive, UserMode, FALSE, nullptr);
  }, "worker");
  ntsim::RunUntilIdle();
  ASSERT_EQ(drv_.Queue.size(), 2u);
  EXPECT_TRUE(drv_.Cancels.empty());

  if (GetParam().Terminated) {
    ntsim::TerminateThreadOf(t);
  } else {
    KeSetEvent(&finish, IO_NO_INCREMENT, FALSE);
  }
  ntsim::JoinThread(t);
  ASSERT_EQ(drv_.Cancels.size(), 2u);
  for (auto &c : drv_.Cancels) {
    EXPECT_TRUE(c.CancelFlag);
    // The cancel routine is called with the cancel spin lock held, which raises the processor to
    // DISPATCH_LEVEL.
    EXPECT_EQ(c.Irql, DISPATCH_LEVEL);
  }
  EXPECT_TRUE(drv_.Queue.empty());
  EXPECT_EQ(a.Iosb.Status, STATUS_CANCELLED);
  EXPECT_EQ(b.Iosb.Status, STATUS_CANCELLED);
  ntsim::ScopedProcess as(user_);
  EXPECT_TRUE(Signalled(a.Event));
  EXPECT_TRUE(Signalled(b.Event));
  for (HANDLE x : {a.Event, b.Event, h}) EXPECT_EQ(NtClose(x), STATUS_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(How, ThreadEndTest,
                         ::testing::Values(ThreadEndCase{"Returns", false},
                                           ThreadEndCase{"IsTerminated", true}),
                         [](const auto &info) { return std::string(info.param.Name); });

// Of four pending requests only two match both the handle and the calling thread. One differs by
// handle and one by thread, so each condition is tested by itself.
TEST_F(FileIoTest, CancelIoFileCancelsOnlyTheCallersRequestsOnThatHandle) {
  ntsim::ScopedProcess as(user_);
  HANDLE h = nullptr, other = nullptr;
  ASSERT_EQ(OpenFile("\\??\\TestDev", 0, &h), STATUS_SUCCESS);
  ASSERT_EQ(OpenFile("\\??\\TestDev", 0, &other), STATUS_SUCCESS);
  Overlapped mine1, mine2, otherHandle, otherThread;
  Issue(h, mine1);
  Issue(h, mine2);
  Issue(other, otherHandle);
  // The other thread stays alive: its end would cancel its request too.
  KEVENT release;
  KeInitializeEvent(&release, NotificationEvent, FALSE);
  PETHREAD t = ntsim::StartThread(user_, [&] {
    Issue(h, otherThread);
    KeWaitForSingleObject(&release, Executive, UserMode, FALSE, nullptr);
  }, "other thread");
  ntsim::RunUntilIdle();
  ASSERT_EQ(drv_.Queue.size(), 4u);

  IO_STATUS_BLOCK iosb{};
  EXPECT_EQ(NtCancelIoFile(h, &iosb), STATUS_SUCCESS);
  EXPECT_EQ(iosb.Status, STATUS_SUCCESS);
  ASSERT_EQ(drv_.Cancels.size(), 2u);
  EXPECT_EQ(mine1.Iosb.Status, STATUS_CANCELLED);
  EXPECT_EQ(mine2.Iosb.Status, STATUS_CANCELLED);
  EXPECT_EQ(otherHandle.Iosb.Status, LONG(0xDEADBEEF));
  EXPECT_EQ(otherThread.Iosb.Status, LONG(0xDEADBEEF));
  EXPECT_EQ(drv_.Queue.size(), 2u);

  // Drains the queue: CompleteOldest returns false once there is nothing left that it can take.
  while (CompleteOldest(STATUS_SUCCESS)) {
  }
  EXPECT_EQ(otherHandle.Iosb.Status, STATUS_SUCCESS);
  EXPECT_EQ(otherThread.Iosb.Status, STATUS_SUCCESS);
  // The thread is released only after its request has completed. Otherwise its end would cancel
  // that request and the count of two cancels below would be wrong.
  KeSetEvent(&release, IO_NO_INCREMENT, FALSE);
  ntsim::JoinThread(t);
  EXPECT_EQ(drv_.Cancels.size(), 2u);
  for (HANDLE x : {mine1.Event, mine2.Event, otherHandle.Event, otherThread.Event, h, other})
    EXPECT_EQ(NtClose(x), STATUS_SUCCESS);
}

struct RaceCase {
  const char *Name;
  bool CancelDuringCompletion;
};

class CancelRaceTest : public FileIoTest, public ::testing::WithParamInterface<RaceCase> {};

// Another processor cancels the request just as the driver, holding its
// queue lock, takes the cancel routine back: the cancel wins, and its
// routine runs only once the lock is released.
TEST_P(CancelRaceTest, CancelFromAnotherProcessorWaitsForTheSpinLock) {
  const bool race = GetParam().CancelDuringCompletion;
  ntsim::ScopedProcess as(user_);
  HANDLE h = nullptr;
  ASSERT_EQ(OpenFile("\\??\\TestDev", 0, &h), STATUS_SUCCESS);
  Overlapped o;
  Issue(h, o);
  ASSERT_EQ(o.Returned, STATUS_PENDING);
  // Kept only to be compared by address. It must not be dereferenced once CompleteOldest has run.
  PIRP irp = drv_.Queue.front();

  bool fired = false;
  ntsim::Hooks hooks;
  hooks.OnSetCancelRoutine = [&](PIRP target, PDRIVER_CANCEL routine) {
    // Picks out the one call in CompleteOldest that takes the routine back: this request, a null
    // routine and the queue lock held. The cancel claims the routine first, so that call gets null
    // and CompleteOldest returns false. CancelQueued then waits for the lock, unlinks the request
    // and completes it as cancelled.
    if (race && !fired && target == irp && routine == nullptr && drv_.QueueLockHeld) {
      fired = true;
      ntsim::CancelFromOtherProcessor(target);
      EXPECT_TRUE(drv_.Cancels.empty()) << "ran while the queue lock was held";
    }
  };
  ntsim::SetHooks(hooks);
  EXPECT_EQ(CompleteOldest(STATUS_SUCCESS), !race);
  // The hook captures locals of this test by reference, so it must be removed before they go out
  // of scope.
  ntsim::SetHooks({});

  EXPECT_EQ(fired, race);
  EXPECT_TRUE(drv_.Queue.empty());
  EXPECT_EQ(o.Iosb.Status, race ? STATUS_CANCELLED : STATUS_SUCCESS);
  ASSERT_EQ(drv_.Cancels.size(), race ? 1u : 0u);
  if (race) {
    EXPECT_FALSE(drv_.Cancels[0].QueueLockHeld);
    EXPECT_TRUE(drv_.Cancels[0].CancelFlag);
    EXPECT_EQ(drv_.Cancels[0].Irp, irp);
  }
  EXPECT_EQ(NtClose(o.Event), STATUS_SUCCESS);
  EXPECT_EQ(NtClose(h), STATUS_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Timing, CancelRaceTest,
                         ::testing::Values(RaceCase{"NoCancel", false},
                                           RaceCase{"CancelWhileLocked", true}),
                         [](const auto &info) { return std::string(info.param.Name); });

// ---- The object namespace ------------------------------------------------------------------------

using NamespaceTest = NamedDeviceTest;

TEST_F(NamespaceTest, DosNameReachesTheDeviceThroughItsSymbolicLink) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  EXPECT_EQ(ntsim::FindSymbolicLink("\\??\\TestDev"), std::optional<std::string>("\\Device\\TestDev"));
  for (const char *path : {"\\??\\TestDev", "\\??\\testdev", "\\DosDevices\\TESTDEV",
                           "\\Device\\TestDev"}) {
    SCOPED_TRACE(path);
    // Closing the handle in the previous pass logged cleanup and close, so the list is emptied to
    // leave exactly one create per path.
    drv_.Requests.clear();
    HANDLE h = nullptr;
    ASSERT_EQ(OpenFile(path, 0, &h), STATUS_SUCCESS);
    ASSERT_EQ(drv_.Requests.size(), 1u);
    EXPECT_EQ(drv_.Requests[0].Major, IRP_MJ_CREATE);
    EXPECT_EQ(drv_.Requests[0].File->DeviceObject, drv_.Device);
    EXPECT_EQ(NtClose(h), STATUS_SUCCESS);
  }
}

TEST_F(NamespaceTest, UnknownOrDeletedNameIsNotFound) {
  ASSERT_EQ(Load(), STATUS_SUCCESS);
  HANDLE h = nullptr;
  EXPECT_EQ(OpenFile("\\??\\NoSuchDev", 0, &h), STATUS_OBJECT_NAME_NOT_FOUND);
  EXPECT_EQ(OpenFile("\\Device\\NoSuchDev", 0, &h), STATUS_OBJECT_NAME_NOT_FOUND);
  nttest::Name link("\\??\\TestDev");
  EXPECT_EQ(IoDeleteSymbolicLink(link.get()), STATUS_SUCCESS);
  // Only the link is gone, and the device still exists under its own name. The open fails during
  // name lookup, so no create request reaches the driver, as the empty list confirms.
  EXPECT_EQ(OpenFile("\\??\\TestDev", 0, &h), STATUS_OBJECT_NAME_NOT_FOUND);
  EXPECT_TRUE(drv_.Requests.empty());
}

// The fault makes IoCreateSymbolicLink fail inside TestDriverEntry, after the device has been
// made. Load passes on that status, and the missing device shows that the entry routine undid its
// first step.
TEST_F(NamespaceTest, InjectedSymbolicLinkFaultFailsTheDriverCleanly) {
  ntsim::InjectFault(ntsim::Fault::CreateSymbolicLink);
  EXPECT_EQ(Load(), STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_FALSE(ntsim::FindSymbolicLink("\\??\\TestDev").has_value());
  EXPECT_EQ(ntsim::FindDevice("\\Device\\TestDev"), nullptr);
  HANDLE h = nullptr;
  EXPECT_EQ(OpenFile("\\??\\TestDev", 0, &h), STATUS_OBJECT_NAME_NOT_FOUND);
  // The fault is spent: the next load succeeds.
  EXPECT_EQ(Load(), STATUS_SUCCESS);
  EXPECT_EQ(OpenFile("\\??\\TestDev", 0, &h), STATUS_SUCCESS);
  EXPECT_EQ(NtClose(h), STATUS_SUCCESS);
}

}  // namespace
