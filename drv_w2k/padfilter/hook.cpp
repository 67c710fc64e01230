/*
 * The kernel hook: through PadHookEntry, whose address only kernel-mode
 * requests get, another driver installs a routine that sees every packet
 * of a pad, and sets the pad's edge limits.
 */
#include "padfilter.h"

#define HOOK_OP_MODE1 1
#define HOOK_OP_EDGES 2
#define HOOK_OP_INSTALL 3
#define HOOK_OP_MODE3 4
#define HOOK_OP_REMOVE 5
// Modes and operation numbers differ: operation 3 stores mode 2, and operation 4 stores mode 3.
#define HOOK_MODE_ROUTINE 2
// An edge given as 0xFFFF keeps its current outer and inner limits.
#define HOOK_KEEP 0xFFFF

static BOOLEAN NarrowInnerX(PadContext *Context)
{
    return (Context->Model == PAD_MODEL_SIMPLEHERON || Context->Model == PAD_MODEL_CALMHERON) &&
           Context->Firmware >= 0x503 && Context->Firmware <= 0x5FF;
}

VOID SetHookEdges(PadContext *Context, PadHookControl *Control)
{
    // The wider margin applies to two models, and only with firmware 0x503 through 0x5FF, both
    // ends included.
    USHORT margin = NarrowInnerX(Context) ? 110 : 90;
    USHORT xMin = Control->Edges.XMin, xMax = Control->Edges.XMax;
    USHORT yMin = Control->Edges.YMin, yMax = Control->Edges.YMax;
    // Incoming edges are halved for the outer limit, and the inner one lies a margin further in:
    // XMin 2000 with margin 90 gives 1000 and 1090.
    if (xMin != HOOK_KEEP) {
        Context->OuterXMin = (USHORT)(xMin / 2);
        Context->InnerXMin = (USHORT)(xMin / 2 + margin);
    }
    if (xMax != HOOK_KEEP) {
        Context->OuterXMax = (USHORT)(xMax / 2);
        Context->InnerXMax = (USHORT)(xMax / 2 - margin);
    }
    if (yMin != HOOK_KEEP) {
        Context->OuterYMin = (USHORT)(yMin / 2);
        // The Y margins ignore the model and differ by side, 120 at the minimum and 90 at the
        // maximum: YMin 2000 gives 1000 and 1120.
        Context->InnerYMin = (USHORT)(yMin / 2 + 120);
    }
    if (yMax != HOOK_KEEP) {
        Context->OuterYMax = (USHORT)(yMax / 2);
        Context->InnerYMax = (USHORT)(yMax / 2 - 90);
    }
}

// Returns -1 for a NULL block, a size that does not fit the operation, or a slot without a pad. An
// unknown operation of size 16 changes nothing and still returns 0.
extern "C" LONG NTAPI PadHookEntry(PadHookControl *Control)
{
    if (Control == NULL)
        return -1;
    USHORT op = Control->Op;
    // The edge form is 14 bytes and the others 16, checked before the fields specific to an
    // operation are read.
    if ((op == HOOK_OP_EDGES && Control->Size != 14) || (op != HOOK_OP_EDGES && Control->Size != 16))
        return -1;
    PadContext *context = ContextOfSlot(Control->Slot, &TheControlExtension()->Table);
    if (context == NULL)
        return -1;
    switch (op) {
    case HOOK_OP_MODE1:
        context->HookMode = 1;
        context->HookContext = 0;
        break;
    case HOOK_OP_EDGES:
        SetHookEdges(context, Control);
        break;
    case HOOK_OP_INSTALL:
        /* The routine first, so a packet that sees the mode finds it. */
        context->HookRoutine = Control->Install.Routine;
        context->HookContext = Control->Install.Context;
        // The barrier keeps the mode from becoming visible ahead of the routine and its context.
        KeMemoryBarrier();
        context->HookMode = HOOK_MODE_ROUTINE;
        break;
    case HOOK_OP_MODE3:
        context->HookMode = 3;
        context->HookContext = 0;
        break;
    case HOOK_OP_REMOVE:
        // Removal runs the other way round: the mode goes first, so packets stop choosing the
        // routine before its pointer is cleared.
        context->HookMode = 0;
        KeMemoryBarrier();
        context->HookRoutine = 0;
        context->HookContext = 0;
        SetEdgeBounds(context);
        break;
    default:
        break;
    }
    return 0;
}

// Without an installed routine the result is 2, the same value a routine returns after editing the
// raw packet, but no field is written back.
LONG RunPadHook(PadContext *Context)
{
    /* Read once: a removal on another processor may clear it meanwhile. */
    PAD_HOOK_ROUTINE routine = (PAD_HOOK_ROUTINE)(ULONG_PTR)Context->HookRoutine;
    if (Context->HookMode != HOOK_MODE_ROUTINE || routine == NULL)
        return 2;
    PadHookPacket packet;
    packet.Size = sizeof(PadHookPacket);
    packet.Slot = Context->Slot;
    packet.Context = Context->HookContext;
    packet.X = Context->X;
    packet.Y = Context->Y;
    packet.Z = Context->Z;
    // Each physical button has one bit: the first and third pressed together give 1 | 4 = 5.
    packet.Buttons = (USHORT)((Context->PhysButton[0] ? 1 : 0) | (Context->PhysButton[1] ? 2 : 0) |
                              (Context->PhysButton[2] ? 4 : 0));
    packet.FilteredX4 = (USHORT)(Context->QuarterX * 4);
    packet.FilteredY4 = (USHORT)(Context->QuarterY * 4);
    packet.DX = (USHORT)Context->DeltaX;
    packet.DY = (USHORT)Context->DeltaY;
    // The cast through UCHAR keeps the sign from spreading: a wheel of -1 travels as 0x00FF, and
    // the CHAR cast on return makes it -1 again.
    packet.Wheel = (USHORT)(UCHAR)Context->Wheel;
    LONG result = routine(&packet);
    switch (result) {
    case 2:
        Context->X = packet.X;
        Context->Y = packet.Y;
        Context->Z = (UCHAR)packet.Z;
        Context->PhysButton[0] = (packet.Buttons & 1) ? 1 : 0;
        Context->PhysButton[1] = (packet.Buttons & 2) ? 1 : 0;
        Context->PhysButton[2] = (packet.Buttons & 4) ? 1 : 0;
        Context->Wheel = (CHAR)packet.Wheel;
        break;
    case 3:
        // For result 3 the routine hands back movement in X and Y, not in DX and DY, read as
        // signed: 0xFFFB means -5.
        Context->DeltaX = (SHORT)packet.X;
        Context->DeltaY = (SHORT)packet.Y;
        Context->LogicalButton[0] = (packet.Buttons & 1) ? 1 : 0;
        Context->LogicalButton[1] = (packet.Buttons & 2) ? 1 : 0;
        Context->LogicalButton[2] = (packet.Buttons & 4) ? 1 : 0;
        Context->LogicalButton[3] = 0;
        // The logical buttons are packed into bits 5, 4 and 3, so the first and third together
        // give 0x20 | 0x08 = 0x28.
        Context->Buttons = (UCHAR)(Context->LogicalButton[0] << 5 | Context->LogicalButton[1] << 4 |
                                   Context->LogicalButton[2] << 3);
        Context->Wheel = (CHAR)packet.Wheel;
        break;
    // With any other result the routine's edits are discarded, and the caller gets the number as
    // it is.
    default:
        break;
    }
    return result;
}
