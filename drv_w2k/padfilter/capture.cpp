/*
 * The capture feed: a 32-sample ring per pad that a user program opens,
 * starts and reads, optionally with the pad's pointer output off.
 */
#include "padfilter.h"

// Passes a pad's packets to a user program through a ring with a read and a write index. While a
// capture runs, CaptureSample stores one sample per call and has CompleteCaptureRead hand the
// unread ones to the held read, directly or through CaptureDpc when the IRQL is too high. The
// control functions change only the record's fields; holding and releasing the read is left to the
// dispatcher. Equal indexes mean an empty ring, and the mask wraps correctly only while
// CAPTURE_RING_SAMPLES is a power of two.
#define RING_MASK (CAPTURE_RING_SAMPLES - 1)

VOID CaptureOpen(CaptureRecord *Capture)
{
    // Assigned, not ORed: a new session starts stopped and with the keep-pointer flag clear.
    Capture->Flags = CAPTURE_FLAG_OPEN;
    Capture->WriteIndex = 0;
    Capture->ReadIndex = 0;
}

VOID CaptureClose(CaptureRecord *Capture)
{
    // A held read is not touched here; the caller must take and complete it.
    CaptureStop(Capture);
    Capture->Flags = 0;
    Capture->Owner = NULL;
}

VOID CaptureStart(CaptureRecord *Capture)
{
    Capture->WriteIndex = 0;
    Capture->ReadIndex = 0;
    // ORed in, so a pointer choice made before the start survives.
    Capture->Flags |= CAPTURE_FLAG_CAPTURING;
}

VOID CaptureStop(CaptureRecord *Capture)
{
    Capture->Flags &= ~CAPTURE_FLAG_CAPTURING;
    // Stopping drops unread samples.
    Capture->WriteIndex = 0;
    Capture->ReadIndex = 0;
}

VOID CaptureCursorOn(CaptureRecord *Capture)
{
    Capture->Flags |= CAPTURE_FLAG_KEEP_POINTER;
}

VOID CaptureCursorOff(CaptureRecord *Capture)
{
    Capture->Flags &= ~CAPTURE_FLAG_KEEP_POINTER;
}

BOOLEAN IsCapturing(CaptureRecord *Capture)
{
    return (Capture->Flags & CAPTURE_FLAG_CAPTURING) != 0;
}

BOOLEAN KeepsPointer(CaptureRecord *Capture)
{
    return (Capture->Flags & CAPTURE_FLAG_KEEP_POINTER) != 0;
}

/* The tap engine's state as the feed reports it. */
static UCHAR TapFlags(PadContext *Context)
{
    // A second press sets both the tap-end and the second-press bit. The edge test relies on the
    // order of the TapState values: each state above TAP_TOUCH gets one of the two edge bits.
    UCHAR flags = 0;
    if (Context->TapState == TAP_SINGLE_END || Context->TapState == TAP_SECOND_PRESS)
        flags |= FEEDSAMPLE_TAP_END;
    if (Context->TapState == TAP_SECOND_PRESS)
        flags |= FEEDSAMPLE_SECOND_PRESS;
    if (Context->TapState == TAP_DRAG) {
        flags |= FEEDSAMPLE_DRAG;
        if (Context->DragState == DRAG_EXTENDING)
            flags |= FEEDSAMPLE_DRAG_EXTENDING;
    }
    if (Context->TapState > TAP_TOUCH)
        flags |= PrimaryEdge(Context) != 0 ? FEEDSAMPLE_AT_EDGE : FEEDSAMPLE_EDGE;
    return flags;
}

VOID CaptureSample(PadContext *Context)
{
    CaptureRecord *capture = &Context->Capture;
    // Ring is NULL once ReleaseBuffers has detached it, so a late packet stores nothing.
    if (capture->Ring == NULL || !IsCapturing(capture))
        return;
    FeedSample *sample = &capture->Ring[capture->WriteIndex];
    sample->X = Context->X;
    sample->Y = Context->Y;
    sample->Z = Context->Z;
    sample->Buttons = (UCHAR)((Context->PhysButton[0] ? 1 : 0) | (Context->PhysButton[1] ? 2 : 0) |
                              (Context->PhysButton[2] ? 4 : 0));
    sample->TapFlags = TapFlags(Context);
    // At most 31 samples can be unread. With ReadIndex 0, a write at 31 wraps WriteIndex to 0, and
    // the overrun step then moves ReadIndex to 31.
    capture->WriteIndex = (capture->WriteIndex + 1) & RING_MASK;
    /* Overrun: only the newest sample stays unread. */
    if (capture->WriteIndex == capture->ReadIndex)
        capture->ReadIndex = (capture->WriteIndex + RING_MASK) & RING_MASK;

    // CompleteCaptureRead takes the cancel spin lock, which is not allowed above DISPATCH_LEVEL. A
    // DPC that is already queued is not counted again: its one run delivers this sample too and
    // decrements once.
    if (KeGetCurrentIrql() <= DISPATCH_LEVEL) {
        CompleteCaptureRead(Context);
    } else if (KeInsertQueueDpc(&Context->CaptureDpc, NULL, NULL)) {
        InterlockedIncrement(&Context->OutstandingCalls);
    }
}

ULONG CopySamples(CaptureRecord *Capture, FeedSample *Output, ULONG Count)
{
    ULONG copied = 0;
    while (copied < Count && Capture->ReadIndex != Capture->WriteIndex) {
        Output[copied++] = Capture->Ring[Capture->ReadIndex];
        Capture->ReadIndex = (Capture->ReadIndex + 1) & RING_MASK;
    }
    return copied;
}

ULONG CompleteCaptureRead(PadContext *Context)
{
    CaptureRecord *capture = &Context->Capture;
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    PIRP read = capture->HeldRead;
    ULONG copied = 0;
    /* Taken only when it can get a sample, so none is read for nobody. */
    if (read != NULL && read->AssociatedIrp.SystemBuffer != NULL && capture->Ring != NULL &&
        capture->MaxSamples > 0 && capture->ReadIndex != capture->WriteIndex &&
        TakeHeldRequest(&capture->HeldRead) != NULL) {
        copied = CopySamples(capture, static_cast<FeedSample *>(read->AssociatedIrp.SystemBuffer),
                             capture->MaxSamples);
        capture->Delivered = copied;
    } else {
        read = NULL;
    }
    // Completion can run other code, so it waits until the spin lock is released. A NULL read
    // means nothing was taken.
    IoReleaseCancelSpinLock(irql);
    if (read != NULL)
        CompleteRequest(read, STATUS_SUCCESS, copied * sizeof(FeedSample));
    return copied;
}

VOID NTAPI CaptureDpc(PKDPC Dpc, PVOID DeferredContext, PVOID SystemArgument1, PVOID SystemArgument2)
{
    UNREFERENCED_PARAMETER(Dpc);
    UNREFERENCED_PARAMETER(SystemArgument1);
    UNREFERENCED_PARAMETER(SystemArgument2);
    PadContext *context = static_cast<PadContext *>(DeferredContext);
    CompleteCaptureRead(context);
    // Must stay the last use of the context, because WaitForQuiet lets the ring be freed once this
    // count is down.
    InterlockedDecrement(&context->OutstandingCalls);
}
