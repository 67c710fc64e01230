/*
 * The gesture wait: a request a program holds until the gesture shortcut
 * fires on the device.
 */
#include "padfilter.h"

#define GESTURE_FLAG_ARMED 0x1
#define GESTURE_FLAG_FIRED 0x4
// These values go out in the reply's Result: 1 when the shortcut fired, 2 when the wait was let go
// by a release or end request.
#define GESTURE_RESULT_FIRED 1
#define GESTURE_RESULT_RELEASED 2

// Active outranks State: with Active at 0 the status is 0 whatever the other fields hold.
// Otherwise State picks the base value and the fired flag is added on top.
USHORT GestureStatus(GestureRecord *Gesture)
{
    if (Gesture->Active == 0)
        return 0;
    USHORT status;
    switch (Gesture->State) {
    case 1:
    case 3:
        status = 3;
        break;
    case 2:
        status = (Gesture->Flags & GESTURE_FLAG_ARMED) ? 5 : 1;
        break;
    case 4:
        status = 17;
        break;
    default:
        status = 1;
        break;
    }
    // An armed wait in state 2 reads 5; once it has fired it reads 5 | 0x20, which is 0x25.
    if (Gesture->Flags & GESTURE_FLAG_FIRED)
        status |= 0x20;
    return status;
}

static VOID WriteReply(PIRP Irp, USHORT Tag, USHORT Result, USHORT Status)
{
    GestureReply *reply = static_cast<GestureReply *>(Irp->AssociatedIrp.SystemBuffer);
    reply->Tag = Tag;
    reply->Result = Result;
    reply->Status = Status; /* bytes 6 and 7 stay as sent */
    Irp->IoStatus.Status = STATUS_SUCCESS;
    Irp->IoStatus.Information = sizeof(GestureReply);
}

/* Takes the held wait out with its reply written; the cancel spin lock is taken here. */
static PIRP TakeWait(GestureRecord *Gesture, USHORT Result)
{
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    PIRP wait = TakeHeldRequest(&Gesture->HeldWait);
    if (wait != NULL) {
        // The flag must be set before GestureStatus runs, or the reply to a fired wait would lack
        // the 0x20 bit.
        if (Result == GESTURE_RESULT_FIRED)
            Gesture->Flags |= GESTURE_FLAG_FIRED;
        WriteReply(wait, Gesture->Tag, Result, GestureStatus(Gesture));
    }
    IoReleaseCancelSpinLock(irql);
    return wait;
}

// When Released comes back non-NULL it is a request already out of its slot with its reply
// written, and the caller has to complete it. The result is 0 or GESTURE_RESULT_NONE.
USHORT GestureOp(GestureRecord *Gesture, const GestureRequest *Request, ULONG Value,
                 PadContext *Context, PIRP *Released)
{
    UNREFERENCED_PARAMETER(Context);
    *Released = NULL;
    switch (Request->Op) {
    case GESTURE_BEGIN:
        Gesture->Flags = 0;
        Gesture->State = 1;
        Gesture->Active = Value;
        return 0;
    case GESTURE_RELEASE:
    case GESTURE_END:
        // State and flags are reset before the wait is taken, so its reply reports state 1: status
        // 3 while Active is nonzero.
        Gesture->Flags = 0;
        Gesture->State = 1;
        *Released = TakeWait(Gesture, GESTURE_RESULT_RELEASED);
        if (Request->Op == GESTURE_END) {
            // Active is cleared only after TakeWait has written the reply; clearing it earlier
            // would turn the reported status from 3 into 0.
            Gesture->Active = 0;
            Gesture->State = 0;
        }
        return 0;
    case GESTURE_WAIT:
        if (Gesture->State != 1 && Gesture->State != 4)
            return GESTURE_RESULT_NONE;
        Gesture->Flags &= ~(GESTURE_FLAG_ARMED | GESTURE_FLAG_FIRED);
        if (Request->Flags & 1)
            Gesture->Flags |= GESTURE_FLAG_ARMED;
        Gesture->State = 2;
        // An armed wait stays in state 2 and gets 0 only while no other wait is held. An unarmed
        // one passes straight on to state 4, where GestureStatus gives 17 and a new wait may
        // begin.
        if (Gesture->Flags & GESTURE_FLAG_ARMED)
            return Gesture->HeldWait == NULL ? 0 : GESTURE_RESULT_NONE;
        Gesture->State = 4;
        Gesture->Flags = 0;
        return GESTURE_RESULT_NONE;
    case GESTURE_QUERY:
        return 0;
    default:
        return GESTURE_RESULT_NONE;
    }
}

// Nothing changes during a capture. Otherwise state 2 with gestures enabled sets the context's
// GestureState to 1 on each call, and a disabled setting or an idle record sets it to 0.
VOID GestureStep(PadContext *Context, DeviceSettings *Settings)
{
    GestureRecord *gesture = &Context->Gesture;
    if (IsCapturing(&Context->Capture))
        return;
    if (Settings->EnableGestures && gesture->State == 2)
        Context->GestureState = 1;
    else if (Settings->EnableGestures && gesture->Active != 0 && gesture->State != 0 &&
             gesture->State != 1)
        return; /* an ended wait keeps what it had */
    else
        Context->GestureState = 0;
}

VOID GestureFire(PadContext *Context)
{
    GestureRecord *gesture = &Context->Gesture;
    if (gesture->State != 2 || Context->GestureState != 3 || !(gesture->Flags & GESTURE_FLAG_ARMED) ||
        gesture->HeldWait == NULL)
        return;
    // The cancel spin lock and IoCompleteRequest may be used only up to DISPATCH_LEVEL, so from a
    // higher level the work goes to GestureDpc.
    if (KeGetCurrentIrql() <= DISPATCH_LEVEL) {
        PIRP wait = TakeWait(gesture, GESTURE_RESULT_FIRED);
        if (wait != NULL)
            IoCompleteRequest(wait, IO_NO_INCREMENT);
        return;
    }
    // The gate admits one DPC at a time: a fire that finds it at 1 queues nothing, and GestureDpc
    // sets it back to 0.
    if (!gesture->HeldWait->Cancel &&
        InterlockedCompareExchange(&Context->GestureDpcGate, 1, 0) == 0 &&
        KeInsertQueueDpc(&Context->GestureDpc, NULL, NULL))
        InterlockedIncrement(&Context->OutstandingCalls);
}

VOID NTAPI GestureDpc(PKDPC Dpc, PVOID DeferredContext, PVOID SystemArgument1, PVOID SystemArgument2)
{
    UNREFERENCED_PARAMETER(Dpc);
    UNREFERENCED_PARAMETER(SystemArgument1);
    UNREFERENCED_PARAMETER(SystemArgument2);
    PadContext *context = static_cast<PadContext *>(DeferredContext);
    // NULL is normal here, since the wait may have been cancelled or released between queueing and
    // this call.
    PIRP wait = TakeWait(&context->Gesture, GESTURE_RESULT_FIRED);
    if (wait != NULL)
        IoCompleteRequest(wait, IO_NO_INCREMENT);
    InterlockedExchange(&context->GestureDpcGate, 0);
    InterlockedDecrement(&context->OutstandingCalls);
}
