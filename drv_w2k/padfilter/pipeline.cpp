/*
 * The packet pipeline: what the mouse class driver sees of each packet
 * padport hands in. A pad packet goes through the filters, the hook,
 * capture and gesture, the button step with the tap engine, the sounds,
 * the region machine, the shortcuts and the report test; a reported packet
 * then gets the motion transforms and fills the mouse input record.
 * Everything counts in packets; nothing allocates, waits or reads the
 * registry here.
 */
#include "padfilter.h"

#define USB_SLOTS(slot) ((slot) >= SLOT_USB1 && (slot) <= SLOT_USB8)
#define BUTTON_LEFT 0x20
#define BUTTON_RIGHT 0x10
#define BUTTON_MIDDLE 0x08
#define BUTTON_FOURTH 0x04

ULONG NTAPI PortPacketRoutine(PVOID Context, PortPacket *Packet, PMOUSE_INPUT_DATA Input)
{
    return ProcessPacket(TheControlExtension(), static_cast<PadContext *>(Context), Packet, Input) ? 1 : 0;
}

VOID PackButtons(PadContext *Context)
{
    Context->Buttons = (UCHAR)(Context->LogicalButton[0] << 5 | Context->LogicalButton[1] << 4 |
                               Context->LogicalButton[2] << 3 | Context->LogicalButton[3] << 2);
}

VOID MapPadButtons(PadContext *Context, DeviceSettings *Settings)
{
    UCHAR slot[4] = {0, 0, 0, 0}; /* index 1..3: left, right, middle */
    for (ULONG i = 0; i < 4; i++) {
        UCHAR m = Settings->ButtonMap[i];
        if (m >= 1 && m <= 3)
            slot[m] = Context->PhysButton[i]; /* a later button on the same slot wins */
    }
    if (Settings->EnableTap >= 1 && Settings->EnableTap <= 3)
        slot[Settings->EnableTap] |= Context->TapButton;
    if (Settings->CornerTapButton >= 1 && Settings->CornerTapButton <= 3)
        slot[Settings->CornerTapButton] |= Context->CornerButton;
    Context->LogicalButton[0] = slot[1];
    Context->LogicalButton[1] = slot[2];
    /* Hot zone 1 also presses the middle button for the one packet it fires. */
    Context->LogicalButton[2] = (UCHAR)(slot[3] | Context->ZoneTrigger[0]);
}

VOID UpdateButtons(PadContext *Context, DeviceSettings *Settings)
{
    if (Context->Kind == DEVICE_KIND_PAD) {
        ComputeEdgeFlags(Context);
        RunTapEngine(Context, Settings);
        RunDragExtender(Context, Settings);
        MapPadButtons(Context, Settings);
    } else {
        /* A mouse's X and Y are its signed movement. */
        Context->DeltaX = (SHORT)Context->X;
        Context->DeltaY = (SHORT)Context->Y;
        Context->LogicalButton[0] = Context->PhysButton[0];
        Context->LogicalButton[1] = Context->PhysButton[1];
        Context->LogicalButton[2] = Context->PhysButton[2];
    }
    PackButtons(Context);
}

static ULONG ReportTest(PadContext *Context)
{
    return USB_SLOTS(Context->Slot) || Context->DeltaX != 0 || Context->DeltaY != 0 ||
           Context->Wheel != 0 || Context->Buttons != Context->PreviousButtons ||
           Context->DoubleClickStep != 0 || Context->DragLockToggle != 0;
}

static ULONG EndStep(PadContext *Context, DeviceSettings *Settings, ULONG Result)
{
    Context->IdleAccumulator = 0;
    if (Settings->NoIdleTimer == 0)
        ArmIdleTimer(Context);
    return Result;
}

/* The region machine, then the shortcuts, then the report test. */
static ULONG Decide(PadContext *Context, DeviceSettings *Settings)
{
    switch (RunRegions(Context, Settings)) {
    case 1:
        return 0;
    case 2:
        return 1;
    default:
        break;
    }
    if (RunShortcuts(Context, Settings)) {
        if (Context->GestureState == 2) {
            Context->GestureState = 3;
            GestureFire(Context);
        }
        return 0;
    }
    return ReportTest(Context);
}

ULONG ProcessPadPacket(PadContext *Context, DeviceSettings *Settings)
{
    if (Context->Kind == DEVICE_KIND_NONE)
        return 0;
    ConditionZ(Context);
    SetActiveSlot(Context, &ControlOf(Context)->Table);
    RunInputFilters(Context, Settings);
    if (Context->HookMode == 2 && RunPadHook(Context) == 1)
        return 0; /* dropped by the hook: no end step either */

    CaptureRecord *capture = &Context->Capture;
    if (IsCapturing(capture))
        CaptureSample(Context);
    else
        GestureStep(Context, Settings);

    if ((IsCapturing(capture) || Context->GestureState >= 2) && !KeepsPointer(capture)) {
        Context->OutputSuppressed = 1;
        return EndStep(Context, Settings, 0);
    }
    if (Context->OutputSuppressed) {
        /* The first packet out again starts the filters and the engine afresh. */
        ResetFilters(Context);
        ResetTapEngine(Context);
        Context->OutputSuppressed = 0;
    }
    UpdateButtons(Context, Settings);
    PerPacketSounds(Context, Settings);
    return EndStep(Context, Settings, Decide(Context, Settings));
}

ULONG ProcessPlainPacket(PadContext *Context, DeviceSettings *Settings)
{
    if (Context->Kind == DEVICE_KIND_NONE)
        return 0;
    SetActiveSlot(Context, &ControlOf(Context)->Table);
    UpdateButtons(Context, Settings);
    ULONG r;
    if (RunRegions(Context, Settings) == 2)
        r = 1;
    else
        r = RunShortcuts(Context, Settings) ? 0 : ReportTest(Context);
    return EndStep(Context, Settings, r);
}

static VOID FillInput(PadContext *Context, PMOUSE_INPUT_DATA Input)
{
    UCHAR now = Context->Buttons, before = Context->PreviousButtons;
    UCHAR changed = (UCHAR)(now ^ before);
    Input->RawButtons = ((now & BUTTON_LEFT) ? 1 : 0) | ((now & BUTTON_RIGHT) ? 2 : 0) |
                        ((now & BUTTON_MIDDLE) ? 4 : 0);
    USHORT flags = 0;
    if (changed & BUTTON_LEFT)
        flags |= (now & BUTTON_LEFT) ? MOUSE_LEFT_BUTTON_DOWN : MOUSE_LEFT_BUTTON_UP;
    if (changed & BUTTON_RIGHT)
        flags |= (now & BUTTON_RIGHT) ? MOUSE_RIGHT_BUTTON_DOWN : MOUSE_RIGHT_BUTTON_UP;
    if (changed & BUTTON_MIDDLE)
        flags |= (now & BUTTON_MIDDLE) ? MOUSE_MIDDLE_BUTTON_DOWN : MOUSE_MIDDLE_BUTTON_UP;
    Context->PreviousButtons = now;
    if (Context->Wheel != 0) {
        Input->ButtonData = (USHORT)(SHORT)Context->Wheel;
        flags |= MOUSE_WHEEL;
    } else {
        Input->ButtonData = 0;
    }
    Input->ButtonFlags = flags;
    Input->LastX = Context->DeltaX;
    Input->LastY = Context->DeltaY;
}

ULONG ProcessPacket(ControlExtension *Control, PadContext *Context, PortPacket *Packet,
                    PMOUSE_INPUT_DATA Input)
{
    UNREFERENCED_PARAMETER(Control);
    if (Context == NULL || InterlockedCompareExchange(&Context->Closing, 0, 0) != 0)
        return 0;
    /* One packet of a device at a time: a nested or concurrent call is swallowed. */
    if (InterlockedIncrement(&Context->PacketGate) != 1) {
        InterlockedDecrement(&Context->PacketGate);
        return 0;
    }
    /* Tested again under the gate, so a removal never runs beside us. */
    DeviceSettings *settings = Context->Settings;
    if (InterlockedCompareExchange(&Context->Closing, 0, 0) != 0 || settings == NULL) {
        InterlockedDecrement(&Context->PacketGate);
        return 0;
    }

    Context->X = Packet->X;
    Context->Y = Packet->Y;
    Context->Z = Packet->Z;
    Context->Wheel = Packet->Wheel;
    /* "Non-zero is down": one press of that button only, whatever the byte. */
    for (ULONG i = 0; i < 4; i++)
        Context->PhysButton[i] = Packet->Button[i] != 0 ? 1 : 0;

    ULONG r = Context->Kind == DEVICE_KIND_PAD ? ProcessPadPacket(Context, settings)
                                               : ProcessPlainPacket(Context, settings);
    RtlZeroMemory(Input, sizeof(*Input));
    if (r) {
        MotionTransforms(Context, settings);
        FillInput(Context, Input);
    }
    InterlockedDecrement(&Context->PacketGate);
    return r;
}

ULONG IdleTimeout(PadContext *Context)
{
    ControlExtension *control = ControlOf(Context);
    KIRQL irql;
    KeAcquireSpinLock(&control->TableLock, &irql);
    BOOLEAN present = IsDevicePresent(Context, &control->Table);
    KeReleaseSpinLock(&control->TableLock, irql);
    if (!present)
        return 0;
    /* A packet holds the device: it re-arms the timer itself. */
    if (InterlockedIncrement(&Context->PacketGate) != 1) {
        InterlockedDecrement(&Context->PacketGate);
        return 0;
    }
    ULONG cut = 0;
    DeviceSettings *settings = Context->Settings;
    Context->IdleAccumulator += 200;
    if (Context->IdleAccumulator > 2400 && Context->Kind == DEVICE_KIND_PAD && settings != NULL &&
        settings->NoIdleTimer == 0 && ResetTapEngine(Context) == 1) {
        DragEndClicks(Context);
        cut = 1;
    }
    InterlockedDecrement(&Context->PacketGate);
    return cut;
}
