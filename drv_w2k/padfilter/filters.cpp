/* Pad input filters and relative motion: not in yet. */
#include "padfilter.h"

VOID ConditionZ(PadContext *Context) { UNREFERENCED_PARAMETER(Context); }
VOID RunInputFilters(PadContext *Context, DeviceSettings *Settings)
{
    UNREFERENCED_PARAMETER(Settings);
    Context->DeltaX = 0;
    Context->DeltaY = 0;
}
VOID RunPressureFilter(PadContext *Context) { UNREFERENCED_PARAMETER(Context); }
VOID RunMotionFilter(PadContext *Context, DeviceSettings *Settings)
{
    UNREFERENCED_PARAMETER(Context);
    UNREFERENCED_PARAMETER(Settings);
}
VOID ResetFilters(PadContext *Context) { UNREFERENCED_PARAMETER(Context); }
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
    USHORT x = Context->EdgeX, y = Context->EdgeY;
    UCHAR flags = 0;
    if (x > Context->InnerXMax && x <= Context->OuterXMax)
        flags = EDGE_RIGHT;
    else if (x < Context->InnerXMin && x >= Context->OuterXMin)
        flags = EDGE_LEFT;
    else if (y > Context->InnerYMax && y <= Context->OuterYMax)
        flags = EDGE_BOTTOM;
    else if (y < Context->InnerYMin && y >= Context->OuterYMin)
        flags = EDGE_TOP;
    if ((x > Context->InnerXMax - 50 && x <= Context->OuterXMax) ||
        (x < Context->InnerXMin + 50 && x >= Context->OuterXMin) ||
        (y > Context->InnerYMax - 50 && y <= Context->OuterYMax) ||
        (y < Context->InnerYMin + 50 && y >= Context->OuterYMin))
        flags |= EDGE_NEAR;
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
    for (UCHAR edge : order) {
        if (flags & edge)
            return edge;
    }
    return 0; /* OUTSIDE alone */
}
