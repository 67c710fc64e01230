/* The scroll-region machine: not in yet; every packet goes on. */
#include "padfilter.h"

ULONG RunRegions(PadContext *Context, DeviceSettings *Settings)
{
    UNREFERENCED_PARAMETER(Context);
    UNREFERENCED_PARAMETER(Settings);
    return 0;
}

VOID EndRegionOfDevice(ControlExtension *Control, PadContext *Context)
{
    UNREFERENCED_PARAMETER(Control);
    UNREFERENCED_PARAMETER(Context);
}
