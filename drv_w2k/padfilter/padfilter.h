/*
 * padfilter's internal header: the two device extensions, the device table
 * and every routine that one part of the driver calls in another.
 */
#pragma once

#include <ntddk.h>
#include <ntddmou.h>

#include <padport.h>
#include <padproto.h>

/* Every allocation of the driver is tagged "TSvc", as the tag reads in memory. */
#define PAD_POOL_TAG ((ULONG)'T' | ((ULONG)'S' << 8) | ((ULONG)'v' << 16) | ((ULONG)'c' << 24))

struct PadContext;

/* One slot of the device table. */
struct DeviceSlot {
  PadContext *Context; /* none while empty or after a removal */
  UCHAR Kind;
  UCHAR Slot; /* SLOT_NONE while never filled or after a failed arrival */
  UCHAR Status;
  UCHAR Model;
};

struct DeviceTable {
  DeviceSlot Entries[MAX_DEVICE_SLOTS];
  USHORT Arrivals;   /* successful arrivals; wraps */
  USHORT ActiveSlot; /* the device that most recently arrived or sent a packet */
};

/* What the event path and the region machine share: one for the driver. */
struct AgentLink {
  ULONG Connected;    /* an agent holds an event wait */
  ULONG RegionState;  /* 0, or the region code of the session */
  ULONG PacketCounter;
  ULONG SendFailures;
  UCHAR OwnerSlot;    /* the device that owns the session, 255 for none */
  ULONG ShortcutLatch;
};

#define OWNER_NONE 255

struct ControlExtension {
  UCHAR Signature[4]; /* "Tctl" */
  KSPIN_LOCK TableLock; /* always taken before the system cancel spin lock */
  DeviceTable Table;
  AgentLink Agent;
  PIRP HeldEvent;
  KDPC EventDpc;
  LONG EventDpcGate;
  TapFeedbackRequest TapFeedbackCopy;
  KDPC TapFeedbackDpc;
  LONG TapFeedbackDpcGate;
  PIRP HeldTapFeedback;
  PIRP HeldRelease;
  PDEVICE_OBJECT Self;
  UCHAR AgentSeen;
  IO_REMOVE_LOCK RemoveLock; /* counts control requests in dispatch */
};

struct FilterExtension {
  UCHAR Signature[4]; /* "TSvc" */
  PDEVICE_OBJECT Self;
  PDEVICE_OBJECT PhysicalDevice;
  PDEVICE_OBJECT LowerDevice; /* padport's device */
  LONG OpenCount;             /* creates minus closes; kept, not otherwise used */
  IO_REMOVE_LOCK RemoveLock;
};

/* The control device, set by DriverEntry and never changed. */
extern PDEVICE_OBJECT ControlDevice;

FORCEINLINE ControlExtension *TheControlExtension(void) {
  return static_cast<ControlExtension *>(ControlDevice->DeviceExtension);
}

/* ---- Driver frame -------------------------------------------------------------------- */

extern "C" NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT DriverObject, PUNICODE_STRING RegistryPath);
NTSTATUS NTAPI AddDevice(PDRIVER_OBJECT DriverObject, PDEVICE_OBJECT PhysicalDeviceObject);
NTSTATUS NTAPI DispatchIrp(PDEVICE_OBJECT DeviceObject, PIRP Irp);
VOID NTAPI DriverUnload(PDRIVER_OBJECT DriverObject);
NTSTATUS SendPortIoctl(ULONG Code, PDEVICE_OBJECT LowerDevice, PVOID InputBuffer,
                       ULONG InputLength, PVOID OutputBuffer, ULONG OutputLength);
LONG QueryPortVersion(FilterExtension *Filter);
NTSTATUS RegisterWithPort(FilterExtension *Filter, PORT_REQUEST_ROUTINE Routine);
NTSTATUS CompleteRequest(PIRP Irp, NTSTATUS Status, ULONG_PTR Information);

/* ---- padport interface --------------------------------------------------------------- */

NTSTATUS NTAPI PortRequestRoutine(PortRequest *Request);
ULONG NTAPI PortPacketRoutine(PVOID Context, PortPacket *Packet, PMOUSE_INPUT_DATA Input);

/* ---- Device table and per-device context ------------------------------------------------ */

ULONG DeviceArrival(ControlExtension *Control, PortRequest *Request);
ULONG DeviceSuspend(ControlExtension *Control, PortRequest *Request);
ULONG DeviceRemoval(ControlExtension *Control, PortRequest *Request);
UCHAR SlotOfContext(ControlExtension *Control, PadContext *Context);
PadContext *ContextOfSlot(UCHAR Slot, DeviceTable *Table);
BOOLEAN IsDevicePresent(PadContext *Context, DeviceTable *Table);
VOID SetActiveSlot(PadContext *Context, DeviceTable *Table);
VOID ArmIdleTimer(PadContext *Context);
KDEFERRED_ROUTINE IdleTimerDpc;
KDEFERRED_ROUTINE IdleTimerSetDpc;

/* ---- Packet pipeline ---------------------------------------------------------------------- */

ULONG ProcessPacket(ControlExtension *Control, PadContext *Context, PortPacket *Packet,
                    PMOUSE_INPUT_DATA Input);
ULONG IdleTimeout(PadContext *Context);

/* ---- Pad input filters -------------------------------------------------------------------- */

VOID ResetFilters(PadContext *Context);
VOID SetEdgeBounds(PadContext *Context);

/* ---- Control-device dispatcher and held requests ------------------------------------------- */

NTSTATUS DispatchControlIoctl(ControlExtension *Control, PIRP Irp);
NTSTATUS CleanupHandle(ControlExtension *Control, PIRP Irp);
KDEFERRED_ROUTINE EventDpc;
KDEFERRED_ROUTINE TapFeedbackDpc;
ULONG CompleteReleaseNotice(PadContext *Context, USHORT Value);

/* ---- Device settings ------------------------------------------------------------------------ */

VOID ReloadAllDevices(DeviceTable *Table);

/* ---- Scroll regions and agent events -------------------------------------------------------- */

ULONG SendAgentEvent(PadContext *Context, ULONG Code, ULONG WParam, ULONG LParam);

/* ---- Speaker feedback and timing ----------------------------------------------------------- */

VOID SleepMs(ULONG Milliseconds);
