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
VOID SetEdgeBounds(PadContext *Context) { UNREFERENCED_PARAMETER(Context); }
UCHAR ComputeEdgeFlags(PadContext *Context) { return Context->EdgeFlags = 0; }
UCHAR PrimaryEdge(PadContext *Context) { UNREFERENCED_PARAMETER(Context); return 0; }
