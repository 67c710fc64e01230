// The padport substitute, written as a kernel driver of the simulated machine.
#include "padport_sim.h"

#include <kbdmou.h>

#include <cstring>
#include <deque>

namespace padport {

// Hold state and mouse data of one port. HoldArmed means a request is still awaited; Held means
// one is blocked in Dispatch now.
struct Port::Private {
  KEVENT HoldEvent;
  UCHAR HoldMajor = 0;
  bool HoldArmed = false;
  bool Held = false;
  CONNECT_DATA Connect{};
  KDPC Dpc;
  std::vector<MOUSE_INPUT_DATA> Queue;
};

namespace {

// Only a pointer back to the Port, which g_state owns. The Port therefore outlives its device
// object, and a test can still read it after removal.
struct PortExtension {
  Port *Owner;
};

struct PeerState {
  std::vector<std::unique_ptr<Port>> Ports;
  std::vector<std::unique_ptr<Port::Private>> Inners;
  Script NextScript;
  PETHREAD Thread = nullptr;
  std::deque<std::function<void()>> Work;
  KEVENT WorkEvent;
  bool Stopping = false;
};
PeerState *g_state = nullptr;

Port *OwnerOf(PDEVICE_OBJECT dev) { return static_cast<PortExtension *>(dev->DeviceExtension)->Owner; }

// The work goes in before the signal, so the woken thread finds it.
void QueueWork(std::function<void()> work) {
  g_state->Work.push_back(std::move(work));
  KeSetEvent(&g_state->WorkEvent, IO_NO_INCREMENT, FALSE);
}

VOID NTAPI WorkThread(PVOID) {
  for (;;) {
    KeWaitForSingleObject(&g_state->WorkEvent, Executive, KernelMode, FALSE, nullptr);
    // Several signals can merge into one while the thread is busy, so each wake empties the whole
    // queue. An item is taken out before it runs, which lets it queue further work.
    while (!g_state->Work.empty()) {
      auto work = std::move(g_state->Work.front());
      g_state->Work.pop_front();
      work();
    }
    // Checked only once the queue is empty, so work queued before Stop is still carried out.
    if (g_state->Stopping) return;
  }
}

// Hands the records the packet routine passed up to the mouse class driver.
VOID NTAPI ReportDpc(PKDPC, PVOID context, PVOID, PVOID) {
  Port *port = static_cast<Port *>(context);
  auto &queue = port->Inner->Queue;
  // Until a class driver has connected there is nobody to call, and the records are dropped
  // instead of being kept for later.
  if (queue.empty() || port->Inner->Connect.ClassService == nullptr) {
    queue.clear();
    return;
  }
  std::vector<MOUSE_INPUT_DATA> records;
  // Empties the shared queue before the callback, so a record added during the call waits for the
  // next DPC and the array being read does not move.
  records.swap(queue);
  ULONG consumed = 0;
  auto service = reinterpret_cast<PSERVICE_CALLBACK_ROUTINE>(port->Inner->Connect.ClassService);
  // The second pointer is one past the last record: with three records the callback gets data()
  // and data() + 3.
  service(port->Inner->Connect.ClassDeviceObject, records.data(), records.data() + records.size(),
          &consumed);
}

// The caller must not touch the request after this; the status is returned from the parameter for
// that reason.
NTSTATUS Complete(PIRP irp, NTSTATUS status, ULONG_PTR information) {
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = information;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

NTSTATUS AnswerVersion(Port *port, PIRP irp) {
  PIO_STACK_LOCATION sp = IoGetCurrentIrpStackLocation(irp);
  auto *out = static_cast<InterfaceVersion *>(irp->AssociatedIrp.SystemBuffer);
  if (sp->Parameters.DeviceIoControl.OutputBufferLength < sizeof(InterfaceVersion))
    return Complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
  switch (port->Answers.VersionAnswer) {
    case Script::Version::V2_0: *out = {2, 0}; return Complete(irp, STATUS_SUCCESS, 2);
    case Script::Version::V1_0: *out = {1, 0}; return Complete(irp, STATUS_SUCCESS, 2);
    case Script::Version::V2_1: *out = {2, 1}; return Complete(irp, STATUS_SUCCESS, 2);
    case Script::Version::Fail: return Complete(irp, STATUS_NOT_SUPPORTED, 0);
    // Succeeds but reports zero bytes, where the version answers report 2, so a client can tell
    // the cases apart only by the byte count.
    case Script::Version::NoData: return Complete(irp, STATUS_SUCCESS, 0);
    case Script::Version::PendingV2_0:
      // Marked before it is queued, because the worker may complete the request as soon as it has
      // it. From then on it belongs to the worker.
      IoMarkIrpPending(irp);
      QueueWork([irp] {
        *static_cast<InterfaceVersion *>(irp->AssociatedIrp.SystemBuffer) = {2, 0};
        Complete(irp, STATUS_SUCCESS, 2);
      });
      return STATUS_PENDING;
  }
  return Complete(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
}

NTSTATUS InternalIoctl(Port *port, PIRP irp) {
  PIO_STACK_LOCATION sp = IoGetCurrentIrpStackLocation(irp);
  switch (sp->Parameters.DeviceIoControl.IoControlCode) {
    case IOCTL_PORT_GET_VERSION:
      return AnswerVersion(port, irp);
    case IOCTL_PORT_REGISTER:
      if (sp->Parameters.DeviceIoControl.InputBufferLength < sizeof(ULONG))
        return Complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
      // The routine's address travels as a 32-bit value in the buffer. Announce, Suspend and
      // Remove call through it.
      port->Registered = reinterpret_cast<PORT_REQUEST_ROUTINE>(
          *static_cast<PULONG>(irp->AssociatedIrp.SystemBuffer));
      return Complete(irp, STATUS_SUCCESS, 0);
    case IOCTL_INTERNAL_MOUSE_CONNECT:
      port->Inner->Connect =
          *static_cast<PCONNECT_DATA>(sp->Parameters.DeviceIoControl.Type3InputBuffer);
      return Complete(irp, STATUS_SUCCESS, 0);
    default:
      return Complete(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
  }
}

NTSTATUS NTAPI StartDone(PDEVICE_OBJECT, PIRP, PVOID context) {
  KeSetEvent(static_cast<PKEVENT>(context), IO_NO_INCREMENT, FALSE);
  // Stops the completion here, so that Pnp gets the request back and can complete it itself with
  // the scripted answer.
  return STATUS_MORE_PROCESSING_REQUIRED;
}

NTSTATUS Pnp(Port *port, PIRP irp) {
  PIO_STACK_LOCATION sp = IoGetCurrentIrpStackLocation(irp);
  if (sp->MinorFunction == IRP_MN_START_DEVICE) {
    KEVENT event;
    KeInitializeEvent(&event, NotificationEvent, FALSE);
    IoCopyCurrentIrpStackLocationToNext(irp);
    IoSetCompletionRoutine(irp, StartDone, &event, TRUE, TRUE, TRUE);
    // The drivers below start first. The completion routine sets the event in either case, but
    // only a pending call has to be waited for.
    if (IoCallDriver(port->Lower, irp) == STATUS_PENDING)
      KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, nullptr);
    if (port->Answers.StartAnswer == Script::Start::Immediate)
      return Complete(irp, irp->IoStatus.Status, 0);
    // Finishes the start later, from padport's own thread.
    IoMarkIrpPending(irp);
    // Replaces the status from below: PendingSuccess always gives STATUS_SUCCESS, and
    // PendingFailure gives StartFailure, by default STATUS_DEVICE_NOT_READY.
    NTSTATUS final = port->Answers.StartAnswer == Script::Start::PendingSuccess
                         ? STATUS_SUCCESS
                         : port->Answers.StartFailure;
    QueueWork([irp, final] { Complete(irp, final, 0); });
    return STATUS_PENDING;
  }
  if (sp->MinorFunction == IRP_MN_REMOVE_DEVICE) {
    port->Removed = true;
    IoSkipCurrentIrpStackLocation(irp);
    // The removal goes down while the device is still attached; only afterwards is it detached and
    // deleted.
    NTSTATUS status = IoCallDriver(port->Lower, irp);
    IoDetachDevice(port->Lower);
    IoDeleteDevice(port->Self);
    return status;
  }
  IoSkipCurrentIrpStackLocation(irp);
  return IoCallDriver(port->Lower, irp);
}

NTSTATUS NTAPI Dispatch(PDEVICE_OBJECT dev, PIRP irp) {
  Port *port = OwnerOf(dev);
  PIO_STACK_LOCATION sp = IoGetCurrentIrpStackLocation(irp);
  UCHAR major = sp->MajorFunction;
  bool ioctl = major == IRP_MJ_DEVICE_CONTROL || major == IRP_MJ_INTERNAL_DEVICE_CONTROL;
  // Logged before any hold, so a held request already shows in Requests. The control code is read
  // only for the two control majors, since the parameters are a union; others log 0.
  port->Requests.push_back(
      {major, sp->MinorFunction, ioctl ? sp->Parameters.DeviceIoControl.IoControlCode : 0});
  if (port->Inner->HoldArmed && port->Inner->HoldMajor == major) {
    // Disarmed before blocking, so exactly one request is held and later ones of the same major
    // pass.
    port->Inner->HoldArmed = false;
    port->Inner->Held = true;
    KeWaitForSingleObject(&port->Inner->HoldEvent, Executive, KernelMode, FALSE, nullptr);
    port->Inner->Held = false;
  }
  switch (major) {
    case IRP_MJ_CREATE:
    case IRP_MJ_CLOSE:
    case IRP_MJ_CLEANUP:
      return Complete(irp, STATUS_SUCCESS, 0);
    case IRP_MJ_INTERNAL_DEVICE_CONTROL:
      return InternalIoctl(port, irp);
    case IRP_MJ_PNP:
      return Pnp(port, irp);
    case IRP_MJ_POWER:
      // Lets the power manager send the next power request; it has to come before this one's stack
      // location is skipped.
      PoStartNextPowerIrp(irp);
      IoSkipCurrentIrpStackLocation(irp);
      return PoCallDriver(port->Lower, irp);
    default:
      return Complete(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
  }
}

NTSTATUS NTAPI AddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT pdo) {
  PDEVICE_OBJECT dev = nullptr;
  const Script &script = g_state->NextScript;
  NTSTATUS status = IoCreateDevice(driver, sizeof(PortExtension), nullptr, script.DeviceType,
                                   script.Characteristics, FALSE, &dev);
  if (!NT_SUCCESS(status)) return status;
  auto port = std::make_unique<Port>();
  auto inner = std::make_unique<Port::Private>();
  // A copy, so a later SetNextScript does not change this port. NextScript itself stays, and
  // further stacks use it until it is replaced.
  port->Answers = script;
  port->Self = dev;
  port->Inner = inner.get();
  KeInitializeEvent(&inner->HoldEvent, SynchronizationEvent, FALSE);
  KeInitializeDpc(&inner->Dpc, ReportDpc, port.get());
  static_cast<PortExtension *>(dev->DeviceExtension)->Owner = port.get();
  port->Lower = IoAttachDeviceToDeviceStack(dev, pdo);
  dev->Flags |= script.Flags;
  // A driver must clear this bit itself for devices made in AddDevice; while it is set, the device
  // cannot be opened or attached to.
  dev->Flags &= ~ULONG(DO_DEVICE_INITIALIZING);
  // Moving the owner leaves the Port where it is, so the pointers already given to the DPC and the
  // extension stay valid.
  g_state->Ports.push_back(std::move(port));
  g_state->Inners.push_back(std::move(inner));
  return STATUS_SUCCESS;
}

NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING) {
  for (auto &f : driver->MajorFunction) f = Dispatch;
  driver->DriverExtension->AddDevice = AddDevice;
  KeInitializeEvent(&g_state->WorkEvent, SynchronizationEvent, FALSE);
  HANDLE thread;
  NTSTATUS status = PsCreateSystemThread(&thread, THREAD_ALL_ACCESS, nullptr, nullptr, nullptr,
                                         WorkThread, nullptr);
  if (!NT_SUCCESS(status)) return status;
  PVOID object = nullptr;
  // Turns the handle into a referenced thread object, which Stop can wait on after the handle is
  // closed.
  ObReferenceObjectByHandle(thread, THREAD_ALL_ACCESS, nullptr, KernelMode, &object, nullptr);
  g_state->Thread = static_cast<PETHREAD>(object);
  ZwClose(thread);
  return STATUS_SUCCESS;
}

PortRequest MakeRequest(USHORT op, USHORT subOp, const Device *d) {
  PortRequest r{};
  r.Op = op;
  r.SubOp = subOp;
  r.DeviceCode = d->Spec.DeviceCode;
  r.Port = d->Spec.Port;
  r.Firmware = d->Spec.Firmware;
  r.Context = d->Context;
  r.PacketRoutine = d->PacketRoutine;
  return r;
}

void Announce(Port *port, Device *d) {
  if (port->Registered == nullptr) {
    d->ArrivalStatus = STATUS_NO_SUCH_DEVICE;  // padfilter never registered here
    return;
  }
  PortRequest r = MakeRequest(PORT_OP_ARRIVAL, d->Spec.SubOp, d);
  // Starts from zero so that a repeated arrival does not present the earlier context and routine;
  // whatever the routine fills in is stored below.
  r.Context = 0;
  r.PacketRoutine = 0;
  d->ArrivalStatus = port->Registered(&r);
  d->Context = r.Context;
  d->PacketRoutine = r.PacketRoutine;
}

}  // namespace

PortPacket ToPortPacket(const Packet &p) {
  PortPacket pp;
  // Clears the fields that are not copied, so the packet routine reads zeros there.
  std::memset(&pp, 0, sizeof pp);
  pp.X = p.X;
  pp.Y = p.Y;
  pp.Z = p.Z;
  pp.Wheel = p.Wheel;
  std::memcpy(pp.Button, p.Buttons, sizeof pp.Button);
  return pp;
}

Device *Port::Arrive(const DeviceSpec &spec) {
  auto d = std::make_unique<Device>();
  d->Spec = spec;
  Device *raw = d.get();
  Devices.push_back(std::move(d));
  // Only queued here: the returned device keeps STATUS_PENDING until padport's thread has run.
  QueueWork([this, raw] { Announce(this, raw); });
  return raw;
}

void Port::ArriveAgain(Device *device) {
  // Makes Arrived() false until the new answer is in, even though the old routine address is still
  // stored.
  device->ArrivalStatus = STATUS_PENDING;
  QueueWork([this, device] { Announce(this, device); });
}

void Port::Suspend(Device *device) {
  QueueWork([this, device] {
    if (Registered == nullptr) return;
    PortRequest r = MakeRequest(PORT_OP_CHANGE, PORT_CHANGE_SUSPENDED, device);
    // Unlike Remove, this keeps the device's context and packet routine as they were.
    device->LastChangeStatus = Registered(&r);
  });
}

void Port::Remove(Device *device) {
  QueueWork([this, device] {
    if (Registered == nullptr) return;
    PortRequest r = MakeRequest(PORT_OP_CHANGE, PORT_CHANGE_REMOVED, device);
    device->LastChangeStatus = Registered(&r);
    // Takes back what the routine left in the request; a routine set to 0 makes Send skip the
    // call.
    device->Context = r.Context;
    device->PacketRoutine = r.PacketRoutine;
  });
}

PacketResult Port::Send(Device *device, const Packet &packet, KIRQL level) {
  KIRQL old;
  // The level must not be below the current one, as KeRaiseIrql can only go up.
  KeRaiseIrql(level, &old);
  PortPacket pp = ToPortPacket(packet);
  MOUSE_INPUT_DATA record;
  // A known pattern, compared with its copy after the call, shows whether the routine wrote to the
  // record.
  std::memset(&record, 0xA5, sizeof record);
  MOUSE_INPUT_DATA before = record;
  PacketResult result;
  if (device->PacketRoutine != 0) {
    auto routine = reinterpret_cast<PORT_PACKET_ROUTINE>(device->PacketRoutine);
    result.Returned = routine(reinterpret_cast<PVOID>(device->Context), &pp, &record);
  }
  result.RecordUntouched = std::memcmp(&record, &before, sizeof record) == 0;
  result.Record = record;
  // Only a return of exactly 1 passes the record up. At the default DISPATCH_LEVEL the DPC cannot
  // run before the level is lowered, so several records may gather for one run.
  if (result.Returned == 1) {
    Inner->Queue.push_back(record);
    KeInsertQueueDpc(&Inner->Dpc, nullptr, nullptr);
  }
  KeLowerIrql(old);
  return result;
}

void Port::HoldNext(UCHAR major) {
  // There is one slot, so a second call before a match replaces the first.
  Inner->HoldMajor = major;
  Inner->HoldArmed = true;
}

// The event remembers a signal nobody waits for, so a Release made too early lets the next held
// request straight through.
void Port::Release() { KeSetEvent(&Inner->HoldEvent, IO_NO_INCREMENT, FALSE); }

bool Port::Holding() const { return Inner->Held; }

void Install() {
  // An earlier padport thread must have ended through Stop by now, since it reads this state. The
  // driver's entry point needs the new state, so this comes before padport is loaded.
  delete g_state;
  g_state = new PeerState;
  ntsim::RegisterBuiltInImage("padport.sys", DriverEntry);
}

void SetNextScript(const Script &script) { g_state->NextScript = script; }

Port *PortOfNode(ntsim::DevNode *node) {
  for (auto &p : g_state->Ports)
    if (p->Lower == ntsim::PhysicalDevice(node)) return p.get();
  return nullptr;
}

void Stop() {
  if (g_state == nullptr || g_state->Thread == nullptr) return;
  // Set before the signal, so the thread sees it on waking. Clearing Thread at the end makes a
  // second Stop return at once, while the ports stay readable.
  g_state->Stopping = true;
  KeSetEvent(&g_state->WorkEvent, IO_NO_INCREMENT, FALSE);
  KeWaitForSingleObject(g_state->Thread, Executive, KernelMode, FALSE, nullptr);
  g_state->Thread = nullptr;
}

}  // namespace padport
