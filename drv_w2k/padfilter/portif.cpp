/*
 * The routine padport calls for each arrival, suspension and removal of a
 * device on a stack whose filter registered with it.
 */
#include "padfilter.h"

NTSTATUS NTAPI PortRequestRoutine(PortRequest *Request)
{
    ControlExtension *control = TheControlExtension();

    switch (Request->Op) {
    case PORT_OP_ARRIVAL:
        if (DeviceArrival(control, Request)) {
            Request->PacketRoutine = (ULONG)(ULONG_PTR)PortPacketRoutine;
            return STATUS_SUCCESS;
        }
        Request->Context = 0;
        Request->PacketRoutine = 0;
        return STATUS_INSUFFICIENT_RESOURCES;
    case PORT_OP_CHANGE:
        if (Request->SubOp == PORT_CHANGE_SUSPENDED) {
            DeviceSuspend(control, Request);
            return STATUS_SUCCESS;
        }
        if (Request->SubOp == PORT_CHANGE_REMOVED) {
            DeviceRemoval(control, Request);
            Request->Context = 0;
            Request->PacketRoutine = 0;
            return STATUS_SUCCESS;
        }
        return STATUS_ACCESS_DENIED;
    default:
        return STATUS_ACCESS_DENIED;
    }
}
