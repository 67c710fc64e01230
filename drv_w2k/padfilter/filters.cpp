/*
 * Pad input filters: the pressure conditioning every pad packet starts
 * with, the pressure filter that smooths the position the edge strips are
 * tested on, the geometry of those strips, and the motion filter that turns
 * absolute positions into the relative motion (in quarter units) the
 * pointer gets. Integer arithmetic only; every width is that of the field.
 */
#include "padfilter.h"

/* Light packets still passed after the last firm one. */
#define ZHOLD_PACKETS 45
#define ZHOLD_FIRM_Z 19
#define NOISE_Z 5
#define SCALED_Z_MAX 64

/* The despike filter: a run of firm packets arms the repair. */
#define DESPIKE_FIRM_Z 12
#define DESPIKE_ARM_COUNT 3
#define DESPIKE_JUMP 20
#define DESPIKE_RETURN 30
enum {
    DESPIKE_IDLE = 0,
    DESPIKE_ARMING = 1,
    DESPIKE_REPAIRING = 2,
};

#define TOUCH_PACKETS_MAX 500
#define NEAR_MARGIN 50

/* The motion filter. */
#define RING_MASK 7
#define LIFT_PAUSE 10
#define SETTLE_FAST_SPEED 65
#define COAST_SPEED 97
#define COAST_STEPS 3

/* The firmware family that reports a wider pressure range, scaled down here. */
static BOOLEAN IsScaledFirmware(USHORT Firmware)
{
    return Firmware >= 0x500 && Firmware <= 0x5FF;
}

static BOOLEAN IsRoverScaled(PadContext *Context)
{
    return Context->Model == PAD_MODEL_ROVERHERON && IsScaledFirmware(Context->Firmware);
}

static LONG Magnitude(LONG Value)
{
    return Value < 0 ? -Value : Value;
}

/* An isolated jump out and back (a spike) is replaced by its neighbours' mean. */
static VOID RepairSpike(USHORT History[3])
{
    LONG newest = History[0], middle = History[1], oldest = History[2];
    if (Magnitude(newest - middle) > DESPIKE_JUMP && Magnitude(middle - oldest) > DESPIKE_JUMP &&
        Magnitude(newest - oldest) < DESPIKE_RETURN)
        History[1] = (USHORT)((newest + oldest) / 2);
}

/* Holds X, Y and Z back two packets so the middle one can still be mended. */
static VOID Despike(PadContext *Context)
{
    Context->DespikeX[2] = Context->DespikeX[1];
    Context->DespikeX[1] = Context->DespikeX[0];
    Context->DespikeX[0] = Context->X;
    Context->DespikeY[2] = Context->DespikeY[1];
    Context->DespikeY[1] = Context->DespikeY[0];
    Context->DespikeY[0] = Context->Y;
    Context->DespikeZ[2] = Context->DespikeZ[1];
    Context->DespikeZ[1] = Context->DespikeZ[0];
    Context->DespikeZ[0] = Context->Z;

    UCHAR z = Context->DespikeZ[0];
    switch (Context->DespikeState) {
    case DESPIKE_IDLE:
        if (z >= DESPIKE_FIRM_Z) {
            Context->DespikeCount = DESPIKE_ARM_COUNT;
            Context->DespikeState = DESPIKE_ARMING;
        }
        break;
    case DESPIKE_ARMING:
        if (z < DESPIKE_FIRM_Z)
            Context->DespikeState = DESPIKE_IDLE;
        else if (Context->DespikeCount == 0)
            Context->DespikeState = DESPIKE_REPAIRING;
        else
            Context->DespikeCount--;
        break;
    case DESPIKE_REPAIRING:
        if (z < DESPIKE_FIRM_Z) {
            Context->DespikeState = DESPIKE_IDLE;
        } else {
            RepairSpike(Context->DespikeX);
            RepairSpike(Context->DespikeY);
        }
        break;
    default:
        break;
    }

    Context->X = Context->DespikeX[2];
    Context->Y = Context->DespikeY[2];
    Context->Z = Context->DespikeZ[2];
}

VOID ConditionZ(PadContext *Context)
{
    ULONG z = Context->Z;
    if (z < NOISE_Z)
        z = 0;
    if (IsScaledFirmware(Context->Firmware)) {
        z = z * (Context->Model == PAD_MODEL_ROVERHERON ? 65 : 75) / 100;
        if (z > SCALED_Z_MAX)
            z = SCALED_Z_MAX;
        Context->Z = (UCHAR)z;
        Despike(Context);
        z = Context->Z;
    }
    /* A light touch counts only shortly after a firm one: noise never starts one. */
    if (z >= ZHOLD_FIRM_Z)
        Context->ZHold = ZHOLD_PACKETS;
    else if (Context->ZHold > 0)
        Context->ZHold--;
    else
        z = 0;
    Context->Z = (UCHAR)z;
}

VOID ResetFilters(PadContext *Context)
{
    /* The smoothed position and the motion filter survive: the tap engine's
     * reset restarts the motion filter. */
    Context->ZHold = ZHOLD_PACKETS;
    Context->PressureState = PRESSURE_NONE;
    Context->TouchPackets = 0;
    Context->EdgeX = 0;
    Context->EdgeY = 0;
    RtlZeroMemory(Context->XHistory, sizeof(Context->XHistory));
    RtlZeroMemory(Context->YHistory, sizeof(Context->YHistory));
    RtlZeroMemory(Context->ZHistory, sizeof(Context->ZHistory));
}

/* ---- Pressure filter ----------------------------------------------------------------- */

static VOID HysteresisAxis(USHORT *Smooth, LONG Filtered, LONG Band)
{
    LONG d = Filtered - (LONG)*Smooth;
    if (d > Band)
        *Smooth = (USHORT)(Filtered - Band);
    else if (d < -Band)
        *Smooth = (USHORT)(Filtered + Band);
}

static VOID Hysteresis(PadContext *Context, LONG FilteredX, LONG FilteredY, LONG Band)
{
    HysteresisAxis(&Context->SmoothX, FilteredX, Band);
    HysteresisAxis(&Context->SmoothY, FilteredY, Band);
}

static VOID OutputEdgePosition(PadContext *Context)
{
    Context->EdgeX = Context->SmoothX;
    Context->EdgeY = Context->SmoothY;
}

VOID RunPressureFilter(PadContext *Context)
{
    const USHORT *zh = Context->ZHistory;
    LONG z = Context->Z;
    LONG shortZ = (4 * z + 3 * zh[0] + 2 * zh[1] + zh[2]) * 12 / 10;
    LONG longZ = z;
    for (ULONG i = 0; i < 7; i++)
        longZ += zh[i];
    longZ = longZ * 12 / 8;
    LONG fx = ((LONG)Context->X + 2 * Context->XHistory[0] + 2 * Context->XHistory[1] +
               Context->XHistory[2]) / 6 / 2;
    LONG fy = ((LONG)Context->Y + 2 * Context->YHistory[0] + 2 * Context->YHistory[1] +
               Context->YHistory[2]) / 6 / 2;

    for (ULONG i = 6; i > 0; i--)
        Context->ZHistory[i] = Context->ZHistory[i - 1];
    Context->ZHistory[0] = (USHORT)z;
    for (ULONG i = 2; i > 0; i--) {
        Context->XHistory[i] = Context->XHistory[i - 1];
        Context->YHistory[i] = Context->YHistory[i - 1];
    }
    Context->XHistory[0] = Context->X;
    Context->YHistory[0] = Context->Y;

    if (Context->TouchPackets < TOUCH_PACKETS_MAX)
        Context->TouchPackets++;

    /* On the scale of the two averages. */
    LONG scaledZ = 12 * z;
    /* A long touch is judged on the long average, so a brief squeeze does not count. */
    LONG firmness = Context->TouchPackets > 10 ? longZ : shortZ;
    switch (Context->PressureState) {
    case PRESSURE_NONE:
        if (scaledZ > 250)
            Context->PressureState = PRESSURE_START;
        Context->TouchPackets = 0;
        break;
    case PRESSURE_START:
        Hysteresis(Context, fx, fy, 4);
        if (scaledZ < 150)
            Context->PressureState = PRESSURE_NONE;
        else
            Context->PressureState = PRESSURE_LIGHT;
        break;
    case PRESSURE_LIGHT:
        Hysteresis(Context, fx, fy, 4);
        if (scaledZ < 150) {
            Context->PressureState = PRESSURE_NONE;
        } else {
            if (shortZ > 390)
                Context->PressureState = PRESSURE_FIRM;
            if (firmness > 395)
                Context->PressureState = PRESSURE_HEAVY;
            OutputEdgePosition(Context);
        }
        break;
    case PRESSURE_FIRM:
        Hysteresis(Context, fx, fy, 1);
        if (scaledZ < 150) {
            Context->PressureState = PRESSURE_NONE;
        } else {
            if (firmness > 395)
                Context->PressureState = PRESSURE_HEAVY;
            OutputEdgePosition(Context);
        }
        break;
    case PRESSURE_HEAVY:
        Hysteresis(Context, fx, fy, 1);
        if (scaledZ < 2 * longZ / 3) {
            Context->PressureState = PRESSURE_FALLING;
        } else if (scaledZ < 150) {
            Context->PressureState = PRESSURE_NONE;
        } else {
            if (shortZ < 180)
                Context->PressureState = PRESSURE_FIRM;
            OutputEdgePosition(Context);
        }
        break;
    case PRESSURE_FALLING:
        /* While the pressure keeps falling the edge position is not trusted. */
        Hysteresis(Context, fx, fy, 1);
        if (scaledZ < 150) {
            Context->PressureState = PRESSURE_NONE;
        } else if (scaledZ < 2 * longZ / 3) {
            /* stay */
        } else {
            Context->PressureState = shortZ < 180 ? PRESSURE_FIRM : PRESSURE_HEAVY;
            OutputEdgePosition(Context);
        }
        break;
    default:
        /* No other value is ever stored. */
        break;
    }
}

/* ---- Edge strips ---------------------------------------------------------------------- */

/* The edge strips, in half units (raw / 2). */
VOID SetEdgeBounds(PadContext *Context)
{
    Context->OuterXMin = 0;
    Context->OuterXMax = 1024;
    Context->OuterYMin = 0;
    Context->OuterYMax = 768;
    Context->InnerXMin = 90;
    Context->InnerXMax = 934;
    Context->InnerYMin = 120;
    Context->InnerYMax = 678;
    if (Context->Model == PAD_MODEL_ROVERHERON) {
        /* Its hot-zone strip lies left of the outer bound. */
        Context->OuterXMin = 200;
        Context->InnerXMin = 290;
    } else if ((Context->Model == PAD_MODEL_SIMPLEHERON || Context->Model == PAD_MODEL_CALMHERON) &&
               Context->Firmware >= 0x503 && Context->Firmware <= 0x5FF) {
        Context->InnerXMin = 110;
        Context->InnerXMax = 914;
    }
}

UCHAR ComputeEdgeFlags(PadContext *Context)
{
    LONG x = Context->EdgeX, y = Context->EdgeY;
    UCHAR flags = 0;
    if (x > Context->InnerXMax && x <= Context->OuterXMax)
        flags = EDGE_RIGHT;
    else if (x < Context->InnerXMin && x >= Context->OuterXMin)
        flags = EDGE_LEFT;
    else if (y > Context->InnerYMax && y <= Context->OuterYMax)
        flags = EDGE_BOTTOM;
    else if (y < Context->InnerYMin && y >= Context->OuterYMin)
        flags = EDGE_TOP;
    if ((x > Context->InnerXMax - NEAR_MARGIN && x <= Context->OuterXMax) ||
        (x < Context->InnerXMin + NEAR_MARGIN && x >= Context->OuterXMin) ||
        (y > Context->InnerYMax - NEAR_MARGIN && y <= Context->OuterYMax) ||
        (y < Context->InnerYMin + NEAR_MARGIN && y >= Context->OuterYMin))
        flags |= EDGE_NEAR;
    /* On an outer bound counts as outside too. */
    if (!(Context->OuterXMin < x && x < Context->OuterXMax && Context->OuterYMin < y &&
          y < Context->OuterYMax))
        flags |= EDGE_OUTSIDE;
    Context->EdgeFlags = flags;
    return flags;
}

UCHAR PrimaryEdge(PadContext *Context)
{
    UCHAR flags = Context->EdgeFlags;
    if (flags == 0)
        return 0;
    static const UCHAR order[] = {EDGE_BOTTOM, EDGE_RIGHT, EDGE_LEFT, EDGE_TOP, EDGE_NEAR};
    for (ULONG i = 0; i < sizeof(order) / sizeof(order[0]); i++) {
        if (flags & order[i])
            return order[i];
    }
    return 0; /* OUTSIDE alone */
}

/* ---- Motion filter --------------------------------------------------------------------- */

static VOID PushSample(PadContext *Context)
{
    Context->RingIndex = (UCHAR)((Context->RingIndex + 1) & RING_MASK);
    Context->RingX[Context->RingIndex] = Context->X;
    Context->RingY[Context->RingIndex] = Context->Y;
    Context->DelayIndex = (UCHAR)((Context->RingIndex + 6) & RING_MASK);
}

/* Forgets the past: the ring and the average start at the current position. */
static VOID RestartMotion(PadContext *Context)
{
    for (ULONG i = 0; i < 8; i++)
        PushSample(Context);
    Context->AvgX = (USHORT)(8 * Context->X);
    Context->AvgY = (USHORT)(8 * Context->Y);
    Context->QuarterX = (USHORT)(Context->X / 4);
    Context->QuarterY = (USHORT)(Context->Y / 4);
}

/* The step between the two samples before the newest, which a lift packet does not blur. */
static UCHAR MotionSpeed(PadContext *Context)
{
    ULONG previous = (Context->RingIndex + 7) & RING_MASK;
    LONG speed = Magnitude((LONG)Context->RingX[previous] - Context->RingX[Context->DelayIndex]) +
                 Magnitude((LONG)Context->RingY[previous] - Context->RingY[Context->DelayIndex]);
    if (speed > 255)
        speed = 255;
    Context->Speed = (UCHAR)speed;
    return Context->Speed;
}

static SHORT StepAxis(USHORT *Average, USHORT *Quarter, USHORT Sample)
{
    *Average = (USHORT)(((LONG)*Average + 8 * (LONG)Sample) / 2);
    LONG d = (LONG)(*Average / 32) - (LONG)*Quarter;
    /* A dead band of one quarter unit keeps a resting finger's jitter off the pointer. */
    SHORT step = 0;
    if (d > 1)
        step = (SHORT)(d - 1);
    else if (d < -1)
        step = (SHORT)(d + 1);
    *Quarter = (USHORT)(*Quarter + step);
    return step;
}

static VOID MotionStep(PadContext *Context)
{
    Context->StepX = StepAxis(&Context->AvgX, &Context->QuarterX, Context->RingX[Context->DelayIndex]);
    Context->StepY = StepAxis(&Context->AvgY, &Context->QuarterY, Context->RingY[Context->DelayIndex]);
}

/* The product wraps at 256 on purpose: a palm's pressure reads as a lift. */
static BOOLEAN LiftTest(PadContext *Context)
{
    ULONG factor = IsRoverScaled(Context) ? 150 : 125;
    UCHAR expected = (UCHAR)(Context->Z * factor / 100);
    if (Context->Z < Context->LiftZ || expected <= Context->PreviousZ) {
        Context->MotionState = MOTION_IDLE;
        Context->MotionCounter = LIFT_PAUSE;
        return TRUE;
    }
    return FALSE;
}

static VOID MotionIdle(PadContext *Context, DeviceSettings *Settings)
{
    if (Context->MotionCounter > 0) {
        Context->MotionCounter--;
    } else if (Context->LiftZ <= Context->Z && Context->Z <= Context->PreviousZ) {
        /* The pressure has stopped rising: the finger has landed. */
        RestartMotion(Context);
        Context->MotionCounter = Settings->SingleTapTime;
        Context->MotionState = MOTION_SETTLE;
    }
}

static VOID MotionSettle(PadContext *Context)
{
    if (LiftTest(Context))
        return;
    USHORT counter = Context->MotionCounter;
    Context->MotionCounter = (USHORT)(counter - 1);
    if (counter == 0) {
        /* What a tap wobbles during the settling is dropped. */
        RestartMotion(Context);
        Context->MotionState = MOTION_MOVING;
    } else {
        PushSample(Context);
        if (MotionSpeed(Context) >= SETTLE_FAST_SPEED)
            Context->MotionState = MOTION_MOVING;
    }
}

static VOID MotionMoving(PadContext *Context)
{
    PushSample(Context);
    if (!LiftTest(Context)) {
        MotionStep(Context);
    } else if (MotionSpeed(Context) >= COAST_SPEED) {
        /* A flick: what is still in the pipe is delivered over the next packets. */
        MotionStep(Context);
        Context->MotionCounter = 0;
        Context->MotionState = MOTION_COAST;
    } else {
        Context->DeltaX = 0;
        Context->DeltaY = 0;
    }
}

static VOID MotionCoast(PadContext *Context)
{
    if (Context->MotionCounter == 0)
        Context->DelayIndex = (UCHAR)((Context->DelayIndex + 1) & RING_MASK);
    if (Context->MotionCounter >= COAST_STEPS) {
        Context->MotionState = MOTION_IDLE;
        Context->MotionCounter = LIFT_PAUSE;
    } else {
        MotionStep(Context);
        Context->MotionCounter++;
    }
}

VOID RunMotionFilter(PadContext *Context, DeviceSettings *Settings)
{
    Context->LiftZ = IsRoverScaled(Context) ? 24 : 12;
    Context->StepX = 0;
    Context->StepY = 0;
    switch (Context->MotionState) {
    case MOTION_IDLE:
        MotionIdle(Context, Settings);
        break;
    case MOTION_SETTLE:
        MotionSettle(Context);
        break;
    case MOTION_MOVING:
        MotionMoving(Context);
        break;
    case MOTION_COAST:
        MotionCoast(Context);
        break;
    default:
        Context->MotionState = MOTION_IDLE;
        Context->MotionCounter = LIFT_PAUSE;
        break;
    }
    Context->PreviousZ = Context->Z;
    Context->DeltaX = (SHORT)(Context->DeltaX + Context->StepX);
    Context->DeltaY = (SHORT)(Context->DeltaY + Context->StepY);
}

VOID RunInputFilters(PadContext *Context, DeviceSettings *Settings)
{
    Context->DeltaX = 0;
    Context->DeltaY = 0;
    RunPressureFilter(Context);
    RunMotionFilter(Context, Settings);
}
