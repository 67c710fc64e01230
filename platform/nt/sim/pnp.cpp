// The plug-and-play and power managers, and the root bus whose physical
// devices the pointing-device stacks are built on.
#include <algorithm>

#include "core.h"

using namespace ntsim;
using namespace ntsim::detail;

// Keeps simulated device nodes, builds driver stacks on their physical devices and sends requests
// down those stacks. CreateRootBus has to run before CreateDevNode, because g_rootDriver owns the
// physical devices. AddDeviceToNode lets a driver attach, then the senders start at the top of the
// AttachedDevice chain and SendAndWait blocks until the request completes. A request forwarded all
// the way down ends in RootDispatch. A removed node stays in g_nodes, so its DevNode pointer holds
// until ReleaseDevNodes.
struct ntsim::DevNode {
  std::string Name;
  PDEVICE_OBJECT Pdo = nullptr;
  bool Removed = false;
};

namespace {

std::vector<std::unique_ptr<DevNode>> g_nodes;
PDRIVER_OBJECT g_rootDriver = nullptr;

NTSTATUS NTAPI RootDispatch(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
  UNREFERENCED_PARAMETER(DeviceObject);
  PIO_STACK_LOCATION sp = IoGetCurrentIrpStackLocation(Irp);
  // Starts from the status already in the request, so an unhandled plug-and-play minor completes
  // with what the drivers above left there, or SendAndWait's STATUS_NOT_SUPPORTED if none changed
  // it.
  NTSTATUS status = Irp->IoStatus.Status;
  switch (sp->MajorFunction) {
    case IRP_MJ_PNP:
      switch (sp->MinorFunction) {
        case IRP_MN_START_DEVICE:
        case IRP_MN_REMOVE_DEVICE:
        case IRP_MN_QUERY_REMOVE_DEVICE:
        case IRP_MN_CANCEL_REMOVE_DEVICE:
        case IRP_MN_STOP_DEVICE:
        case IRP_MN_QUERY_STOP_DEVICE:
        case IRP_MN_CANCEL_STOP_DEVICE:
        case IRP_MN_SURPRISE_REMOVAL:
          status = STATUS_SUCCESS;
          break;
        default:
          break;  // a bus driver leaves requests it does not handle as they are
      }
      break;
    case IRP_MJ_POWER:
      PoStartNextPowerIrp(Irp);
      status = STATUS_SUCCESS;
      break;
    case IRP_MJ_CREATE:
    case IRP_MJ_CLOSE:
    case IRP_MJ_CLEANUP:
      status = STATUS_SUCCESS;
      break;
    default:
      status = STATUS_INVALID_DEVICE_REQUEST;
      break;
  }
  // The request may be gone once IoCompleteRequest returns, so the function returns its local copy
  // of the status.
  Irp->IoStatus.Status = status;
  IoCompleteRequest(Irp, IO_NO_INCREMENT);
  return status;
}

// Walks the chain on every call, so a device attached since the last request is included. With
// nothing attached the result is the Pdo itself.
PDEVICE_OBJECT Top(DevNode *node) {
  PDEVICE_OBJECT dev = node->Pdo;
  while (dev->AttachedDevice) dev = dev->AttachedDevice;
  return dev;
}

// Sends one plug-and-play or power request to the top of the stack and waits.
NTSTATUS SendAndWait(PDEVICE_OBJECT top, UCHAR major, UCHAR minor, IrpOrigin origin,
                     POWER_STATE_TYPE type = SystemPowerState, POWER_STATE state = {}) {
  RequireIrqlAtMost(PASSIVE_LEVEL, rule::kPassiveOnly);
  PIRP irp = NewIrp(top->StackSize, origin);
  irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
  irp->RequestorMode = KernelMode;
  IrpInfo *info = IrpInfoOf(irp);
  info->OriginalMajor = major;
  // STATUS_PENDING here means that OnTop has not run yet.
  NTSTATUS result = STATUS_PENDING;
  KEVENT done;
  KeInitializeEvent(&done, NotificationEvent, FALSE);
  // The callback holds references to locals of this frame, so the function must not return before
  // it has run.
  info->OnTop = [&result, &done](PIRP i) {
    result = i->IoStatus.Status;
    KeSetEvent(&done, IO_NO_INCREMENT, FALSE);
  };
  PIO_STACK_LOCATION sp = IoGetNextIrpStackLocation(irp);
  sp->MajorFunction = major;
  sp->MinorFunction = minor;
  if (major == IRP_MJ_POWER) {
    sp->Parameters.Power.Type = type;
    sp->Parameters.Power.State = state;
  }
  NTSTATUS status = major == IRP_MJ_POWER ? PoCallDriver(top, irp) : IoCallDriver(top, irp);
  // Waits also when a driver returned another status but the request is still open. The
  // notification event stays set, so a completion that comes before the wait is not lost.
  if (status == STATUS_PENDING || result == STATUS_PENDING)
    KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
  // The final status counts, not the dispatch return: a driver may return STATUS_PENDING and
  // complete later with STATUS_SUCCESS.
  return result;
}

}  // namespace

namespace ntsim::detail {

void CreateRootBus() {
  auto drv = std::make_unique<DRIVER_OBJECT>();
  *drv = {};
  drv->Type = 4;
  drv->Size = sizeof(DRIVER_OBJECT);
  for (auto &f : drv->MajorFunction) f = RootDispatch;
  // Only a borrowed pointer; g->Drivers owns the object, and moving the unique_ptr does not change
  // its address.
  g_rootDriver = drv.get();
  g->Drivers.push_back(std::move(drv));
}

// The root bus's devices that were never removed go with the machine.
void ReleaseDevNodes() {
  if (g_rootDriver) DeleteRemainingDevices(g_rootDriver);
  g_nodes.clear();
  g_rootDriver = nullptr;
}

DevNode *DevNodeOfPdo(PDEVICE_OBJECT pdo) {
  for (auto &n : g_nodes)
    if (n->Pdo == pdo) return n.get();
  return nullptr;
}

}  // namespace ntsim::detail

namespace ntsim {

DevNode *CreateDevNode(const std::string &name) {
  auto node = std::make_unique<DevNode>();
  node->Name = name;
  // A physical device has a name; opening it reaches the top of its stack.
  std::vector<WCHAR> wide;
  // Spaces become underscores in the device name only: "My Mouse" gives \Device\My_Mouse, while
  // node->Name keeps the space.
  for (char c : "\\Device\\" + name) wide.push_back(WCHAR(c == ' ' ? '_' : c));
  wide.push_back(0);
  UNICODE_STRING pdoName;
  // pdoName points into wide, which must therefore stay alive and unchanged until IoCreateDevice
  // returns.
  RtlInitUnicodeString(&pdoName, wide.data());
  PDEVICE_OBJECT pdo = nullptr;
  IoCreateDevice(g_rootDriver, 0, &pdoName, FILE_DEVICE_BUS_EXTENDER, FILE_DEVICE_SECURE_OPEN,
                 FALSE, &pdo);
  pdo->Flags |= DO_BUS_ENUMERATED_DEVICE | DO_POWER_PAGABLE;
  // A device created outside DriverEntry must have this flag cleared by its creator, or other
  // devices cannot attach to it.
  pdo->Flags &= ~ULONG(DO_DEVICE_INITIALIZING);
  node->Pdo = pdo;
  // The vector holds pointers, so a DevNode keeps its address when the vector grows.
  g_nodes.push_back(std::move(node));
  return g_nodes.back().get();
}

// Loads the driver on first use. Call it in stack order, lowest driver first, since AddDevice
// normally attaches above whatever is already there.
NTSTATUS AddDeviceToNode(DevNode *node, const std::string &service) {
  PDRIVER_OBJECT driver = FindDriver(service);
  if (driver == nullptr) {
    NTSTATUS status = LoadDriver(service + ".sys", &driver);
    if (!NT_SUCCESS(status)) return status;
  }
  if (driver->DriverExtension->AddDevice == nullptr) return STATUS_INVALID_DEVICE_REQUEST;
  return driver->DriverExtension->AddDevice(driver, node->Pdo);
}

NTSTATUS StartDevNode(DevNode *node) {
  return SendAndWait(Top(node), IRP_MJ_PNP, IRP_MN_START_DEVICE, IrpOrigin::PnpRequest);
}

// The request goes first because the drivers above detach while handling it; only then is the Pdo
// deleted, whatever the status. Pdo is not cleared, so send nothing to the node afterwards.
NTSTATUS RemoveDevNode(DevNode *node) {
  NTSTATUS status = SendAndWait(Top(node), IRP_MJ_PNP, IRP_MN_REMOVE_DEVICE, IrpOrigin::PnpRequest);
  node->Removed = true;
  IoDeleteDevice(node->Pdo);
  return status;
}

NTSTATUS SendPnp(DevNode *node, UCHAR minor) {
  return SendAndWait(Top(node), IRP_MJ_PNP, minor, IrpOrigin::PnpRequest);
}

NTSTATUS SendPower(DevNode *node, UCHAR minor, POWER_STATE_TYPE type, POWER_STATE state) {
  return SendAndWait(Top(node), IRP_MJ_POWER, minor, IrpOrigin::PowerRequest, type, state);
}

// Starts at the given device instead of the top, so drivers attached above it do not see the
// request.
NTSTATUS SendPowerToDevice(PDEVICE_OBJECT device, UCHAR minor, POWER_STATE_TYPE type,
                           POWER_STATE state) {
  return SendAndWait(device, IRP_MJ_POWER, minor, IrpOrigin::PowerRequest, type, state);
}

PDEVICE_OBJECT PhysicalDevice(DevNode *node) { return node->Pdo; }
PDEVICE_OBJECT TopOfStack(DevNode *node) { return Top(node); }
std::string DevNodeName(DevNode *node) { return node->Name; }
bool DevNodeRemoved(DevNode *node) { return node->Removed; }

}  // namespace ntsim
