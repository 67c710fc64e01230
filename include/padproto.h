/*
 * The control protocol of padfilter's control device: names, request codes,
 * records and constants, shared by the driver and every program that talks
 * to it. All records are byte-packed and little-endian.
 *
 * Include <ntddk.h> (kernel) or <windows.h> (user mode) first: this header
 * uses only the base types both define.
 */
#ifndef TACTRA_PADPROTO_H
#define TACTRA_PADPROTO_H

#include <basetsd.h>

/* ---- Endpoints ---------------------------------------------------------------- */

#define PAD_DEVICE_NAME L"\\Device\\PADFILTER"
#define PAD_LINK_NAME L"\\??\\TACTRA"
#define PAD_USER_PATH "\\\\.\\TACTRA"
/* Windows 9x opens a virtual device by its .VXD file name, so a 9x program needs this path instead
   of the link. */
#define PAD_USER_PATH_9X "\\\\.\\TACTO.VXD"

/* ---- Request codes (device type mouse, buffered, any access) -------------------- */

#define PAD_CTL_CODE(fn) (0xF0000UL | ((ULONG)(fn) << 2))

/* The shift by two leaves the method bits 0 and 1 at zero, which means buffered, and the access
   bits 14 and 15 stay zero for any access. For example 0x800 << 2 is 0x2000, and with device type
   0x0F in the upper half it gives 0xF2000. */
#define IOCTL_PAD_GET_VERSION PAD_CTL_CODE(0x800)      /* 0xF2000 */
#define IOCTL_PAD_GET_DEVICE_INFO PAD_CTL_CODE(0x810)  /* 0xF2040 */
#define IOCTL_PAD_GET_FIRMWARE PAD_CTL_CODE(0x814)     /* 0xF2050 */
#define IOCTL_PAD_GET_SETTINGS PAD_CTL_CODE(0x820)     /* 0xF2080 */
#define IOCTL_PAD_SET_SETTINGS PAD_CTL_CODE(0x822)     /* 0xF2088 */
#define IOCTL_PAD_RELOAD PAD_CTL_CODE(0x824)           /* 0xF2090 */
#define IOCTL_PAD_SET_ACCELERATION PAD_CTL_CODE(0x826) /* 0xF2098 */
#define IOCTL_PAD_TAP_FEEDBACK PAD_CTL_CODE(0x828)     /* 0xF20A0 */
#define IOCTL_PAD_REGION_STATUS PAD_CTL_CODE(0x830)    /* 0xF20C0 */
#define IOCTL_PAD_WAIT_EVENT PAD_CTL_CODE(0x832)       /* 0xF20C8 */
#define IOCTL_PAD_WAIT_RELEASE PAD_CTL_CODE(0x834)     /* 0xF20D0 */
#define IOCTL_PAD_CAPTURE PAD_CTL_CODE(0x840)          /* 0xF2100 */
#define IOCTL_PAD_GESTURE PAD_CTL_CODE(0x848)          /* 0xF2120 */
#define IOCTL_PAD_SOUND PAD_CTL_CODE(0x850)            /* 0xF2140 */
/* For kernel-mode clients only; device type 0x22. */
#define IOCTL_PAD_GET_HOOK 0x2221C0UL

/* The expected codes are written out as literals, so a change to the macro or to a function number
   stops the build instead of silently parting the driver from programs built earlier. */
_SIM_STATIC_ASSERT(IOCTL_PAD_GET_VERSION == 0xF2000, "code");
_SIM_STATIC_ASSERT(IOCTL_PAD_GET_DEVICE_INFO == 0xF2040, "code");
_SIM_STATIC_ASSERT(IOCTL_PAD_GET_FIRMWARE == 0xF2050, "code");
_SIM_STATIC_ASSERT(IOCTL_PAD_GET_SETTINGS == 0xF2080, "code");
_SIM_STATIC_ASSERT(IOCTL_PAD_SET_SETTINGS == 0xF2088, "code");
_SIM_STATIC_ASSERT(IOCTL_PAD_RELOAD == 0xF2090, "code");
_SIM_STATIC_ASSERT(IOCTL_PAD_SET_ACCELERATION == 0xF2098, "code");
_SIM_STATIC_ASSERT(IOCTL_PAD_TAP_FEEDBACK == 0xF20A0, "code");
_SIM_STATIC_ASSERT(IOCTL_PAD_REGION_STATUS == 0xF20C0, "code");
_SIM_STATIC_ASSERT(IOCTL_PAD_WAIT_EVENT == 0xF20C8, "code");
_SIM_STATIC_ASSERT(IOCTL_PAD_WAIT_RELEASE == 0xF20D0, "code");
_SIM_STATIC_ASSERT(IOCTL_PAD_CAPTURE == 0xF2100, "code");
_SIM_STATIC_ASSERT(IOCTL_PAD_GESTURE == 0xF2120, "code");
_SIM_STATIC_ASSERT(IOCTL_PAD_SOUND == 0xF2140, "code");

/* ---- Device slots, kinds and models ----------------------------------------------- */

#define MAX_DEVICE_SLOTS 13
/* Slot numbers are zero-based and without gaps, in the order of PAD_SLOT_NAMES in padregistry.h.
   They index DeviceInfoBlock.Entries directly: USB3 is SLOT_USB1 + 2, so entry 7. */
#define SLOT_PS2 0
#define SLOT_COM1 1
#define SLOT_COM2 2
#define SLOT_COM3 3
#define SLOT_COM4 4
#define SLOT_USB1 5
/* The last valid index, MAX_DEVICE_SLOTS - 1; a new slot needs the maximum, the name table and the
   size of DeviceInfoBlock changed with it. */
#define SLOT_USB8 12
/* Lies outside the table and is not equal to MAX_DEVICE_SLOTS (13), so test for it by name or with
   a range check, and do not index with it. */
#define SLOT_NONE 14

#define DEVICE_KIND_NONE 0
#define DEVICE_KIND_STD 1
#define DEVICE_KIND_PAD 2
#define DEVICE_KIND_WHEEL 3

/* Model numbers are positions in PAD_MODEL_NAMES, so 3 gives "StrongHeron"; renumbering would also
   change which name a model gets. */
#define PAD_MODEL_UNKNOWN 0
#define PAD_MODEL_SIMPLEHERON 1
#define PAD_MODEL_CLEVERHERON 2
#define PAD_MODEL_STRONGHERON 3
#define PAD_MODEL_ROVERHERON 4
#define PAD_MODEL_CALMHERON 5

/* These two have the same values as PORT_CHANGE_SUSPENDED and PORT_CHANGE_REMOVED in padport.h;
   keep both pairs equal. */
#define SLOT_STATUS_SUSPENDED 5
#define SLOT_STATUS_REMOVED 6

/* ---- Constants of the requests ------------------------------------------------------ */

#define INTERFACE_VERSION_MAJOR 2
#define INTERFACE_VERSION_MINOR 0

/* Each group of operation codes counts on its own, so a number has a meaning only together with
   its request: 1 is open here, but shortcuts for a reload and a click for a sound. */
#define CAPTURE_OPEN 1
#define CAPTURE_CLOSE 2
#define CAPTURE_START 3
#define CAPTURE_STOP 4
#define CAPTURE_CURSOR_ON 5
#define CAPTURE_CURSOR_OFF 6
#define CAPTURE_READ 7

#define RELOAD_SHORTCUTS 1
#define RELOAD_SETTINGS 2

#define TAPFB_CANCEL 0
#define TAPFB_TAP_TIME 2
#define TAPFB_TOUCH 3

/* Zero is a real code here and in the tap-feedback group, so a zero-filled record asks for a
   cancel; the capture, reload, sound and gesture groups define no zero. */
#define WAIT_CANCEL 0
#define WAIT_ARM 1
/* Continues after the two wait codes, so one 16-bit field can hold any of the three without
   ambiguity. */
#define RELEASE_DRAG_ENDED 2

#define SOUND_CLICK 1
#define SOUND_TONE 2

#define GESTURE_BEGIN 1
#define GESTURE_END 2
#define GESTURE_WAIT 3
/* The numbering jumps from 3 to 6. These are wire values, so the gap must not be closed. */
#define GESTURE_RELEASE 6
#define GESTURE_QUERY 7

/* The message the control panel's tap-speed dialog gets for each measure. */
#define TAPFEEDBACK_MSG 0x600

/* ---- Events of the driver, which are also the agent's window messages ------------------ */

#define PADMSG_VSCROLLBAR 0x500
/* The codes lie between WM_USER (0x400) and 0x7FFF, the range a window class may use for itself,
   so they can serve as window messages without a translation. */
#define PADMSG_HSCROLLBAR 0x501
#define PADMSG_WHEEL 0x502
#define PADMSG_AUTOJUMP_WINDOW 0x504
#define PADMSG_ZOOM 0x506
#define PADMSG_DATAZOOM 0x507
#define PADMSG_PREVNEXT 0x508
#define PADMSG_ROLL 0x509
/* The numbers are hexadecimal: 0x510 does not follow 0x509 directly, and 0x50A to 0x50F are not
   assigned here. */
#define PADMSG_ACTION 0x510
#define PADMSG_SETAUTOJUMP 0x518
#define PADMSG_DEVICEARRIVAL 0x520

/* The registered window message the control panel sends the agent after it
 * changed the wheel lines. */
#define PAD_CONTROL_PANEL_MESSAGE "TactraControlPanel"

/* ---- Region codes: START and STOP go to the agent, the others come back ----------------- */

#define VSCROLLBAR_START 1
/* Each region has a block of five codes in the order start, started, refused, stop, ended. With
   the start code as base the answers are base + 1, + 2 and + 4: for the wheel, 11 gives 12, 13 and
   15. */
#define VSCROLLBAR_STARTED 2
#define VSCROLLBAR_REFUSED 3
#define VSCROLLBAR_STOP 4
#define VSCROLLBAR_ENDED 5
#define HSCROLLBAR_START 6
#define HSCROLLBAR_STARTED 7
#define HSCROLLBAR_REFUSED 8
#define HSCROLLBAR_STOP 9
#define HSCROLLBAR_ENDED 10
#define WHEEL_START 11
/* VXD_ROLL_WHEEL in vxdsvc.h has this same number, 12. The 9x roll codes for zoom (22) and data
   zoom (27) likewise equal the started codes of their regions. */
#define WHEEL_STARTED 12
#define WHEEL_REFUSED 13
#define WHEEL_STOP 14
#define WHEEL_ENDED 15
/* The block 16 to 20 is left out, so zoom begins at 21 and the blocks still start at a multiple of
   five plus one. */
#define ZOOM_START 21
#define ZOOM_STARTED 22
#define ZOOM_REFUSED 23
#define ZOOM_STOP 24
#define ZOOM_ENDED 25
#define DATAZOOM_START 26
#define DATAZOOM_STARTED 27
#define DATAZOOM_REFUSED 28
#define DATAZOOM_STOP 29
#define DATAZOOM_ENDED 30
#define PREVNEXT_START 31
#define PREVNEXT_STARTED 32
#define PREVNEXT_REFUSED 33
#define PREVNEXT_STOP 34
#define PREVNEXT_ENDED 35
/* Falls outside the blocks of five: (36 - 1) / 5 gives block 7, while the horizontal scrollbar is
   block 1. Code that derives a region by division must handle this one and the codes from 80 up
   separately. */
#define HSCROLLBAR_STEP 36
#define REGION_TICK 80
#define REGION_ENTER_TONE 91
#define REGION_LEAVE_TONE 92

/* ---- Shortcut triggers and actions ------------------------------------------------------ */

#define TRIGGER_BTN1 1
/* Triggers count from 1, but PAD_TRIGGER_NAMES is a zero-based list, so the name is at trigger -
   1: TRIGGER_TAP1 is 5 and its name is at index 4. */
#define TRIGGER_BTN2 2
#define TRIGGER_BTN3 3
#define TRIGGER_BTN4 4
#define TRIGGER_TAP1 5
#define TRIGGER_TAP2 6
#define TRIGGER_TAP3 7
#define TRIGGER_TAP4 8
#define TRIGGER_TAP5 9
#define TRIGGER_TAP6 10
/* Has no entry in PAD_TRIGGER_NAMES, which ends with trigger 10; looking it up there would read
   past the table. */
#define TRIGGER_CHORD 15

#define SHORTCUT_LEFT 1
#define SHORTCUT_RIGHT 2
#define SHORTCUT_MIDDLE 3
#define SHORTCUT_DRAG_LOCK 4
#define SHORTCUT_DOUBLE_CLICK 5
#define SHORTCUT_LOCK_X 6
#define SHORTCUT_LOCK_Y 7
#define SHORTCUT_PRECISION 8
#define SHORTCUT_GESTURE 24
/* The absence of an action has its own number, not 0, so zero-filled memory does not stand for it. */
#define SHORTCUT_NONE 66

#define SHORTCUT_TABLE_ENTRIES 48

/* ---- Records --------------------------------------------------------------------------- */

#pragma pack(push, 1)

typedef struct _InterfaceVersion {
  /* The major number comes first in memory. Read as one little-endian word, version 2.0 is
     therefore 0x0002, not the 0x200 of PORT_INTERFACE_VERSION. */
  UCHAR Major;
  UCHAR Minor;
} InterfaceVersion;

/* Because the high byte of Slot is not used, 0x0105 addresses slot 5 just as 0x0005 does. */
typedef struct _SlotCommand {
  USHORT Slot; /* the driver uses the low byte */
  USHORT Command;
} SlotCommand;

/* Eight bytes for each slot, so the entry of slot n starts at byte n * 8 of DeviceInfoBlock; COM3,
   slot 3, starts at byte 24. */
typedef struct _DeviceSlotEntry {
  ULONG Present; /* 1 while the slot holds a device context */
  UCHAR Kind;
  UCHAR Slot;
  UCHAR Status;
  UCHAR Model;
} DeviceSlotEntry;

/* The array always has its full length, and an empty slot keeps its place with Present not set.
   That puts the two counters at the fixed offsets 104 and 106: 13 * 8 + 2 + 2 makes 108 bytes. */
typedef struct _DeviceInfoBlock {
  DeviceSlotEntry Entries[MAX_DEVICE_SLOTS];
  USHORT Arrivals;
  /* This field can hold numbers beyond the table, such as SLOT_NONE, so compare it with
     MAX_DEVICE_SLOTS before using it as an index. */
  USHORT ActiveSlot;
} DeviceInfoBlock;

/* Reserved members carry their byte offset in their names and hold the later fields in place, so
   none may be dropped or resized. Packing leaves the ULONGs at offsets 38 and 42, which are not
   multiples of four; reach them through this type and not through a plain ULONG pointer. */
typedef struct _DeviceSettings {
  USHORT Reserved0;
  USHORT DefaultButton2;
  UCHAR Reserved4;
  UCHAR DataZoomIn97;
  UCHAR ButtonMap[4];
  UCHAR EnableTap;
  UCHAR CornerTapButton;
  USHORT Rotation;
  UCHAR ScrollType;
  UCHAR ScrollLines;
  UCHAR Reserved16;
  UCHAR NoIdleTimer;
  UCHAR Reserved18[2];
  USHORT SoundFlags;
  USHORT Reserved22;
  UCHAR Reserved24;
  UCHAR Reserved25[2];
  UCHAR MotionExtenders;
  UCHAR ShortCuts;
  UCHAR Reserved29;
  UCHAR ScrollDataZoom;
  UCHAR ScrollVertical;
  UCHAR ScrollHor;
  UCHAR ScrollZoom;
  USHORT PointerSensitivity;
  USHORT Reserved36;
  /* Its four bytes must stay although the value is ignored, since Acceleration and all later
     fields are found by offset. */
  ULONG AccelerationRef; /* reserved on the wire: reported as 0, ignored on input */
  ULONG Acceleration;
  UCHAR Reserved46[8];
  UCHAR ScrollAreaSound;
  UCHAR ScrollSound;
  UCHAR ZoomSound;
  UCHAR PreviousNextSound;
  UCHAR EnableGestures;
  UCHAR PenEnabled;
  UCHAR SingleTapTime;
  UCHAR DoubleTapTime;
} DeviceSettings;

/* Bits of DeviceSettings.SoundFlags. All four are in the high byte, which little-endian order puts
   at byte 21 of the record: drag and left tap together are 0x0600, stored as 00 06. */
#define SOUND_FLAG_DRAG 0x0200
#define SOUND_FLAG_LEFT_TAP 0x0400
#define SOUND_FLAG_RIGHT_TAP 0x0800
#define SOUND_FLAG_EXTENDED_REGION 0x1000

/* The slot in front moves each setting two bytes up against a bare DeviceSettings: EnableTap is at
   byte 10 there and at byte 12 here. */
typedef struct _SettingsWriteRequest {
  USHORT Slot;
  DeviceSettings Settings;
} SettingsWriteRequest;

typedef struct _TapFeedbackRequest {
  USHORT Slot;
  USHORT Mode;
  /* A window handle in 32 bits whatever the pointer size of the client, which keeps the record at
     12 bytes; Windows handles have only 32 significant bits. */
  ULONG Window;
  ULONG Message;
} TapFeedbackRequest;

/* Not the request with fields added: without Mode, Window moves from byte 4 to 2 and Message from
   8 to 6. A buffered request uses one system buffer for both directions, so the request's fields
   must be copied out before the reply is written over them. */
typedef struct _TapFeedbackReply {
  USHORT Slot;
  ULONG Window;
  ULONG Message;
  ULONG Value;
  ULONG SecondValue;
} TapFeedbackReply;

typedef struct _AgentEvent {
  USHORT Reserved;
  USHORT Op;
  ULONG Code;
  /* Both parameters are 32 bits wide on the wire, even where a window message has wider ones. */
  ULONG WParam;
  ULONG LParam;
} AgentEvent;

typedef struct _ReleaseNotice {
  USHORT Reserved;
  USHORT OpOrValue;
} ReleaseNotice;

/* The operation is at offset 2 here as in the slot, tap-feedback, event and gesture request
   records. */
typedef struct _SoundRequest {
  USHORT Reserved;
  USHORT Op;
  USHORT Frequency;
  USHORT Duration;
} SoundRequest;

/* Samples are eight bytes each, so a buffer of 64 bytes holds eight. Z is 16 bits wide here but
   only one byte in PortPacket. */
typedef struct _FeedSample {
  USHORT X;
  USHORT Y;
  USHORT Z;
  UCHAR Buttons;
  UCHAR TapFlags;
} FeedSample;

/* Bits of FeedSample.TapFlags, which can be combined; together they make 0xFC, and bits 0 and 1
   have no name here. */
#define FEEDSAMPLE_TAP_END 0x80
#define FEEDSAMPLE_SECOND_PRESS 0x40
#define FEEDSAMPLE_DRAG 0x20
#define FEEDSAMPLE_DRAG_EXTENDING 0x10
#define FEEDSAMPLE_EDGE 0x08
#define FEEDSAMPLE_AT_EDGE 0x04

typedef struct _GestureRequest {
  /* Mask with 0xFF before using it as a slot index; 0x1205 means slot 5. */
  USHORT Tag; /* low byte: slot */
  USHORT Op;
  UCHAR Flags;
  UCHAR Unused[11];
} GestureRequest;

typedef struct _GestureReply {
  USHORT Tag;
  USHORT Result;
  USHORT Status;
  /* Bytes 6 and 7 of the shared buffer, where the request has Unused[1] and Unused[2]. */
  UCHAR AsSent[2];
} GestureReply;

typedef struct _HookRequest {
  USHORT Version; /* must be 1 */
  UCHAR AsSent[6];
  /* A kernel address in a 32-bit field, to be called as a PAD_HOOK_ENTRY. */
  ULONG Entry;    /* out: the address of PadHookEntry */
} HookRequest;

/* What a kernel-mode client passes to PadHookEntry. */
typedef struct _PadHookControl {
  /* The size depends on the operation: the header takes 6 bytes, the four edges 8 more (14), and
     the install fields 2 + 4 + 4 more (16). sizeof always gives 16, so a caller has to set 14 for
     op 2 explicitly. */
  USHORT Size; /* 14 for op 2, 16 for the others */
  UCHAR Slot;
  UCHAR Unused;
  USHORT Op;
  /* Op decides which member is valid: the 14-byte form, op 2, carries Edges. The two overlap from
     byte 6, so fill in only one. */
  union {
    struct {
      USHORT XMin;
      USHORT XMax;
      USHORT YMin;
      USHORT YMax;
    } Edges;
    struct {
      /* Fills bytes 6 and 7 so that Routine starts at 8, a multiple of four. */
      USHORT Unused6;
      ULONG Routine;
      ULONG Context;
    } Install;
  };
} PadHookControl;

/* What the installed hook routine receives for each packet. */
typedef struct _PadHookPacket {
  USHORT Size; /* 28 */
  USHORT Slot;
  ULONG Context;
  USHORT X;
  USHORT Y;
  USHORT Z;
  USHORT Buttons;
  USHORT FilteredX4;
  USHORT FilteredY4;
  USHORT DX;
  USHORT DY;
  USHORT Wheel;
  /* Brings the record from 26 to the 28 bytes that Size announces; a hook routine must not rely on
     its contents. */
  USHORT Unwritten;
} PadHookPacket;

#pragma pack(pop)

/* NTAPI is stdcall on x86, where the called function removes its arguments; a client built with
   another convention would unbalance the stack. */
typedef LONG(NTAPI *PAD_HOOK_ENTRY)(PadHookControl *Control);
typedef LONG(NTAPI *PAD_HOOK_ROUTINE)(PadHookPacket *Packet);

/* Takes nested members too, such as Edges.XMin, and puts the names in the message: a failure reads
   "HookRequest.Entry at 8". */
#define PAD_ASSERT_LAYOUT(type, field, off) \
  _SIM_STATIC_ASSERT(offsetof(type, field) == (off), #type "." #field " at " #off)

/* Size and offsets are both checked, because swapping two fields of equal width leaves the size as
   it was, while a field added at the end moves no offset. */
_SIM_STATIC_ASSERT(sizeof(InterfaceVersion) == 2, "InterfaceVersion is 2 bytes");
_SIM_STATIC_ASSERT(sizeof(SlotCommand) == 4, "SlotCommand is 4 bytes");
PAD_ASSERT_LAYOUT(SlotCommand, Command, 2);
_SIM_STATIC_ASSERT(sizeof(DeviceSlotEntry) == 8, "DeviceSlotEntry is 8 bytes");
PAD_ASSERT_LAYOUT(DeviceSlotEntry, Kind, 4);
PAD_ASSERT_LAYOUT(DeviceSlotEntry, Slot, 5);
PAD_ASSERT_LAYOUT(DeviceSlotEntry, Status, 6);
PAD_ASSERT_LAYOUT(DeviceSlotEntry, Model, 7);
_SIM_STATIC_ASSERT(sizeof(DeviceInfoBlock) == 108, "DeviceInfoBlock is 108 bytes");
PAD_ASSERT_LAYOUT(DeviceInfoBlock, Arrivals, 104);
PAD_ASSERT_LAYOUT(DeviceInfoBlock, ActiveSlot, 106);

_SIM_STATIC_ASSERT(sizeof(DeviceSettings) == 62, "DeviceSettings is 62 bytes");
PAD_ASSERT_LAYOUT(DeviceSettings, DefaultButton2, 2);
PAD_ASSERT_LAYOUT(DeviceSettings, DataZoomIn97, 5);
PAD_ASSERT_LAYOUT(DeviceSettings, ButtonMap, 6);
PAD_ASSERT_LAYOUT(DeviceSettings, EnableTap, 10);
PAD_ASSERT_LAYOUT(DeviceSettings, CornerTapButton, 11);
PAD_ASSERT_LAYOUT(DeviceSettings, Rotation, 12);
PAD_ASSERT_LAYOUT(DeviceSettings, ScrollType, 14);
PAD_ASSERT_LAYOUT(DeviceSettings, ScrollLines, 15);
PAD_ASSERT_LAYOUT(DeviceSettings, NoIdleTimer, 17);
PAD_ASSERT_LAYOUT(DeviceSettings, SoundFlags, 20);
/* A reserved member is checked as well, which ties the number in its name to its real place. */
PAD_ASSERT_LAYOUT(DeviceSettings, Reserved24, 24);
PAD_ASSERT_LAYOUT(DeviceSettings, MotionExtenders, 27);
PAD_ASSERT_LAYOUT(DeviceSettings, ShortCuts, 28);
PAD_ASSERT_LAYOUT(DeviceSettings, ScrollDataZoom, 30);
PAD_ASSERT_LAYOUT(DeviceSettings, ScrollVertical, 31);
PAD_ASSERT_LAYOUT(DeviceSettings, ScrollHor, 32);
PAD_ASSERT_LAYOUT(DeviceSettings, ScrollZoom, 33);
PAD_ASSERT_LAYOUT(DeviceSettings, PointerSensitivity, 34);
PAD_ASSERT_LAYOUT(DeviceSettings, AccelerationRef, 38);
PAD_ASSERT_LAYOUT(DeviceSettings, Acceleration, 42);
PAD_ASSERT_LAYOUT(DeviceSettings, Reserved46, 46);
PAD_ASSERT_LAYOUT(DeviceSettings, ScrollAreaSound, 54);
PAD_ASSERT_LAYOUT(DeviceSettings, ScrollSound, 55);
PAD_ASSERT_LAYOUT(DeviceSettings, ZoomSound, 56);
PAD_ASSERT_LAYOUT(DeviceSettings, PreviousNextSound, 57);
PAD_ASSERT_LAYOUT(DeviceSettings, EnableGestures, 58);
PAD_ASSERT_LAYOUT(DeviceSettings, PenEnabled, 59);
PAD_ASSERT_LAYOUT(DeviceSettings, SingleTapTime, 60);
PAD_ASSERT_LAYOUT(DeviceSettings, DoubleTapTime, 61);

_SIM_STATIC_ASSERT(sizeof(SettingsWriteRequest) == 64, "SettingsWriteRequest is 64 bytes");
PAD_ASSERT_LAYOUT(SettingsWriteRequest, Settings, 2);
_SIM_STATIC_ASSERT(sizeof(TapFeedbackRequest) == 12, "TapFeedbackRequest is 12 bytes");
PAD_ASSERT_LAYOUT(TapFeedbackRequest, Mode, 2);
PAD_ASSERT_LAYOUT(TapFeedbackRequest, Window, 4);
PAD_ASSERT_LAYOUT(TapFeedbackRequest, Message, 8);
_SIM_STATIC_ASSERT(sizeof(TapFeedbackReply) == 18, "TapFeedbackReply is 18 bytes");
PAD_ASSERT_LAYOUT(TapFeedbackReply, Window, 2);
PAD_ASSERT_LAYOUT(TapFeedbackReply, Message, 6);
PAD_ASSERT_LAYOUT(TapFeedbackReply, Value, 10);
PAD_ASSERT_LAYOUT(TapFeedbackReply, SecondValue, 14);
_SIM_STATIC_ASSERT(sizeof(AgentEvent) == 16, "AgentEvent is 16 bytes");
PAD_ASSERT_LAYOUT(AgentEvent, Op, 2);
PAD_ASSERT_LAYOUT(AgentEvent, Code, 4);
PAD_ASSERT_LAYOUT(AgentEvent, WParam, 8);
PAD_ASSERT_LAYOUT(AgentEvent, LParam, 12);
_SIM_STATIC_ASSERT(sizeof(ReleaseNotice) == 4, "ReleaseNotice is 4 bytes");
PAD_ASSERT_LAYOUT(ReleaseNotice, OpOrValue, 2);
_SIM_STATIC_ASSERT(sizeof(SoundRequest) == 8, "SoundRequest is 8 bytes");
PAD_ASSERT_LAYOUT(SoundRequest, Op, 2);
PAD_ASSERT_LAYOUT(SoundRequest, Frequency, 4);
PAD_ASSERT_LAYOUT(SoundRequest, Duration, 6);
_SIM_STATIC_ASSERT(sizeof(FeedSample) == 8, "FeedSample is 8 bytes");
PAD_ASSERT_LAYOUT(FeedSample, Y, 2);
PAD_ASSERT_LAYOUT(FeedSample, Z, 4);
PAD_ASSERT_LAYOUT(FeedSample, Buttons, 6);
PAD_ASSERT_LAYOUT(FeedSample, TapFlags, 7);
_SIM_STATIC_ASSERT(sizeof(GestureRequest) == 16, "GestureRequest is 16 bytes");
PAD_ASSERT_LAYOUT(GestureRequest, Op, 2);
PAD_ASSERT_LAYOUT(GestureRequest, Flags, 4);
_SIM_STATIC_ASSERT(sizeof(GestureReply) == 8, "GestureReply is 8 bytes");
PAD_ASSERT_LAYOUT(GestureReply, Result, 2);
PAD_ASSERT_LAYOUT(GestureReply, Status, 4);
PAD_ASSERT_LAYOUT(GestureReply, AsSent, 6);
_SIM_STATIC_ASSERT(sizeof(HookRequest) == 12, "the hook request is 12 bytes");
PAD_ASSERT_LAYOUT(HookRequest, Entry, 8);
_SIM_STATIC_ASSERT(sizeof(PadHookControl) == 16, "PadHookControl is 16 bytes");
PAD_ASSERT_LAYOUT(PadHookControl, Slot, 2);
PAD_ASSERT_LAYOUT(PadHookControl, Op, 4);
/* Both union members are checked, since a change in one would not move the fields of the other. */
PAD_ASSERT_LAYOUT(PadHookControl, Edges.XMin, 6);
PAD_ASSERT_LAYOUT(PadHookControl, Edges.XMax, 8);
PAD_ASSERT_LAYOUT(PadHookControl, Edges.YMin, 10);
PAD_ASSERT_LAYOUT(PadHookControl, Edges.YMax, 12);
PAD_ASSERT_LAYOUT(PadHookControl, Install.Routine, 8);
PAD_ASSERT_LAYOUT(PadHookControl, Install.Context, 12);
_SIM_STATIC_ASSERT(sizeof(PadHookPacket) == 28, "PadHookPacket is 28 bytes");
PAD_ASSERT_LAYOUT(PadHookPacket, Slot, 2);
PAD_ASSERT_LAYOUT(PadHookPacket, Context, 4);
PAD_ASSERT_LAYOUT(PadHookPacket, X, 8);
PAD_ASSERT_LAYOUT(PadHookPacket, Y, 10);
PAD_ASSERT_LAYOUT(PadHookPacket, Z, 12);
PAD_ASSERT_LAYOUT(PadHookPacket, Buttons, 14);
PAD_ASSERT_LAYOUT(PadHookPacket, FilteredX4, 16);
PAD_ASSERT_LAYOUT(PadHookPacket, FilteredY4, 18);
PAD_ASSERT_LAYOUT(PadHookPacket, DX, 20);
PAD_ASSERT_LAYOUT(PadHookPacket, DY, 22);
PAD_ASSERT_LAYOUT(PadHookPacket, Wheel, 24);

#endif /* TACTRA_PADPROTO_H */
