/*
 * The touchpad library (touchpad.dll) for applications: the devices of the
 * touchpad driver, handles of pads, their ranges and settings, and data
 * feeds of their samples. For C as well as C++.
 *
 * Every export uses the Windows API calling convention and an undecorated
 * name; the ordinals are 1 to 60 in the ASCII order of the names, so that
 * a program may also find an export by its ordinal.
 *
 * Loading the library opens the driver (InitTouchpadAPI). Without the
 * driver, or with a driver of another interface version, the library stays
 * loaded and every export answers its failure value; InitTouchpadAPI tries
 * again. Release every pad (ReleasePad) before you unload the library: pads
 * still held then are not destroyed and their feeds' threads are not
 * stopped; only their captures are stopped and closed, so that their
 * devices move the pointer again.
 *
 * No export reports why it failed, and a failure cannot be told from a
 * genuine 0. Every export may be called from any thread.
 */
#ifndef TACTRA_TOUCHPAD_H
#define TACTRA_TOUCHPAD_H

#include <windows.h>

#include "feedrecord.h"

#ifdef TOUCHPAD_EXPORTS
#define TOUCHPAD_API __declspec(dllexport)
#else
#define TOUCHPAD_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Devices ------------------------------------------------------------------------------ */

/* A device of the driver: its bus class << 16 | its slot. The slot is the
 * low byte and is all the library looks at in an id it is given:
 *   slot 0, PS/2 port     0x00020000
 *   slots 1-4, COM1-COM4  0x00010001-0x00010004
 *   slots 5-12, USB1-USB8 0x00040005-0x0004000C */
typedef LONG DeviceId;

#define DEVICEID_NONE ((DeviceId)-1)           /* no device: the failure value */
#define DEVICEID_FIRST_TOUCHPAD ((DeviceId)-2) /* wherever an id is taken: the present
                                                  touchpad in the lowest slot */

#define BUS_SERIAL 1
#define BUS_PS2 2
#define BUS_USB 4

/* A device's type. A wheel mouse reports DEVTYPE_NONE. A suspended device
 * (a notebook's standby) still counts as present: it is enumerated, and
 * GetPad accepts it, but its type is DEVTYPE_NONE until it is back, and it
 * is never the first touchpad. */
#define DEVTYPE_NONE 0
#define DEVTYPE_MOUSE 1
#define DEVTYPE_TOUCHPAD 2

#pragma pack(push, 1)
/* What EnumDevices hands its callback for each present device. */
typedef struct _DeviceEnumRecord {
  DWORD Type;        /* DEVTYPE_NONE, DEVTYPE_MOUSE or DEVTYPE_TOUCHPAD */
  DeviceId Device;   /* the device's id */
  DWORD Reserved;    /* always 1 */
} DeviceEnumRecord;
#pragma pack(pop)

/* Called for each present device in slot order; return non-zero to go on.
 * An exception it throws ends the enumeration. */
typedef BOOL(WINAPI *EnumDevicesCallback)(const DeviceEnumRecord *record, DWORD userData);

/* TRUE when the driver is open afterwards; nothing is done when it is. */
TOUCHPAD_API BOOL WINAPI InitTouchpadAPI(void);
/* TRUE while the driver is open. */
TOUCHPAD_API BOOL WINAPI IsDriverPresent(void);
/* Always 0; calls nothing without a callback or without the driver. */
TOUCHPAD_API int WINAPI EnumDevices(EnumDevicesCallback callback, DWORD userData);
/* The device that most recently arrived or sent a packet, or DEVICEID_NONE.
 * Right after the driver starts, before any device, that is the PS/2 port. */
TOUCHPAD_API DeviceId WINAPI GetActiveDevice(void);
/* The type of a device, DEVICEID_FIRST_TOUCHPAD allowed; DEVTYPE_NONE for
 * an empty slot or without the driver. */
TOUCHPAD_API DWORD WINAPI GetDeviceType(DeviceId device);

/* ---- Pads --------------------------------------------------------------------------------- */

/* A handle of a pad: the library's own, for one device. Every export that
 * takes one checks it first: a handle that was never issued, is released,
 * or belongs to another instance of the library gives the export's
 * failure value and changes nothing. A handle is the pad's address, so a
 * pad made after a release may be given the released pad's handle again. */
DECLARE_HANDLE(HPAD);

/* A new pad for a present device (DEVICEID_FIRST_TOUCHPAD allowed), or NULL.
 * Two calls give two pads, even for the same device. */
TOUCHPAD_API HPAD WINAPI GetPad(DeviceId device);
/* FALSE for a handle that is not a pad. Waits for the pad's calls on other
 * threads to finish, handling the messages sent to the calling thread
 * meanwhile, and then destroys it with its feed. */
TOUCHPAD_API BOOL WINAPI ReleasePad(HPAD pad);
/* Points the pad at another present device: its id, or DEVICEID_NONE, when
 * the pad keeps its device. A feed goes on capturing the old device, and
 * that device makes no pointer input meanwhile: destroy the feed first. */
TOUCHPAD_API DeviceId WINAPI SelectDevice(HPAD pad, DeviceId device);

/* ---- Ranges and settings of a pad's device ------------------------------------------------ */

/* Read afresh from the driver at every call, so that they follow what the
 * Mouse control panel changes. 0 (FALSE) on any failure. */

/* The coordinates of FeedRawPart: X 0 to 2047, Y 0 to 1535. */
TOUCHPAD_API WORD WINAPI GetMinX(HPAD pad);
TOUCHPAD_API WORD WINAPI GetMaxX(HPAD pad);
TOUCHPAD_API WORD WINAPI GetMinY(HPAD pad);
TOUCHPAD_API WORD WINAPI GetMaxY(HPAD pad);
/* The inner edges: X 180 to 1868, Y 240 to 1356. */
TOUCHPAD_API WORD WINAPI GetEdgeMinX(HPAD pad);
TOUCHPAD_API WORD WINAPI GetEdgeMaxX(HPAD pad);
TOUCHPAD_API WORD WINAPI GetEdgeMinY(HPAD pad);
TOUCHPAD_API WORD WINAPI GetEdgeMaxY(HPAD pad);
/* 128 and 18. A sample's Z still runs up to 255. */
TOUCHPAD_API WORD WINAPI GetPressureMax(HPAD pad);
TOUCHPAD_API WORD WINAPI GetPressureTouch(HPAD pad);
/* Always 0. */
TOUCHPAD_API WORD WINAPI GetPadMinX(HPAD pad);
TOUCHPAD_API WORD WINAPI GetPadMaxX(HPAD pad);
TOUCHPAD_API WORD WINAPI GetPadMinY(HPAD pad);
TOUCHPAD_API WORD WINAPI GetPadMaxY(HPAD pad);
TOUCHPAD_API WORD WINAPI GetSampleRate(HPAD pad);
/* Ignores the rate; always 0. */
TOUCHPAD_API DWORD WINAPI SetSampleRate(HPAD pad, DWORD rate);
/* Always FALSE. */
TOUCHPAD_API BOOL WINAPI IsPenEnabled(HPAD pad);

/* DEVTYPE_NONE, DEVTYPE_MOUSE or DEVTYPE_TOUCHPAD of the pad's device. */
TOUCHPAD_API DWORD WINAPI GetPadType(HPAD pad);
TOUCHPAD_API BOOL WINAPI IsTouchpad(HPAD pad);
TOUCHPAD_API DWORD WINAPI GetFirmwareRev(HPAD pad);

TOUCHPAD_API BYTE WINAPI GetAcceleration(HPAD pad);        /* 0 to 6 */
TOUCHPAD_API DWORD WINAPI GetSingleTapDuration(HPAD pad);
TOUCHPAD_API DWORD WINAPI GetDoubleTapDuration(HPAD pad);
TOUCHPAD_API WORD WINAPI GetRotation(HPAD pad);            /* degrees */
TOUCHPAD_API WORD WINAPI GetSensitivity(HPAD pad);         /* percent */
TOUCHPAD_API BYTE WINAPI GetScrollLines(HPAD pad);
TOUCHPAD_API DWORD WINAPI GetScrollType(HPAD pad);         /* 0, 1 or 2 */
TOUCHPAD_API BOOL WINAPI IsTapEnabled(HPAD pad);
TOUCHPAD_API BOOL WINAPI IsDragLockEnabled(HPAD pad);
TOUCHPAD_API BOOL WINAPI IsTactoExtEnabled(HPAD pad);      /* the drag extension */
TOUCHPAD_API BOOL WINAPI IsVScrollEnabled(HPAD pad);
TOUCHPAD_API BOOL WINAPI IsHScrollEnabled(HPAD pad);
TOUCHPAD_API BOOL WINAPI IsZoomScrollEnabled(HPAD pad);
TOUCHPAD_API BOOL WINAPI IsDataZoomScrollEnabled(HPAD pad);
TOUCHPAD_API BOOL WINAPI IsLTapSndEnabled(HPAD pad);
TOUCHPAD_API BOOL WINAPI IsRTapSndEnabled(HPAD pad);
TOUCHPAD_API BOOL WINAPI IsDragSndEnabled(HPAD pad);
TOUCHPAD_API BOOL WINAPI IsExtRgnSndEnabled(HPAD pad);

/* ---- Data feeds --------------------------------------------------------------------------- */

/* A pad has at most one feed, which streams its device's samples as
 * FeedRecord records (feedrecord.h) with the parts its flags ask for.
 *
 * A record stays the library's. It is valid only during the message or the
 * callback that carries it; GetData copies a posted one out.
 *
 * A window feed sends (FEED_SENDMESSAGE) or posts `message` to `window`
 * with wParam = the pad and lParam = the record's address when sent, 0 when
 * posted: the record then waits for GetData. A callback feed calls the
 * callback on a thread of the library's. Records may still arrive after
 * StopFeed returns; a slow client loses the oldest, never the newest.
 *
 * While a feed runs, its device makes no pointer input. StartFeed switches
 * the Windows cursor off every time: call EnableWindowsCursor after each
 * StartFeed to keep it. Destroy a pad's feed before you select another
 * device for it. A callback or a window procedure handling a record must
 * not destroy, re-create or release its own pad. */

typedef void(WINAPI *FeedCallback)(HPAD pad, const FeedRecord *record, DWORD userData);

TOUCHPAD_API BOOL WINAPI CreateFeed(HPAD pad, HWND window, UINT message, DWORD flags);
TOUCHPAD_API BOOL WINAPI CreateCallback(HPAD pad, FeedCallback callback, DWORD flags,
                                        DWORD userData);
TOUCHPAD_API BOOL WINAPI DestroyFeed(HPAD pad);
TOUCHPAD_API BOOL WINAPI StartFeed(HPAD pad);
TOUCHPAD_API BOOL WINAPI StopFeed(HPAD pad);
/* The oldest posted record: with *size below its size (12, 20 or 28),
 * FALSE and *size set to it; else the record copied and TRUE. */
TOUCHPAD_API BOOL WINAPI GetData(HPAD pad, void *buffer, DWORD *size);
/* Queue limits, 30 by default; 0 and 0xFFFFFFFF are refused. The Get
 * exports answer 0xFFFFFFFF for a handle that is not a pad. */
TOUCHPAD_API DWORD WINAPI GetRawBufferSize(HPAD pad);
TOUCHPAD_API BOOL WINAPI SetRawBufferSize(HPAD pad, DWORD limit);
TOUCHPAD_API DWORD WINAPI GetProcessedBufferSize(HPAD pad);
TOUCHPAD_API BOOL WINAPI SetProcessedBufferSize(HPAD pad, DWORD limit);
/* The filtered paths (FEED_FILTER_A, FEED_FILTER_B) in half steps (high)
 * or quarter steps, from the next sample on. */
TOUCHPAD_API BOOL WINAPI SetFeedResolution(HPAD pad, DWORD paths, BOOL high);
TOUCHPAD_API BOOL WINAPI EnableWindowsCursor(HPAD pad, BOOL on);
/* Kept for older clients: CreateNotify always fails, DestroyNotify succeeds. */
TOUCHPAD_API BOOL WINAPI CreateNotify(HPAD pad, DWORD value1, DWORD value2);
TOUCHPAD_API BOOL WINAPI DestroyNotify(HPAD pad);

#ifdef __cplusplus
}
#endif

#endif /* TACTRA_TOUCHPAD_H */
