/*
 * The device table: thirteen slots for every pointing device padport
 * announces on any stack, the per-device context behind each, how arrival,
 * suspension and removal change them, and the 2.4-second idle timer.
 */
#include "padfilter.h"

/* 2.4 seconds, relative, in 100-ns units. */
#define IDLE_TIMEOUT_UNITS (-24000000LL)
#define REMOVAL_WAIT_MS 200
#define REMOVAL_WAIT_ROUNDS 3

struct DeviceCodeEntry {
    USHORT Code;
    UCHAR Kind;
    UCHAR Model;
};

/* Every code the driver accepts; the bus is in bits 8 to 14. */
static const DeviceCodeEntry DeviceCodes[] = {
    {0x0001, DEVICE_KIND_STD, 0}, {0x0002, DEVICE_KIND_WHEEL, 0}, {0x0003, DEVICE_KIND_STD, 0},
    {0x8004, DEVICE_KIND_PAD, 1}, {0x8006, DEVICE_KIND_PAD, 1}, {0x800B, DEVICE_KIND_PAD, 1},
    {0x8007, DEVICE_KIND_PAD, 2}, {0x8008, DEVICE_KIND_PAD, 3}, {0x8005, DEVICE_KIND_PAD, 4},
    {0x8009, DEVICE_KIND_PAD, 4}, {0x800C, DEVICE_KIND_PAD, 4}, {0x800A, DEVICE_KIND_PAD, 5},
    {0x800D, DEVICE_KIND_PAD, 5},
    {0x0101, DEVICE_KIND_STD, 0}, {0x0102, DEVICE_KIND_STD, 0}, {0x0104, DEVICE_KIND_STD, 0},
    {0x0103, DEVICE_KIND_WHEEL, 0},
    {0x8105, DEVICE_KIND_PAD, 1}, {0x8107, DEVICE_KIND_PAD, 1}, {0x810C, DEVICE_KIND_PAD, 1},
    {0x8108, DEVICE_KIND_PAD, 2}, {0x8109, DEVICE_KIND_PAD, 3}, {0x8106, DEVICE_KIND_PAD, 4},
    {0x810A, DEVICE_KIND_PAD, 4}, {0x810D, DEVICE_KIND_PAD, 4}, {0x810B, DEVICE_KIND_PAD, 5},
    {0x810E, DEVICE_KIND_PAD, 5},
    {0x0201, DEVICE_KIND_STD, 0}, {0x0203, DEVICE_KIND_STD, 0}, {0x0202, DEVICE_KIND_WHEEL, 0},
    {0x8204, DEVICE_KIND_PAD, 1}, {0x8209, DEVICE_KIND_PAD, 1}, {0x8205, DEVICE_KIND_PAD, 2},
    {0x8206, DEVICE_KIND_PAD, 3}, {0x8207, DEVICE_KIND_PAD, 4}, {0x820A, DEVICE_KIND_PAD, 4},
    {0x8208, DEVICE_KIND_PAD, 5}, {0x820B, DEVICE_KIND_PAD, 5},
};

#define BUS_PS2 0
#define BUS_SERIAL 1
#define BUS_USB 2

BOOLEAN DecodeDeviceCode(USHORT Code, UCHAR Port, UCHAR *Kind, UCHAR *Model, UCHAR *Slot)
{
    const DeviceCodeEntry *found = NULL;
    for (ULONG i = 0; i < sizeof(DeviceCodes) / sizeof(DeviceCodes[0]); i++) {
        if (DeviceCodes[i].Code == Code) {
            found = &DeviceCodes[i];
            break;
        }
    }
    if (found == NULL)
        return FALSE;

    UCHAR slot;
    switch ((Code >> 8) & 0x7F) {
    case BUS_PS2:
        slot = SLOT_PS2; /* one PS/2 port: the port number means nothing */
        break;
    case BUS_SERIAL:
        /* A port outside its bus would land in another bus's slots. */
        if (Port > 3)
            return FALSE;
        slot = (UCHAR)(SLOT_COM1 + Port);
        break;
    case BUS_USB:
        if (Port > 7)
            return FALSE;
        slot = (UCHAR)(SLOT_USB1 + Port);
        break;
    default:
        return FALSE;
    }
    if (slot >= MAX_DEVICE_SLOTS)
        return FALSE;
    *Kind = found->Kind;
    *Model = found->Model;
    *Slot = slot;
    return TRUE;
}

UCHAR SlotOfContext(ControlExtension *Control, PadContext *Context)
{
    for (UCHAR slot = 0; slot < MAX_DEVICE_SLOTS; slot++) {
        if (Context != NULL && Control->Table.Entries[slot].Context == Context)
            return slot;
    }
    return 255;
}

PadContext *ContextOfSlot(UCHAR Slot, DeviceTable *Table)
{
    if (Slot >= MAX_DEVICE_SLOTS)
        return NULL;
    return Table->Entries[Slot].Context;
}

BOOLEAN IsDevicePresent(PadContext *Context, DeviceTable *Table)
{
    for (ULONG slot = 0; slot < MAX_DEVICE_SLOTS; slot++) {
        DeviceSlot *entry = &Table->Entries[slot];
        if (Context != NULL && entry->Context == Context)
            return entry->Kind != DEVICE_KIND_NONE;
    }
    return FALSE;
}

VOID SetActiveSlot(PadContext *Context, DeviceTable *Table)
{
    if (IsDevicePresent(Context, Table))
        Table->ActiveSlot = Context->Slot;
}

/* ---- Idle timer -------------------------------------------------------------------------- */

static VOID SetIdleTimer(PadContext *Context)
{
    LARGE_INTEGER due;
    due.QuadPart = IDLE_TIMEOUT_UNITS;
    /* A replaced expiry stays one outstanding call; a new one adds one. */
    if (!KeSetTimer(&Context->IdleTimer, due, &Context->IdleTimerDpc))
        InterlockedIncrement(&Context->OutstandingCalls);
}

VOID ArmIdleTimer(PadContext *Context)
{
    if (KeGetCurrentIrql() <= DISPATCH_LEVEL) {
        SetIdleTimer(Context);
        return;
    }
    /* The timer cannot be set above DISPATCH_LEVEL: a DPC sets it. */
    if (KeInsertQueueDpc(&Context->IdleTimerSetDpc, NULL, NULL))
        InterlockedIncrement(&Context->OutstandingCalls);
}

VOID NTAPI IdleTimerSetDpc(PKDPC Dpc, PVOID DeferredContext, PVOID SystemArgument1,
                           PVOID SystemArgument2)
{
    UNREFERENCED_PARAMETER(Dpc);
    UNREFERENCED_PARAMETER(SystemArgument1);
    UNREFERENCED_PARAMETER(SystemArgument2);
    PadContext *context = static_cast<PadContext *>(DeferredContext);
    if (InterlockedCompareExchange(&context->Closing, 0, 0) == 0)
        SetIdleTimer(context);
    InterlockedDecrement(&context->OutstandingCalls);
}

VOID NTAPI IdleTimerDpc(PKDPC Dpc, PVOID DeferredContext, PVOID SystemArgument1,
                        PVOID SystemArgument2)
{
    UNREFERENCED_PARAMETER(Dpc);
    UNREFERENCED_PARAMETER(SystemArgument1);
    UNREFERENCED_PARAMETER(SystemArgument2);
    PadContext *context = static_cast<PadContext *>(DeferredContext);
    if (InterlockedCompareExchange(&context->Closing, 0, 0) == 0) {
        /* TableLock only for the presence test, inside: the drag-end
         * clicks busy-wait for tens of milliseconds. */
        context->IdleAccumulator = 2400;
        if (IdleTimeout(context))
            CompleteReleaseNotice(context, RELEASE_DRAG_ENDED);
    }
    InterlockedDecrement(&context->OutstandingCalls);
}

/* ---- Life of a context --------------------------------------------------------------------- */

/* Waits, as a removal may, for the context's deferred calls, packets and
 * reloads; FALSE when some are still under way after 600 ms. */
static BOOLEAN WaitForQuiet(PadContext *Context)
{
    for (ULONG round = 0; round < REMOVAL_WAIT_ROUNDS; round++) {
        if (InterlockedCompareExchange(&Context->OutstandingCalls, 0, 0) <= 0 &&
            InterlockedCompareExchange(&Context->PacketGate, 0, 0) == 0 &&
            InterlockedCompareExchange(&Context->Users, 0, 0) == 0)
            return TRUE;
        SleepMs(REMOVAL_WAIT_MS);
    }
    return InterlockedCompareExchange(&Context->OutstandingCalls, 0, 0) <= 0 &&
           InterlockedCompareExchange(&Context->PacketGate, 0, 0) == 0 &&
           InterlockedCompareExchange(&Context->Users, 0, 0) == 0;
}

/* Detaches the settings, ring and shortcut buffers under TableLock and frees
 * them, unless something may still reach them. */
static VOID ReleaseBuffers(ControlExtension *Control, PadContext *Context, BOOLEAN Quiet)
{
    KIRQL irql;
    KeAcquireSpinLock(&Control->TableLock, &irql);
    PVOID shortcuts = Context->ShortcutsPair;
    PVOID ring = Context->Capture.Ring;
    PVOID settings = Context->SettingsPair;
    Context->Shortcuts = NULL;
    Context->ShortcutsPair = NULL;
    Context->Capture.Ring = NULL;
    Context->Settings = NULL;
    Context->SettingsPair = NULL;
    KeReleaseSpinLock(&Control->TableLock, irql);
    if (!Quiet)
        return; /* a late call may still read them: they go with the context */
    if (shortcuts)
        ExFreePool(shortcuts);
    if (ring)
        ExFreePool(ring);
    if (settings)
        ExFreePool(settings);
}

/* Makes a suspended device's context ready to be used again, or gives it up
 * (as a removal does) when its earlier use has not quite ended. */
static PadContext *ReclaimContext(ControlExtension *Control, PadContext *Context)
{
    InterlockedExchange(&Context->Closing, 1);
    if (KeCancelTimer(&Context->IdleTimer))
        InterlockedDecrement(&Context->OutstandingCalls);
    BOOLEAN quiet = WaitForQuiet(Context);
    CancelDeviceRequests(Control, Context);
    ReleaseBuffers(Control, Context, quiet);
    return quiet ? Context : NULL;
}

static VOID InitDeferredCalls(PadContext *Context)
{
    KeInitializeTimer(&Context->IdleTimer);
    KeInitializeDpc(&Context->IdleTimerDpc, IdleTimerDpc, Context);
    KeInitializeDpc(&Context->IdleTimerSetDpc, IdleTimerSetDpc, Context);
    KeInitializeDpc(&Context->CaptureDpc, CaptureDpc, Context);
    KeInitializeDpc(&Context->GestureDpc, GestureDpc, Context);
}

static PVOID AllocateZeroed(SIZE_T Bytes)
{
    PVOID p = ExAllocatePoolWithTag(NonPagedPool, Bytes, PAD_POOL_TAG);
    if (p != NULL)
        RtlZeroMemory(p, Bytes);
    return p;
}

/* The buffers of one use of a context, in the order of the record, ring, table. */
static BOOLEAN AllocateBuffers(PadContext *Context)
{
    Context->SettingsPair =
        static_cast<DeviceSettings *>(AllocateZeroed(2 * sizeof(DeviceSettings)));
    if (Context->SettingsPair == NULL)
        return FALSE;
    Context->Capture.Ring = static_cast<FeedSample *>(
        ExAllocatePoolWithTag(NonPagedPool, CAPTURE_RING_SAMPLES * sizeof(FeedSample), PAD_POOL_TAG));
    if (Context->Capture.Ring == NULL)
        return FALSE;
    /* Zeroed, so the table ends at once: no action runs from old pool bytes. */
    Context->ShortcutsPair = static_cast<UCHAR *>(AllocateZeroed(2 * SHORTCUT_TABLE_BYTES));
    if (Context->ShortcutsPair == NULL)
        return FALSE;
    Context->Settings = &Context->SettingsPair[0];
    Context->Shortcuts = Context->ShortcutsPair;
    return TRUE;
}

static VOID FreeBuffers(PadContext *Context)
{
    if (Context->ShortcutsPair)
        ExFreePool(Context->ShortcutsPair);
    if (Context->Capture.Ring)
        ExFreePool(Context->Capture.Ring);
    if (Context->SettingsPair)
        ExFreePool(Context->SettingsPair);
    Context->ShortcutsPair = NULL;
    Context->Shortcuts = NULL;
    Context->Capture.Ring = NULL;
    Context->SettingsPair = NULL;
    Context->Settings = NULL;
}

ULONG DeviceArrival(ControlExtension *Control, PortRequest *Request)
{
    UCHAR kind, model, slot;
    if (!DecodeDeviceCode(Request->DeviceCode, Request->Port, &kind, &model, &slot)) {
        Request->Context = 0;
        Request->PacketRoutine = 0;
        return 0;
    }
    DeviceSlot *entry = &Control->Table.Entries[slot];

    KIRQL irql;
    KeAcquireSpinLock(&Control->TableLock, &irql);
    PadContext *earlier = entry->Context;
    UCHAR earlierKind = entry->Kind;
    KeReleaseSpinLock(&Control->TableLock, irql);

    /* A present device holds the slot: a second arrival must not take over
     * the context padport still feeds. Only a suspended device comes back. */
    if (earlier != NULL && earlierKind != DEVICE_KIND_NONE) {
        Request->Context = 0;
        Request->PacketRoutine = 0;
        return 0;
    }

    PadContext *context = earlier ? ReclaimContext(Control, earlier) : NULL;
    BOOLEAN fresh = context == NULL;
    if (fresh)
        context = static_cast<PadContext *>(
            ExAllocatePoolWithTag(NonPagedPool, sizeof(PadContext), PAD_POOL_TAG));
    if (context != NULL) {
        RtlZeroMemory(context, sizeof(*context));
        context->Closing = 1; /* nothing runs on it until it is published */
        context->ControlDevice = Control->Self;
        InitDeferredCalls(context);
    }
    if (context == NULL || !AllocateBuffers(context)) {
        KeAcquireSpinLock(&Control->TableLock, &irql);
        entry->Kind = DEVICE_KIND_NONE;
        entry->Slot = SLOT_NONE;
        entry->Status = 0;
        entry->Model = PAD_MODEL_UNKNOWN;
        if (fresh && earlier != NULL)
            entry->Context = NULL; /* the earlier context was given up */
        KeReleaseSpinLock(&Control->TableLock, irql);
        if (context != NULL) {
            FreeBuffers(context);
            if (fresh)
                ExFreePool(context);
        }
        Request->Context = 0;
        Request->PacketRoutine = 0;
        return 0;
    }

    context->Slot = slot;
    context->Kind = kind;
    context->Model = model;
    context->Firmware = Request->Firmware;
    SetDefaultSettings(context, slot);
    ApplyConfig1(context->Settings, kind, model, &context->ForcedModel, context->Firmware);
    if (kind == DEVICE_KIND_PAD && model == PAD_MODEL_UNKNOWN)
        context->Model = context->ForcedModel;
    SetEdgeBounds(context);
    ResetFilters(context);
    context->Agent = &Control->Agent;
    context->TapFeedbackCopy = &Control->TapFeedbackCopy;
    context->HeldRelease = &Control->HeldRelease;
    context->Closing = 0;

    /* Publish the entry only now that the context is whole. */
    KeAcquireSpinLock(&Control->TableLock, &irql);
    entry->Context = context;
    entry->Kind = context->Kind;
    entry->Slot = context->Slot;
    entry->Model = context->Model;
    entry->Status = (UCHAR)Request->SubOp;
    Control->Table.Arrivals++;
    SetActiveSlot(context, &Control->Table);
    KeReleaseSpinLock(&Control->TableLock, irql);

    Request->Context = (ULONG)(ULONG_PTR)context;
    if (Control->AgentSeen)
        NotifyArrival(Control, slot);
    return 1;
}

ULONG DeviceSuspend(ControlExtension *Control, PortRequest *Request)
{
    PadContext *context = (PadContext *)(ULONG_PTR)Request->Context;
    KIRQL irql;
    KeAcquireSpinLock(&Control->TableLock, &irql);
    UCHAR slot = SlotOfContext(Control, context);
    if (slot == 255) {
        KeReleaseSpinLock(&Control->TableLock, irql);
        return 0;
    }
    DeviceSlot *entry = &Control->Table.Entries[slot];
    entry->Status = SLOT_STATUS_SUSPENDED;
    entry->Kind = DEVICE_KIND_NONE;
    KeReleaseSpinLock(&Control->TableLock, irql);
    EndRegionOfDevice(Control, context);
    return 1;
}

ULONG DeviceRemoval(ControlExtension *Control, PortRequest *Request)
{
    PadContext *context = (PadContext *)(ULONG_PTR)Request->Context;
    KIRQL irql;
    KeAcquireSpinLock(&Control->TableLock, &irql);
    UCHAR slot = SlotOfContext(Control, context);
    if (slot == 255) {
        KeReleaseSpinLock(&Control->TableLock, irql);
        return 0;
    }
    DeviceSlot *entry = &Control->Table.Entries[slot];
    entry->Kind = DEVICE_KIND_NONE;
    entry->Status = SLOT_STATUS_REMOVED;
    entry->Model = PAD_MODEL_UNKNOWN;
    KeReleaseSpinLock(&Control->TableLock, irql);

    InterlockedExchange(&context->Closing, 1);
    if (KeCancelTimer(&context->IdleTimer))
        InterlockedDecrement(&context->OutstandingCalls);
    BOOLEAN quiet = WaitForQuiet(context);
    /* Only once no packet of the device is in flight, or one could start
     * a session again right after it was ended. */
    EndRegionOfDevice(Control, context);

    CancelDeviceRequests(Control, context);
    KeAcquireSpinLock(&Control->TableLock, &irql);
    entry->Context = NULL;
    KeReleaseSpinLock(&Control->TableLock, irql);
    /* The context itself is never freed: a late call may still reach it
     * and must find it closing. */
    ReleaseBuffers(Control, context, quiet);
    return 1;
}
