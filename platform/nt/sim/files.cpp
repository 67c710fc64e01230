// File objects and the native services that user-mode callers reach the
// drivers through: open, device control, read, write, flush, cancel, close,
// and the event objects that overlapped callers wait on.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core.h"
#include "ntnative.h"

using namespace ntsim;
using namespace ntsim::detail;

namespace {

constexpr CSHORT kIoTypeFile = 5;
// Fills the part of a system buffer that the caller's input does not cover, so output bytes a
// driver never wrote show up as 0xCD instead of as plausible zeros.
constexpr UCHAR kBufferPattern = 0xCD;

// Refs counts open handles plus requests in flight: IssueUserIo takes a reference that its
// completion drops, so closing the handle while a request is pending does not free the event under
// it.
struct EventObject {
  KEVENT Event;
  int Refs = 1;
  std::string Name;  // in the directory of named objects while a handle is open
};

using Kind = _EPROCESS::HandleEntry::Kind;

// Requests enter at the top of the device stack so that attached filters see them. The walk is
// repeated for each request, so a device attached after the open still gets the later ones.
PDEVICE_OBJECT TopOf(PDEVICE_OBJECT dev) {
  while (dev->AttachedDevice) dev = dev->AttachedDevice;
  return dev;
}

// Threads of the System process count as kernel callers, those of all other processes as user-mode
// ones. The result becomes the request's RequestorMode.
KPROCESSOR_MODE ModeOfCaller() {
  return Current()->Process == g->System ? KernelMode : UserMode;
}

// The directory of named objects holds no reference of its own, so the last release must take the
// name out before the delete; otherwise a later lookup would find a dangling pointer.
void ReleaseEvent(EventObject *e) {
  if (--e->Refs > 0) return;
  if (!e->Name.empty()) RemoveNamedObject(e->Name, e);
  delete e;
}

// Sends a create, cleanup or close request and waits for it.
NTSTATUS SendFileRequest(PFILE_OBJECT file, UCHAR major, KPROCESSOR_MODE mode, ULONG options) {
  PDEVICE_OBJECT top = TopOf(file->DeviceObject);
  PIRP irp = NewIrp(top->StackSize, IrpOrigin::UserRequest);
  irp->RequestorMode = mode;
  IrpInfo *info = IrpInfoOf(irp);
  info->OriginalMajor = major;
  // Both locals are captured by reference in OnTop. When the request goes pending, the wait below
  // keeps this frame alive until OnTop has run.
  IO_STATUS_BLOCK iosb{};
  KEVENT done;
  KeInitializeEvent(&done, NotificationEvent, FALSE);
  info->OnTop = [&iosb, &done](PIRP i) {
    iosb = i->IoStatus;
    KeSetEvent(&done, IO_NO_INCREMENT, FALSE);
  };
  PIO_STACK_LOCATION sp = IoGetNextIrpStackLocation(irp);
  sp->MajorFunction = major;
  sp->FileObject = file;
  if (major == IRP_MJ_CREATE) {
    sp->Parameters.Create.Options = options;
    irp->Flags = IRP_CREATE_OPERATION;
  }
  irp->Tail.Overlay.OriginalFileObject = file;
  ThreadIrp(irp);
  NTSTATUS status = IoCallDriver(top, irp);
  if (status == STATUS_PENDING) {
    // IoCallDriver returned just STATUS_PENDING, so the real result is taken from the copy OnTop
    // made. The IRP itself is not touched after the send.
    KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
    status = iosb.Status;
  }
  return status;
}

// Runs once the last reference is gone. The map lookup comes after the close request because
// sending it may wait, and other threads may change g->Files meanwhile, which could invalidate an
// earlier iterator. The driver's status is ignored: the file object goes away regardless.
void CloseFile(PFILE_OBJECT file) {
  SendFileRequest(file, IRP_MJ_CLOSE, KernelMode, 0);
  auto it = g->Files.find(file);
  delete it->second;
  g->Files.erase(it);
  std::free(file);
}

// Gives null both for an unknown handle and for one of another kind; callers turn either into
// STATUS_INVALID_HANDLE. No reference is taken on the file object.
PFILE_OBJECT FileOfHandle(HANDLE h) {
  _EPROCESS::HandleEntry entry;
  if (!LookupHandle(Current()->Process, h, &entry) || entry.Type != Kind::File) return nullptr;
  return static_cast<PFILE_OBJECT>(entry.Object);
}

// In and Out are seen from the driver: a read sets just Out, a write just In, a device control may
// set both, and a flush leaves both null.
struct UserIo {
  UCHAR Major;
  ULONG Code = 0;
  PVOID In = nullptr;
  ULONG InLength = 0;
  PVOID Out = nullptr;
  ULONG OutLength = 0;
};

// Builds, sends and (for a synchronous file object) waits for one request.
NTSTATUS IssueUserIo(HANDLE FileHandle, HANDLE EventHandle, PIO_STATUS_BLOCK IoStatusBlock,
                     const UserIo &io) {
  PFILE_OBJECT file = FileOfHandle(FileHandle);
  if (file == nullptr) return STATUS_INVALID_HANDLE;
  FileInfo *fi = g->Files[file];
  EventObject *event = nullptr;
  if (EventHandle) {
    _EPROCESS::HandleEntry entry;
    if (!LookupHandle(Current()->Process, EventHandle, &entry) || entry.Type != Kind::Event)
      return STATUS_INVALID_HANDLE;
    event = static_cast<EventObject *>(entry.Object);
    // Cleared before the send, so a signal left from an earlier request cannot pass for this one's
    // completion.
    KeClearEvent(&event->Event);
    event->Refs++;
  }
  // Lock stays signalled when a request ends with nobody waiting, so a wake alone proves nothing
  // and Busy is tested again. For example, request 1 ends and leaves Lock set, request 2 finds
  // Busy 0 and takes the file, and request 3 consumes the old signal, still sees Busy 1 and waits
  // once more.
  if (fi->Synchronous) {
    // Requests on one synchronous file object are served one at a time.
    while (file->Busy) KeWaitForSingleObject(&file->Lock, Executive, UserMode, FALSE, nullptr);
    // Needs no lock: a simulated thread gives up the processor only when it waits, so no other
    // thread runs between the test of Busy and this store.
    file->Busy = 1;
  }
  // Must precede the send. A request can complete inside IoCallDriver, and clearing the event
  // afterwards would lose that signal and leave the waiter blocked.
  KeClearEvent(&file->Event);

  PDEVICE_OBJECT top = TopOf(file->DeviceObject);
  PIRP irp = NewIrp(top->StackSize, IrpOrigin::UserRequest);
  IrpInfo *info = IrpInfoOf(irp);
  irp->RequestorMode = ModeOfCaller();
  irp->UserIosb = IoStatusBlock;
  irp->UserEvent = event ? &event->Event : nullptr;
  irp->Tail.Overlay.OriginalFileObject = file;
  info->File = file;
  // The request holds its own reference. An open file has RefCount 1 and this makes it 2, so an
  // NtClose while the request is pending brings it back to 1 and the close request is held back
  // until the request lets go.
  fi->RefCount++;
  info->Synchronous = fi->Synchronous;
  info->OriginalMajor = io.Major;
  info->OriginalCode = io.Code;
  info->OriginalOutLength = io.OutLength;
  info->OutBuffer = io.Out;

  PIO_STACK_LOCATION sp = IoGetNextIrpStackLocation(irp);
  sp->MajorFunction = io.Major;
  sp->FileObject = file;
  bool buffered = false;
  switch (io.Major) {
    case IRP_MJ_DEVICE_CONTROL:
    case IRP_MJ_INTERNAL_DEVICE_CONTROL:
      sp->Parameters.DeviceIoControl.OutputBufferLength = io.OutLength;
      sp->Parameters.DeviceIoControl.InputBufferLength = io.InLength;
      sp->Parameters.DeviceIoControl.IoControlCode = io.Code;
      // With METHOD_NEITHER the driver gets the caller's own pointers, the input here and the
      // output in UserBuffer. The other transfer methods, the direct ones included, go through a
      // system buffer.
      if (METHOD_FROM_CTL_CODE(io.Code) == METHOD_NEITHER) {
        sp->Parameters.DeviceIoControl.Type3InputBuffer = io.In;
      } else {
        buffered = true;
      }
      break;
    case IRP_MJ_READ:
      sp->Parameters.Read.Length = io.OutLength;
      // The flag is read from the top device, not from the one that was opened, so a filter has to
      // carry the DO_BUFFERED_IO of the device below it. Without the flag the driver finds the
      // caller's memory in UserBuffer.
      buffered = (top->Flags & DO_BUFFERED_IO) != 0;
      break;
    case IRP_MJ_WRITE:
      sp->Parameters.Write.Length = io.InLength;
      buffered = (top->Flags & DO_BUFFERED_IO) != 0;
      break;
    default:
      break;
  }
  irp->UserBuffer = io.Out ? io.Out : io.In;
  if (buffered) {
    info->Buffered = true;
    // One buffer serves both directions, so it takes the larger length. With 16 bytes in and 64
    // out it is 64 bytes long: the first 16 hold the input and the other 48 the pattern. When both
    // lengths are zero no buffer is allocated.
    ULONG size = std::max(io.InLength, io.OutLength);
    if (size) {
      auto *buf = static_cast<UCHAR *>(std::malloc(size));
      std::memset(buf, kBufferPattern, size);
      if (io.In && io.InLength) std::memcpy(buf, io.In, io.InLength);
      irp->AssociatedIrp.SystemBuffer = buf;
    }
    irp->Flags = IRP_BUFFERED_IO | IRP_DEALLOCATE_BUFFER | (io.Out ? IRP_INPUT_OPERATION : 0);
  }
  // Captures the event by value and takes the rest from the IRP and its IrpInfo, because for an
  // overlapped request IssueUserIo may have returned long before this runs.
  info->OnTop = [event](PIRP done) {
    IrpInfo *i = IrpInfoOf(done);
    NTSTATUS status = done->IoStatus.Status;
    // An error on a request that never went pending is reported by the
    // return value alone: the status block and the event stay untouched.
    if (NT_ERROR(status) && !done->PendingReturned) {
      if (event) ReleaseEvent(event);
      return;
    }
    // NT_ERROR covers error severity alone, so a warning such as STATUS_BUFFER_OVERFLOW still
    // delivers its partial data.
    if (i->Buffered && !NT_ERROR(status) && i->OutBuffer && done->AssociatedIrp.SystemBuffer) {
      // Information comes from the driver and may exceed the caller's buffer: with 100 reported
      // and an output length of 24, 24 bytes are copied.
      ULONG_PTR n = std::min<ULONG_PTR>(done->IoStatus.Information, i->OriginalOutLength);
      std::memcpy(i->OutBuffer, done->AssociatedIrp.SystemBuffer, n);
    }
    // The data and the status block are written before either event is set, since a thread woken
    // by the event reads them at once.
    if (done->UserIosb) *done->UserIosb = done->IoStatus;
    if (event) {
      KeSetEvent(&event->Event, IO_NO_INCREMENT, FALSE);
      ReleaseEvent(event);
    }
    // The file object's own event serves synchronous requests, which wait on it below, and callers
    // that wait on the file handle itself.
    KeSetEvent(&done->Tail.Overlay.OriginalFileObject->Event, IO_NO_INCREMENT, FALSE);
  };
  ThreadIrp(irp);
  NTSTATUS status = IoCallDriver(top, irp);
  if (fi->Synchronous) {
    if (status == STATUS_PENDING) {
      KeWaitForSingleObject(&file->Event, Executive, UserMode, FALSE, nullptr);
      // OnTop stored the final status here before it signalled the file's event.
      status = IoStatusBlock->Status;
    }
    // Busy is cleared before Lock is set, so the woken thread finds the file free when it tests
    // again.
    file->Busy = 0;
    KeSetEvent(&file->Lock, IO_NO_INCREMENT, FALSE);
  }
  return status;
}

// Finds the header inside the object a handle names, or null when the handle is unknown or its
// kind cannot be waited on. Unlike FileOfHandle it asks HandleTableFor which table to search, so
// kernel handles work as well. A file handle stands for the file's completion event.
DISPATCHER_HEADER *WaitableOf(HANDLE h) {
  _EPROCESS::HandleEntry entry;
  if (!LookupHandle(HandleTableFor(h), h, &entry)) return nullptr;
  switch (entry.Type) {
    case Kind::Event: return &static_cast<EventObject *>(entry.Object)->Event.Header;
    case Kind::Thread: return &static_cast<PETHREAD>(entry.Object)->Header;
    case Kind::Process: return &static_cast<_EPROCESS *>(entry.Object)->Header;
    case Kind::File: return &static_cast<PFILE_OBJECT>(entry.Object)->Event.Header;
    case Kind::Mutant: return &static_cast<MutantObject *>(entry.Object)->Header;
    default: return nullptr;
  }
}

// Turns an NT timeout into 100-ns units since boot, the scale of g->Now. Negative values are
// relative: at Now 5,000,000 a timeout of -10,000,000 (one second) gives 15,000,000. Others are
// absolute system time: BootTime + 10,000,000 gives 10,000,000. Zero lands far in the past, so the
// deadline has already expired.
LONGLONG DeadlineOf(PLARGE_INTEGER timeout) {
  if (timeout->QuadPart < 0) return g->Now - timeout->QuadPart;
  return timeout->QuadPart - g->BootTime;
}

// Opens a file object on the device that `path` names and sends it the create request.
NTSTATUS OpenFileObject(const std::string &path, bool synchronous, KPROCESSOR_MODE mode,
                        PFILE_OBJECT *out) {
  NTSTATUS status;
  PDEVICE_OBJECT dev = ResolveDevicePath(path, &status);
  if (dev == nullptr) return status;
  // calloc matters here: fields not set below, Busy among them, must start at zero.
  auto file = static_cast<PFILE_OBJECT>(std::calloc(1, sizeof(FILE_OBJECT)));
  file->Type = kIoTypeFile;
  file->Size = sizeof(FILE_OBJECT);
  file->DeviceObject = dev;
  file->Flags = synchronous ? FO_SYNCHRONOUS_IO : 0;
  KeInitializeEvent(&file->Lock, SynchronizationEvent, FALSE);
  KeInitializeEvent(&file->Event, NotificationEvent, FALSE);
  auto fi = new FileInfo;
  fi->Object = file;
  // This first reference belongs to the handle the caller is about to count. HandleCount stays 0
  // here, and both callers set it to 1 once the open has succeeded.
  fi->RefCount = 1;
  fi->Synchronous = synchronous;
  fi->Process = Current()->Process;
  g->Files[file] = fi;
  // Create options carry the disposition in the top 8 bits and the option flags in the lower 24.
  // FILE_OPEN is 1, so this sends 0x01000000: open an existing object, with no flags.
  status = SendFileRequest(file, IRP_MJ_CREATE, mode, FILE_OPEN << 24);
  if (!NT_SUCCESS(status)) {
    // After a failed create the file was never open, so neither a cleanup nor a close request is
    // sent; the bookkeeping is just undone.
    g->Files.erase(file);
    delete fi;
    std::free(file);
    return status;
  }
  *out = file;
  return STATUS_SUCCESS;
}

}  // namespace

namespace ntsim::detail {

// Cleanup and close are separate moments. Cleanup goes out when the last handle closes, even with
// requests outstanding, so the driver can finish them; close follows when the last reference goes.
// The handle's reference is dropped after the cleanup request, which still needs the file object.
void CloseFileHandle(PFILE_OBJECT file) {
  FileInfo *fi = g->Files[file];
  if (--fi->HandleCount == 0 && !fi->CleanupSent) {
    fi->CleanupSent = true;
    SendFileRequest(file, IRP_MJ_CLEANUP, ModeOfCaller(), 0);
  }
  DereferenceFile(file);
}

void DereferenceFile(PFILE_OBJECT file) {
  FileInfo *fi = g->Files[file];
  if (--fi->RefCount > 0) return;
  // The close request goes out at PASSIVE_LEVEL; a last reference dropped
  // above it hands the close to the executive's worker.
  if (Current()->Irql > PASSIVE_LEVEL)
    QueueWork([file] { CloseFile(file); });
  else
    CloseFile(file);
}

// The item is queued before the signal, so the worker finds it when it wakes. The work later runs
// on the worker thread, not in the caller's context.
void QueueWork(std::function<void()> work) {
  g->WorkQueue.push_back(std::move(work));
  KeSetEvent(&g->WorkEvent, IO_NO_INCREMENT, FALSE);
}

// The event resets itself on each wake and does not count signals: two items queued before the
// worker runs give one wake. That is why the worker empties the whole queue before it waits again.
void StartWorker() {
  KeInitializeEvent(&g->WorkEvent, SynchronizationEvent, FALSE);
  g->Worker = CreateThreadObject(
      g->System,
      [] {
        for (;;) {
          KeWaitForSingleObject(&g->WorkEvent, Executive, KernelMode, FALSE, nullptr);
          while (!g->WorkQueue.empty()) {
            // Taken off the queue before it runs, because the work may wait or queue further
            // items, and the deque must be consistent by then.
            auto work = std::move(g->WorkQueue.front());
            g->WorkQueue.pop_front();
            work();
          }
          // Tested after the queue is empty, so work queued before StopWorker still runs.
          if (g->WorkerStop) return;
        }
      },
      "executive worker");
}

// The flag is set before the signal because the worker looks at it only after a wake. The join
// returns once the worker has drained its queue and ended.
void StopWorker() {
  g->WorkerStop = true;
  KeSetEvent(&g->WorkEvent, IO_NO_INCREMENT, FALSE);
  ntsim::JoinThread(g->Worker);
}

DISPATCHER_HEADER *WaitableObjectOf(HANDLE h) { return WaitableOf(h); }

}  // namespace ntsim::detail

extern "C" {

NTSTATUS NTAPI NtCreateFile(PHANDLE FileHandle, ACCESS_MASK DesiredAccess,
                            POBJECT_ATTRIBUTES ObjectAttributes, PIO_STATUS_BLOCK IoStatusBlock,
                            PLARGE_INTEGER AllocationSize, ULONG FileAttributes,
                            ULONG ShareAccess, ULONG CreateDisposition, ULONG CreateOptions,
                            PVOID EaBuffer, ULONG EaLength) {
  UNREFERENCED_PARAMETER(DesiredAccess);
  UNREFERENCED_PARAMETER(AllocationSize);
  UNREFERENCED_PARAMETER(FileAttributes);
  UNREFERENCED_PARAMETER(ShareAccess);
  UNREFERENCED_PARAMETER(CreateDisposition);
  UNREFERENCED_PARAMETER(EaBuffer);
  UNREFERENCED_PARAMETER(EaLength);
  RequireIrqlAtMost(PASSIVE_LEVEL, rule::kPassiveOnly);
  // Either option makes the file object synchronous, which is fixed at open time: IssueUserIo then
  // serves its requests one by one and returns their final status, never STATUS_PENDING from the
  // send.
  bool synchronous = (CreateOptions & (FILE_SYNCHRONOUS_IO_ALERT | FILE_SYNCHRONOUS_IO_NONALERT)) != 0;
  PFILE_OBJECT file = nullptr;
  NTSTATUS status =
      OpenFileObject(Narrow(ObjectAttributes->ObjectName), synchronous, ModeOfCaller(), &file);
  if (!NT_SUCCESS(status)) return status;
  // Pairs with the reference OpenFileObject set up: one handle, one reference, both dropped by
  // CloseFileHandle.
  g->Files[file]->HandleCount = 1;
  *FileHandle = InsertHandle(Current()->Process, Kind::File, file);
  if (IoStatusBlock) {
    IoStatusBlock->Status = STATUS_SUCCESS;
    IoStatusBlock->Information = FILE_OPENED;
  }
  return STATUS_SUCCESS;
}

NTSTATUS NTAPI NtDeviceIoControlFile(HANDLE FileHandle, HANDLE Event, PIO_APC_ROUTINE ApcRoutine,
                                     PVOID ApcContext, PIO_STATUS_BLOCK IoStatusBlock,
                                     ULONG IoControlCode, PVOID InputBuffer,
                                     ULONG InputBufferLength, PVOID OutputBuffer,
                                     ULONG OutputBufferLength) {
  // APC arguments are ignored here and in the read and write services; completion is reported
  // through the event, the status block and the file's own event.
  UNREFERENCED_PARAMETER(ApcRoutine);
  UNREFERENCED_PARAMETER(ApcContext);
  UserIo io{IRP_MJ_DEVICE_CONTROL, IoControlCode, InputBuffer, InputBufferLength, OutputBuffer,
            OutputBufferLength};
  return IssueUserIo(FileHandle, Event, IoStatusBlock, io);
}

NTSTATUS NTAPI NtReadFile(HANDLE FileHandle, HANDLE Event, PIO_APC_ROUTINE ApcRoutine,
                          PVOID ApcContext, PIO_STATUS_BLOCK IoStatusBlock, PVOID Buffer,
                          ULONG Length, PLARGE_INTEGER ByteOffset, PULONG Key) {
  UNREFERENCED_PARAMETER(ApcRoutine);
  UNREFERENCED_PARAMETER(ApcContext);
  // Offsets and keys do not reach the driver: its stack location carries the length alone.
  UNREFERENCED_PARAMETER(ByteOffset);
  UNREFERENCED_PARAMETER(Key);
  UserIo io{IRP_MJ_READ, 0, nullptr, 0, Buffer, Length};
  return IssueUserIo(FileHandle, Event, IoStatusBlock, io);
}

NTSTATUS NTAPI NtWriteFile(HANDLE FileHandle, HANDLE Event, PIO_APC_ROUTINE ApcRoutine,
                           PVOID ApcContext, PIO_STATUS_BLOCK IoStatusBlock, PVOID Buffer,
                           ULONG Length, PLARGE_INTEGER ByteOffset, PULONG Key) {
  UNREFERENCED_PARAMETER(ApcRoutine);
  UNREFERENCED_PARAMETER(ApcContext);
  UNREFERENCED_PARAMETER(ByteOffset);
  UNREFERENCED_PARAMETER(Key);
  UserIo io{IRP_MJ_WRITE, 0, Buffer, Length, nullptr, 0};
  return IssueUserIo(FileHandle, Event, IoStatusBlock, io);
}

NTSTATUS NTAPI NtFlushBuffersFile(HANDLE FileHandle, PIO_STATUS_BLOCK IoStatusBlock) {
  UserIo io{IRP_MJ_FLUSH_BUFFERS};
  return IssueUserIo(FileHandle, nullptr, IoStatusBlock, io);
}

NTSTATUS NTAPI NtCancelIoFile(HANDLE FileHandle, PIO_STATUS_BLOCK IoStatusBlock) {
  PFILE_OBJECT file = FileOfHandle(FileHandle);
  if (file == nullptr) return STATUS_INVALID_HANDLE;
  // Cancels what the calling thread has issued on this file object.
  std::vector<PIRP> mine;
  // The matches are collected first, since cancelling can complete a request and take it off
  // IrpList, which would break a loop running over that list.
  for (PIRP irp : Current()->IrpList)
    if (irp->Tail.Overlay.OriginalFileObject == file) mine.push_back(irp);
  for (PIRP irp : mine) IoCancelIrp(irp);
  if (IoStatusBlock) {
    IoStatusBlock->Status = STATUS_SUCCESS;
    IoStatusBlock->Information = 0;
  }
  return STATUS_SUCCESS;
}

NTSTATUS NTAPI NtClose(HANDLE Handle) {
  _EPROCESS::HandleEntry entry;
  // The handle leaves the table before the object is released. Cleanup may wait, and a thread
  // running meanwhile can then neither use nor close the same handle.
  if (!RemoveHandle(Current()->Process, Handle, &entry)) return STATUS_INVALID_HANDLE;
  switch (entry.Type) {
    case Kind::File: CloseFileHandle(static_cast<PFILE_OBJECT>(entry.Object)); break;
    case Kind::Event: ReleaseEvent(static_cast<EventObject *>(entry.Object)); break;
    case Kind::Mutant: ReleaseMutantHandle(static_cast<MutantObject *>(entry.Object)); break;
    default: break;
  }
  return STATUS_SUCCESS;
}

NTSTATUS NTAPI NtCreateEvent(PHANDLE EventHandle, ACCESS_MASK DesiredAccess,
                             POBJECT_ATTRIBUTES ObjectAttributes, EVENT_TYPE EventType,
                             BOOLEAN InitialState) {
  UNREFERENCED_PARAMETER(DesiredAccess);
  std::string name;
  // A missing or empty name makes an unnamed event, which skips the directory altogether.
  if (ObjectAttributes && ObjectAttributes->ObjectName && ObjectAttributes->ObjectName->Length) {
    void *existing = nullptr;
    NTSTATUS status = FindNamedObject(ObjectAttributes, Kind::Event, &existing, &name);
    if (NT_SUCCESS(status)) {
      // The existing event, as it is: the type and state asked for do not apply.
      static_cast<EventObject *>(existing)->Refs++;
      *EventHandle = InsertHandle(Current()->Process, Kind::Event, existing);
      // This status is informational, so NT_SUCCESS accepts it; the caller has a usable handle and
      // can still tell that it did not create the event.
      return STATUS_OBJECT_NAME_EXISTS;
    }
    // Not-found is the one failure that leads on to creation, and `name` then already holds the
    // directory key. A kind mismatch or a bad path goes back to the caller.
    if (status != STATUS_OBJECT_NAME_NOT_FOUND) return status;
  }
  auto *e = new EventObject;
  KeInitializeEvent(&e->Event, EventType, InitialState);
  // Kept in the object so that ReleaseEvent can find the directory entry again. The initial Refs
  // of 1 belongs to the handle inserted below.
  e->Name = name;
  if (!name.empty()) InsertNamedObject(name, Kind::Event, e);
  *EventHandle = InsertHandle(Current()->Process, Kind::Event, e);
  return STATUS_SUCCESS;
}

NTSTATUS NTAPI NtOpenEvent(PHANDLE EventHandle, ACCESS_MASK DesiredAccess,
                           POBJECT_ATTRIBUTES ObjectAttributes) {
  UNREFERENCED_PARAMETER(DesiredAccess);
  if (!ObjectAttributes || !ObjectAttributes->ObjectName || !ObjectAttributes->ObjectName->Length)
    return STATUS_OBJECT_NAME_INVALID;
  void *object = nullptr;
  std::string name;
  NTSTATUS status = FindNamedObject(ObjectAttributes, Kind::Event, &object, &name);
  if (!NT_SUCCESS(status)) return status;
  // Each handle owns one reference, which NtClose gives back through ReleaseEvent.
  static_cast<EventObject *>(object)->Refs++;
  *EventHandle = InsertHandle(Current()->Process, Kind::Event, object);
  return STATUS_SUCCESS;
}

NTSTATUS NTAPI NtSetEvent(HANDLE EventHandle, PLONG PreviousState) {
  _EPROCESS::HandleEntry entry;
  if (!LookupHandle(Current()->Process, EventHandle, &entry) || entry.Type != Kind::Event)
    return STATUS_INVALID_HANDLE;
  LONG prev = KeSetEvent(&static_cast<EventObject *>(entry.Object)->Event, IO_NO_INCREMENT, FALSE);
  if (PreviousState) *PreviousState = prev;
  return STATUS_SUCCESS;
}

NTSTATUS NTAPI NtResetEvent(HANDLE EventHandle, PLONG PreviousState) {
  _EPROCESS::HandleEntry entry;
  if (!LookupHandle(Current()->Process, EventHandle, &entry) || entry.Type != Kind::Event)
    return STATUS_INVALID_HANDLE;
  LONG prev = KeResetEvent(&static_cast<EventObject *>(entry.Object)->Event);
  if (PreviousState) *PreviousState = prev;
  return STATUS_SUCCESS;
}

NTSTATUS NTAPI NtWaitForMultipleObjects(ULONG Count, HANDLE *Handles, WAIT_TYPE WaitType,
                                        BOOLEAN Alertable, PLARGE_INTEGER Timeout) {
  UNREFERENCED_PARAMETER(Alertable);
  RequireIrqlAtMost(PASSIVE_LEVEL, rule::kPassiveOnly);
  std::vector<DISPATCHER_HEADER *> objects;
  // All handles are resolved before the wait starts, so one bad handle fails the call without
  // consuming a signal from the others.
  for (ULONG i = 0; i < Count; ++i) {
    DISPATCHER_HEADER *o = WaitableOf(Handles[i]);
    if (o == nullptr) return STATUS_INVALID_HANDLE;
    objects.push_back(o);
  }
  // A null Timeout passes no deadline at all, which is a wait without limit and differs from a
  // timeout of zero.
  LONGLONG deadline = 0;
  if (Timeout) deadline = DeadlineOf(Timeout);
  return WaitObjects(std::move(objects), WaitType, Timeout ? &deadline : nullptr,
                     "a wait of a user program");
}

NTSTATUS NTAPI NtWaitForSingleObject(HANDLE Handle, BOOLEAN Alertable, PLARGE_INTEGER Timeout) {
  return NtWaitForMultipleObjects(1, &Handle, WaitAny, Alertable, Timeout);
}

NTSTATUS NTAPI IoGetDeviceObjectPointer(PUNICODE_STRING ObjectName, ACCESS_MASK DesiredAccess,
                                        PFILE_OBJECT *FileObject, PDEVICE_OBJECT *DeviceObject) {
  UNREFERENCED_PARAMETER(DesiredAccess);
  PFILE_OBJECT file = nullptr;
  NTSTATUS status = OpenFileObject(Narrow(ObjectName), false, KernelMode, &file);
  if (!NT_SUCCESS(status)) return status;
  // As on Windows: the handle is closed at once, so the cleanup request
  // goes out now, and the caller keeps a reference to the file object.
  FileInfo *fi = g->Files[file];
  // Traced: HandleCount is 1 and RefCount goes from 1 to 2. CloseFileHandle brings HandleCount to
  // 0, sends the cleanup and lowers RefCount to 1. That remaining reference is the caller's, and
  // the close request waits until it is dropped.
  fi->HandleCount = 1;
  fi->RefCount++;
  CloseFileHandle(file);
  *FileObject = file;
  *DeviceObject = TopOf(file->DeviceObject);
  return STATUS_SUCCESS;
}

}  // extern "C"
