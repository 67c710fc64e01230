/*
 * Routines of the driver whose own code is not in yet: each answers as a
 * driver without that facility would. Replaced one by one as they land.
 */
#include "padfilter.h"

ULONG NTAPI PortPacketRoutine(PVOID Context, PortPacket *Packet, PMOUSE_INPUT_DATA Input)
{
    UNREFERENCED_PARAMETER(Context);
    UNREFERENCED_PARAMETER(Packet);
    UNREFERENCED_PARAMETER(Input);
    return 0;
}







ULONG IdleTimeout(PadContext *Context)
{
    UNREFERENCED_PARAMETER(Context);
    return 0;
}





