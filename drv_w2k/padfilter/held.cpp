/*
 * Held requests: the five kinds of request the control device keeps
 * pending, and how they are taken out of their slots safely.
 */
#include "padfilter.h"

/*
 * Takes a held request out of its slot, with the cancel spin lock held.
 * Only when its cancel routine is still set: otherwise a cancel is already
 * under way and the cancel routine completes it.
 */
PIRP TakeHeldRequest(PIRP *Slot)
{
    PIRP irp = *Slot;
    if (irp == NULL)
        return NULL;
    if (IoSetCancelRoutine(irp, NULL) == NULL)
        return NULL;
    *Slot = NULL;
    return irp;
}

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
