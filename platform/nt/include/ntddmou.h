/* The mouse input record that port drivers fill and the mouse class driver reads. */
#ifndef _NTDDMOU_
#define _NTDDMOU_

#include <ntdef.h>

/* Describes one mouse report as a fixed 24-byte record: the unit it came from, how to read its
   motion, what the buttons or wheel did, and the movement. The asserts below pin the layout, so a
   change to a field's size or order fails to build. Both flag words are bit masks, so one record
   can carry motion and several button changes. */
typedef struct _MOUSE_INPUT_DATA {
  USHORT UnitId;
  USHORT Flags;
  union {
    ULONG Buttons;
    struct {
      USHORT ButtonFlags;
      USHORT ButtonData;
    };
  };
  ULONG RawButtons;
  LONG LastX;
  LONG LastY;
  ULONG ExtraInformation;
} MOUSE_INPUT_DATA, *PMOUSE_INPUT_DATA;

_SIM_STATIC_ASSERT(sizeof(MOUSE_INPUT_DATA) == 24, "MOUSE_INPUT_DATA is 24 bytes");
_SIM_STATIC_ASSERT(offsetof(MOUSE_INPUT_DATA, ButtonFlags) == 4, "ButtonFlags at 4");
_SIM_STATIC_ASSERT(offsetof(MOUSE_INPUT_DATA, ButtonData) == 6, "ButtonData at 6");
_SIM_STATIC_ASSERT(offsetof(MOUSE_INPUT_DATA, RawButtons) == 8, "RawButtons at 8");
_SIM_STATIC_ASSERT(offsetof(MOUSE_INPUT_DATA, LastX) == 12, "LastX at 12");
_SIM_STATIC_ASSERT(offsetof(MOUSE_INPUT_DATA, LastY) == 16, "LastY at 16");
_SIM_STATIC_ASSERT(offsetof(MOUSE_INPUT_DATA, ExtraInformation) == 20, "ExtraInformation at 20");

/* Flags */
#define MOUSE_MOVE_RELATIVE 0
/* Relative motion is the absence of this bit; masking with MOUSE_MOVE_RELATIVE gives 0 for any
   input. */
#define MOUSE_MOVE_ABSOLUTE 1
#define MOUSE_VIRTUAL_DESKTOP 0x02
#define MOUSE_ATTRIBUTES_CHANGED 0x04

/* ButtonFlags */
#define MOUSE_LEFT_BUTTON_DOWN 0x0001
#define MOUSE_LEFT_BUTTON_UP 0x0002
#define MOUSE_RIGHT_BUTTON_DOWN 0x0004
#define MOUSE_RIGHT_BUTTON_UP 0x0008
#define MOUSE_MIDDLE_BUTTON_DOWN 0x0010
#define MOUSE_MIDDLE_BUTTON_UP 0x0020
#define MOUSE_BUTTON_4_DOWN 0x0040
#define MOUSE_BUTTON_4_UP 0x0080
#define MOUSE_BUTTON_5_DOWN 0x0100
#define MOUSE_BUTTON_5_UP 0x0200
/* The signed wheel delta travels in ButtonData, a USHORT: -120 is stored as 0xFF88, so cast it to
   SHORT. */
#define MOUSE_WHEEL 0x0400

#endif /* _NTDDMOU_ */
