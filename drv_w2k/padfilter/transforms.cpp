/*
 * Motion transforms of every reported packet: rotation, acceleration,
 * sensitivity, and the modes the shortcuts switch (held left button, axis
 * locks, precision, the scripted double click). Integer arithmetic only:
 * sines are scaled by 100000 and percentages by 100, and every scaling
 * carries its remainder to the next packet so slow motion is not lost.
 */
#include "padfilter.h"

/* 100000 * sin(a degrees), rounded, a = 0..90. */
static const LONG SineTable[91] = {
    0, 1745, 3490, 5234, 6976, 8716, 10453, 12187, 13917, 15643,
    17365, 19081, 20791, 22495, 24192, 25882, 27564, 29237, 30902, 32557,
    34202, 35837, 37461, 39073, 40674, 42262, 43837, 45399, 46947, 48481,
    50000, 51504, 52992, 54464, 55919, 57358, 58779, 60182, 61566, 62932,
    64279, 65606, 66913, 68200, 69466, 70711, 71934, 73135, 74314, 75471,
    76604, 77715, 78801, 79864, 80902, 81915, 82904, 83867, 84805, 85717,
    86603, 87462, 88295, 89101, 89879, 90631, 91355, 92050, 92718, 93358,
    93969, 94552, 95106, 95630, 96126, 96593, 97030, 97437, 97815, 98163,
    98481, 98769, 99027, 99255, 99452, 99619, 99756, 99863, 99939, 99985,
    100000,
};

#define SINE_SCALE 100000

// Folds the angle into the table's 0..90 range by symmetry and puts the sign back for the lower
// half circle: 200 gives -SineTable[20], or -34202. A negative angle yields 0 instead of being
// wrapped.
LONG SineDeg(LONG Degrees)
{
    if (Degrees < 0)
        return 0;
    LONG a = Degrees % 360;
    if (a <= 90)
        return SineTable[a];
    if (a <= 180)
        return SineTable[180 - a];
    if (a <= 270)
        return -SineTable[a - 180];
    return -SineTable[360 - a];
}

LONG CosineDeg(LONG Degrees)
{
    // cos(a) = sin(a + 90), so 180 looks up 270 and gives -100000.
    return SineDeg(Degrees + 90);
}

/* Stored back in 16 bits: out-of-range results saturate rather than flip sign. */
static SHORT Saturate(LONGLONG Value)
{
    if (Value > 32767)
        return 32767;
    // The lower limit mirrors the upper one, so -32768 also becomes -32767 and a result can be
    // negated within 16 bits.
    if (Value < -32767)
        return -32767;
    return (SHORT)Value;
}

// At 90 degrees a move of (10, 0) becomes (0, -10). A packet without motion leaves the remainders
// as they are.
static VOID Rotate(PadContext *Context, DeviceSettings *Settings)
{
    if (Settings == NULL || Settings->Rotation == 0 || (Context->DeltaX == 0 && Context->DeltaY == 0))
        return;
    LONGLONG s = SineDeg(Settings->Rotation);
    LONGLONG c = CosineDeg(Settings->Rotation);
    LONGLONG dx = Context->DeltaX, dy = Context->DeltaY;
    LONGLONG tx = dx * c + dy * s + Context->RotRemX;
    // Division truncates toward zero, so the remainder keeps the sign of the total and stays below
    // SINE_SCALE in size. At 30 degrees, dx = 1 gives 86603: nothing moves and 86603 is kept. The
    // next such packet totals 173206, moves 1 and keeps 73206.
    LONGLONG qx = tx / SINE_SCALE;
    Context->RotRemX = (LONG)(tx - qx * SINE_SCALE);
    LONGLONG ty = dy * c - dx * s + Context->RotRemY;
    LONGLONG qy = ty / SINE_SCALE;
    Context->RotRemY = (LONG)(ty - qy * SINE_SCALE);
    Context->DeltaX = Saturate(qx);
    Context->DeltaY = Saturate(qy);
}

// The scan stops at the first threshold above the magnitude, so thresholds must ascend. With 0,
// 10, 20 a magnitude of 12 stops after entry 1 and gives 125 percent. Below the first threshold,
// or with an empty table, the factor is 0.
ULONG AccelFactor(ULONG Magnitude, const AccelTable *Table)
{
    ULONG factor = 0;
    for (ULONG i = 0; i < Table->Count && Table->Thresholds[i] <= Magnitude; i++)
        factor = 100 + 25 * i;
    return factor;
}

static SHORT Accelerated(SHORT Delta, const AccelTable *Table)
{
    if (Delta == 0)
        return 0;
    // Widened before negation, because 32768 does not fit a SHORT.
    LONG magnitude = Delta < 0 ? -(LONG)Delta : Delta;
    // The fraction is dropped here, not carried: 5 at 125 percent gives 6.
    return Saturate((LONGLONG)Delta * AccelFactor((ULONG)magnitude, Table) / 100);
}

static VOID Accelerate(PadContext *Context)
{
    const AccelTable *table = Context->Acceleration;
    if (table == NULL)
        return;
    /* Each axis by its own magnitude. */
    Context->DeltaX = Accelerated(Context->DeltaX, table);
    Context->DeltaY = Accelerated(Context->DeltaY, table);
}

// At 10 percent a delta of 7 gives 0 and keeps 70; the next 7 totals 140, gives 1 and keeps 40. A
// zero delta leaves the remainder waiting.
static VOID ScaleOne(SHORT *Delta, LONG *Remainder, ULONG Percent)
{
    if (*Delta == 0)
        return;
    LONGLONG t = (LONGLONG)*Delta * Percent + *Remainder;
    LONGLONG d = t / 100;
    *Remainder = (LONG)(t - d * 100);
    *Delta = Saturate(d);
}

// Sensitivity and precision share these remainders. One packet uses at most one of the two, and
// both count in hundredths, so a remainder stays valid when the mode changes.
static VOID ScalePercent(PadContext *Context, ULONG Percent)
{
    ScaleOne(&Context->DeltaX, &Context->SensRemX, Percent);
    ScaleOne(&Context->DeltaY, &Context->SensRemY, Percent);
}

static VOID ApplySensitivity(PadContext *Context, DeviceSettings *Settings)
{
    ULONG p = Settings->PointerSensitivity;
    if (p == 0 || p == 100)
        return;
    /* Moves of one count are never made larger. */
    if (p > 100 && !(Context->DeltaX > 1 || Context->DeltaX < -1 || Context->DeltaY > 1 ||
                     Context->DeltaY < -1))
        return;
    // One axis beyond a single count is enough to scale both: at 200 percent (2, 1) becomes (4,
    // 2), while (1, -1) has already returned unchanged.
    ScalePercent(Context, p);
}

// Advances one step per packet. Starting from step 1, five packets carry release, press, release,
// press, release, and step 0 is idle.
static VOID DoubleClickScript(PadContext *Context)
{
    switch (Context->DoubleClickStep) {
    case 1: Context->Buttons = 0; Context->DoubleClickStep = 2; break;
    case 2: Context->Buttons = 0x20; Context->DoubleClickStep = 3; break;
    case 3: Context->Buttons = 0; Context->DoubleClickStep = 4; break;
    case 4: Context->Buttons = 0x20; Context->DoubleClickStep = 5; break;
    case 5: Context->Buttons = 0; Context->DoubleClickStep = 0; break;
    default: break;
    }
}

ULONG MotionTransforms(PadContext *Context, DeviceSettings *Settings)
{
    if (Context == NULL || !IsDevicePresent(Context, &ControlOf(Context)->Table))
        return 0;
    // Rotation comes first so that the axis locks below act on the rotated axes.
    Rotate(Context, Settings);
    if (Context->Precision == 0) {
        Accelerate(Context);
        ApplySensitivity(Context, Settings);
    }
    if (Context->DragLockToggle)
        Context->Buttons |= 0x20;
    if (Context->AxisLock == AXISLOCK_X_ONLY)
        Context->DeltaY = 0;
    else if (Context->AxisLock == AXISLOCK_Y_ONLY)
        Context->DeltaX = 0;
    // Runs after the locks, so a locked axis is already zero and its remainder is untouched.
    if (Context->Precision)
        ScalePercent(Context, 10);
    // Must follow the drag lock: the script overwrites Buttons, and a later OR of 0x20 would hide
    // its releases.
    DoubleClickScript(Context);
    return 1;
}
