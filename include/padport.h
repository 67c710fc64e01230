/*
 * The private interface between padfilter and padport, the port driver of
 * the device family below it on every pointing-device stack.
 */
#ifndef TACTRA_PADPORT_H
#define TACTRA_PADPORT_H

#include <wdm.h>
#include <ntddmou.h>

#include "padproto.h" /* InterfaceVersion answers the version request too */

/* Internal device-control requests that padfilter sends down at AddDevice. */
#define IOCTL_PORT_GET_VERSION CTL_CODE(FILE_DEVICE_UNKNOWN, 0x860, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_PORT_REGISTER CTL_CODE(FILE_DEVICE_UNKNOWN, 0x862, METHOD_BUFFERED, FILE_ANY_ACCESS)
_SIM_STATIC_ASSERT(IOCTL_PORT_GET_VERSION == 0x222180, "code");
_SIM_STATIC_ASSERT(IOCTL_PORT_REGISTER == 0x222188, "code");

#define PORT_INTERFACE_VERSION 0x200 /* major * 256 + minor */

#define PORT_OP_ARRIVAL 1
#define PORT_OP_CHANGE 2
#define PORT_CHANGE_SUSPENDED 5
#define PORT_CHANGE_REMOVED 6

#pragma pack(push, 1)

typedef struct _PortRequest {
  USHORT Op;
  USHORT SubOp;
  USHORT DeviceCode;
  UCHAR Port;
  UCHAR Unused;
  USHORT Firmware;
  ULONG Context;       /* written by padfilter at arrival */
  ULONG PacketRoutine; /* written by padfilter at arrival */
} PortRequest;

/* padfilter reads bytes 10 to 19; the first ten are padport's own. */
typedef struct _PortPacket {
  UCHAR PortPrivate[10];
  USHORT X;
  USHORT Y;
  UCHAR Z;
  CHAR Wheel;
  UCHAR Button[4];
} PortPacket;

#pragma pack(pop)

_SIM_STATIC_ASSERT(sizeof(PortRequest) == 18, "PortRequest is 18 bytes");
_SIM_STATIC_ASSERT(offsetof(PortRequest, SubOp) == 2, "PortRequest layout");
_SIM_STATIC_ASSERT(offsetof(PortRequest, DeviceCode) == 4, "PortRequest layout");
_SIM_STATIC_ASSERT(offsetof(PortRequest, Port) == 6, "PortRequest layout");
_SIM_STATIC_ASSERT(offsetof(PortRequest, Firmware) == 8, "PortRequest layout");
_SIM_STATIC_ASSERT(offsetof(PortRequest, Context) == 10, "PortRequest layout");
_SIM_STATIC_ASSERT(offsetof(PortRequest, PacketRoutine) == 14, "PortRequest layout");
_SIM_STATIC_ASSERT(sizeof(PortPacket) == 20, "PortPacket is 20 bytes");
_SIM_STATIC_ASSERT(offsetof(PortPacket, X) == 10, "PortPacket layout");
_SIM_STATIC_ASSERT(offsetof(PortPacket, Y) == 12, "PortPacket layout");
_SIM_STATIC_ASSERT(offsetof(PortPacket, Z) == 14, "PortPacket layout");
_SIM_STATIC_ASSERT(offsetof(PortPacket, Wheel) == 15, "PortPacket layout");
_SIM_STATIC_ASSERT(offsetof(PortPacket, Button) == 16, "PortPacket layout");

/* Called by padport at PASSIVE_LEVEL for each arrival, suspension and removal. */
typedef NTSTATUS(NTAPI *PORT_REQUEST_ROUTINE)(PortRequest *Request);
/* Called by padport for every packet, at any level up to the device's
 * interrupt level: 1 to pass the filled record up, 0 to drop the packet. */
typedef ULONG(NTAPI *PORT_PACKET_ROUTINE)(PVOID Context, PortPacket *Packet,
                                          PMOUSE_INPUT_DATA Input);

#endif /* TACTRA_PADPORT_H */
