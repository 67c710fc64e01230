// The control surface of the simulated Windows 2000 kernel, for tests, peers
// and the machine: boot and shutdown, the virtual clock and the processor,
// processes and threads, the verifier, injected faults, the pool, the
// speaker's timeline and the registry store. System code never includes it.
#pragma once

#include <wdm.h>
#include <ntddmou.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ntsim {

// ---- Time: the virtual clock counts 100-ns units ------------------------------

constexpr LONGLONG kUnitsPerMs = 10000;
constexpr LONGLONG Ms(LONGLONG ms) { return ms * kUnitsPerMs; }
constexpr LONGLONG Us(LONGLONG us) { return us * 10; }

// ---- Boot and shutdown -----------------------------------------------------------

struct BootOptions {
  std::string ImageDir;  // where the loader finds driver and program images
};

// Boots a fresh kernel; the calling host thread becomes a thread of the
// System process and holds the processor.
void Boot(const BootOptions &options = {});
// Ends every simulated thread it can, unloads the drivers and frees the
// kernel. Threads still blocked are reported by the verifier.
void Shutdown();
bool IsBooted();

// ---- The processor ----------------------------------------------------------------

// Lets every other ready thread run until all are blocked.
void RunUntilIdle();
// Advances the clock by `units`, firing every timer and timed wait that falls
// due on the way, in order, and letting the threads run after each.
void Advance(LONGLONG units);
// Advances to the earliest deadline, if any; false when none is pending.
bool AdvanceToNextDeadline();
std::optional<LONGLONG> NextDeadline();
LONGLONG Now();
// Runs until `done` holds, advancing the clock deadline by deadline, but
// never beyond `limit` units from now. Returns whether `done` held.
bool RunUntil(const std::function<bool()> &done, LONGLONG limit);

// ---- Processes and threads ----------------------------------------------------------

PEPROCESS SystemProcess();
PEPROCESS CreateProcess(const std::string &imageName, const std::string &userSid);
std::string UserOf(PEPROCESS process);
// Every process made since boot (ended ones too), in the order made.
std::vector<PEPROCESS> Processes();
ULONG ProcessId(PEPROCESS process);
// Process attributes kept for the user-mode layers (version personality and the like).
void SetProcessAttribute(PEPROCESS process, const std::string &name, const std::string &value);
std::string GetProcessAttribute(PEPROCESS process, const std::string &name);

// A new thread of `process` that runs `body` at PASSIVE_LEVEL once it gets the processor.
PETHREAD StartThread(PEPROCESS process, std::function<void()> body, const std::string &name);
bool ThreadEnded(PETHREAD thread);
// Waits, letting the other threads run, until the thread has ended.
void JoinThread(PETHREAD thread);
PETHREAD CurrentThread();
std::string ThreadName(PETHREAD thread);
ULONG ThreadId(PETHREAD thread);
PEPROCESS ProcessOfThread(PETHREAD thread);
// Runs the current thread as a thread of another process until destroyed.
class ScopedProcess {
 public:
  explicit ScopedProcess(PEPROCESS process);
  ~ScopedProcess();
  ScopedProcess(const ScopedProcess &) = delete;
  ScopedProcess &operator=(const ScopedProcess &) = delete;

 private:
  PEPROCESS saved_;
};
// Ends a thread of a process whose thread is blocked, as TerminateThread does:
// its requests are cancelled and it never runs again.
void TerminateThreadOf(PETHREAD thread);
// Ends a process as Windows does: its other threads end first (each is
// terminated, which cancels its requests), their requests get up to five
// minutes to complete, and only then are its handles closed (a file's last
// handle sends the cleanup request, its last reference the close) and the
// process signalled. A thread of the process that calls it ends as well;
// any other caller returns at once, and the process runs down on a thread
// of its own. Only the first call's status counts.
void TerminateProcessOf(PEPROCESS process, NTSTATUS exitStatus);
bool ProcessEnding(PEPROCESS process);  // termination has begun, or is over
bool ProcessEnded(PEPROCESS process);
NTSTATUS ProcessExitStatus(PEPROCESS process);  // once ending
size_t HandleCount(PEPROCESS process);
// Ends the calling thread as ExitThread does: its requests are cancelled
// and waited for (five minutes at most) while its stack, which their status
// blocks may be on, still stands.
[[noreturn]] void EndCurrentThread(NTSTATUS exitStatus);
// Lets the threads that are ready run first, as a zero wait would not.
void YieldToReadyThreads();

// What the user-mode layers hear of, for this boot. A process's listeners run
// on its rundown thread once its handles are closed, just before it is
// signalled; the shutdown listeners run when Shutdown begins, with the
// kernel still up.
void AddRundownListener(std::function<void(PEPROCESS process)> listener);
void AddShutdownListener(std::function<void()> listener);

// ---- Verifier -------------------------------------------------------------------------

struct Violation {
  std::string Rule;
  std::string Detail;
};
using ViolationHandler = std::function<void(const Violation &)>;

// By default a violation prints its rule and aborts, as a bug check would.
void SetViolationHandler(ViolationHandler handler);
std::vector<Violation> TakeViolations();

// Rule names, as the verifier reports them.
namespace rule {
constexpr const char *kCompletedTwice = "IRP completed twice";
constexpr const char *kCompletedWithCancelRoutine = "IRP completed with a cancel routine still set";
constexpr const char *kCompletedHoldingSpinLock = "IRP completed while holding a spin lock";
constexpr const char *kCompletedPending = "IRP completed with STATUS_PENDING";
constexpr const char *kInformationTooLarge = "Information above the output buffer length";
constexpr const char *kPendingNotMarked = "STATUS_PENDING returned without IoMarkIrpPending";
constexpr const char *kNoStackLocation = "no IRP stack location left";
constexpr const char *kLockOrder = "spin lock taken while holding the cancel spin lock";
constexpr const char *kSpinLockIrql = "spin lock acquired above DISPATCH_LEVEL";
constexpr const char *kSpinLockAtDpcBelow = "KeAcquireSpinLockAtDpcLevel below DISPATCH_LEVEL";
constexpr const char *kSpinLockHeld = "spin lock acquired while already held";
constexpr const char *kSpinLockNotHeld = "spin lock released that is not held";
constexpr const char *kWaitIrql = "wait with a time-out above PASSIVE_LEVEL";
constexpr const char *kWaitHoldingLock = "wait while holding a spin lock";
constexpr const char *kIrqlRaise = "KeRaiseIrql to a lower level";
constexpr const char *kIrqlLower = "KeLowerIrql to a higher level";
constexpr const char *kPassiveOnly = "PASSIVE_LEVEL call above PASSIVE_LEVEL";
constexpr const char *kDispatchOnly = "call above DISPATCH_LEVEL";
constexpr const char *kCancelLockLeft = "cancel routine returned holding the cancel spin lock";
constexpr const char *kPendingWithoutCancel = "request pending without a cancel routine";
constexpr const char *kPowerStartNext = "power request without PoStartNextPowerIrp";
constexpr const char *kThreadExitIrql = "thread ended above PASSIVE_LEVEL or holding a spin lock";
constexpr const char *kDpcLeftLock = "DPC routine returned holding a spin lock";
constexpr const char *kBadPoolFree = "pool block freed that was not allocated";
constexpr const char *kUnknownIrp = "operation on a request that does not exist";
constexpr const char *kRemoveLock = "remove lock released more often than acquired";
constexpr const char *kDeadlock = "every thread is blocked";
constexpr const char *kThreadBlockedAtShutdown = "thread still blocked at shutdown";
constexpr const char *kAssertion = "driver assertion failed";
}  // namespace rule

// ---- Injected faults -------------------------------------------------------------------

enum class Fault {
  CreateDevice,                 // IoCreateDevice
  CreateSymbolicLink,           // IoCreateSymbolicLink
  AttachDevice,                 // IoAttachDeviceToDeviceStack returns NULL
  BuildDeviceIoControlRequest,  // IoBuildDeviceIoControlRequest returns NULL
  AllocatePool,                 // ExAllocatePoolWithTag returns NULL (optionally for one tag)
};

// The `nth` call from now at `point` (matching `tag` when non-zero) fails.
void InjectFault(Fault point, int nth = 1, ULONG tag = 0,
                 NTSTATUS status = STATUS_INSUFFICIENT_RESOURCES);
void ClearFaults();

// ---- Hooks for race tests ---------------------------------------------------------------

struct Hooks {
  // Called inside IoSetCancelRoutine before the exchange, with the new routine.
  std::function<void(PIRP irp, PDRIVER_CANCEL newRoutine)> OnSetCancelRoutine;
  // Called after each write to an I/O port, as an interrupt arriving then would run.
  std::function<void(USHORT port, UCHAR value)> OnPortWrite;
  // Called in IoCallDriver just before `device`'s dispatch routine gets the
  // request, on the caller's thread: what reaches a driver, and a place to
  // hold a request back for a race.
  std::function<void(PDEVICE_OBJECT device, PIRP irp)> BeforeDispatch;
};
void SetHooks(const Hooks &hooks);
// Cancels a request as another processor would at this instant: Cancel is set
// and the cancel routine taken now; the routine runs, with the cancel spin
// lock held, as soon as the current thread holds no spin lock.
void CancelFromOtherProcessor(PIRP irp);

// ---- DPCs ---------------------------------------------------------------------------------

// While held, queued DPCs wait for RunDpcs instead of running when the level drops.
void HoldDpcs(bool hold);
void RunDpcs();
size_t QueuedDpcs();

// ---- Requests ------------------------------------------------------------------------------

struct PendingRequest {
  PIRP Irp;
  ULONG Major;
  ULONG Code;
  bool HasCancelRoutine;
  std::string Thread;
};
std::vector<PendingRequest> PendingRequests();
// The priority boost the last completion of `irp` used, or -1.
int LastBoost(PIRP irp);
// Called with each request that reaches the top of its stack: its major function,
// control code, final status and information.
struct CompletionRecord {
  ULONG Major;
  ULONG Code;
  NTSTATUS Status;
  ULONG_PTR Information;
  CCHAR Boost;
};
const std::vector<CompletionRecord> &Completions();

// ---- Objects ---------------------------------------------------------------------------------

PDEVICE_OBJECT FindDevice(const std::string &name);  // "\Device\..."
std::optional<std::string> FindSymbolicLink(const std::string &link);  // "\??\..."
LONG RemoveLockCount(PIO_REMOVE_LOCK lock);

// ---- Drivers ---------------------------------------------------------------------------------

// An image that the loader knows without a file (the simulated peers).
void RegisterBuiltInImage(const std::string &fileName, PDRIVER_INITIALIZE entry);
// Loads a driver image by file name and calls its DriverEntry.
NTSTATUS LoadDriver(const std::string &fileName, PDRIVER_OBJECT *driver);
PDRIVER_OBJECT FindDriver(const std::string &serviceName);  // "padfilter"

// ---- Plug and play and power ------------------------------------------------------------------

// A device of the root bus, with the stack of devices that drivers attach to
// it. Its physical device is named "\Device\<name>" (blanks as underscores).
struct DevNode;
DevNode *CreateDevNode(const std::string &name);
// Calls the AddDevice routine of a loaded driver (loading "<service>.sys" first
// when it is not) for the node's physical device.
NTSTATUS AddDeviceToNode(DevNode *node, const std::string &service);
// These send one request to the top of the node's stack and wait for it.
NTSTATUS StartDevNode(DevNode *node);
NTSTATUS RemoveDevNode(DevNode *node);
NTSTATUS SendPnp(DevNode *node, UCHAR minor);
NTSTATUS SendPower(DevNode *node, UCHAR minor, POWER_STATE_TYPE type, POWER_STATE state);
// A power request to a given device of a stack, as one already on its way would arrive.
NTSTATUS SendPowerToDevice(PDEVICE_OBJECT device, UCHAR minor, POWER_STATE_TYPE type,
                           POWER_STATE state);
PDEVICE_OBJECT PhysicalDevice(DevNode *node);
PDEVICE_OBJECT TopOfStack(DevNode *node);
std::string DevNodeName(DevNode *node);
bool DevNodeRemoved(DevNode *node);

// ---- The mouse class driver's stand-in ---------------------------------------------------------

// Every record that a port driver reports up a node's stack.
struct MouseRecord {
  LONGLONG Time;
  MOUSE_INPUT_DATA Data;
};
std::vector<MouseRecord> MouseRecords(DevNode *node);
void ClearMouseRecords(DevNode *node);
using MouseListener = std::function<void(DevNode *node, const MOUSE_INPUT_DATA &record)>;
void SetMouseListener(MouseListener listener);

// ---- Pool ------------------------------------------------------------------------------------

size_t PoolBlocks(ULONG tag);
// Every allocation since boot, freed or not: a path that allocates shows
// here even when it frees again.
size_t PoolAllocations();
size_t PoolBytes(ULONG tag);
constexpr ULONG Tag(const char (&four)[5]) {
  return ULONG(UCHAR(four[0])) | ULONG(UCHAR(four[1])) << 8 | ULONG(UCHAR(four[2])) << 16 |
         ULONG(UCHAR(four[3])) << 24;
}

// ---- Hardware: the speaker ports and processor stalls -------------------------------------------

struct PortAccess {
  LONGLONG Time;
  USHORT Port;
  UCHAR Value;
  bool Write;
};
std::vector<PortAccess> PortTrace();

// What the PC speaker played: a click while the speaker data bit is on with
// the timer's gate off, a tone while both are on (at the frequency of timer
// channel 2). End is -1 while the sound goes on.
struct SpeakerSound {
  enum class Kind { Click, Tone } Type;
  LONGLONG Start;
  LONGLONG End;
  ULONG Hz;
  LONGLONG Length() const { return End < 0 ? -1 : End - Start; }
};
std::vector<SpeakerSound> SpeakerTimeline();
void ClearSpeaker();
// Every KeStallExecutionProcessor, in microseconds.
std::vector<ULONG> Stalls();

// ---- Debug output ------------------------------------------------------------------------------

std::vector<std::string> DebugOutput();
void AppendDebugOutput(const std::string &line);

// ---- Executive worker ---------------------------------------------------------------------------

// A job run at PASSIVE_LEVEL on a thread of its own in the System process.
class Job {
 public:
  Job(std::function<void()> work, const std::string &name = "job");
  ~Job();
  Job(const Job &) = delete;
  Job &operator=(const Job &) = delete;
  bool Done() const;
  // Waits for the job, letting the others run; advances the clock when
  // everyone is waiting on time, up to `limit` units.
  bool Wait(LONGLONG limit = 0);

 private:
  PETHREAD thread_;
};

}  // namespace ntsim
