// Requests travelling through a stack of three drivers on one device node:
// the completion walk, requests held by the lowest driver, requests built by
// a kernel client, remove locks and power requests.
#include <wdm.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kernel_fixture.h"
#include "nt_test_util.h"

namespace {

using testsupport::KernelTest;

// METHOD_BUFFERED gives input and output one shared system buffer, so a driver has to read its
// input before it writes any output there.
constexpr ULONG kIoctl = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x900, METHOD_BUFFERED, FILE_ANY_ACCESS);

// The device extension of every layer. Plain data: the kernel allocates it.
struct Layer {
  // Filled in by LayerAddDevice once the device exists.
  PDEVICE_OBJECT Self;
  // The device that was on top of the stack when this layer attached; requests are passed on to
  // it, by the lowest layer too for power and PnP.
  PDEVICE_OBJECT Lower;
  int Index;  // 0 lowest
};

// One completion routine, with what it should do.
struct Hop {
  std::string Name;
  // STATUS_MORE_PROCESSING_REQUIRED stops the walk and leaves the request with whoever set the
  // routine; with STATUS_SUCCESS the walk goes on upwards.
  NTSTATUS Result = STATUS_SUCCESS;
  // When false, the routine sees the pending flag but leaves its own location unmarked, which one
  // test does on purpose.
  bool PropagatePending = true;
  // Set as the routine's last act, to wake a dispatch routine waiting for the request; null when
  // nobody waits.
  PKEVENT Signal = nullptr;
};

// A snapshot taken when a routine is entered. The values are copied because the request may
// already be freed when the test looks at them.
struct RoutineCall {
  std::string Name;
  PDEVICE_OBJECT Device;
  bool PendingReturned;
  std::string Thread;
};

using Behaviour = std::function<NTSTATUS(Layer *, PIRP)>;

// What the test drivers do and what they saw; one per test.
struct Stack {
  // LayerAddDevice appends here, so an entry's position is also the Index stored in that layer's
  // extension.
  std::vector<PDEVICE_OBJECT> Devices;   // by layer index
  // Applies to requests other than power and PnP, which LayerDispatch handles before it looks
  // here.
  std::map<int, Behaviour> Dispatch;     // by layer index; missing: the default
  std::vector<RoutineCall> Calls;
  std::vector<std::string> Events;       // free-form marks in order
  // Set by Hold. Whoever takes it from here must complete it exactly once.
  PIRP Held = nullptr;                   // kept by the lowest layer
  std::vector<POWER_STATE> PowerSeen;
  // Layers that leave out PoStartNextPowerIrp. The lookup in DefaultPower adds a false entry for a
  // missing index, so absent means the layer behaves.
  std::map<int, bool> ForgetsPowerStartNext;
};
// Driver callbacks have fixed signatures with no room for the test object, so they reach its state
// through this pointer. It must be set before the first AddDevice call.
Stack *g_stack = nullptr;

// Valid only for devices made by LayerAddDevice, since it trusts the extension to hold a Layer.
Layer *LayerOf(PDEVICE_OBJECT dev) { return static_cast<Layer *>(dev->DeviceExtension); }

// Serves every hop; the context pointer tells them apart. The Hop must therefore outlive the
// request, which holds because each test keeps its hops on its own stack until the request is
// completed.
NTSTATUS NTAPI OnComplete(PDEVICE_OBJECT dev, PIRP irp, PVOID context) {
  auto *hop = static_cast<Hop *>(context);
  // PendingReturned reflects the pending mark of the location just below, so it shows whether the
  // lower driver marked the request.
  g_stack->Calls.push_back({hop->Name, dev, irp->PendingReturned != FALSE,
                            ntsim::ThreadName(ntsim::CurrentThread())});
  g_stack->Events.push_back("routine " + hop->Name);
  // A routine that keeps the request for its waiting dispatch routine does
  // not mark it: that dispatch routine completes it again itself.
  if (hop->Result != STATUS_MORE_PROCESSING_REQUIRED && hop->PropagatePending &&
      irp->PendingReturned)
    IoMarkIrpPending(irp);
  // This comes after the bookkeeping because the woken thread may complete the request at once.
  // From here on the request belongs to that thread and must not be touched.
  if (hop->Signal) KeSetEvent(hop->Signal, IO_NO_INCREMENT, FALSE);
  return hop->Result;
}

// The status block is filled in first because the completion walk picks routines by that status.
// The return value comes from the parameter, not from the request, which may no longer exist after
// IoCompleteRequest.
NTSTATUS Complete(PIRP irp, NTSTATUS status, ULONG_PTR information = 0) {
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = information;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

// Passes the request down, with a completion routine when `hop` is given.
NTSTATUS PassDown(Layer *layer, PIRP irp, Hop *hop) {
  if (hop) {
    // The routine is stored in the next location, so the lower driver needs a copy of the
    // parameters there while this layer keeps its own location.
    IoCopyCurrentIrpStackLocationToNext(irp);
    IoSetCompletionRoutine(irp, OnComplete, hop, TRUE, TRUE, TRUE);
  } else {
    // The lower driver reuses this layer's location. A pending mark made below then lands in the
    // shared location, so this layer has nothing to propagate.
    IoSkipCurrentIrpStackLocation(irp);
  }
  // The lower driver's status is returned unchanged, STATUS_PENDING included. The request may be
  // gone by now, so nothing reads it after the call.
  return IoCallDriver(layer->Lower, irp);
}

// The lowest layer keeps the request for the test to complete later.
NTSTATUS Hold(PIRP irp) {
  // Marking and returning STATUS_PENDING belong together, and the mark has to be made before
  // another thread can get at the request through Held.
  IoMarkIrpPending(irp);
  g_stack->Held = irp;
  g_stack->Events.push_back("held");
  return STATUS_PENDING;
}

// Used by all three layers, so even the lowest one forwards the request to the device beneath it
// instead of completing it.
NTSTATUS DefaultPower(Layer *layer, PIRP irp) {
  g_stack->PowerSeen.push_back(IoGetCurrentIrpStackLocation(irp)->Parameters.Power.State);
  // This has to happen while the current location is still this driver's, hence before the skip
  // below.
  if (!g_stack->ForgetsPowerStartNext[layer->Index]) PoStartNextPowerIrp(irp);
  IoSkipCurrentIrpStackLocation(irp);
  return PoCallDriver(layer->Lower, irp);
}

NTSTATUS NTAPI LayerDispatch(PDEVICE_OBJECT dev, PIRP irp) {
  Layer *layer = LayerOf(dev);
  UCHAR major = IoGetCurrentIrpStackLocation(irp)->MajorFunction;
  // Power and PnP requests are taken out first, so a test's own behaviour sees only the requests
  // it sends and cannot disturb starting or removing the devices.
  if (major == IRP_MJ_POWER) return DefaultPower(layer, irp);
  if (major == IRP_MJ_PNP) {
    IoSkipCurrentIrpStackLocation(irp);
    return IoCallDriver(layer->Lower, irp);
  }
  auto it = g_stack->Dispatch.find(layer->Index);
  if (it != g_stack->Dispatch.end()) return it->second(layer, irp);
  // With no behaviour set, the lowest layer ends the request with zero information, and the layers
  // above skip their locations and leave no trace in Calls.
  if (layer->Index == 0) return Complete(irp, STATUS_SUCCESS);
  return PassDown(layer, irp, nullptr);
}

// Runs once for each driver added to the node. The device is attached on top of what is already
// there, so the order of loading decides the order of the layers.
NTSTATUS NTAPI LayerAddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT pdo) {
  PDEVICE_OBJECT dev = nullptr;
  NTSTATUS status =
      IoCreateDevice(driver, sizeof(Layer), nullptr, FILE_DEVICE_UNKNOWN, 0, FALSE, &dev);
  if (!NT_SUCCESS(status)) return status;
  Layer *layer = LayerOf(dev);
  layer->Self = dev;
  // The count before this device is appended: 0 for the first driver loaded, then 1, then 2.
  layer->Index = int(g_stack->Devices.size());
  layer->Lower = IoAttachDeviceToDeviceStack(dev, pdo);
  // The I/O manager clears this flag only for devices created in DriverEntry; a device created in
  // AddDevice has to clear it itself.
  dev->Flags &= ~ULONG(DO_DEVICE_INITIALIZING);
  g_stack->Devices.push_back(dev);
  return STATUS_SUCCESS;
}

// All three images share this entry point and dispatch routine. What makes a layer lower, middle
// or upper is the Index in its device extension.
NTSTATUS NTAPI LayerEntry(PDRIVER_OBJECT driver, PUNICODE_STRING) {
  for (auto &f : driver->MajorFunction) f = LayerDispatch;
  driver->DriverExtension->AddDevice = LayerAddDevice;
  return STATUS_SUCCESS;
}

// A request built by a kernel client, with its event and status block.
struct Built {
  // The request holds pointers to this event and status block, so a Built must stay in place until
  // the request has completed.
  KEVENT Event;
  IO_STATUS_BLOCK Iosb;
  // Stays null when the request could not be built.
  PIRP Irp = nullptr;
};

class IrpStackTest : public KernelTest {
 protected:
  // These match the order in which SetUp loads the drivers.
  enum { kLower = 0, kMiddle = 1, kUpper = 2 };

  void SetUp() override {
    KernelTest::SetUp();
    // Has to come before the drivers are added, because LayerAddDevice numbers and records its
    // devices through this pointer.
    g_stack = &stack_;
    node_ = ntsim::CreateDevNode("stack under test");
    // Order matters: each driver attaches above the previous one, so "lower" must come first.
    for (const char *service : {"lower", "middle", "upper"}) {
      ntsim::RegisterBuiltInImage(std::string(service) + ".sys", LayerEntry);
      ASSERT_EQ(ntsim::AddDeviceToNode(node_, service), STATUS_SUCCESS);
    }
    ASSERT_EQ(ntsim::TopOfStack(node_), stack_.Devices[kUpper]);
  }
  void TearDown() override {
    // The base class shuts down first, while g_stack is still valid for any driver callback that
    // this causes.
    KernelTest::TearDown();
    g_stack = nullptr;
  }

  // Builds an internal device control request for the top of the stack.
  void Build(Built &b, void *in = nullptr, ULONG inLength = 0, void *out = nullptr,
             ULONG outLength = 0) {
    // A notification event stays signalled, so a test can read its state after completion without
    // a wait having consumed it.
    KeInitializeEvent(&b.Event, NotificationEvent, FALSE);
    // A recognisable filler, so that a test can tell a status block not yet written from one
    // holding a real result.
    b.Iosb.Status = LONG(0xDEADBEEF);
    b.Iosb.Information = 0xDEADBEEF;
    // TRUE asks for an internal device control request. The I/O manager frees a request built this
    // way when it completes, so the tests never free it themselves.
    b.Irp = IoBuildDeviceIoControlRequest(kIoctl, Top(), in, inLength, out, outLength, TRUE,
                                          &b.Event, &b.Iosb);
  }
  PDEVICE_OBJECT Top() { return ntsim::TopOfStack(node_); }
  PDEVICE_OBJECT Dev(int index) { return stack_.Devices[size_t(index)]; }

  // Names in the order the routines ran, for comparing a whole walk at once.
  std::vector<std::string> CallNames() const {
    std::vector<std::string> out;
    for (auto &c : stack_.Calls) out.push_back(c.Name);
    return out;
  }

  Stack stack_;
  ntsim::DevNode *node_ = nullptr;
};

// ---- The completion walk ---------------------------------------------------------------

TEST_F(IrpStackTest, CompletionRoutinesRunBottomUpEachWithItsOwnDevice) {
  Hop upper{"upper"}, middle{"middle"};
  // Keeps the request from the I/O manager at the end of the walk, so it is still valid when the
  // test reads its status block and frees it.
  Hop allocator{"allocator", STATUS_MORE_PROCESSING_REQUIRED};
  stack_.Dispatch[kUpper] = [&](Layer *l, PIRP irp) { return PassDown(l, irp, &upper); };
  stack_.Dispatch[kMiddle] = [&](Layer *l, PIRP irp) { return PassDown(l, irp, &middle); };
  stack_.Dispatch[kLower] = [](Layer *, PIRP irp) { return Complete(irp, STATUS_SUCCESS, 3); };

  // The request's allocator has no stack location of its own: its routine
  // gets no device object.
  PIRP irp = IoAllocateIrp(Top()->StackSize, FALSE);
  // A freshly allocated request has no current location, so its sender fills in the next one,
  // which becomes the top driver's when IoCallDriver advances.
  PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
  next->MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
  next->Parameters.DeviceIoControl.IoControlCode = kIoctl;
  IoSetCompletionRoutine(irp, OnComplete, &allocator, TRUE, TRUE, TRUE);
  irp->IoStatus.Status = STATUS_NOT_SUPPORTED;

  // Everything happens inside this call: the lowest layer completes the request, the three
  // routines run, and then the status returns through the dispatch routines.
  EXPECT_EQ(IoCallDriver(Top(), irp), STATUS_SUCCESS);
  ASSERT_EQ(stack_.Calls.size(), 3u);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"middle", "upper", "allocator"}));
  EXPECT_EQ(stack_.Calls[0].Device, Dev(kMiddle));
  EXPECT_EQ(stack_.Calls[1].Device, Dev(kUpper));
  EXPECT_EQ(stack_.Calls[2].Device, nullptr);
  for (auto &c : stack_.Calls) EXPECT_FALSE(c.PendingReturned) << c.Name;
  // The value set by the lowest layer reaches the allocator unchanged, as no routine on the way
  // rewrites it.
  EXPECT_EQ(irp->IoStatus.Information, 3u);
  IoFreeIrp(irp);
}

struct InvokeCase {
  const char *Name;
  NTSTATUS Status;
  // Sets the request's Cancel flag, which is separate from the completion status.
  bool Cancelled;
  // The three invoke flags given to IoSetCompletionRoutine, in its argument order.
  bool OnSuccess, OnError, OnCancel;
  bool Invoked;
};

class CompletionInvokeTest : public IrpStackTest,
                             public ::testing::WithParamInterface<InvokeCase> {};

// A routine runs for the outcomes it asked for and no others.
TEST_P(CompletionInvokeTest, RoutineRunsOnlyForTheOutcomesItAskedFor) {
  const InvokeCase &c = GetParam();
  Hop hop{"middle"};
  // Spelled out instead of using PassDown, which always asks for all three outcomes. The upper
  // layer keeps its default and skips, so only this routine can appear in Calls.
  stack_.Dispatch[kMiddle] = [&](Layer *l, PIRP irp) {
    IoCopyCurrentIrpStackLocationToNext(irp);
    IoSetCompletionRoutine(irp, OnComplete, &hop, c.OnSuccess, c.OnError, c.OnCancel);
    return IoCallDriver(l->Lower, irp);
  };
  stack_.Dispatch[kLower] = [&](Layer *, PIRP irp) {
    if (c.Cancelled) irp->Cancel = TRUE;
    return Complete(irp, c.Status);
  };
  Built b;
  Build(b);
  ASSERT_NE(b.Irp, nullptr);
  EXPECT_EQ(IoCallDriver(Top(), b.Irp), c.Status);
  // The routine is optional but the completion is not: the status block is filled in either way.
  EXPECT_EQ(stack_.Calls.size(), c.Invoked ? 1u : 0u);
  EXPECT_EQ(b.Iosb.Status, c.Status);
}

// Success is judged as NT_SUCCESS does, so the warning STATUS_BUFFER_OVERFLOW goes to the error
// flag. The cancel flag follows irp->Cancel and not the status, so STATUS_CANCELLED alone does not
// run a routine that asked only for cancellation.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, CompletionInvokeTest,
    ::testing::Values(
        InvokeCase{"SuccessAskedSuccess", STATUS_SUCCESS, false, true, false, false, true},
        InvokeCase{"SuccessAskedErrorOnly", STATUS_SUCCESS, false, false, true, false, false},
        InvokeCase{"ErrorAskedError", STATUS_UNSUCCESSFUL, false, false, true, false, true},
        InvokeCase{"ErrorAskedSuccessOnly", STATUS_UNSUCCESSFUL, false, true, false, false, false},
        InvokeCase{"WarningCountsAsError", STATUS_BUFFER_OVERFLOW, false, false, true, false, true},
        InvokeCase{"CancelledAskedCancel", STATUS_CANCELLED, true, false, false, true, true},
        InvokeCase{"CancelStatusWithoutCancelFlag", STATUS_CANCELLED, false, false, false, true,
                   false}),
    [](const auto &info) { return std::string(info.param.Name); });

struct ResumeCase {
  const char *Name;
  bool LowerPends;
};

class MoreProcessingTest : public IrpStackTest,
                           public ::testing::WithParamInterface<ResumeCase> {};

// The middle driver stops the walk, waits in its dispatch routine and
// completes the request a second time; only then does the walk go on above it.
TEST_P(MoreProcessingTest, StopsTheWalkUntilTheWaitingDispatchCompletesAgain) {
  const bool lowerPends = GetParam().LowerPends;
  Hop upper{"upper"};
  KEVENT resumed;
  KeInitializeEvent(&resumed, NotificationEvent, FALSE);
  // The result keeps the request for the middle driver, and the event tells its dispatch routine
  // that the request is back.
  Hop middle{"middle", STATUS_MORE_PROCESSING_REQUIRED, true, &resumed};
  stack_.Dispatch[kUpper] = [&](Layer *l, PIRP irp) { return PassDown(l, irp, &upper); };
  stack_.Dispatch[kMiddle] = [&](Layer *l, PIRP irp) {
    // Without STATUS_PENDING the routine has already run inside PassDown and the request is back,
    // so there is nothing to wait for.
    if (PassDown(l, irp, &middle) == STATUS_PENDING)
      KeWaitForSingleObject(&resumed, Executive, KernelMode, FALSE, nullptr);
    stack_.Events.push_back("middle resumes");
    // The 7 replaces the 1 from the lowest layer, which shows whose completion the client sees.
    // The real status is returned, not STATUS_PENDING, because the request is finished by then.
    return Complete(irp, STATUS_SUCCESS, 7);
  };
  stack_.Dispatch[kLower] = [&](Layer *, PIRP irp) {
    return lowerPends ? Hold(irp) : Complete(irp, STATUS_SUCCESS, 1);
  };

  Built b;
  UCHAR out[8] = {};
  NTSTATUS returned = STATUS_PENDING;
  // The client needs a thread of its own: in the pending case its dispatch blocks in the middle
  // driver, and the test must stay free to complete the held request.
  ntsim::Job job([&] {
    Build(b, nullptr, 0, out, sizeof out);
    returned = IoCallDriver(Top(), b.Irp);
  }, "client");
  if (lowerPends) {
    // The client is stuck waiting for the resume event, and no routine may have run yet.
    ASSERT_FALSE(job.Wait());
    ASSERT_NE(stack_.Held, nullptr);
    EXPECT_TRUE(stack_.Calls.empty());
    PIRP held = stack_.Held;
    PETHREAD completer = ntsim::StartThread(ntsim::SystemProcess(), [held] {
      Complete(held, STATUS_SUCCESS, 1);
    }, "completer");
    ntsim::JoinThread(completer);
  }
  ASSERT_TRUE(job.Wait());

  EXPECT_EQ(returned, STATUS_SUCCESS);
  std::vector<std::string> expected;
  if (lowerPends) expected.push_back("held");
  for (const char *e : {"routine middle", "middle resumes", "routine upper"}) expected.push_back(e);
  EXPECT_EQ(stack_.Events, expected);
  ASSERT_EQ(stack_.Calls.size(), 2u);
  EXPECT_EQ(stack_.Calls[0].Device, Dev(kMiddle));
  EXPECT_EQ(stack_.Calls[1].Device, Dev(kUpper));
  // The second completion comes from the middle driver's own dispatch, on
  // the client's thread, and went pending for nobody above it.
  EXPECT_EQ(stack_.Calls[0].Thread, lowerPends ? "completer" : "client");
  // The middle routine sees the mark made by Hold, but does not pass it on because it keeps the
  // request.
  EXPECT_EQ(stack_.Calls[0].PendingReturned, lowerPends);
  EXPECT_EQ(stack_.Calls[1].Thread, "client");
  EXPECT_FALSE(stack_.Calls[1].PendingReturned);
  EXPECT_EQ(b.Iosb.Status, STATUS_SUCCESS);
  EXPECT_EQ(b.Iosb.Information, 7u);
  EXPECT_EQ(KeReadStateEvent(&b.Event), 1);
}

INSTANTIATE_TEST_SUITE_P(Lower, MoreProcessingTest,
                         ::testing::Values(ResumeCase{"CompletesAtOnce", false},
                                           ResumeCase{"PendsAndCompletesLater", true}),
                         [](const auto &info) { return std::string(info.param.Name); });

struct PendingCase {
  const char *Name;
  // Chooses between a copied location with a routine and a skipped one; the pending mark must
  // reach the upper driver both ways.
  bool MiddleHasRoutine;
};

class PendingFromLowerTest : public IrpStackTest,
                             public ::testing::WithParamInterface<PendingCase> {};

// The lowest driver returns STATUS_PENDING; another thread completes the
// request later, and the walk runs on that thread.
TEST_P(PendingFromLowerTest, CompletesLaterOnAnotherThread) {
  Hop upper{"upper"}, middle{"middle"};
  const bool middleRoutine = GetParam().MiddleHasRoutine;
  stack_.Dispatch[kUpper] = [&](Layer *l, PIRP irp) { return PassDown(l, irp, &upper); };
  stack_.Dispatch[kMiddle] = [&](Layer *l, PIRP irp) {
    return PassDown(l, irp, middleRoutine ? &middle : nullptr);
  };
  stack_.Dispatch[kLower] = [](Layer *, PIRP irp) { return Hold(irp); };

  UCHAR out[8] = {};
  Built b;
  Build(b, nullptr, 0, out, sizeof out);
  ASSERT_EQ(IoCallDriver(Top(), b.Irp), STATUS_PENDING);
  EXPECT_TRUE(stack_.Calls.empty());
  // Until the completion, neither the event nor the status block may be touched.
  EXPECT_EQ(KeReadStateEvent(&b.Event), 0);
  EXPECT_EQ(b.Iosb.Status, LONG(0xDEADBEEF));

  PIRP held = stack_.Held;
  PETHREAD completer = ntsim::StartThread(ntsim::SystemProcess(), [held] {
    // All eight bytes are filled but only five are reported below, so the test can see how much is
    // copied back to the client.
    std::memset(held->AssociatedIrp.SystemBuffer, 0x5A, 8);
    Complete(held, STATUS_SUCCESS, 5);
  }, "completer");
  ntsim::JoinThread(completer);

  std::vector<std::string> expected;
  if (middleRoutine) expected.push_back("middle");
  expected.push_back("upper");
  EXPECT_EQ(CallNames(), expected);
  for (auto &c : stack_.Calls) {
    // With a middle routine, OnComplete marks its location again for the one above. Without one,
    // the middle layer shares its location with the lowest, so the upper routine sees that mark
    // directly.
    EXPECT_TRUE(c.PendingReturned) << c.Name;
    EXPECT_EQ(c.Thread, "completer") << c.Name;
  }
  EXPECT_EQ(KeReadStateEvent(&b.Event), 1);
  EXPECT_EQ(b.Iosb.Status, STATUS_SUCCESS);
  EXPECT_EQ(b.Iosb.Information, 5u);
  EXPECT_EQ(std::vector<UCHAR>(out, out + 8),
            (std::vector<UCHAR>{0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Middle, PendingFromLowerTest,
                         ::testing::Values(PendingCase{"SetsARoutine", true},
                                           PendingCase{"SkipsItsLocation", false}),
                         [](const auto &info) { return std::string(info.param.Name); });

// Returning the lower driver's STATUS_PENDING obliges the middle driver to
// mark its own location pending, which its routine does once the request
// completes; a routine that does not is caught when the walk reaches it.
// (The upper driver skips its location, so that only the middle one is at fault.)
TEST_F(IrpStackTest, PendingPassedUpUnmarkedIsReportedWhenTheWalkReachesIt) {
  Hop middle{"middle", STATUS_SUCCESS, /*PropagatePending=*/false};
  stack_.Dispatch[kMiddle] = [&](Layer *l, PIRP irp) { return PassDown(l, irp, &middle); };
  stack_.Dispatch[kLower] = [](Layer *, PIRP irp) { return Hold(irp); };
  Built b;
  Build(b);
  ASSERT_EQ(IoCallDriver(Top(), b.Irp), STATUS_PENDING);
  // Nothing is reported at the time of the call, since the routine could still mark the location
  // when it runs.
  EXPECT_TRUE(TakeViolations().empty());
  Complete(stack_.Held, STATUS_SUCCESS);
  ExpectViolation(ntsim::rule::kPendingNotMarked);
  // The missing mark is reported but does not stop the request from finishing.
  EXPECT_EQ(KeReadStateEvent(&b.Event), 1);
}

// ---- Requests built by a kernel client ------------------------------------------------------

TEST_F(IrpStackTest, BuiltRequestCarriesItsCodeBuffersAndFillsEventAndStatusBlock) {
  ULONG seenCode = 0, seenIn = 0, seenOut = 0;
  UCHAR seenMajor = 0;
  std::vector<UCHAR> seenInput;
  stack_.Dispatch[kLower] = [&](Layer *, PIRP irp) {
    PIO_STACK_LOCATION sp = IoGetCurrentIrpStackLocation(irp);
    seenMajor = sp->MajorFunction;
    seenCode = sp->Parameters.DeviceIoControl.IoControlCode;
    seenIn = sp->Parameters.DeviceIoControl.InputBufferLength;
    seenOut = sp->Parameters.DeviceIoControl.OutputBufferLength;
    auto *buf = static_cast<UCHAR *>(irp->AssociatedIrp.SystemBuffer);
    // The input is copied out before the memset, which overwrites the same buffer with output.
    seenInput.assign(buf, buf + seenIn);
    std::memset(buf, 0x77, seenOut);
    // Four bytes were written but two are reported, so only out[0] and out[1] change and the two
    // 9s remain.
    return Complete(irp, STATUS_SUCCESS, 2);
  };
  UCHAR in[3] = {1, 2, 3};
  UCHAR out[4] = {9, 9, 9, 9};
  Built b;
  Build(b, in, sizeof in, out, sizeof out);
  ASSERT_NE(b.Irp, nullptr);
  EXPECT_EQ(IoCallDriver(Top(), b.Irp), STATUS_SUCCESS);
  EXPECT_EQ(seenMajor, IRP_MJ_INTERNAL_DEVICE_CONTROL);
  EXPECT_EQ(seenCode, kIoctl);
  EXPECT_EQ(seenIn, 3u);
  EXPECT_EQ(seenOut, 4u);
  EXPECT_EQ(seenInput, (std::vector<UCHAR>{1, 2, 3}));
  EXPECT_EQ(std::vector<UCHAR>(out, out + 4), (std::vector<UCHAR>{0x77, 0x77, 9, 9}));
  EXPECT_EQ(KeReadStateEvent(&b.Event), 1);
  EXPECT_EQ(b.Iosb.Status, STATUS_SUCCESS);
  EXPECT_EQ(b.Iosb.Information, 2u);
}

TEST_F(IrpStackTest, BuildingFailsUnderAnInjectedFaultAndSucceedsAfterIt) {
  ntsim::InjectFault(ntsim::Fault::BuildDeviceIoControlRequest);
  Built failed;
  Build(failed);
  EXPECT_EQ(failed.Irp, nullptr);
  // A failed build must not leave a completed request behind.
  EXPECT_TRUE(ntsim::Completions().empty());
  Built next;
  // Succeeds without the fault being cleared, so one injection fails one build only.
  Build(next);
  ASSERT_NE(next.Irp, nullptr);
  EXPECT_EQ(IoCallDriver(Top(), next.Irp), STATUS_SUCCESS);
}

// ---- Remove locks ------------------------------------------------------------------------------

struct RemoveLockCase {
  const char *Name;
  // Acquisitions held by the test itself, besides the one the remover takes.
  int OtherHolders;
};

class RemoveLockTest : public KernelTest, public ::testing::WithParamInterface<RemoveLockCase> {};

// Release-and-wait returns only once every other holder has released; after
// it, nobody acquires the lock again.
TEST_P(RemoveLockTest, ReleaseAndWaitBlocksUntilTheLastHolderReleases) {
  const int holders = GetParam().OtherHolders;
  IO_REMOVE_LOCK lock;
  IoInitializeRemoveLock(&lock, ntsim::Tag("Test"), 0, 0);
  // The count before anyone acquires is taken as the baseline, so the checks do not depend on what
  // an idle lock counts.
  const LONG bias = ntsim::RemoveLockCount(&lock);
  for (int i = 0; i < holders; ++i) ASSERT_EQ(IoAcquireRemoveLock(&lock, nullptr), STATUS_SUCCESS);
  EXPECT_EQ(ntsim::RemoveLockCount(&lock), bias + holders);

  ntsim::Job remover([&] {
    // IoReleaseRemoveLockAndWait gives up the caller's own hold before it waits, so the remover
    // must acquire one first.
    ASSERT_EQ(IoAcquireRemoveLock(&lock, nullptr), STATUS_SUCCESS);
    IoReleaseRemoveLockAndWait(&lock, nullptr);
  }, "remover");
  // With three holders the remover is checked with 3, 2 and 1 left, each time before a release.
  // With none the loop is empty and the remover can finish at once.
  for (int i = 0; i < holders; ++i) {
    ntsim::RunUntilIdle();
    EXPECT_FALSE(remover.Done()) << "with " << holders - i << " holders left";
    // A refused acquisition is not a hold and gets no matching release; the release below is for
    // one of the original holders.
    EXPECT_EQ(IoAcquireRemoveLock(&lock, nullptr), STATUS_DELETE_PENDING);
    IoReleaseRemoveLock(&lock, nullptr);
  }
  ASSERT_TRUE(remover.Wait());
  EXPECT_EQ(ntsim::RemoveLockCount(&lock), 0);
  EXPECT_EQ(IoAcquireRemoveLock(&lock, nullptr), STATUS_DELETE_PENDING);
  // The refused attempt must leave the count where it was.
  EXPECT_EQ(ntsim::RemoveLockCount(&lock), 0);
}

INSTANTIATE_TEST_SUITE_P(Holders, RemoveLockTest,
                         ::testing::Values(RemoveLockCase{"None", 0}, RemoveLockCase{"One", 1},
                                           RemoveLockCase{"Three", 3}),
                         [](const auto &info) { return std::string(info.param.Name); });

using RemoveLockMisuseTest = KernelTest;

TEST_F(RemoveLockMisuseTest, ReleasingMoreOftenThanAcquiredIsReported) {
  IO_REMOVE_LOCK lock;
  IoInitializeRemoveLock(&lock, ntsim::Tag("Test"), 0, 0);
  ASSERT_EQ(IoAcquireRemoveLock(&lock, nullptr), STATUS_SUCCESS);
  IoReleaseRemoveLock(&lock, nullptr);
  // The first release is balanced and draws no report; only the second one has no acquisition to
  // match.
  EXPECT_TRUE(TakeViolations().empty());
  IoReleaseRemoveLock(&lock, nullptr);
  ExpectViolation(ntsim::rule::kRemoveLock);
}

// ---- Power requests ------------------------------------------------------------------------------

struct PowerCase {
  const char *Name;
  int Forgetful;  // the layer that skips PoStartNextPowerIrp, or -1
};

class PowerTest : public IrpStackTest, public ::testing::WithParamInterface<PowerCase> {};

TEST_P(PowerTest, EveryDriverMustStartTheNextPowerRequest) {
  const int forgetful = GetParam().Forgetful;
  // The driver still forwards the request, so the request succeeds and all three layers see it,
  // even in the forgetful cases.
  if (forgetful >= 0) stack_.ForgetsPowerStartNext[forgetful] = true;
  POWER_STATE state;
  state.DeviceState = PowerDeviceD3;
  EXPECT_EQ(ntsim::SendPower(node_, IRP_MN_SET_POWER, DevicePowerState, state), STATUS_SUCCESS);
  ASSERT_EQ(stack_.PowerSeen.size(), 3u);
  for (auto &s : stack_.PowerSeen) EXPECT_EQ(s.DeviceState, PowerDeviceD3);
  // The omission shows up as a rule violation, not as a failed request.
  if (forgetful >= 0) ExpectViolation(ntsim::rule::kPowerStartNext);
}

INSTANTIATE_TEST_SUITE_P(Stack, PowerTest,
                         ::testing::Values(PowerCase{"AllStartNext", -1},
                                           PowerCase{"UpperForgets", 2},
                                           PowerCase{"LowerForgets", 0}),
                         [](const auto &info) { return std::string(info.param.Name); });

}  // namespace
