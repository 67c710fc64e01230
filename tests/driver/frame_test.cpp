// The driver frame, through the simulated machine: the control device, the
// filter on each pointing-device stack, its link to padport, start, remove
// and power.
#include "padfilter.h"

#include <gmock/gmock.h>

#include "machine_fixture.h"
#include "native_io.h"

namespace {

using peers::CloseHandle;
using peers::DeviceControl;
using peers::KernelDeviceControl;
using testsupport::MachineTest;
using peers::OpenDevice;

// An internal request of the mouse class family that padfilter does not serve.
constexpr ULONG kClassQuery = CTL_CODE(FILE_DEVICE_MOUSE, 0, METHOD_NEITHER, FILE_ANY_ACCESS);

// Fixture whose helpers read the driver's own extensions and the port's request record, so a test
// can check open counts, lock counts and what went down the stack as well as returned statuses.
class FrameTest : public MachineTest {
 protected:
  // Looks the control device up by name on each call and dereferences it unchecked, so it may be
  // used only while padfilter is loaded.
  ControlExtension *Control() {
    return static_cast<ControlExtension *>(ntsim::FindDevice("\\Device\\PADFILTER")->DeviceExtension);
  }
  // Climbs from the physical device through AttachedDevice until it meets a device owned by
  // padfilter. The result is null when no filter is attached, and FilterExt does not check for
  // that.
  PDEVICE_OBJECT FilterOf(machine::Machine::Stack *stack) {
    for (PDEVICE_OBJECT d = ntsim::PhysicalDevice(stack->Node); d; d = d->AttachedDevice)
      if (d->DriverObject == pc_->Padfilter()) return d;
    return nullptr;
  }
  FilterExtension *FilterExt(machine::Machine::Stack *stack) {
    return static_cast<FilterExtension *>(FilterOf(stack)->DeviceExtension);
  }
  // Each comparison adds 0 or 1. The record also holds what plugging the stack sent, so callers
  // must count the start and the version query as well as their own requests.
  int SeenByPort(machine::Machine::Stack *stack, UCHAR major) {
    int n = 0;
    for (auto &r : stack->Port->Requests) n += r.Major == major;
    return n;
  }
  // Devices of the padfilter driver other than its control device.
  int FilterDevices() {
    int n = 0;
    for (PDEVICE_OBJECT d = pc_->Padfilter()->DeviceObject; d; d = d->NextDevice)
      n += d != ntsim::FindDevice("\\Device\\PADFILTER");
    return n;
  }
};

TEST_F(FrameTest, ControlDeviceTakesAnyNumberOfHandlesFromAnyUser) {
  PEPROCESS alice = ntsim::CreateProcess("client.exe", "S-1-5-21-1001");
  PEPROCESS bob = ntsim::CreateProcess("client.exe", "S-1-5-21-1002");
  std::vector<std::pair<PEPROCESS, HANDLE>> handles;
  // Interleaves three opens by one user with two by the other, all five held at once, so a limit
  // per device or per user would fail the test.
  for (PEPROCESS p : {alice, bob, alice, bob, alice}) {
    ntsim::ScopedProcess as(p);
    HANDLE h = nullptr;
    ASSERT_EQ(OpenDevice("\\??\\TACTRA", &h), STATUS_SUCCESS);
    handles.emplace_back(p, h);
  }
  for (auto &[p, h] : handles) {
    // A handle belongs to the process that opened it, so each one is closed as that process.
    ntsim::ScopedProcess as(p);
    EXPECT_EQ(CloseHandle(h), STATUS_SUCCESS);  // cleanup, then close
  }
  // A count of 1 is the idle value of the remove lock. Anything higher would mean that a create,
  // cleanup or close kept its reference, and a later wait on the lock would never end.
  EXPECT_EQ(ntsim::RemoveLockCount(&Control()->RemoveLock), 1);
}

TEST_F(FrameTest, ControlDeviceRefusesEverythingButItsProtocol) {
  HANDLE h = nullptr;
  ASSERT_EQ(OpenDevice("\\??\\TACTRA", &h), STATUS_SUCCESS);
  UCHAR buffer[16] = {};
  IO_STATUS_BLOCK iosb{};
  iosb.Information = 0x55;
  EXPECT_EQ(NtReadFile(h, nullptr, nullptr, nullptr, &iosb, buffer, sizeof buffer, nullptr, nullptr),
            STATUS_ACCESS_DENIED);
  EXPECT_EQ(NtWriteFile(h, nullptr, nullptr, nullptr, &iosb, buffer, sizeof buffer, nullptr, nullptr),
            STATUS_ACCESS_DENIED);
  EXPECT_EQ(NtFlushBuffersFile(h, &iosb), STATUS_ACCESS_DENIED);
  // The byte count is read from the completed requests themselves. The status test leaves out
  // requests that ended in some other way.
  for (auto &c : ntsim::Completions()) {
    if (c.Status == STATUS_ACCESS_DENIED) {
      EXPECT_EQ(c.Information, 0u);
    }
  }
  EXPECT_EQ(CloseHandle(h), STATUS_SUCCESS);
  // Refused requests must give back the remove lock just as served ones do.
  EXPECT_EQ(ntsim::RemoveLockCount(&Control()->RemoveLock), 1);
}

struct VersionCase {
  const char *Name;
  padport::Script::Version Answer;
  bool Registers;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const VersionCase &c, std::ostream *os) { *os << c.Name; }

class VersionTest : public FrameTest, public ::testing::WithParamInterface<VersionCase> {};

// Only an exact 2.0 links the stack to padfilter; any other answer leaves a
// filter that passes everything down untouched.
TEST_P(VersionTest, OnlyVersionTwoPointZeroRegisters) {
  padport::Script script;
  script.VersionAnswer = GetParam().Answer;
  auto *stack = pc_->Plug("PointerPort0", script);
  // Adding and starting must succeed whatever the version answer. A stack that padfilter cannot
  // link to still has to work as a pointing device.
  EXPECT_EQ(stack->FilterAddStatus, STATUS_SUCCESS);
  EXPECT_EQ(stack->StartStatus, STATUS_SUCCESS);
  EXPECT_EQ(stack->Port->Registered != nullptr, GetParam().Registers);

  HANDLE h = nullptr;
  ASSERT_EQ(OpenDevice("\\Device\\PointerPort0", &h), STATUS_SUCCESS);
  ASSERT_EQ(CloseHandle(h), STATUS_SUCCESS);
  // Sent to the top of the stack, so the request has to pass the filter to get padport's answer.
  EXPECT_EQ(KernelDeviceControl(ntsim::TopOfStack(stack->Node), kClassQuery, true, nullptr, 0,
                                nullptr, 0),
            STATUS_INVALID_DEVICE_REQUEST);  // padport's own answer
  POWER_STATE d0;
  d0.DeviceState = PowerDeviceD0;
  EXPECT_EQ(ntsim::SendPower(stack->Node, IRP_MN_SET_POWER, DevicePowerState, d0), STATUS_SUCCESS);
  ntsim::SendPnp(stack->Node, IRP_MN_QUERY_CAPABILITIES);

  // One open and one close must reach the port exactly once each, neither swallowed nor sent twice
  // by the filter.
  EXPECT_EQ(SeenByPort(stack, IRP_MJ_CREATE), 1);
  EXPECT_EQ(SeenByPort(stack, IRP_MJ_CLEANUP), 1);
  EXPECT_EQ(SeenByPort(stack, IRP_MJ_CLOSE), 1);
  EXPECT_EQ(SeenByPort(stack, IRP_MJ_POWER), 1);
  EXPECT_EQ(SeenByPort(stack, IRP_MJ_PNP), 2);  // start and the query
  // The version query, the registration when it came, the class connect and ours.
  EXPECT_EQ(SeenByPort(stack, IRP_MJ_INTERNAL_DEVICE_CONTROL), GetParam().Registers ? 4 : 3);

  // A device padport announces reaches the driver only on a registered stack.
  auto *device = pc_->Arrive(stack, {0x8005, 0, 0x0402, 0});
  // Compares two truth values. An unregistered stack must give STATUS_NO_SUCH_DEVICE, while a
  // registered one may give any other status, not only success.
  EXPECT_EQ(device->ArrivalStatus == STATUS_NO_SUCH_DEVICE, !GetParam().Registers);
}

// 1.0 and 2.1 lie on either side of 2.0, so a check for "at least", "at most" or the major number
// alone fails one of them. The last case succeeds without data, so a success status alone must not
// count as a version.
INSTANTIATE_TEST_SUITE_P(
    Answers, VersionTest,
    ::testing::Values(VersionCase{"V2_0", padport::Script::Version::V2_0, true},
                      VersionCase{"PendingV2_0", padport::Script::Version::PendingV2_0, true},
                      VersionCase{"V1_0", padport::Script::Version::V1_0, false},
                      VersionCase{"V2_1", padport::Script::Version::V2_1, false},
                      VersionCase{"Fails", padport::Script::Version::Fail, false},
                      VersionCase{"SucceedsWithNoData", padport::Script::Version::NoData, false}),
    [](const auto &info) { return std::string(info.param.Name); });

struct StartCase {
  const char *Name;
  padport::Script::Start Answer;
  NTSTATUS Expected;
};

void PrintTo(const StartCase &c, std::ostream *os) { *os << c.Name; }

class StartTest : public FrameTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartTest, StartEndsWithTheLowerDriversFinalStatus) {
  padport::Script script;
  script.StartAnswer = GetParam().Answer;
  // Set for every case, though only the failing answer may let it show in the result.
  script.StartFailure = STATUS_DEVICE_NOT_READY;
  auto *stack = pc_->Plug("PointerPort0", script);
  EXPECT_EQ(stack->StartStatus, GetParam().Expected);
  // Guards against a loop that finds no PnP completion and so checks nothing.
  bool found = false;
  for (auto &c : ntsim::Completions()) {
    if (c.Major == IRP_MJ_PNP) {
      found = true;
      EXPECT_EQ(c.Status, GetParam().Expected);
      EXPECT_EQ(c.Information, 0u);
    }
  }
  EXPECT_TRUE(found);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, StartTest,
    ::testing::Values(StartCase{"Immediate", padport::Script::Start::Immediate, STATUS_SUCCESS},
                      StartCase{"PendingThenSuccess", padport::Script::Start::PendingSuccess,
                                STATUS_SUCCESS},
                      StartCase{"PendingThenFailure", padport::Script::Start::PendingFailure,
                                STATUS_DEVICE_NOT_READY}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(FrameTest, FilterTakesOverTheLowerDevicesPowerAndIoFlagsOnly) {
  padport::Script script;
  // Every low flag but DO_DEVICE_INITIALIZING (0x80) is offered, which makes 0xFF7F, so a flag
  // copied by mistake shows up in the filter.
  script.Flags = 0xFFFF & ~ULONG(DO_DEVICE_INITIALIZING);
  script.DeviceType = 0x27;
  script.Characteristics = 0x100;
  auto *stack = pc_->Plug("PointerPort0", script);
  PDEVICE_OBJECT filter = FilterOf(stack);
  // 0x6014 is DO_BUFFERED_IO (0x4), DO_DIRECT_IO (0x10), DO_POWER_PAGABLE (0x2000) and
  // DO_POWER_INRUSH (0x4000). With 0x80 absent, the filter has also ended its own initialization.
  EXPECT_EQ(filter->Flags, ULONG(0x6014));
  EXPECT_EQ(filter->DeviceType, 0x27u);
  EXPECT_EQ(filter->Characteristics, 0x100u);
}

TEST_F(FrameTest, CreateThenCloseLeavesOpenCount) {
  auto *stack = pc_->Plug("PointerPort0");
  FilterExtension *filter = FilterExt(stack);
  // Read first because the test is about the change, not the starting value.
  LONG before = filter->OpenCount;
  HANDLE h = nullptr;
  ASSERT_EQ(OpenDevice("\\Device\\PointerPort0", &h), STATUS_SUCCESS);
  EXPECT_EQ(filter->OpenCount, before + 1);
  ASSERT_EQ(CloseHandle(h), STATUS_SUCCESS);
  EXPECT_EQ(filter->OpenCount, before);
  EXPECT_EQ(ntsim::RemoveLockCount(&filter->RemoveLock), 1);
}

// A removal passes down, then waits for the requests still in the filter's
// dispatch; what arrives meanwhile is refused; then it detaches and goes.
TEST_F(FrameTest, RemovalWaitsForRequestsInDispatch) {
  auto *stack = pc_->Plug("PointerPort0");
  // Taken while the stack is whole, so the late requests below aim at the same device object as
  // the held one.
  PDEVICE_OBJECT top = ntsim::TopOfStack(stack->Node);
  // The port keeps the next internal request, which pins the caller inside the filter's dispatch
  // with the remove lock held.
  stack->Port->HoldNext(IRP_MJ_INTERNAL_DEVICE_CONTROL);
  NTSTATUS held = STATUS_PENDING;
  ntsim::Job inside([&] { held = KernelDeviceControl(top, kClassQuery, true, nullptr, 0, nullptr, 0); },
                    "held request");
  // The held request must have reached the port before the removal starts, or it would be refused
  // like the late ones.
  ntsim::RunUntilIdle();
  ASSERT_TRUE(stack->Port->Holding());

  NTSTATUS removed = STATUS_PENDING;
  ntsim::Job removal([&] { removed = ntsim::RemoveDevNode(stack->Node); }, "removal");
  ntsim::RunUntilIdle();
  EXPECT_FALSE(removal.Done());
  EXPECT_TRUE(stack->Port->Removed);  // the removal went down first

  NTSTATUS late = STATUS_PENDING;
  ntsim::Job lateRequest([&] { late = KernelDeviceControl(top, kClassQuery, true, nullptr, 0, nullptr, 0); },
                         "late request");
  POWER_STATE d3;
  d3.DeviceState = PowerDeviceD3;
  NTSTATUS latePower = STATUS_PENDING;
  ntsim::Job powerRequest(
      [&] { latePower = ntsim::SendPowerToDevice(top, IRP_MN_SET_POWER, DevicePowerState, d3); },
      "late power");
  ntsim::RunUntilIdle();
  EXPECT_TRUE(lateRequest.Done());
  // This is the status IoAcquireRemoveLock gives once a removal has begun waiting on the lock.
  EXPECT_EQ(late, STATUS_DELETE_PENDING);
  EXPECT_TRUE(powerRequest.Done());  // and PoStartNextPowerIrp was called for it
  EXPECT_EQ(latePower, STATUS_DELETE_PENDING);
  // The refused requests never held the lock, so their completion must not let the removal go on.
  EXPECT_FALSE(removal.Done());

  stack->Port->Release();
  ntsim::RunUntilIdle();
  EXPECT_TRUE(inside.Done());
  // The removal waits for the held request without cancelling it, so its caller still gets
  // padport's own answer.
  EXPECT_EQ(held, STATUS_INVALID_DEVICE_REQUEST);
  ASSERT_TRUE(removal.Done());
  EXPECT_EQ(removed, STATUS_SUCCESS);
  EXPECT_EQ(FilterDevices(), 0);
}

TEST_F(FrameTest, AttachFailureLeavesNoFilter) {
  ntsim::DevNode *node = ntsim::CreateDevNode("PointerPort0");
  ASSERT_EQ(ntsim::AddDeviceToNode(node, "padport"), STATUS_SUCCESS);
  // Injected after padport has been added, so that the fault strikes the filter's attach and not
  // padport's.
  ntsim::InjectFault(ntsim::Fault::AttachDevice);
  EXPECT_EQ(ntsim::AddDeviceToNode(node, "padfilter"), STATUS_NO_SUCH_DEVICE);
  EXPECT_EQ(FilterDevices(), 0);
  EXPECT_EQ(padport::PortOfNode(node)->Registered, nullptr);
}

// padport's requests: arrival, suspension and removal; anything else is refused.
TEST_F(FrameTest, PortRequestsAnswerByOperation) {
  auto *stack = pc_->Plug("PointerPort0");
  ASSERT_NE(stack->Port->Registered, nullptr);
  struct Case {
    USHORT Op, SubOp;
    NTSTATUS Status;
    bool ClearsFields;
  };
  // The removal and suspension rows follow an arrival that failed, so both must succeed for a code
  // without a device behind it.
  const Case cases[] = {
      {PORT_OP_ARRIVAL, 0, STATUS_INSUFFICIENT_RESOURCES, true},  // a code no table lists
      {PORT_OP_CHANGE, PORT_CHANGE_SUSPENDED, STATUS_SUCCESS, false},
      {PORT_OP_CHANGE, PORT_CHANGE_REMOVED, STATUS_SUCCESS, true},
      {PORT_OP_CHANGE, 7, STATUS_ACCESS_DENIED, false},
      {3, 0, STATUS_ACCESS_DENIED, false},
  };
  for (const Case &c : cases) {
    PortRequest r{};
    r.Op = c.Op;
    r.SubOp = c.SubOp;
    r.DeviceCode = 0x8003;
    // Non-zero seeds, so a zero afterwards can only come from the driver. Rows that do not clear
    // the fields leave them unchecked.
    r.Context = 0x1234;
    r.PacketRoutine = 0x5678;
    EXPECT_EQ(stack->Port->Registered(&r), c.Status) << c.Op << "/" << c.SubOp;
    if (c.ClearsFields) {
      ULONG context = r.Context, routine = r.PacketRoutine;  // packed: no references
      EXPECT_EQ(context, 0u);
      EXPECT_EQ(routine, 0u);
    }
  }
}

class LoadFaultTest : public FrameTest {
 protected:
  // Keeps the fixture from loading padfilter, so each test can inject its fault first and then
  // load the driver itself.
  LoadFaultTest() { options_.LoadPadfilter = false; }
};

TEST_F(LoadFaultTest, NoControlDeviceMeansNoDriver) {
  ntsim::InjectFault(ntsim::Fault::CreateDevice);
  EXPECT_EQ(ntsim::LoadDriver("padfilter.sys", nullptr), STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(ntsim::FindDriver("padfilter"), nullptr);
  EXPECT_EQ(ntsim::FindDevice("\\Device\\PADFILTER"), nullptr);
}

// The link only serves the user-visible name. Without it that name is not found, but the device
// still opens by its own name.
TEST_F(LoadFaultTest, NoLinkStillLoads) {
  ntsim::InjectFault(ntsim::Fault::CreateSymbolicLink);
  EXPECT_EQ(ntsim::LoadDriver("padfilter.sys", nullptr), STATUS_SUCCESS);
  EXPECT_NE(ntsim::FindDevice("\\Device\\PADFILTER"), nullptr);
  HANDLE h = nullptr;
  EXPECT_EQ(OpenDevice("\\??\\TACTRA", &h), STATUS_OBJECT_NAME_NOT_FOUND);
  EXPECT_EQ(OpenDevice("\\Device\\PADFILTER", &h), STATUS_SUCCESS);
  EXPECT_EQ(CloseHandle(h), STATUS_SUCCESS);
}

}  // namespace
