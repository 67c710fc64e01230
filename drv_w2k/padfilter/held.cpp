/*
 * Held requests: the five kinds of request the control device keeps
 * pending (the agent's event wait, the tap feedback, the release wait, and
 * per device the capture read and the gesture wait), how they are held,
 * taken out and completed from any level, cancelled and cleaned up.
 *
 * A completer takes a request only when IoSetCancelRoutine hands back the
 * routine it set: otherwise a cancel is under way, and the cancel routine,
 * which always finds its request still in its slot, completes it.
 */
#include "padfilter.h"

/* Kept in DriverContext[0] of a held request; DriverContext[1] is the
 * device's context for the per-device kinds. */
static PVOID KindTag(HeldKind Kind)
{
    return (PVOID)(ULONG_PTR)Kind;
}

// On success the slot is empty and the caller owns the request and must complete it. On NULL the
// slot is left as it was, because it was empty already or a cancel has claimed the request.
PIRP TakeHeldRequest(PIRP *Slot)
{
    PIRP irp = *Slot;
    if (irp == NULL || irp->Cancel)
        return NULL;
    // IoSetCancelRoutine swaps the pointer atomically, so when a completer and a cancel race, just
    // one of them gets the routine back and completes the request.
    if (IoSetCancelRoutine(irp, NULL) == NULL)
        return NULL;
    *Slot = NULL;
    return irp;
}

// On STATUS_CANCELLED the request is out of its slot but not completed, which is left to the
// caller. On STATUS_PENDING it belongs to the slot, and the caller must not touch it again.
NTSTATUS HoldRequest(PIRP Irp, PIRP *Slot, HeldKind Kind, PadContext *Context)
{
    // The tag, the context and the slot are filled before the cancel routine is set, because
    // CancelHeldRequest can run from that moment and reads all three.
    Irp->Tail.Overlay.DriverContext[0] = KindTag(Kind);
    Irp->Tail.Overlay.DriverContext[1] = Context;
    *Slot = Irp;
    Irp->IoStatus.Status = STATUS_PENDING;
    IoSetCancelRoutine(Irp, CancelHeldRequest);
    /* Cancelled before the routine was in place: nobody else will see it. */
    if (Irp->Cancel && IoSetCancelRoutine(Irp, NULL) != NULL) {
        *Slot = NULL;
        Irp->IoStatus.Information = 0;
        return STATUS_CANCELLED;
    }
    IoMarkIrpPending(Irp);
    return STATUS_PENDING;
}

static ControlExtension *ControlOfDevice(PDEVICE_OBJECT Device)
{
    return static_cast<ControlExtension *>(Device->DeviceExtension);
}

static BOOLEAN IssuedOn(PIRP Irp, PFILE_OBJECT File)
{
    return IoGetCurrentIrpStackLocation(Irp)->FileObject == File;
}

/* The tap-feedback copy belongs to the handle that set it: once that is
 * gone, touches and taps must not keep reporting to a dead dialog. */
static VOID ForgetTapFeedback(ControlExtension *Control, PFILE_OBJECT Owner)
{
    // Only the owner's handle clears the copy; a cleanup or cancel on another handle leaves it in
    // force.
    if (Control->TapFeedbackOwner != Owner)
        return;
    Control->TapFeedbackCopy.Mode = TAPFB_CANCEL;
    Control->TapFeedbackCopy.Window = 0;
    Control->TapFeedbackOwner = NULL;
}

// The I/O manager calls this with the cancel spin lock held. The kind tag says which slot to
// search, and the request is completed only if that slot still points to it.
VOID NTAPI CancelHeldRequest(PDEVICE_OBJECT DeviceObject, PIRP Irp)
{
    ControlExtension *control = ControlOfDevice(DeviceObject);
    // TableLock is always taken before the cancel spin lock in these routines. Waiting for it with
    // the cancel lock still held would reverse that order and could deadlock against
    // CleanupHandle.
    IoReleaseCancelSpinLock(Irp->CancelIrql);

    KIRQL tableIrql, cancelIrql;
    KeAcquireSpinLock(&control->TableLock, &tableIrql);
    IoAcquireCancelSpinLock(&cancelIrql);
    BOOLEAN found = FALSE;
    PadContext *context = static_cast<PadContext *>(Irp->Tail.Overlay.DriverContext[1]);
    switch ((HeldKind)(ULONG_PTR)Irp->Tail.Overlay.DriverContext[0]) {
    case HELD_EVENT:
        if (control->HeldEvent == Irp) {
            control->HeldEvent = NULL;
            // The agent's held event wait stands for its connection, so cancelling it also ends
            // the session and marks the agent as not connected.
            EndSession(control);
            control->Agent.Connected = 0;
            found = TRUE;
        }
        break;
    case HELD_TAP_FEEDBACK:
        if (control->HeldTapFeedback == Irp) {
            control->HeldTapFeedback = NULL;
            ForgetTapFeedback(control, IoGetCurrentIrpStackLocation(Irp)->FileObject);
            found = TRUE;
        }
        break;
    case HELD_RELEASE:
        if (control->HeldRelease == Irp) {
            control->HeldRelease = NULL;
            found = TRUE;
        }
        break;
    case HELD_CAPTURE_READ:
        if (context != NULL && context->Capture.HeldRead == Irp) {
            context->Capture.HeldRead = NULL;
            found = TRUE;
        }
        break;
    case HELD_GESTURE_WAIT:
        if (context != NULL && context->Gesture.HeldWait == Irp) {
            context->Gesture.HeldWait = NULL;
            // Cancelling the wait drops the whole gesture: with Active at 0, GestureStatus reports
            // 0 until a new GESTURE_BEGIN.
            context->Gesture.State = 0;
            context->Gesture.Active = 0;
            found = TRUE;
        }
        break;
    }
    IoReleaseCancelSpinLock(cancelIrql);
    KeReleaseSpinLock(&control->TableLock, tableIrql);
    ASSERT(found);
    if (found) {
        Irp->IoStatus.Status = STATUS_CANCELLED;
        Irp->IoStatus.Information = 0;
        // Completion comes after both locks are released, since completion routines of other
        // drivers may run inside this call.
        IoCompleteRequest(Irp, IO_MOUSE_INCREMENT);
    }
}

/* Completes one held request with STATUS_CANCELLED; called, and returns,
 * with TableLock and the cancel spin lock held. */
static VOID CancelOne(ControlExtension *Control, PIRP *Slot, KIRQL *TableIrql, KIRQL *CancelIrql)
{
    PIRP irp = TakeHeldRequest(Slot);
    if (irp == NULL)
        return;
    // IoCancelIrp is not involved on this path, so the Cancel mark is set by hand.
    irp->Cancel = TRUE;
    irp->IoStatus.Status = STATUS_CANCELLED;
    irp->IoStatus.Information = 0;
    // The locks go in reverse order. The cancel lock was taken at DISPATCH_LEVEL, so its release
    // stays there, and releasing TableLock returns to the caller's level.
    IoReleaseCancelSpinLock(*CancelIrql);
    KeReleaseSpinLock(&Control->TableLock, *TableIrql);
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    KeAcquireSpinLock(&Control->TableLock, TableIrql);
    IoAcquireCancelSpinLock(CancelIrql);
}

// Ends what one closing handle left behind: its shared requests, its tap-feedback copy, then its
// reads, waits and capture on each device. Requests issued through other handles stay held, apart
// from a read on a capture this handle owned.
NTSTATUS CleanupHandle(ControlExtension *Control, PIRP Irp)
{
    PFILE_OBJECT file = IoGetCurrentIrpStackLocation(Irp)->FileObject;
    KIRQL tableIrql, cancelIrql;
    KeAcquireSpinLock(&Control->TableLock, &tableIrql);
    IoAcquireCancelSpinLock(&cancelIrql);

    PIRP *shared[] = {&Control->HeldEvent, &Control->HeldTapFeedback, &Control->HeldRelease};
    for (ULONG i = 0; i < sizeof(shared) / sizeof(shared[0]); i++) {
        // The NULL test must come before IssuedOn, which reads the request's stack location. One
        // marked Cancel is left to its cancel routine.
        if (*shared[i] != NULL && !(*shared[i])->Cancel && IssuedOn(*shared[i], file))
            CancelOne(Control, shared[i], &tableIrql, &cancelIrql);
    }
    ForgetTapFeedback(Control, file);

    // One entry per device slot is enough, because each pass of the loop below adds at most one
    // read.
    PIRP closedRead[MAX_DEVICE_SLOTS];
    ULONG reads = 0;
    for (UCHAR slot = 0; slot < MAX_DEVICE_SLOTS; slot++) {
        PadContext *context = ContextOfSlot(slot, &Control->Table);
        if (context == NULL)
            continue;
        CaptureRecord *capture = &context->Capture;
        if (capture->HeldRead != NULL && !capture->HeldRead->Cancel && IssuedOn(capture->HeldRead, file))
            CancelOne(Control, &capture->HeldRead, &tableIrql, &cancelIrql);
        GestureRecord *gesture = &context->Gesture;
        if (gesture->HeldWait != NULL && !gesture->HeldWait->Cancel && IssuedOn(gesture->HeldWait, file)) {
            CancelOne(Control, &gesture->HeldWait, &tableIrql, &cancelIrql);
            gesture->State = 0;
            gesture->Active = 0;
        }
        /* A capture ends with the handle that opened it, so a client that
         * dies never leaves the pad's pointer frozen. */
        if ((capture->Flags & CAPTURE_FLAG_OPEN) && capture->Owner == file) {
            CaptureClose(capture);
            // This also catches a read issued through another handle, which has nothing left to
            // wait for once the capture is closed.
            PIRP read = TakeHeldRequest(&capture->HeldRead);
            if (read != NULL)
                closedRead[reads++] = read;
        }
    }
    IoReleaseCancelSpinLock(cancelIrql);
    KeReleaseSpinLock(&Control->TableLock, tableIrql);
    // These reads end with success and zero bytes, unlike the handle's own requests, which end as
    // cancelled. They wait until here so that no lock is held during completion.
    for (ULONG i = 0; i < reads; i++)
        CompleteRequest(closedRead[i], STATUS_SUCCESS, 0);
    return STATUS_SUCCESS;
}

// Both requests are taken under the locks and completed after them. One whose cancel is already
// under way comes back as NULL and is finished by CancelHeldRequest.
VOID CancelDeviceRequests(ControlExtension *Control, PadContext *Context)
{
    KIRQL tableIrql, cancelIrql;
    KeAcquireSpinLock(&Control->TableLock, &tableIrql);
    IoAcquireCancelSpinLock(&cancelIrql);
    PIRP read = TakeHeldRequest(&Context->Capture.HeldRead);
    PIRP wait = TakeHeldRequest(&Context->Gesture.HeldWait);
    IoReleaseCancelSpinLock(cancelIrql);
    KeReleaseSpinLock(&Control->TableLock, tableIrql);
    if (read != NULL)
        CompleteRequest(read, STATUS_CANCELLED, 0);
    if (wait != NULL)
        CompleteRequest(wait, STATUS_CANCELLED, 0);
}

// Fills the reply and its length but does not complete the request; the callers do that once
// TableLock is released.
static VOID WriteEvent(PIRP Irp, ULONG Code, ULONG WParam, ULONG LParam)
{
    AgentEvent *event = static_cast<AgentEvent *>(Irp->AssociatedIrp.SystemBuffer);
    event->Code = Code;
    event->WParam = WParam;
    event->LParam = LParam;
    Irp->IoStatus.Status = STATUS_SUCCESS;
    Irp->IoStatus.Information = sizeof(AgentEvent);
}

// Returns 1 when a held wait took the event and 0 when none could be taken. The event is not
// stored here, so after a 0 it is up to the caller whether to try again.
ULONG CompleteEventWait(ControlExtension *Control, ULONG Code, ULONG WParam, ULONG LParam)
{
    KIRQL irql;
    KeAcquireSpinLock(&Control->TableLock, &irql);
    // TableLock alone is enough: it guards the slot, and the atomic swap in TakeHeldRequest
    // settles a race with a cancel.
    PIRP irp = TakeHeldRequest(&Control->HeldEvent);
    if (irp != NULL) {
        WriteEvent(irp, Code, WParam, LParam);
        // A delivered event shows the agent is still listening, so its failure count starts over.
        Control->Agent.SendFailures = 0;
    }
    KeReleaseSpinLock(&Control->TableLock, irql);
    if (irp == NULL)
        return 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return 1;
}

VOID NTAPI EventDpc(PKDPC Dpc, PVOID DeferredContext, PVOID SystemArgument1, PVOID SystemArgument2)
{
    UNREFERENCED_PARAMETER(Dpc);
    ControlExtension *control = static_cast<ControlExtension *>(DeferredContext);
    // The first argument carries two 16-bit values: 0x00120034 gives code 0x12 and WParam 0x34.
    // LParam has the second argument to itself.
    ULONG packed = (ULONG)(ULONG_PTR)SystemArgument1;
    // A DPC already runs at DISPATCH_LEVEL, so the lock is taken without raising or saving the
    // level.
    KeAcquireSpinLockAtDpcLevel(&control->TableLock);
    PIRP irp = TakeHeldRequest(&control->HeldEvent);
    if (irp != NULL) {
        WriteEvent(irp, packed >> 16, packed & 0xFFFF, (ULONG)(ULONG_PTR)SystemArgument2);
        control->Agent.SendFailures = 0;
    }
    KeReleaseSpinLockFromDpcLevel(&control->TableLock);
    if (irp != NULL)
        IoCompleteRequest(irp, IO_NO_INCREMENT);
    // The gate returns to 0 whether or not a request was found.
    InterlockedExchange(&control->EventDpcGate, 0);
}

/* Writes the reply from the copy of the last accepted request; TableLock held. */
static VOID WriteTapFeedback(ControlExtension *Control, PIRP Irp, ULONG Value, ULONG Second)
{
    TapFeedbackReply *reply = static_cast<TapFeedbackReply *>(Irp->AssociatedIrp.SystemBuffer);
    reply->Slot = Control->TapFeedbackCopy.Slot;
    reply->Window = Control->TapFeedbackCopy.Window;
    reply->Message = Control->TapFeedbackCopy.Message;
    reply->Value = Value;
    reply->SecondValue = Second;
    Irp->IoStatus.Status = STATUS_SUCCESS;
    Irp->IoStatus.Information = sizeof(TapFeedbackReply);
}

ULONG CompleteTapFeedback(ControlExtension *Control, ULONG Value, ULONG Second)
{
    KIRQL tableIrql, cancelIrql;
    KeAcquireSpinLock(&Control->TableLock, &tableIrql);
    IoAcquireCancelSpinLock(&cancelIrql);
    PIRP irp = TakeHeldRequest(&Control->HeldTapFeedback);
    IoReleaseCancelSpinLock(cancelIrql);
    // Once taken, the request can no longer be cancelled, so the cancel lock may go first.
    // TableLock stays held because the reply is built from the shared copy.
    if (irp != NULL)
        WriteTapFeedback(Control, irp, Value, Second);
    KeReleaseSpinLock(&Control->TableLock, tableIrql);
    if (irp == NULL)
        return 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return 1;
}

VOID NTAPI TapFeedbackDpc(PKDPC Dpc, PVOID DeferredContext, PVOID SystemArgument1,
                          PVOID SystemArgument2)
{
    UNREFERENCED_PARAMETER(Dpc);
    ControlExtension *control = static_cast<ControlExtension *>(DeferredContext);
    // The result is ignored: if the request was cancelled after queueing, nothing is left to
    // complete.
    CompleteTapFeedback(control, (ULONG)(ULONG_PTR)SystemArgument1, (ULONG)(ULONG_PTR)SystemArgument2);
    InterlockedExchange(&control->TapFeedbackDpcGate, 0);
}

ULONG CompleteReleaseNotice(PadContext *Context, USHORT Value)
{
    ControlExtension *control = ControlOf(Context);
    KIRQL irql;
    KeAcquireSpinLock(&control->TableLock, &irql);
    PIRP irp = TakeHeldRequest(&control->HeldRelease);
    if (irp != NULL) {
        ReleaseNotice *notice = static_cast<ReleaseNotice *>(irp->AssociatedIrp.SystemBuffer);
        // Only this field is written; the rest of the notice goes back as the buffer held it.
        notice->OpOrValue = Value;
        irp->IoStatus.Status = STATUS_SUCCESS;
        irp->IoStatus.Information = sizeof(ReleaseNotice);
    }
    KeReleaseSpinLock(&control->TableLock, irql);
    if (irp == NULL)
        return 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return 1;
}

// A return of 1 means completed when called at DISPATCH_LEVEL or below, but only handed to the DPC
// when called above it. A return of 0 means the value was dropped.
ULONG SendTapFeedback(PadContext *Context, ULONG Value, ULONG LParam)
{
    ControlExtension *control = ControlOf(Context);
    if (KeGetCurrentIrql() <= DISPATCH_LEVEL)
        return CompleteTapFeedback(control, Value, LParam);
    /* The cancel lock cannot be taken up here: the DPC decides under it
     * whether the request is still there to complete. */
    PIRP held = control->HeldTapFeedback;
    // The slot is read without a lock, so it serves only as a hint and the request is not
    // dereferenced. The gate keeps a second report from being queued while one is outstanding.
    if (held != NULL &&
        InterlockedCompareExchange(&control->TapFeedbackDpcGate, 1, 0) == 0) {
        KeInsertQueueDpc(&control->TapFeedbackDpc, (PVOID)(ULONG_PTR)Value, (PVOID)(ULONG_PTR)LParam);
        return 1;
    }
    return 0;
}
