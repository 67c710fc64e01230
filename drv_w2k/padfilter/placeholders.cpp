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

VOID SetEdgeBounds(PadContext *Context)
{
    UNREFERENCED_PARAMETER(Context);
}

VOID ResetFilters(PadContext *Context)
{
    UNREFERENCED_PARAMETER(Context);
}

ULONG IdleTimeout(PadContext *Context)
{
    UNREFERENCED_PARAMETER(Context);
    return 0;
}

ULONG CompleteReleaseNotice(PadContext *Context, USHORT Value)
{
    UNREFERENCED_PARAMETER(Context);
    UNREFERENCED_PARAMETER(Value);
    return 0;
}

/* Until the event path is in, every arrival stays owed. */
VOID NotifyArrival(ControlExtension *Control, UCHAR Slot)
{
    KIRQL irql;
    KeAcquireSpinLock(&Control->TableLock, &irql);
    Control->ArrivalOwed |= (USHORT)(1u << Slot);
    KeReleaseSpinLock(&Control->TableLock, irql);
}

VOID NTAPI CaptureDpc(PKDPC Dpc, PVOID DeferredContext, PVOID SystemArgument1, PVOID SystemArgument2)
{
    UNREFERENCED_PARAMETER(Dpc);
    UNREFERENCED_PARAMETER(SystemArgument1);
    UNREFERENCED_PARAMETER(SystemArgument2);
    InterlockedDecrement(&static_cast<PadContext *>(DeferredContext)->OutstandingCalls);
}

VOID NTAPI GestureDpc(PKDPC Dpc, PVOID DeferredContext, PVOID SystemArgument1, PVOID SystemArgument2)
{
    UNREFERENCED_PARAMETER(Dpc);
    UNREFERENCED_PARAMETER(SystemArgument1);
    UNREFERENCED_PARAMETER(SystemArgument2);
    PadContext *context = static_cast<PadContext *>(DeferredContext);
    InterlockedExchange(&context->GestureDpcGate, 0);
    InterlockedDecrement(&context->OutstandingCalls);
}
