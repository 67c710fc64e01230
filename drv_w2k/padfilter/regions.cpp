/*
 * The scroll-region machine. Motion that starts in one of a pad's edge
 * strips becomes a session shared with the agent: a scroll-bar thumb dragged
 * with the left button held, wheel notches the driver makes while the agent
 * holds its key, or motion streamed to the agent as steps. Without an agent
 * the right strip still scrolls with the driver's own notches, and a wheel
 * mouse's count becomes one notch a packet.
 *
 * The AgentLink is one for all devices, and the agent's replies write it
 * under TableLock while packets read it without: every value is read and
 * written whole, and a packet moves RegionState on only from the value it
 * acted on, so a reply that lands meanwhile is kept and acted on next packet.
 */
#include "padfilter.h"

#define RESULT_GO_ON 0
#define RESULT_SWALLOW 1
#define RESULT_REPORT 2

#define BUTTON_LEFT 0x20
#define NOTCH 120
#define REPLY_PACKETS 80
#define WHEEL_COUNTS 8
#define ZOOM_COUNTS 16
#define DATAZOOM_COUNTS 32

static ULONG LoadWhole(ULONG *Value)
{
    return (ULONG)InterlockedCompareExchange((LONG volatile *)Value, 0, 0);
}

static VOID StoreWhole(ULONG *Value, ULONG New)
{
    InterlockedExchange((LONG volatile *)Value, (LONG)New);
}

static UCHAR LoadOwner(AgentLink *Link)
{
    return *(volatile UCHAR *)&Link->OwnerSlot;
}

static VOID StoreOwner(AgentLink *Link, UCHAR Slot)
{
    *(volatile UCHAR *)&Link->OwnerSlot = Slot;
}

static VOID MoveState(AgentLink *Link, ULONG From, ULONG To)
{
    InterlockedCompareExchange((LONG volatile *)&Link->RegionState, (LONG)To, (LONG)From);
}

static ULONG CountPacket(AgentLink *Link)
{
    return (ULONG)InterlockedIncrement((LONG volatile *)&Link->PacketCounter);
}

static BOOLEAN IsUsbSlot(UCHAR Slot)
{
    return Slot >= SLOT_USB1 && Slot <= SLOT_USB8;
}

static VOID Release(PadContext *Context)
{
    Context->Buttons &= (UCHAR)~BUTTON_LEFT;
}

static VOID Still(PadContext *Context)
{
    Context->DeltaX = 0;
    Context->DeltaY = 0;
}

static VOID ClearRegionFlags(PadContext *Context)
{
    for (ULONG i = 0; i < 4; i++)
        Context->RegionFlags[i] = 0;
}

/* The agent's tone flag in the high byte, its tick flag in the low one. */
static ULONG RegionSounds(DeviceSettings *Settings, UCHAR Tick)
{
    return (ULONG)Settings->ScrollAreaSound << 8 | Tick;
}

/* A back/forward step that does not get through is sent with the next one;
 * pinned at the ends, so a long wait never turns its direction round. */
static CHAR SaturatedRemainder(LONG Value)
{
    if (Value > 127)
        return 127;
    if (Value < -128)
        return -128;
    return (CHAR)Value;
}

/* One notch at most a packet, the rest dropped; below the threshold the
 * motion waits for the next packet. The pointer stays still either way. */
static BOOLEAN Notch(PadContext *Context, LONG Sum, LONG Counts)
{
    if (Sum > -Counts && Sum < Counts) {
        Context->Wheel = 0;
        Still(Context);
        Context->RegionRemainder = (CHAR)Sum;
        return FALSE;
    }
    Context->Wheel = Sum > 0 ? -NOTCH : NOTCH; /* finger moving down (or left): towards the user */
    Still(Context);
    Context->RegionRemainder = 0;
    return TRUE;
}

/* ---- Reply time-outs -------------------------------------------------------------------- */

/* TRUE when the stop went out: the caller moves the session to it. */
static BOOLEAN WaitReply(PadContext *Context, ULONG Code, ULONG Stop)
{
    AgentLink *link = Context->Agent;
    if (CountPacket(link) <= REPLY_PACKETS)
        return FALSE;
    if (!SendAgentEvent(Context, Code, Stop, 0))
        return FALSE;
    ClearRegionFlags(Context);
    StoreWhole(&link->PacketCounter, 0);
    return TRUE;
}

static VOID WaitEnded(PadContext *Context)
{
    AgentLink *link = Context->Agent;
    if (CountPacket(link) <= REPLY_PACKETS)
        return;
    EndSession(ControlOf(Context));
    ClearRegionFlags(Context);
    StoreWhole(&link->PacketCounter, 0);
}

/* ---- Start tests ------------------------------------------------------------------------ */

static BOOLEAN Connected(PadContext *Context)
{
    return LoadWhole(&Context->Agent->Connected) != 0;
}

static BOOLEAN VScrollStartAllowed(PadContext *Context, DeviceSettings *Settings, ULONG State)
{
    return State == 0 && Context->RegionFlags[REGION_VERTICAL] && Settings->ScrollVertical &&
           Connected(Context) && Settings->ScrollType == 1;
}

static BOOLEAN HScrollStartAllowed(PadContext *Context, DeviceSettings *Settings, ULONG State)
{
    return State == 0 && Context->RegionFlags[REGION_HORIZONTAL] && Settings->ScrollHor &&
           Connected(Context);
}

static BOOLEAN WheelStartAllowed(PadContext *Context, DeviceSettings *Settings, ULONG State)
{
    return State == 0 && Context->RegionFlags[REGION_VERTICAL] && Settings->ScrollVertical &&
           Settings->ScrollType != 0;
}

static BOOLEAN ZoomStartAllowed(PadContext *Context, DeviceSettings *Settings, ULONG State)
{
    return State == 0 && Context->RegionFlags[REGION_ZOOM] && Settings->ScrollZoom &&
           Connected(Context);
}

static BOOLEAN DataZoomStartAllowed(PadContext *Context, DeviceSettings *Settings, ULONG State)
{
    return State == 0 && Context->RegionFlags[REGION_DATAZOOM] && Settings->ScrollDataZoom &&
           Connected(Context) && Settings->ScrollType == 2 && Settings->DataZoomIn97 == 1;
}

static BOOLEAN PrevNextStartAllowed(PadContext *Context, DeviceSettings *Settings, ULONG State)
{
    return State == 0 && Context->RegionFlags[REGION_DATAZOOM] && Settings->ScrollDataZoom &&
           Connected(Context) && (Settings->ScrollType == 1 || Settings->DataZoomIn97 == 0);
}

/* Another device owns the session: this one stays out of the machine. */
static BOOLEAN SessionBusy(PadContext *Context)
{
    UCHAR owner = LoadOwner(Context->Agent);
    return owner != OWNER_NONE && owner != Context->Slot;
}

/* A START the agent got (or that counts as got) opens the session for this
 * device. The remainder starts afresh with every START, delivered or not. */
static ULONG StartSession(PadContext *Context, ULONG Code, ULONG Start, ULONG Sounds)
{
    AgentLink *link = Context->Agent;
    if (SendAgentEvent(Context, Code, Start, Sounds)) {
        MoveState(link, 0, Start);
        StoreOwner(link, Context->Slot);
        StoreWhole(&link->PacketCounter, 0);
    }
    Context->RegionRemainder = 0;
    return RESULT_SWALLOW;
}

/* A session the agent refused or the driver ended: nobody owns it any more. */
static VOID EndFrom(PadContext *Context, ULONG State, ULONG Flag)
{
    MoveState(Context->Agent, State, 0);
    Context->RegionFlags[Flag] = 0;
    StoreOwner(Context->Agent, OWNER_NONE);
}

/* ---- Sessions, by region state: the first row that matches ------------------------------- */

static ULONG VerticalSession(PadContext *Context, ULONG State, LONG Dy)
{
    AgentLink *link = Context->Agent;
    BOOLEAN flag = Context->RegionFlags[REGION_VERTICAL] != 0;
    if (State == VSCROLLBAR_STARTED && !flag) {
        Release(Context);
        Still(Context);
        if (SendAgentEvent(Context, PADMSG_VSCROLLBAR, VSCROLLBAR_STOP, 0)) {
            MoveState(link, State, VSCROLLBAR_STOP);
            StoreWhole(&link->PacketCounter, 0);
        }
        return RESULT_REPORT;
    }
    if (State == VSCROLLBAR_REFUSED) {
        MoveState(link, State, 0);
        Context->RegionFlags[REGION_VERTICAL] = 0;
        Still(Context);
        StoreOwner(link, OWNER_NONE);
        return RESULT_REPORT;
    }
    if (State == VSCROLLBAR_STARTED) {
        /* The agent put the cursor on the thumb: the first packet lets go of
         * any press, then the left button drags the thumb while the finger
         * moves (USB packets are all reported, so they carry it always). */
        ULONG result = RESULT_SWALLOW;
        if (CountPacket(link) == 1) {
            Release(Context);
            result = RESULT_REPORT;
        }
        if (Dy != 0 || IsUsbSlot(Context->Slot)) {
            Context->Buttons |= BUTTON_LEFT;
            result = RESULT_REPORT;
        }
        return result;
    }
    if (State == VSCROLLBAR_START) {
        Release(Context);
        Still(Context);
        if (WaitReply(Context, PADMSG_VSCROLLBAR, VSCROLLBAR_STOP))
            MoveState(link, State, VSCROLLBAR_STOP);
        return RESULT_REPORT;
    }
    if (State == VSCROLLBAR_STOP) {
        Release(Context);
        Still(Context);
        WaitEnded(Context);
        return RESULT_REPORT;
    }
    return RESULT_SWALLOW; /* VSCROLLBAR_ENDED */
}

static ULONG HorizontalSession(PadContext *Context, ULONG State, LONG Dx)
{
    AgentLink *link = Context->Agent;
    BOOLEAN flag = Context->RegionFlags[REGION_HORIZONTAL] != 0;
    if ((State == HSCROLLBAR_STARTED || State == HSCROLLBAR_STEP) && !flag) {
        if (SendAgentEvent(Context, PADMSG_HSCROLLBAR, HSCROLLBAR_STOP, 0)) {
            MoveState(link, State, HSCROLLBAR_STOP);
            StoreWhole(&link->PacketCounter, 0);
        }
        return RESULT_SWALLOW;
    }
    if (State == HSCROLLBAR_REFUSED) {
        EndFrom(Context, State, REGION_HORIZONTAL);
        return RESULT_REPORT;
    }
    if (State == HSCROLLBAR_STARTED) {
        CountPacket(link);
        if (Dx != 0 || IsUsbSlot(Context->Slot)) {
            Context->Buttons |= BUTTON_LEFT; /* the thumb drag */
            return RESULT_REPORT;
        }
        return RESULT_SWALLOW;
    }
    if (State == HSCROLLBAR_STEP) {
        /* Message mode: the agent steps the window itself from the motion. */
        CountPacket(link);
        if (Dx != 0)
            SendAgentEvent(Context, PADMSG_HSCROLLBAR, HSCROLLBAR_STEP, (ULONG)Dx);
        return RESULT_SWALLOW;
    }
    if (State == HSCROLLBAR_START) {
        if (WaitReply(Context, PADMSG_HSCROLLBAR, HSCROLLBAR_STOP))
            MoveState(link, State, HSCROLLBAR_STOP);
        return RESULT_SWALLOW;
    }
    if (State == HSCROLLBAR_STOP) {
        Release(Context);
        Still(Context);
        WaitEnded(Context);
        return RESULT_REPORT;
    }
    return RESULT_SWALLOW; /* HSCROLLBAR_ENDED */
}

static ULONG WheelSession(PadContext *Context, ULONG State, LONG Dy)
{
    AgentLink *link = Context->Agent;
    BOOLEAN flag = Context->RegionFlags[REGION_VERTICAL] != 0;
    if (State == WHEEL_STARTED && !flag) {
        if (Connected(Context)) {
            if (SendAgentEvent(Context, PADMSG_WHEEL, WHEEL_STOP, 0)) {
                StoreWhole(&link->PacketCounter, 0);
                MoveState(link, State, WHEEL_STOP);
            }
        } else {
            /* The agent left: nobody is there to tell. */
            MoveState(link, State, 0);
            StoreOwner(link, OWNER_NONE);
        }
        return RESULT_SWALLOW;
    }
    if (State == WHEEL_REFUSED) {
        EndFrom(Context, State, REGION_VERTICAL);
        return RESULT_REPORT;
    }
    if (State == WHEEL_STARTED) {
        CountPacket(link);
        return Notch(Context, Context->RegionRemainder + Dy, WHEEL_COUNTS) ? RESULT_REPORT
                                                                           : RESULT_SWALLOW;
    }
    if (State == WHEEL_START) {
        if (WaitReply(Context, PADMSG_WHEEL, WHEEL_STOP))
            MoveState(link, State, WHEEL_STOP);
        return RESULT_SWALLOW;
    }
    if (State == WHEEL_STOP) {
        WaitEnded(Context);
        return RESULT_SWALLOW;
    }
    return RESULT_SWALLOW; /* WHEEL_ENDED */
}

/* The driver makes the notches; the agent holds Ctrl meanwhile. */
static ULONG ZoomSession(PadContext *Context, DeviceSettings *Settings, ULONG State, LONG Dy)
{
    AgentLink *link = Context->Agent;
    BOOLEAN flag = Context->RegionFlags[REGION_ZOOM] != 0;
    if (State == ZOOM_STARTED && !flag) {
        if (SendAgentEvent(Context, PADMSG_ZOOM, ZOOM_STOP, 0)) {
            StoreWhole(&link->PacketCounter, 0);
            MoveState(link, State, ZOOM_STOP);
        }
        return RESULT_SWALLOW;
    }
    if (State == ZOOM_REFUSED) {
        EndFrom(Context, State, REGION_ZOOM);
        return RESULT_SWALLOW;
    }
    if (State == ZOOM_STARTED) {
        if (!Notch(Context, Context->RegionRemainder + Dy, ZOOM_COUNTS))
            return RESULT_SWALLOW;
        if (Settings->ZoomSound)
            RegionClick();
        return RESULT_REPORT;
    }
    if (State == ZOOM_START) {
        if (WaitReply(Context, PADMSG_ZOOM, ZOOM_STOP))
            MoveState(link, State, ZOOM_STOP);
        return RESULT_SWALLOW;
    }
    if (State == ZOOM_STOP) {
        WaitEnded(Context);
        return RESULT_SWALLOW;
    }
    return RESULT_SWALLOW; /* ZOOM_ENDED */
}

/* The driver makes the notches from horizontal motion; the agent holds Shift. */
static ULONG DataZoomSession(PadContext *Context, DeviceSettings *Settings, ULONG State, LONG Dx)
{
    AgentLink *link = Context->Agent;
    BOOLEAN flag = Context->RegionFlags[REGION_DATAZOOM] != 0;
    if (State == DATAZOOM_STARTED && !flag) {
        if (SendAgentEvent(Context, PADMSG_DATAZOOM, DATAZOOM_STOP, 0)) {
            MoveState(link, State, DATAZOOM_STOP);
            StoreWhole(&link->PacketCounter, 0);
        }
        return RESULT_SWALLOW;
    }
    if (State == DATAZOOM_REFUSED) {
        EndFrom(Context, State, REGION_DATAZOOM);
        return RESULT_SWALLOW;
    }
    if (State == DATAZOOM_STARTED) {
        if (!Notch(Context, Context->RegionRemainder - Dx, DATAZOOM_COUNTS))
            return RESULT_SWALLOW;
        if (Settings->PreviousNextSound)
            RegionClick();
        return RESULT_REPORT;
    }
    if (State == DATAZOOM_START) {
        if (WaitReply(Context, PADMSG_DATAZOOM, DATAZOOM_STOP))
            MoveState(link, State, DATAZOOM_STOP);
        return RESULT_SWALLOW;
    }
    if (State == DATAZOOM_STOP) {
        WaitEnded(Context);
        return RESULT_SWALLOW;
    }
    return RESULT_SWALLOW; /* DATAZOOM_ENDED */
}

/* The agent does the stepping from the motion it is sent. */
static ULONG PrevNextSession(PadContext *Context, ULONG State, LONG Dx)
{
    AgentLink *link = Context->Agent;
    BOOLEAN flag = Context->RegionFlags[REGION_DATAZOOM] != 0;
    if (State == PREVNEXT_STARTED && !flag) {
        if (SendAgentEvent(Context, PADMSG_PREVNEXT, PREVNEXT_STOP, 0)) {
            MoveState(link, State, PREVNEXT_STOP);
            StoreWhole(&link->PacketCounter, 0);
        }
        return RESULT_SWALLOW;
    }
    if (State == PREVNEXT_REFUSED) {
        EndFrom(Context, State, REGION_DATAZOOM);
        return RESULT_SWALLOW;
    }
    if (State == PREVNEXT_STARTED) {
        LONG step = Context->RegionRemainder - Dx;
        if (step != 0) {
            if (SendAgentEvent(Context, PADMSG_PREVNEXT, PREVNEXT_STARTED, (ULONG)step))
                Context->RegionRemainder = 0;
            else
                Context->RegionRemainder = SaturatedRemainder(step);
            Context->DeltaX = 0;
        }
        return RESULT_SWALLOW;
    }
    if (State == PREVNEXT_START) {
        if (WaitReply(Context, PADMSG_PREVNEXT, PREVNEXT_STOP))
            MoveState(link, State, PREVNEXT_STOP);
        return RESULT_SWALLOW;
    }
    if (State == PREVNEXT_STOP) {
        WaitEnded(Context);
        return RESULT_SWALLOW;
    }
    return RESULT_SWALLOW; /* PREVNEXT_ENDED */
}

/* ---- The machine ------------------------------------------------------------------------ */

/* A mouse wheel's count becomes one notch, its direction by bit 3 of the
 * count; USB wheels count the other way round. */
static ULONG MouseNotch(PadContext *Context)
{
    if (Context->Wheel == 0)
        return RESULT_GO_ON;
    BOOLEAN bit3 = (Context->Wheel & 0x08) != 0;
    BOOLEAN away = IsUsbSlot(Context->Slot) ? !bit3 : bit3;
    Context->Wheel = away ? NOTCH : -NOTCH;
    return RESULT_REPORT;
}

ULONG RunRegions(PadContext *Context, DeviceSettings *Settings)
{
    if (Settings->ScrollType == 0)
        return RESULT_GO_ON;
    if (SessionBusy(Context))
        return RESULT_GO_ON;
    if (Context->Kind != DEVICE_KIND_PAD)
        return MouseNotch(Context);

    Context->Wheel = 0;
    LONG dx = Context->DeltaX, dy = Context->DeltaY;

    /* No agent: the right strip still scrolls, by the driver's own notches. */
    if (Context->RegionFlags[REGION_VERTICAL] && !Connected(Context) && Settings->ScrollVertical)
        return Notch(Context, Context->RegionRemainder + dy, WHEEL_COUNTS) ? RESULT_REPORT
                                                                          : RESULT_GO_ON;

    ULONG state = LoadWhole(&Context->Agent->RegionState);
    if (VScrollStartAllowed(Context, Settings, state))
        return StartSession(Context, PADMSG_VSCROLLBAR, VSCROLLBAR_START,
                            RegionSounds(Settings, Settings->ScrollSound));
    if (state >= VSCROLLBAR_START && state <= VSCROLLBAR_ENDED)
        return VerticalSession(Context, state, dy);
    if (HScrollStartAllowed(Context, Settings, state))
        return StartSession(Context, PADMSG_HSCROLLBAR, HSCROLLBAR_START,
                            RegionSounds(Settings, Settings->ScrollSound));
    if ((state >= HSCROLLBAR_START && state <= HSCROLLBAR_ENDED) || state == HSCROLLBAR_STEP)
        return HorizontalSession(Context, state, dx);
    if (WheelStartAllowed(Context, Settings, state))
        return StartSession(Context, PADMSG_WHEEL, WHEEL_START,
                            RegionSounds(Settings, Settings->ScrollSound));
    if (state >= WHEEL_START && state <= WHEEL_ENDED)
        return WheelSession(Context, state, dy);
    if (ZoomStartAllowed(Context, Settings, state))
        return StartSession(Context, PADMSG_ZOOM, ZOOM_START,
                            RegionSounds(Settings, Settings->ZoomSound));
    if (state >= ZOOM_START && state <= ZOOM_ENDED)
        return ZoomSession(Context, Settings, state, dy);
    if (DataZoomStartAllowed(Context, Settings, state))
        return StartSession(Context, PADMSG_DATAZOOM, DATAZOOM_START,
                            RegionSounds(Settings, Settings->PreviousNextSound));
    if (state >= DATAZOOM_START && state <= DATAZOOM_ENDED)
        return DataZoomSession(Context, Settings, state, dx);
    if (PrevNextStartAllowed(Context, Settings, state))
        return StartSession(Context, PADMSG_PREVNEXT, PREVNEXT_START,
                            RegionSounds(Settings, Settings->PreviousNextSound));
    if (state >= PREVNEXT_START && state <= PREVNEXT_ENDED)
        return PrevNextSession(Context, state, dx);
    return RESULT_GO_ON;
}

/* ---- A device that goes away ------------------------------------------------------------- */

/* The event and STOP code of the session a region state belongs to. */
static BOOLEAN StopOfSession(ULONG State, ULONG *Code, ULONG *Stop)
{
    if (State >= VSCROLLBAR_START && State <= VSCROLLBAR_ENDED) {
        *Code = PADMSG_VSCROLLBAR;
        *Stop = VSCROLLBAR_STOP;
    } else if ((State >= HSCROLLBAR_START && State <= HSCROLLBAR_ENDED) || State == HSCROLLBAR_STEP) {
        *Code = PADMSG_HSCROLLBAR;
        *Stop = HSCROLLBAR_STOP;
    } else if (State >= WHEEL_START && State <= WHEEL_ENDED) {
        *Code = PADMSG_WHEEL;
        *Stop = WHEEL_STOP;
    } else if (State >= ZOOM_START && State <= ZOOM_ENDED) {
        *Code = PADMSG_ZOOM;
        *Stop = ZOOM_STOP;
    } else if (State >= DATAZOOM_START && State <= DATAZOOM_ENDED) {
        *Code = PADMSG_DATAZOOM;
        *Stop = DATAZOOM_STOP;
    } else if (State >= PREVNEXT_START && State <= PREVNEXT_ENDED) {
        *Code = PADMSG_PREVNEXT;
        *Stop = PREVNEXT_STOP;
    } else {
        return FALSE;
    }
    return TRUE;
}

/*
 * The owner's packets are what end a session, so one whose owner is gone
 * would shut every other device out for good and leave the agent holding
 * Ctrl, Shift or the cursor. The stop is sent whatever the session's state:
 * the agent takes a second stop, or one for a session it refused, as
 * nothing to do.
 */
VOID EndRegionOfDevice(ControlExtension *Control, PadContext *Context)
{
    AgentLink *link = &Control->Agent;
    if (Context == NULL || LoadOwner(link) != Context->Slot)
        return;
    ULONG code, stop;
    if (StopOfSession(LoadWhole(&link->RegionState), &code, &stop))
        SendAgentEvent(Context, code, stop, 0);
    KIRQL irql;
    KeAcquireSpinLock(&Control->TableLock, &irql);
    if (link->OwnerSlot == Context->Slot) {
        EndSession(Control);
        link->PacketCounter = 0;
    }
    KeReleaseSpinLock(&Control->TableLock, irql);
}
