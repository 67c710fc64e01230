/*
 * The tap and drag engine: per pad packet, the tap state machine turns short
 * touches into the tap button, the corner button or a one-packet hot-zone
 * trigger and marks the strip in which a movement starts; the drag extender
 * then keeps a tap-drag's button down after the lift. Both count time in
 * packets of the device and take no lock; only the tap feedback to the
 * tap-speed dialog reaches outside the context.
 */
#include "padfilter.h"

#define TOUCH_DOWN_Z 24        /* a touch starts at this pressure */
#define RETOUCH_Z 40           /* above it a touch during the lift wait resumes the touch */
#define FIRM_RETOUCH_Z 22      /* a second touch this firm is a double tap or a drag */
#define ZONE_REST_Z 28         /* a finger resting on a hot zone fires only this firm */
#define TOUCH_MOVE_DISTANCE 220 /* raw units, city-block, from the touch-down point */
#define PEAK_Z 32              /* a held touch lighter than this at its peak is no tap */
#define PEAK_Z_FIRMWARE_5 40   /* the same with firmware 0x5xx, which scales Z */
#define ZONE_TIMER_MAX 20
#define DRAG_LOCK_PACKETS 1000
#define DRAG_EDGE_PACKETS 200
#define TAP_LENGTH_MAX 50
/* Where a lifted drag is extended: in a strip or beyond the outer bounds, not merely near. */
#define EXTENSION_EDGES (EDGE_RIGHT | EDGE_LEFT | EDGE_BOTTOM | EDGE_TOP | EDGE_OUTSIDE)

static BOOLEAN DragHeld(PadContext *Context)
{
    return Context->DragState == DRAG_HELD;
}

static BOOLEAN IsHotZone(UCHAR Zone)
{
    return Zone >= ZONE_HOT1 && Zone <= ZONE_HOT4;
}

/* Zone codes 3..7 are the tap kinds 3..7 by design. */
static UCHAR KindOfZone(UCHAR Zone)
{
    return (UCHAR)(TAPKIND_ZONE1 + (Zone - ZONE_HOT1));
}

static LONG Magnitude(LONG Value)
{
    return Value < 0 ? -Value : Value;
}

static VOID ClearRegionFlags(PadContext *Context)
{
    for (ULONG i = 0; i < 4; i++)
        Context->RegionFlags[i] = 0;
}

static VOID ClearZoneTriggers(PadContext *Context)
{
    for (ULONG i = 0; i < 4; i++)
        Context->ZoneTrigger[i] = 0;
}

static VOID KeepPeak(PadContext *Context)
{
    if (Context->Z > Context->PeakZ)
        Context->PeakZ = Context->Z;
}

static VOID Enter(PadContext *Context, UCHAR State, USHORT Timer)
{
    Context->TapState = State;
    Context->TapTimer = Timer;
}

/* A movement that starts in a strip asks the region machine for that strip's
 * session; a held drag's movement belongs to the drag. */
static VOID Mark(PadContext *Context)
{
    if (Context->DragState != DRAG_NONE)
        return;
    switch (PrimaryEdge(Context)) {
    case EDGE_BOTTOM:
        Context->RegionFlags[REGION_HORIZONTAL] = 1;
        break;
    case EDGE_RIGHT:
        Context->RegionFlags[REGION_VERTICAL] = 1;
        break;
    case EDGE_LEFT:
        Context->RegionFlags[REGION_ZOOM] = 1;
        break;
    case EDGE_TOP:
        Context->RegionFlags[REGION_DATAZOOM] = 1;
        break;
    }
}

UCHAR ClassifyTouch(PadContext *Context, DeviceSettings *Settings)
{
    LONG x = Context->X, y = Context->Y;
    /* The upper right corner, below the line through (622, 0) and (1023, 286) in half units. */
    if (x / 2 > (7 * (y / 2) + 3107) / 5 && Settings->CornerTapButton != 0)
        return ZONE_CORNER;
    if (Context->Model != PAD_MODEL_ROVERHERON)
        return ZONE_PLAIN;
    if (x >= 2 * (LONG)Context->OuterXMin)
        return ZONE_PLAIN;
    /* Holds only with bounds a kernel hook has narrowed. */
    if (x >= 7 * (LONG)Context->OuterXMax / 4)
        return ZONE_STRIP;
    UCHAR mask = Context->HotZoneMask;
    if ((mask & 0x1) && y < 453)
        return ZONE_HOT1;
    if ((mask & 0x2) && y >= 453 && y < 778)
        return ZONE_HOT2;
    if ((mask & 0x4) && y >= 778 && y < 1103)
        return ZONE_HOT3;
    if ((mask & 0x8) && y >= 1103)
        return ZONE_HOT4;
    return ZONE_STRIP;
}

BOOLEAN TouchMoved(PadContext *Context)
{
    LONG dx = Magnitude((LONG)Context->X - (LONG)Context->TouchX);
    LONG dy = Magnitude((LONG)Context->Y - (LONG)Context->TouchY);
    return dx + dy > TOUCH_MOVE_DISTANCE;
}

VOID PressTapButton(PadContext *Context)
{
    if (Context->TapKind == TAPKIND_TAP)
        Context->TapButton = 1;
    else if (Context->TapKind == TAPKIND_CORNER)
        Context->CornerButton = 1;
}

VOID ReleaseTapButton(PadContext *Context)
{
    if (Context->TapKind == TAPKIND_TAP)
        Context->TapButton = 0;
    else if (Context->TapKind == TAPKIND_CORNER)
        Context->CornerButton = 0;
}

VOID TouchFeedback(PadContext *Context)
{
    const TapFeedbackRequest *copy = Context->TapFeedbackCopy;
    if (copy != NULL && copy->Mode == TAPFB_TOUCH && copy->Window != 0 && copy->Message != 0) {
        /* The dialog counts touches: every tap must end as one click. */
        Context->NoTouchRequest = 0;
        SendTapFeedback(Context, 1, 0);
    } else {
        Context->NoTouchRequest = 1;
    }
}

VOID TapTimeFeedback(PadContext *Context)
{
    const TapFeedbackRequest *copy = Context->TapFeedbackCopy;
    if (copy == NULL || copy->Mode != TAPFB_TAP_TIME || copy->Window == 0 || copy->Message == 0 ||
        Context->TapKind != TAPKIND_TAP)
        return;
    ULONG length = Context->TapLength < 4 ? 6 : (ULONG)Context->TapLength + 2;
    if (length > TAP_LENGTH_MAX)
        length = TAP_LENGTH_MAX;
    Context->TapLength = (UCHAR)length;
    SendTapFeedback(Context, length, 0);
}

/* ---- The tap engine, one handler per state ------------------------------------------- */

static VOID TapIdle(PadContext *Context, DeviceSettings *Settings)
{
    ClearRegionFlags(Context);
    ClearZoneTriggers(Context);
    if (Context->Z < TOUCH_DOWN_Z)
        return;
    Context->TapState = TAP_TOUCH;
    Context->TapLength = 0;
    Context->PeakZ = Context->Z;
    TouchFeedback(Context);
    Context->TouchX = Context->X;
    Context->TouchY = Context->Y;
    /* A held drag's new touch goes on as that drag. */
    if (!DragHeld(Context)) {
        UCHAR zone = ClassifyTouch(Context, Settings);
        if (zone == ZONE_CORNER)
            Context->TapKind = TAPKIND_CORNER;
        else if (zone >= ZONE_HOT1)
            Context->TapKind = TAPKIND_NONE;
        else
            Context->TapKind = TAPKIND_TAP;
    }
    Context->TapTimer = 3;
}

static VOID TapTouch(PadContext *Context, DeviceSettings *Settings)
{
    if (Context->Z > 0) {
        UCHAR zone = ClassifyTouch(Context, Settings);
        if (zone == ZONE_CORNER) {
            if (!DragHeld(Context))
                Context->TapKind = TAPKIND_CORNER;
        } else if (IsHotZone(zone)) {
            Context->TapKind = KindOfZone(zone);
        } else if (zone == ZONE_STRIP) {
            Context->TapKind = TAPKIND_NONE;
        } else if (!DragHeld(Context)) {
            Context->TapKind = TAPKIND_TAP;
        }
    }
    KeepPeak(Context);
    if (Context->Z == 0) {
        Enter(Context, TAP_LIFTED, 4);
        return;
    }
    if (Context->TapTimer == 0)
        Context->TapState = TAP_HOLD;
    Context->TapLength++;
}

/* A held touch that the motion filter calls moving: a hot zone starts to
 * rest, anything else turns into pointer movement. */
static VOID HoldMotionCheck(PadContext *Context, DeviceSettings *Settings)
{
    if (Context->MotionState != MOTION_MOVING) {
        Context->TapLength++;
        return;
    }
    Context->Moved = 1;
    UCHAR zone = ClassifyTouch(Context, Settings);
    if (IsHotZone(zone)) {
        Context->TapKind = KindOfZone(zone);
        Enter(Context, TAP_ZONE_HOLD, 3);
    } else if (zone == ZONE_STRIP) {
        Context->TapKind = TAPKIND_STRIP;
        Enter(Context, TAP_ZONE_HOLD, 10);
    } else {
        Mark(Context);
        Enter(Context, TAP_MOVE, 1);
    }
    Context->TapLength++;
}

static VOID TapHold(PadContext *Context, DeviceSettings *Settings)
{
    KeepPeak(Context);
    if (Context->Z == 0) {
        BOOLEAN firmware5 = Context->Firmware >= 0x500 && Context->Firmware <= 0x5FF;
        if (Context->PeakZ >= (firmware5 ? PEAK_Z_FIRMWARE_5 : PEAK_Z)) {
            Enter(Context, TAP_LIFTED, 4);
            return;
        }
        Enter(Context, TAP_MOVE, 1); /* too light for a tap */
        HoldMotionCheck(Context, Settings);
        return;
    }
    if (TouchMoved(Context) || Context->DeltaX != 0 || Context->DeltaY != 0) {
        Mark(Context);
        Context->Moved = 1;
        Enter(Context, TAP_MOVE, 1);
        return;
    }
    HoldMotionCheck(Context, Settings);
}

static VOID TapLifted(PadContext *Context)
{
    if (Context->Z > RETOUCH_Z)
        Context->TapState = TAP_TOUCH;
    else if (Context->TapTimer == 0)
        Enter(Context, TAP_DECIDE, 6);
}

static VOID TapDecide(PadContext *Context, DeviceSettings *Settings)
{
    if (Context->TapKind > TAPKIND_CORNER) {
        Enter(Context, TAP_ZONE_FIRE, 3);
    } else if (Settings->EnableTap == 0) {
        Context->TapState = TAP_IDLE;
    } else if (Context->NoTouchRequest == 0) {
        Context->TapState = TAP_SINGLE_END;
        if (!DragHeld(Context)) {
            Context->TapTimer = 1;
            PressTapButton(Context);
        }
    } else if (Context->TapKind == TAPKIND_NONE) {
        Context->TapState = TAP_IDLE;
        if (!DragHeld(Context))
            Context->TapTimer = 1;
    } else if (Context->Z >= FIRM_RETOUCH_Z) {
        Enter(Context, TAP_RETOUCH_FIRM, 12);
        PressTapButton(Context);
    } else if (Context->Z > 0) {
        Enter(Context, TAP_RETOUCH, 6);
        PressTapButton(Context);
    } else if (Context->TapTimer > 0) {
        PressTapButton(Context);
    } else {
        Enter(Context, TAP_WAIT, 6);
        PressTapButton(Context);
    }
}

/* While a second touch is judged the pointer stays still. */
static VOID TapRetouch(PadContext *Context)
{
    Context->DeltaX = Context->DeltaY = 0;
    if (Context->Z > FIRM_RETOUCH_Z) {
        Enter(Context, TAP_RETOUCH_FIRM, 12);
    } else if (Context->TapTimer == 0) {
        Enter(Context, TAP_SINGLE_END, 1);
        if (!DragHeld(Context))
            PressTapButton(Context);
    }
}

static VOID TapRetouchFirm(PadContext *Context)
{
    Context->DeltaX = Context->DeltaY = 0;
    if (Context->Z == 0) {
        Enter(Context, TAP_SECOND_LIFT, 1);
    } else if (Context->TapTimer == 0) {
        PressTapButton(Context);
        Context->Moved = 1;
        Context->TapState = TAP_DRAG;
    }
}

static VOID TapSecondLift(PadContext *Context)
{
    if (Context->Z > 0) {
        Context->Moved = 1;
        Context->TapState = TAP_DRAG;
    } else if (Context->TapTimer == 0) {
        ReleaseTapButton(Context);
        Enter(Context, TAP_SECOND_PRESS, 1);
    }
}

static VOID TapSecondPress(PadContext *Context)
{
    TapTimeFeedback(Context);
    if (Context->TapTimer > 0)
        return;
    if (DragHeld(Context)) {
        Enter(Context, TAP_END, 1);
        Context->SequenceEnded = 1;
        return;
    }
    PressTapButton(Context);
    Enter(Context, TAP_SECOND_RELEASE, 1);
}

static VOID TapSecondRelease(PadContext *Context)
{
    if (Context->TapTimer == 0) {
        ReleaseTapButton(Context);
        Enter(Context, TAP_END, 1);
    }
}

static VOID TapEnd(PadContext *Context)
{
    if (Context->TapTimer == 0) {
        Context->SequenceEnded = 0;
        Context->Moved = 0;
        Context->TapState = TAP_IDLE;
    }
}

static VOID TapMove(PadContext *Context)
{
    if (PrimaryEdge(Context) == 0)
        ClearRegionFlags(Context);
    if (Context->Z == 0) {
        ClearRegionFlags(Context);
        Context->TapState = TAP_IDLE;
    }
}

static VOID TapDrag(PadContext *Context)
{
    if (Context->TapKind > TAPKIND_CORNER) {
        Enter(Context, TAP_ZONE_HOLD, 3);
    } else if (Context->Z == 0) {
        ReleaseTapButton(Context);
        Enter(Context, TAP_END, 1);
    }
}

static VOID TapWait(PadContext *Context)
{
    if (Context->Z > 0) {
        Enter(Context, TAP_RETOUCH, 6);
    } else if (Context->TapTimer == 0) {
        Context->TapState = TAP_SINGLE_END;
        if (!DragHeld(Context))
            Context->TapTimer = 1;
    }
}

static VOID TapSingleEnd(PadContext *Context)
{
    TapTimeFeedback(Context);
    if (Context->TapTimer == 0) {
        ReleaseTapButton(Context);
        Context->SequenceEnded = 1;
        Enter(Context, TAP_END, 1);
    }
}

/* A finger on a hot zone: it fires once it has rested, firm and still, until
 * the timer runs out; motion winds the timer up, another zone re-arms it. */
static VOID ZoneHoldRule(PadContext *Context, DeviceSettings *Settings)
{
    if (Context->Z == 0) {
        Context->TapState = TAP_END;
        return;
    }
    if (Context->TapKind < TAPKIND_ZONE1) {
        Context->Moved = 1;
        Context->TapState = TAP_MOVE;
        return;
    }
    LONG motion = Magnitude(Context->DeltaX) + Magnitude(Context->DeltaY);
    if (motion > 0) {
        LONG timer = (LONG)Context->TapTimer + 3 * motion;
        Context->TapTimer = (USHORT)(timer > ZONE_TIMER_MAX ? ZONE_TIMER_MAX : timer);
        return;
    }
    if (Context->Z < ZONE_REST_Z) {
        Context->TapTimer = 10;
        return;
    }
    UCHAR zone = ClassifyTouch(Context, Settings);
    if (zone == Context->TapKind) {
        if (Context->TapKind == TAPKIND_STRIP)
            Context->TapTimer = 10; /* no enabled zone here: never fires */
        else if (Context->TapTimer == 0)
            Enter(Context, TAP_ZONE_FIRE, 3);
    } else if (IsHotZone(zone) || zone == ZONE_STRIP) {
        Context->TapKind = KindOfZone(zone);
        Context->TapTimer = ZONE_TIMER_MAX;
    } else {
        Context->TapKind = TAPKIND_NONE;
        Context->TapTimer = 0;
        Context->Moved = 1;
        Context->TapState = TAP_MOVE;
    }
}

static VOID TapZoneHold(PadContext *Context, DeviceSettings *Settings)
{
    ZoneHoldRule(Context, Settings);
    if (Context->TapState != TAP_ZONE_HOLD && Context->TapState != TAP_ZONE_FIRE)
        ClearZoneTriggers(Context);
}

/* A zone never clicks: whatever a tap or a drag held is let go first. */
static VOID TapZoneFire(PadContext *Context)
{
    if (Context->TapTimer == 2) {
        Context->TapButton = 0;
        Context->CornerButton = 0;
        Context->DragTimer = 0;
        Context->DragState = DRAG_NONE;
        Context->DragSound = 0;
        Context->DragSoundCounter = 0;
        Context->LeftTapClick = 0;
        Context->RightTapClick = 0;
    } else if (Context->TapTimer == 0) {
        if (Context->TapKind >= TAPKIND_ZONE1 && Context->TapKind <= TAPKIND_ZONE4)
            Context->ZoneTrigger[Context->TapKind - TAPKIND_ZONE1] = 1;
        Context->TapState = TAP_ZONE_HELD;
    }
}

static VOID TapZoneHeld(PadContext *Context, DeviceSettings *Settings)
{
    ClearZoneTriggers(Context);
    if (Context->Z == 0) {
        Context->SequenceEnded = 1;
        Enter(Context, TAP_END, 1);
        return;
    }
    UCHAR zone = ClassifyTouch(Context, Settings);
    if (zone == Context->TapKind)
        return;
    Enter(Context, TAP_ZONE_HOLD, 30);
    if (IsHotZone(zone)) {
        Context->TapKind = KindOfZone(zone);
    } else if (zone == ZONE_STRIP) {
        Context->TapState = TAP_ZONE_HELD;
    } else {
        Context->TapKind = TAPKIND_NONE;
        Enter(Context, TAP_MOVE, 0);
    }
}

VOID RunTapEngine(PadContext *Context, DeviceSettings *Settings)
{
    if (Settings == NULL)
        return;
    if (Context->TapTimer > 0)
        Context->TapTimer--;
    switch (Context->TapState) {
    case TAP_IDLE: TapIdle(Context, Settings); break;
    case TAP_TOUCH: TapTouch(Context, Settings); break;
    case TAP_HOLD: TapHold(Context, Settings); break;
    case TAP_LIFTED: TapLifted(Context); break;
    case TAP_DECIDE: TapDecide(Context, Settings); break;
    case TAP_RETOUCH: TapRetouch(Context); break;
    case TAP_RETOUCH_FIRM: TapRetouchFirm(Context); break;
    case TAP_SECOND_LIFT: TapSecondLift(Context); break;
    case TAP_SECOND_PRESS: TapSecondPress(Context); break;
    case TAP_SECOND_RELEASE: TapSecondRelease(Context); break;
    case TAP_END: TapEnd(Context); break;
    case TAP_MOVE: TapMove(Context); break;
    case TAP_DRAG: TapDrag(Context); break;
    case TAP_WAIT: TapWait(Context); break;
    case TAP_SINGLE_END: TapSingleEnd(Context); break;
    case TAP_ZONE_HOLD: TapZoneHold(Context, Settings); break;
    case TAP_ZONE_FIRE: TapZoneFire(Context); break;
    case TAP_ZONE_HELD: TapZoneHeld(Context, Settings); break;
    default: break; /* 11, 16, 17 and anything else wait for a reset */
    }
}

/* ---- The drag extender ------------------------------------------------------------------ */

static VOID HoldDrag(PadContext *Context)
{
    if (Context->DragKind & 0x2)
        Context->CornerButton |= 1;
    else if (Context->DragKind & 0x1)
        Context->TapButton |= 1;
}

static VOID EndHeldDrag(PadContext *Context)
{
    Context->DragState = DRAG_NONE;
    Context->TapButton = 0;
    Context->CornerButton = 0;
}

static BOOLEAN PhysicalClick(PadContext *Context, DeviceSettings *Settings)
{
    for (ULONG i = 0; i < 4; i++) {
        if (Context->PhysButton[i] != 0 && Settings->ButtonMap[i] <= 3)
            return TRUE;
    }
    return FALSE;
}

VOID RunDragExtender(PadContext *Context, DeviceSettings *Settings)
{
    if (Settings == NULL)
        return;
    UCHAR extenders = Settings->MotionExtenders;
    BOOLEAN dragLock = (extenders & 0x2) != 0;
    BOOLEAN edgeExtension = (extenders & 0x1) != 0;
    UCHAR edges = (UCHAR)(Context->EdgeFlags & EXTENSION_EDGES);
    switch (Context->DragState) {
    case DRAG_NONE:
        if (Context->TapState == TAP_DRAG) {
            if (dragLock || edgeExtension) {
                Context->DragKind = Context->TapKind;
                Context->DragState = DRAG_ACTIVE;
            } else {
                Context->DragKind = 0;
            }
        }
        break;
    case DRAG_ACTIVE:
        if (dragLock && Context->TapState != TAP_DRAG) {
            Context->DragState = DRAG_EXTENDING;
            HoldDrag(Context);
        } else if (Context->TapState == TAP_END) {
            Context->DragState = DRAG_NONE;
        } else if (edgeExtension && edges != 0) {
            Context->DragState = DRAG_AT_EDGE;
        }
        break;
    case DRAG_AT_EDGE:
        if (Context->TapState == TAP_DRAG) {
            if (edges == 0)
                Context->DragState = DRAG_ACTIVE;
        } else {
            Context->DragState = DRAG_EXTENDING; /* lifted in the edge region */
            HoldDrag(Context);
        }
        break;
    case DRAG_EXTENDING:
        if (Context->TapState == TAP_IDLE) {
            Context->DragState = DRAG_HELD;
            Context->DragTimer = dragLock ? DRAG_LOCK_PACKETS : DRAG_EDGE_PACKETS;
        }
        break;
    case DRAG_HELD:
        if (PhysicalClick(Context, Settings) || Context->SequenceEnded) {
            EndHeldDrag(Context);
        } else if (Context->DragTimer <= 1) {
            /* A count already at 0 has run out too; it must not wrap. */
            Context->DragTimer = 0;
            EndHeldDrag(Context);
        } else {
            Context->DragTimer--;
            if (Context->Moved) {
                /* A new touch that moves carries the drag on. */
                Context->TapState = TAP_DRAG;
                Context->DragState = DRAG_ACTIVE;
            }
        }
        break;
    default:
        break;
    }
}

LONG ResetTapEngine(PadContext *Context)
{
    LONG result = (Context->DragState != DRAG_NONE || Context->TapState == TAP_DRAG) ? 1 : -2;
    Context->DragState = DRAG_NONE;
    Context->TapState = TAP_IDLE;
    Context->DragKind = 0;
    Context->MotionState = MOTION_IDLE;
    Context->MotionCounter = 0;
    for (ULONG i = 0; i < 4; i++) {
        Context->LogicalButton[i] = 0;
        Context->ZoneTrigger[i] = 0;
    }
    Context->TapButton = 0;
    Context->CornerButton = 0;
    Context->DoubleClickStep = 0;
    Context->GestureState = 0;
    Context->TapKind = TAPKIND_NONE;
    return result;
}
