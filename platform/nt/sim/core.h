// Internal state of the simulated kernel, shared by its source files.
//
// The machine is a uniprocessor: every simulated thread is a host thread,
// but only the one holding the processor runs; it gives the processor up
// only when it waits. That makes every run deterministic and lets the
// kernel know when all threads are blocked.
#pragma once

#include <wdm.h>
#include <ntddmou.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "ntsim.h"

struct _EPROCESS;

namespace ntsim::detail {

// Dispatcher object types kept in DISPATCHER_HEADER.Type.
enum : UCHAR {
  kEventNotification = 0,
  kEventSynchronization = 1,
  kMutantObject = 2,
  kProcessObject = 3,
  kThreadObject = 6,
  kTimerNotification = 8,
};

struct WaitBlock;
struct MutantObject;

}  // namespace ntsim::detail

// The kernel's thread object; PETHREAD points at it.
struct _ETHREAD {
  DISPATCHER_HEADER Header;  // signalled when the thread has ended
  ULONG Id = 0;
  std::string Name;
  _EPROCESS *Process = nullptr;
  KIRQL Irql = PASSIVE_LEVEL;

  enum class State { Ready, Running, Waiting, Terminated } RunState = State::Ready;
  std::condition_variable Cv;
  bool HasCpu = false;

  // The wait in progress.
  std::vector<DISPATCHER_HEADER *> WaitObjects;
  WAIT_TYPE WaitType = WaitAny;
  LONGLONG Deadline = -1;
  NTSTATUS WaitStatus = STATUS_SUCCESS;
  std::string WaitWhat;

  std::vector<PKSPIN_LOCK> HeldLocks;
  std::list<PIRP> IrpList;  // requests this thread issued that are not completed
  std::function<void()> Body;
  bool Adopted = false;  // a host thread that existed before it became simulated
  bool HostStarted = false;
  bool Parked = false;   // terminated while blocked: its host thread never runs again
  unsigned long HostThread = 0;
  NTSTATUS ExitStatus = STATUS_SUCCESS;
  int Refs = 1;
  std::vector<ntsim::detail::MutantObject *> OwnedMutants;  // abandoned when the thread ends
};

// The kernel's process object; PEPROCESS points at it.
struct _EPROCESS {
  DISPATCHER_HEADER Header;
  ULONG Id = 0;
  std::string ImageName;
  std::string UserSid;
  struct HandleEntry {
    enum class Kind { File, Event, Thread, Process, Other, Mutant } Type;
    void *Object;
  };
  std::map<ULONG, HandleEntry> Handles;
  ULONG NextHandle = 4;
  std::vector<PETHREAD> Threads;
  std::unordered_map<std::string, std::string> Attributes;  // for the user-mode layers
};

namespace ntsim::detail {

// What the I/O manager must do when a request reaches the top of its stack.
enum class IrpOrigin {
  DriverAllocated,  // IoAllocateIrp: the allocating driver frees it
  UserRequest,      // a system service on behalf of a user-mode (or test) caller
  BuiltIoctl,       // IoBuildDeviceIoControlRequest
  PnpRequest,       // sent by the plug-and-play manager
  PowerRequest,     // sent by the power manager
};

struct IrpInfo {
  IrpOrigin Origin = IrpOrigin::DriverAllocated;
  bool Completed = false;     // reached the top of the stack
  bool Freed = false;         // given back; kept in quarantine for a while
  int CallDepth = 0;          // IoCallDriver frames still on a stack
  CCHAR Boost = 0;
  bool BoostRecorded = false;
  PFILE_OBJECT File = nullptr;
  PETHREAD Thread = nullptr;  // the issuing thread of a threaded request
  ULONG OriginalMajor = 0;
  ULONG OriginalCode = 0;
  ULONG OriginalOutLength = 0;
  PVOID OutBuffer = nullptr;  // caller's buffer for the copy-back
  bool Buffered = false;
  bool Synchronous = false;   // a synchronous file object waits on its event
  std::vector<bool> PendingMarked;
  std::vector<bool> Walked;          // the completion walk has passed the location
  std::vector<bool> PendingToCheck;  // returned STATUS_PENDING before the walk got there
  int PowerDispatches = 0;
  int PowerStartNext = 0;
  std::function<void(PIRP)> OnTop;  // the originator's completion
};

struct TimerEntry {
  PKTIMER Timer;
};

// One simulated kernel. Created at boot, destroyed at shutdown.
struct Kernel {
  // --- processor ------------------------------------------------------------
  std::mutex Mtx;
  PETHREAD Running = nullptr;
  std::deque<PETHREAD> ReadyQueue;
  PETHREAD IdleWaiter = nullptr;
  std::vector<std::unique_ptr<_ETHREAD>> AllThreads;
  std::vector<std::unique_ptr<_EPROCESS>> AllProcesses;
  ULONG NextThreadId = 8;
  ULONG NextProcessId = 8;
  _EPROCESS *System = nullptr;
  bool ShuttingDown = false;

  // --- dispatcher objects ---------------------------------------------------
  std::unordered_map<DISPATCHER_HEADER *, std::vector<PETHREAD>> Waiters;
  std::multimap<LONGLONG, PETHREAD> WaitDeadlines;
  std::multimap<LONGLONG, PKTIMER> Timers;
  std::unordered_map<PKTIMER, std::multimap<LONGLONG, PKTIMER>::iterator> TimerIndex;

  // --- clock ----------------------------------------------------------------
  LONGLONG Now = 0;        // 100-ns units since boot
  LONGLONG BootTime = 0;   // system time at boot

  // --- DPCs -----------------------------------------------------------------
  std::deque<PKDPC> DpcQueue;
  bool HoldDpcs = false;
  bool DrainingDpcs = false;
  ULONG_PTR DpcQueuedMark = 1;

  // --- spin locks -----------------------------------------------------------
  KSPIN_LOCK CancelLock = 0;
  std::vector<std::function<void()>> AfterLocksReleased;  // work of "another processor"

  // --- verifier -------------------------------------------------------------
  ViolationHandler OnViolation;
  std::vector<Violation> Violations;

  // --- faults ---------------------------------------------------------------
  struct FaultRule {
    Fault Point;
    int Countdown;
    ULONG Tag;
    NTSTATUS Status;
  };
  std::vector<FaultRule> Faults;

  // --- pool -----------------------------------------------------------------
  struct PoolBlock {
    ULONG Tag;
    SIZE_T Size;
  };
  std::unordered_map<void *, PoolBlock> PoolBlocks;
  size_t PoolAllocations = 0;  // every block ever handed out
  std::deque<std::pair<void *, SIZE_T>> PoolQuarantine;

  // --- I/O ------------------------------------------------------------------
  std::unordered_map<PIRP, IrpInfo> Irps;
  std::deque<PIRP> IrpQuarantine;
  std::unordered_map<PFILE_OBJECT, struct FileInfo *> Files;
  std::vector<std::unique_ptr<DRIVER_OBJECT>> Drivers;
  struct DriverImage {
    PDRIVER_OBJECT Object;
    void *Module;  // dlopen handle, or null for a built-in image
    std::string Name;
  };
  std::vector<DriverImage> Images;
  std::map<std::string, PDRIVER_INITIALIZE> BuiltInImages;
  std::string ImageDir;
  Hooks Hook;

  // --- object namespace -----------------------------------------------------
  std::map<std::string, PDEVICE_OBJECT> NamedDevices;   // upper-cased name
  std::map<std::string, std::string> SymbolicLinks;     // upper-cased link -> target

  // --- the worker thread of the executive -----------------------------------
  PETHREAD Worker = nullptr;
  std::deque<std::function<void()>> WorkQueue;
  KEVENT WorkEvent;
  bool WorkerStop = false;

  std::vector<CompletionRecord> CompletionLog;

  // --- debug output ---------------------------------------------------------
  std::vector<std::string> DebugLog;

  // --- named objects (\BaseNamedObjects) --------------------------------------
  struct NamedObject {
    _EPROCESS::HandleEntry::Kind Type;
    void *Object;
  };
  std::map<std::string, NamedObject> NamedObjects;  // the name as created: names are case-sensitive

  // --- what the user-mode layers are told -----------------------------------------
  std::vector<std::function<void(PEPROCESS)>> RundownListeners;
  std::vector<std::function<void()>> ShutdownListeners;
};

extern Kernel *g;

// --- processor and waits (scheduler.cpp) -----------------------------------
PETHREAD Current();
void MakeReady(PETHREAD t);  // Mtx held
void SwitchAway(std::unique_lock<std::mutex> &lock);  // the current thread gives up the processor
NTSTATUS WaitObjects(std::vector<DISPATCHER_HEADER *> objects, WAIT_TYPE type,
                     const LONGLONG *deadline, const char *what);
void SignalObject(DISPATCHER_HEADER *object);  // wakes satisfied waiters
bool IsSignalled(DISPATCHER_HEADER *object, PETHREAD waiter);
PETHREAD CreateThreadObject(_EPROCESS *process, std::function<void()> body, std::string name);
[[noreturn]] void ExitCurrentThread(NTSTATUS status);
void FireDue();                 // expired timers and waits, at the current time
LONGLONG NextDeadlineLocked();  // Mtx held; -1 when none

// --- IRQL and DPCs (ke.cpp) --------------------------------------------------
void DrainDpcs();
void OnLocksReleased();

// --- verifier (verifier.cpp) -------------------------------------------------
void Violate(const std::string &rule, const std::string &detail);
bool TakeFault(Fault point, ULONG tag = 0, NTSTATUS *status = nullptr);
void RequireIrqlAtMost(KIRQL level, const char *rule);
std::string Hex(ULONG v);

// --- strings -------------------------------------------------------------------
std::string Narrow(PCUNICODE_STRING s);
std::string Narrow(PCWSTR s);
std::string Upper(std::string s);

// --- I/O (io.cpp) --------------------------------------------------------------
struct FileInfo {
  PFILE_OBJECT Object;
  int HandleCount = 0;
  int RefCount = 0;
  bool Synchronous = false;
  _EPROCESS *Process = nullptr;
  bool CleanupSent = false;
};
PDEVICE_OBJECT ResolveDevicePath(const std::string &path, NTSTATUS *status);
void IrpCompletedAtTop(PIRP irp);
void DereferenceFile(PFILE_OBJECT file);
void QueueWork(std::function<void()> work);
void StartWorker();
void StopWorker();
void ReleaseIrpIfDone(PIRP irp);
PIRP NewIrp(CCHAR stackSize, IrpOrigin origin);
IrpInfo *IrpInfoOf(PIRP irp);
void ThreadIrp(PIRP irp);  // the request belongs to the current thread
void ReleaseIoState();
void DeleteRemainingDevices(PDRIVER_OBJECT driver);

// --- mutants and named objects (mutant.cpp) ----------------------------------------
// A mutant (a Win32 mutex) is free while SignalState is 1; its owner may
// take it again, each time lowering SignalState by one.
struct MutantObject {
  DISPATCHER_HEADER Header;
  PETHREAD Owner = nullptr;
  bool Abandoned = false;  // its owner ended holding it; the next taker is told
  int Refs = 1;            // handles
  std::string Name;
};
bool MutantSignalled(MutantObject *m, PETHREAD waiter);
bool TakeMutant(MutantObject *m, PETHREAD taker);  // true when it was abandoned; Mtx held
void AbandonMutants(PETHREAD thread);              // Mtx held
void ReleaseMutantHandle(MutantObject *m);
// The object a name stands for: STATUS_OBJECT_NAME_NOT_FOUND, a mismatch of
// kind, or a bad path; `name` is set to the directory's key either way.
NTSTATUS FindNamedObject(POBJECT_ATTRIBUTES attributes, _EPROCESS::HandleEntry::Kind kind,
                         void **object, std::string *name);
void InsertNamedObject(const std::string &name, _EPROCESS::HandleEntry::Kind kind, void *object);
void RemoveNamedObject(const std::string &name, void *object);

// --- handles (ob.cpp) -----------------------------------------------------------
_EPROCESS *NewProcess(const std::string &image, const std::string &sid);
void CloseFileHandle(PFILE_OBJECT file);  // one handle of the file object went away
HANDLE InsertHandle(_EPROCESS *process, _EPROCESS::HandleEntry::Kind kind, void *object);
_EPROCESS *HandleTableFor(HANDLE h);  // System's for a kernel handle, else the caller's
bool LookupHandle(_EPROCESS *process, HANDLE h, _EPROCESS::HandleEntry *entry);
bool RemoveHandle(_EPROCESS *process, HANDLE h, _EPROCESS::HandleEntry *entry);
// What a wait on a handle of the caller's waits for; null when it names
// nothing waitable (files.cpp). For waits that add objects of their own.
DISPATCHER_HEADER *WaitableObjectOf(HANDLE h);

// --- boot and shutdown -------------------------------------------------------------
void AdoptBootThread();
bool ReleaseThreads();  // true when some host thread stays parked
void AbandonKernel(Kernel *k);
void CreateRootBus();
void ReleaseDevNodes();
struct ::ntsim::DevNode *DevNodeOfPdo(PDEVICE_OBJECT pdo);
void UnloadDrivers(bool keepCode);
void InitRegistry();
void ReleaseRegistry();
void ResetHal();
void ResetMouClass();
NTSTATUS NTAPI MouClassDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath);
void ReleaseAllPool();

}  // namespace ntsim::detail
