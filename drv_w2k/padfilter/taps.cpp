/* The tap and drag engine: not in yet. */
#include "padfilter.h"

VOID RunTapEngine(PadContext *Context, DeviceSettings *Settings)
{
    UNREFERENCED_PARAMETER(Context);
    UNREFERENCED_PARAMETER(Settings);
}
VOID RunDragExtender(PadContext *Context, DeviceSettings *Settings)
{
    UNREFERENCED_PARAMETER(Context);
    UNREFERENCED_PARAMETER(Settings);
}
LONG ResetTapEngine(PadContext *Context) { UNREFERENCED_PARAMETER(Context); return -2; }
UCHAR ClassifyTouch(PadContext *Context, DeviceSettings *Settings)
{
    UNREFERENCED_PARAMETER(Context);
    UNREFERENCED_PARAMETER(Settings);
    return ZONE_PLAIN;
}
BOOLEAN TouchMoved(PadContext *Context) { UNREFERENCED_PARAMETER(Context); return FALSE; }
VOID PressTapButton(PadContext *Context) { UNREFERENCED_PARAMETER(Context); }
VOID ReleaseTapButton(PadContext *Context) { UNREFERENCED_PARAMETER(Context); }
VOID TouchFeedback(PadContext *Context) { UNREFERENCED_PARAMETER(Context); }
VOID TapTimeFeedback(PadContext *Context) { UNREFERENCED_PARAMETER(Context); }
