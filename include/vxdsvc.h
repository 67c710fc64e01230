/*
 * The service numbers under which the Windows 9x device TACTO.VXD serves the
 * control protocol, and its key-injection codes.
 */
#ifndef TACTRA_VXDSVC_H
#define TACTRA_VXDSVC_H

#define VXD_PAD_GET_VERSION 1
#define VXD_PAD_GET_DEVICE_INFO 2
#define VXD_PAD_SET_ACCELERATION 4
#define VXD_PAD_INJECT_KEY 6
#define VXD_PAD_CAPTURE 7
#define VXD_PAD_TAP_FEEDBACK 8
#define VXD_PAD_RELOAD 9
#define VXD_PAD_REGION_STATUS 11
#define VXD_PAD_GET_SETTINGS 12
#define VXD_PAD_SET_SETTINGS 13
#define VXD_PAD_GET_FIRMWARE 14
#define VXD_PAD_WAIT_EVENT 15

/* Key codes of VXD_PAD_INJECT_KEY: {USHORT code, USHORT 0} in and out. */
#define VXD_KEY_WHEEL_START 3
#define VXD_KEY_WHEEL_STOP 4
#define VXD_KEY_ALT_RIGHT 7
#define VXD_KEY_ALT_LEFT 8
#define VXD_KEY_CTRL_DOWN 9
#define VXD_KEY_CTRL_UP 10
#define VXD_KEY_PREVNEXT_START 13
#define VXD_KEY_PREVNEXT_STOP 14
#define VXD_KEY_SHIFT_DOWN 15
#define VXD_KEY_SHIFT_UP 16

/* Roll sub-codes that only the 9x device raises with PADMSG_ROLL. */
#define VXD_ROLL_WHEEL 12
#define VXD_ROLL_ZOOM 22
#define VXD_ROLL_DATAZOOM 27

#endif /* TACTRA_VXDSVC_H */
