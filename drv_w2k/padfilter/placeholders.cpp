/*
 * Routines of the driver whose own code is not in yet: each answers as a
 * driver without that facility would. Replaced one by one as they land.
 */
#include "padfilter.h"

ULONG DeviceArrival(ControlExtension *Control, PortRequest *Request)
{
    UNREFERENCED_PARAMETER(Control);
    UNREFERENCED_PARAMETER(Request);
    return 0; /* no device table yet: every arrival is refused */
}

ULONG DeviceSuspend(ControlExtension *Control, PortRequest *Request)
{
    UNREFERENCED_PARAMETER(Control);
    UNREFERENCED_PARAMETER(Request);
    return 0;
}

ULONG DeviceRemoval(ControlExtension *Control, PortRequest *Request)
{
    UNREFERENCED_PARAMETER(Control);
    UNREFERENCED_PARAMETER(Request);
    return 0;
}

ULONG NTAPI PortPacketRoutine(PVOID Context, PortPacket *Packet, PMOUSE_INPUT_DATA Input)
{
    UNREFERENCED_PARAMETER(Context);
    UNREFERENCED_PARAMETER(Packet);
    UNREFERENCED_PARAMETER(Input);
    return 0;
}

NTSTATUS DispatchControlIoctl(ControlExtension *Control, PIRP Irp)
{
    UNREFERENCED_PARAMETER(Control);
    Irp->IoStatus.Information = 0;
    return STATUS_INVALID_DEVICE_REQUEST;
}

NTSTATUS CleanupHandle(ControlExtension *Control, PIRP Irp)
{
    UNREFERENCED_PARAMETER(Control);
    UNREFERENCED_PARAMETER(Irp);
    return STATUS_SUCCESS;
}

VOID NTAPI EventDpc(PKDPC Dpc, PVOID DeferredContext, PVOID SystemArgument1, PVOID SystemArgument2)
{
    UNREFERENCED_PARAMETER(Dpc);
    UNREFERENCED_PARAMETER(SystemArgument1);
    UNREFERENCED_PARAMETER(SystemArgument2);
    InterlockedExchange(&static_cast<ControlExtension *>(DeferredContext)->EventDpcGate, 0);
}

VOID NTAPI TapFeedbackDpc(PKDPC Dpc, PVOID DeferredContext, PVOID SystemArgument1,
                          PVOID SystemArgument2)
{
    UNREFERENCED_PARAMETER(Dpc);
    UNREFERENCED_PARAMETER(SystemArgument1);
    UNREFERENCED_PARAMETER(SystemArgument2);
    InterlockedExchange(&static_cast<ControlExtension *>(DeferredContext)->TapFeedbackDpcGate, 0);
}
