/*
 * The driver's one channel to the agent: completing its held event wait,
 * directly at or below DISPATCH_LEVEL, through EventDpc above it.
 */
#include "padfilter.h"

#define DELIVERED_AFTER_FAILURES 20

ULONG SendAgentEvent(PadContext *Context, ULONG Code, ULONG WParam, ULONG LParam)
{
    ControlExtension *control = ControlOf(Context);
    if (KeGetCurrentIrql() <= DISPATCH_LEVEL) {
        if (CompleteEventWait(control, Code, WParam, LParam))
            return 1;
    } else {
        /* The cancel lock cannot be taken up here: the DPC decides under it
         * whether the request is still there to complete. */
        PIRP held = control->HeldEvent;
        if (held != NULL &&
            InterlockedCompareExchange(&control->EventDpcGate, 1, 0) == 0) {
            control->Agent.SendFailures = 0;
            /* Only the low 16 bits of wParam travel this way. */
            ULONG packed = (Code << 16) | (WParam & 0xFFFF);
            KeInsertQueueDpc(&control->EventDpc, (PVOID)(ULONG_PTR)packed, (PVOID)(ULONG_PTR)LParam);
            return 1;
        }
    }
    /* Nobody waits: after enough failures in a row the event counts as
     * delivered, and the packet-count time-outs take over. */
    if (++control->Agent.SendFailures > DELIVERED_AFTER_FAILURES) {
        control->Agent.SendFailures = 0;
        return 1;
    }
    return 0;
}

VOID NotifyArrival(ControlExtension *Control, UCHAR Slot)
{
    /* An arrival the agent does not hear of now is owed to its next wait:
     * unlike other events it must not be lost or counted as delivered. */
    if (CompleteEventWait(Control, PADMSG_DEVICEARRIVAL, Slot, 0))
        return;
    KIRQL irql;
    KeAcquireSpinLock(&Control->TableLock, &irql);
    Control->ArrivalOwed |= (USHORT)(1u << Slot);
    KeReleaseSpinLock(&Control->TableLock, irql);
}

VOID EndSession(ControlExtension *Control)
{
    Control->Agent.RegionState = 0;
    Control->Agent.OwnerSlot = OWNER_NONE;
}

BOOLEAN IsKeptRegionCode(ULONG Code)
{
    switch (Code) {
    case VSCROLLBAR_STARTED:
    case VSCROLLBAR_REFUSED:
    case HSCROLLBAR_STARTED:
    case HSCROLLBAR_REFUSED:
    case WHEEL_STARTED:
    case WHEEL_REFUSED:
    case ZOOM_STARTED:
    case ZOOM_REFUSED:
    case DATAZOOM_STARTED:
    case DATAZOOM_REFUSED:
    case PREVNEXT_STARTED:
    case PREVNEXT_REFUSED:
    case HSCROLLBAR_STEP:
        return TRUE;
    default:
        return FALSE;
    }
}
