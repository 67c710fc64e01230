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
struct ControlExtension;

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
  LONG ShortcutLatch; /* one for the whole driver */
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
  PFILE_OBJECT TapFeedbackOwner; /* the handle that last set the copy */
  USHORT ArrivalOwed; /* per slot: an arrival the agent has not been told of */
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

/* The capture feed of one pad: a 32-sample ring and the held read. */
#define CAPTURE_RING_SAMPLES 32
#define CAPTURE_FLAG_OPEN 0x1
#define CAPTURE_FLAG_CAPTURING 0x2
#define CAPTURE_FLAG_KEEP_POINTER 0x4

struct CaptureRecord {
  ULONG Flags;
  ULONG WriteIndex;
  ULONG ReadIndex;
  FeedSample *Ring;
  PIRP HeldRead;
  ULONG Delivered;
  ULONG MaxSamples;
  PFILE_OBJECT Owner; /* the handle that opened it */
};

struct GestureRecord {
  ULONG State;  /* 0 idle, 1 begun, 2 waiting, 4 ended without a wait */
  ULONG Active; /* 0, or the value given at GESTURE_BEGIN */
  ULONG Flags;  /* 0x1 armed, 0x4 fired */
  PIRP HeldWait;
  USHORT Tag;
};

/* One acceleration table: factor i is 100 + 25 * i percent. */
struct AccelTable {
  UCHAR Count;
  UCHAR Thresholds[29];
};

#define SHORTCUT_ENTRY_BYTES 8
#define SHORTCUT_TABLE_BYTES (SHORTCUT_TABLE_ENTRIES * SHORTCUT_ENTRY_BYTES)

/*
 * Everything the driver keeps per device, one per slot that has held a
 * device. The settings record and the shortcut table are each kept twice:
 * writers fill the spare copy and switch, so a packet sees one whole copy.
 */
struct PadContext {
  /* The packet being processed. */
  USHORT X, Y;
  UCHAR Z;
  CHAR Wheel;
  UCHAR PhysButton[4];
  UCHAR LogicalButton[4];
  UCHAR OutputSuppressed;
  SHORT DeltaX, DeltaY;
  UCHAR Buttons;
  UCHAR PreviousButtons;

  /* Tap and drag engine. */
  UCHAR TapButton, CornerButton;
  UCHAR ZoneTrigger[4];
  UCHAR TapKind, DragState, TapState;
  USHORT DragTimer, TapTimer;
  UCHAR Moved, SequenceEnded, DragKind;
  USHORT TouchX, TouchY;
  UCHAR TapLength, NoTouchRequest, PeakZ;
  UCHAR RegionFlags[4]; /* horizontal, vertical, zoom, data zoom */

  /* Input filters and relative motion. */
  UCHAR MotionState;
  USHORT MotionCounter;
  USHORT EdgeX, EdgeY;
  USHORT PressureState;
  USHORT TouchPackets;
  USHORT XHistory[3], YHistory[3];
  USHORT ZHistory[7];
  USHORT SmoothX, SmoothY;
  USHORT InnerXMin, InnerXMax, InnerYMin, InnerYMax;
  USHORT OuterXMin, OuterXMax, OuterYMin, OuterYMax;
  UCHAR EdgeFlags;
  UCHAR PreviousZ;
  UCHAR Speed;
  USHORT AvgX, AvgY;
  USHORT QuarterX, QuarterY;
  SHORT StepX, StepY;
  UCHAR LiftZ;
  UCHAR DelayIndex;
  USHORT RingX[8], RingY[8];
  UCHAR RingIndex;
  UCHAR ZHold;
  USHORT DespikeX[3], DespikeY[3];
  UCHAR DespikeZ[3];
  UCHAR DespikeCount, DespikeState;

  /* Regions and gestures. */
  UCHAR GestureState;
  CHAR RegionRemainder; /* kept in 8 bits */

  /* Motion transforms and the modes the shortcuts switch. */
  LONG SensRemX, SensRemY;
  UCHAR DragLockToggle, Precision, AxisLock, DoubleClickStep;
  LONG RotRemX, RotRemY;

  /* Settings, published whole. */
  DeviceSettings *Settings;   /* the copy packets read */
  DeviceSettings *SettingsPair; /* both copies, one allocation */
  const AccelTable *Acceleration; /* the selected table, or none */
  UCHAR *Shortcuts;            /* the table packets read */
  UCHAR *ShortcutsPair;        /* both copies, one allocation */

  /* Identity. */
  UCHAR Kind, Slot, Model;
  UCHAR HotZoneMask;
  USHORT Firmware;
  UCHAR ForcedModel;

  /* Speaker feedback. */
  UCHAR LeftTapClick, RightTapClick;
  UCHAR DragSound, ExtensionSound;
  USHORT ExtensionCounter;
  USHORT DragSoundCounter; /* its own, so the drag hold's count still runs out */

  /* Capture, gesture and kernel hook. */
  CaptureRecord Capture;
  GestureRecord Gesture;
  ULONG HookMode, HookRoutine, HookContext;

  /* Shortcut latches. */
  USHORT ChordLatch;
  UCHAR TriggerLatch[10];

  /* Links to what the driver shares. */
  AgentLink *Agent;
  TapFeedbackRequest *TapFeedbackCopy;
  PIRP *HeldRelease;
  PDEVICE_OBJECT ControlDevice;

  /* Idle timer, deferred calls and the guards of the context's life. */
  ULONG IdleAccumulator;
  KTIMER IdleTimer;
  KDPC IdleTimerDpc, IdleTimerSetDpc, CaptureDpc, GestureDpc;
  LONG GestureDpcGate;
  LONG OutstandingCalls; /* deferred calls queued and not finished */
  LONG Closing;
  LONG PacketGate;       /* packets inside the pipeline */
  LONG Users;            /* reloads working on the context outside TableLock */
};

FORCEINLINE ControlExtension *ControlOf(PadContext *Context) {
  return static_cast<ControlExtension *>(Context->ControlDevice->DeviceExtension);
}

/* Tap engine states. */
enum {
  TAP_IDLE = 0,
  TAP_TOUCH = 1,
  TAP_HOLD = 2,
  TAP_LIFTED = 3,
  TAP_DECIDE = 4,
  TAP_RETOUCH = 5,
  TAP_RETOUCH_FIRM = 6,
  TAP_SECOND_LIFT = 7,
  TAP_SECOND_PRESS = 8,
  TAP_SECOND_RELEASE = 9,
  TAP_END = 10,
  TAP_MOVE = 12,
  TAP_DRAG = 13,
  TAP_WAIT = 14,
  TAP_SINGLE_END = 15,
  TAP_ZONE_HOLD = 18,
  TAP_ZONE_FIRE = 19,
  TAP_ZONE_HELD = 20,
};

/* Motion filter and pressure filter states. */
enum {
  MOTION_IDLE = 0,
  MOTION_SETTLE = 1,
  MOTION_MOVING = 2,
  MOTION_COAST = 3,
};
enum {
  PRESSURE_NONE = 0,
  PRESSURE_START = 1,
  PRESSURE_LIGHT = 2,
  PRESSURE_FIRM = 3,
  PRESSURE_HEAVY = 4,
  PRESSURE_FALLING = 5,
};

/* Edge flags: one strip bit, and NEAR and OUTSIDE. */
#define EDGE_RIGHT 0x01
#define EDGE_LEFT 0x02
#define EDGE_BOTTOM 0x04
#define EDGE_TOP 0x08
#define EDGE_NEAR 0x10
#define EDGE_OUTSIDE 0x20

/* RegionFlags: which strip a movement started in. */
#define REGION_HORIZONTAL 0
#define REGION_VERTICAL 1
#define REGION_ZOOM 2
#define REGION_DATAZOOM 3

/* Where a touch is, and what kind of tap it makes. */
enum {
  ZONE_PLAIN = 0,
  ZONE_CORNER = 2,
  ZONE_HOT1 = 3,
  ZONE_HOT2 = 4,
  ZONE_HOT3 = 5,
  ZONE_HOT4 = 6,
  ZONE_STRIP = 7,
};
enum {
  TAPKIND_NONE = 0,
  TAPKIND_TAP = 1,
  TAPKIND_CORNER = 2,
  TAPKIND_ZONE1 = 3,
  TAPKIND_ZONE4 = 6,
  TAPKIND_STRIP = 7,
};

/* Axis locks of the shortcut actions. */
enum {
  AXISLOCK_NONE = 0,
  AXISLOCK_X_ONLY = 1,
  AXISLOCK_Y_ONLY = 2,
};

/* Drag extender states. */
enum {
  DRAG_NONE = 0,
  DRAG_ACTIVE = 1,
  DRAG_AT_EDGE = 2,
  DRAG_EXTENDING = 3,
  DRAG_HELD = 4,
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

BOOLEAN DecodeDeviceCode(USHORT Code, UCHAR Port, UCHAR *Kind, UCHAR *Model, UCHAR *Slot);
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

/* ---- Capture feed, gesture wait and kernel hook ---------------------------------------------- */

VOID CaptureOpen(CaptureRecord *Capture);
VOID CaptureClose(CaptureRecord *Capture);
VOID CaptureStart(CaptureRecord *Capture);
VOID CaptureStop(CaptureRecord *Capture);
VOID CaptureCursorOn(CaptureRecord *Capture);
VOID CaptureCursorOff(CaptureRecord *Capture);
BOOLEAN IsCapturing(CaptureRecord *Capture);
BOOLEAN KeepsPointer(CaptureRecord *Capture);
VOID CaptureSample(PadContext *Context);
ULONG CopySamples(CaptureRecord *Capture, FeedSample *Output, ULONG Count);
ULONG CompleteCaptureRead(PadContext *Context);
KDEFERRED_ROUTINE CaptureDpc;

#define GESTURE_RESULT_NONE 0xFFFF
/* The request to complete, if any, comes back in *Released (TableLock is held). */
USHORT GestureOp(GestureRecord *Gesture, const GestureRequest *Request, ULONG Value,
                 PadContext *Context, PIRP *Released);
USHORT GestureStatus(GestureRecord *Gesture);
VOID GestureStep(PadContext *Context, DeviceSettings *Settings);
VOID GestureFire(PadContext *Context);
KDEFERRED_ROUTINE GestureDpc;

extern "C" LONG NTAPI PadHookEntry(PadHookControl *Control);
LONG RunPadHook(PadContext *Context);
VOID SetHookEdges(PadContext *Context, PadHookControl *Control);

/* ---- Packet pipeline ---------------------------------------------------------------------- */

ULONG ProcessPacket(ControlExtension *Control, PadContext *Context, PortPacket *Packet,
                    PMOUSE_INPUT_DATA Input);
ULONG ProcessPadPacket(PadContext *Context, DeviceSettings *Settings);
ULONG ProcessPlainPacket(PadContext *Context, DeviceSettings *Settings);
VOID UpdateButtons(PadContext *Context, DeviceSettings *Settings);
VOID MapPadButtons(PadContext *Context, DeviceSettings *Settings);
VOID PackButtons(PadContext *Context);
/* The pipeline's idle check, from the idle timer: 1 when a held drag was cut. */
ULONG IdleTimeout(PadContext *Context);

/* ---- Pad input filters and relative motion ------------------------------------------------- */

VOID ConditionZ(PadContext *Context);
VOID RunInputFilters(PadContext *Context, DeviceSettings *Settings);
VOID RunPressureFilter(PadContext *Context);
VOID RunMotionFilter(PadContext *Context, DeviceSettings *Settings);
VOID ResetFilters(PadContext *Context);
VOID SetEdgeBounds(PadContext *Context);
/* Computes EdgeFlags from the edge position, stores and returns them. */
UCHAR ComputeEdgeFlags(PadContext *Context);
UCHAR PrimaryEdge(PadContext *Context);

/* ---- Motion transforms --------------------------------------------------------------------- */

ULONG MotionTransforms(PadContext *Context, DeviceSettings *Settings);
LONG SineDeg(LONG Degrees);
LONG CosineDeg(LONG Degrees);
ULONG AccelFactor(ULONG Magnitude, const AccelTable *Table);

/* ---- Tap and drag engine --------------------------------------------------------------------- */

VOID RunTapEngine(PadContext *Context, DeviceSettings *Settings);
VOID RunDragExtender(PadContext *Context, DeviceSettings *Settings);
/* 1 when a drag was in progress, else -2. */
LONG ResetTapEngine(PadContext *Context);
UCHAR ClassifyTouch(PadContext *Context, DeviceSettings *Settings);
BOOLEAN TouchMoved(PadContext *Context);
VOID PressTapButton(PadContext *Context);
VOID ReleaseTapButton(PadContext *Context);
VOID TouchFeedback(PadContext *Context);
VOID TapTimeFeedback(PadContext *Context);

/* ---- Shortcut triggers and actions ------------------------------------------------------------ */

/* 1 to swallow the packet, 0 to go on. */
ULONG RunShortcuts(PadContext *Context, DeviceSettings *Settings);
UCHAR CurrentTrigger(PadContext *Context, DeviceSettings *Settings);

/* ---- Control-device dispatcher and held requests ------------------------------------------- */

enum HeldKind {
  HELD_EVENT = 1,
  HELD_TAP_FEEDBACK,
  HELD_RELEASE,
  HELD_CAPTURE_READ,
  HELD_GESTURE_WAIT,
};

NTSTATUS DispatchControlIoctl(ControlExtension *Control, PIRP Irp);
NTSTATUS CleanupHandle(ControlExtension *Control, PIRP Irp);
DRIVER_CANCEL CancelHeldRequest;
KDEFERRED_ROUTINE EventDpc;
KDEFERRED_ROUTINE TapFeedbackDpc;
ULONG CompleteReleaseNotice(PadContext *Context, USHORT Value);
/* Holds a request in its slot; TableLock held (and the cancel spin lock for
 * the tap feedback, the capture read and the gesture wait). */
NTSTATUS HoldRequest(PIRP Irp, PIRP *Slot, HeldKind Kind, PadContext *Context);
PIRP TakeHeldRequest(PIRP *Slot);
/* The completers of the event wait and the tap feedback at or below DISPATCH_LEVEL. */
ULONG CompleteEventWait(ControlExtension *Control, ULONG Code, ULONG WParam, ULONG LParam);
ULONG CompleteTapFeedback(ControlExtension *Control, ULONG Value, ULONG Second);
/* Answers the held tap-feedback request from any level. */
ULONG SendTapFeedback(PadContext *Context, ULONG Value, ULONG LParam);
/* Completes a device's held capture read and gesture wait with STATUS_CANCELLED. */
VOID CancelDeviceRequests(ControlExtension *Control, PadContext *Context);
/* Tells the agent of an arrival, or keeps it owed until the next event wait. */
VOID NotifyArrival(ControlExtension *Control, UCHAR Slot);

/* ---- Device settings ------------------------------------------------------------------------ */

#define REG_NUMBER_OK 0
#define REG_NUMBER_NOT_A_NUMBER 1009
#define REG_NUMBER_MISSING 1010
#define REG_FORM_DECIMAL_TEXT 1
#define REG_FORM_DWORD 3

extern const AccelTable AccelerationTables[7]; /* index = type; 0 has no thresholds */
const AccelTable *AccelerationTableOf(ULONG Type); /* none for type 0 */
VOID SetDefaultSettings(PadContext *Context, UCHAR Slot);
VOID ApplyConfig1(DeviceSettings *Record, UCHAR Kind, UCHAR Model, UCHAR *ForcedModel,
                  USHORT Firmware);
ULONG SelectAccelerationTable(UCHAR Slot, ULONG Type, DeviceTable *Table);
ULONG DeviceKeyName(PadContext *Context, PWCHAR Buffer, ULONG Chars);
ULONG QueryRegistryNumber(ULONG RelativeTo, PCWSTR Path, PCWSTR ValueName, LONG *Out, ULONG Form);
ULONG QueryBinaryValue(ULONG RelativeTo, PCWSTR Path, PCWSTR ValueName, PUCHAR Buffer,
                       ULONG Size);
VOID LoadUserSettings(UCHAR Kind, UCHAR Slot, UCHAR Model, DeviceSettings *Record,
                      PadContext *Context);
VOID LoadShortcutTable(PadContext *Context);
VOID ReloadAllDevices(DeviceTable *Table);
/* The reload of one device from the caller's user: settings and shortcuts, or shortcuts only. */
VOID ReloadDevice(PadContext *Context, BOOLEAN Settings);
/* Replaces the device's record (and table, when given) whole; TableLock held.
 * SelectAccelerationTable publishes this way too. */
VOID PublishSettings(PadContext *Context, const DeviceSettings *Record, const AccelTable *Accel,
                     const UCHAR *Shortcuts);
/* Waits, briefly, until no packet of the device is in the pipeline. */
VOID WaitForPackets(PadContext *Context);

/* ---- Scroll regions and agent events -------------------------------------------------------- */

ULONG SendAgentEvent(PadContext *Context, ULONG Code, ULONG WParam, ULONG LParam);
/* 0 go on, 1 swallow the packet, 2 report it. */
ULONG RunRegions(PadContext *Context, DeviceSettings *Settings);
/* Ends the session a device owns when it goes away; TableLock is not held. */
VOID EndRegionOfDevice(ControlExtension *Control, PadContext *Context);
VOID EndSession(ControlExtension *Control);
VOID RegionClick(void);
VOID RegionTone(ULONG Code);
/* Whether a reply code of the agent becomes the region state. */
BOOLEAN IsKeptRegionCode(ULONG Code);

/* ---- Speaker feedback and timing ----------------------------------------------------------- */

VOID SleepMs(ULONG Milliseconds);
VOID BusyWaitMs(ULONG Milliseconds);
VOID StallMicroseconds(ULONG Microseconds);
VOID SpeakerClick(ULONG Microseconds);
VOID SpeakerTone(ULONG Hz);
VOID PlayTimedTone(ULONG Hz, USHORT Packets);
VOID PerPacketSounds(PadContext *Context, DeviceSettings *Settings);
VOID DragEndClicks(PadContext *Context);
BOOLEAN TimedToneStep(void); /* one pad packet of a timed tone; TRUE while one plays */
BOOLEAN SpeakerIsBusy(void);
VOID ResetSpeakerState(void);
