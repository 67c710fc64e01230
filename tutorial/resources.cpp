// The tutorial's dialogs and strings. Every page is 301 by 201 dialog units;
// the lesson and practice pages hold the practice area (1003) and the
// message line (1005) below their instructions.
#include <windows.h>

#include "resource.h"

namespace {

constexpr DWORD kPageStyle = WS_CHILD | WS_CAPTION | DS_SETFONT;
constexpr DWORD kText = WS_VISIBLE | SS_LEFT;
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kArea = WS_VISIBLE | SS_NOTIFY | SS_SUNKEN;
constexpr DWORD kLine = WS_VISIBLE | SS_CENTER;

#define PRACTICE_ITEMS                                                        \
  {"Static", "", IDC_PRACTICE_AREA, kArea, 0, 7, 74, 287, 105},              \
  {"Static", "", IDC_MESSAGE_LINE, kLine, 0, 7, 186, 287, 8}

const DLGITEMRESOURCE kWelcomeItems[] = {
    {"Static", "#133", IDC_WELCOME_PICTURE, WS_VISIBLE | SS_BITMAP | WS_BORDER, 0, 7, 7, 288, 60},
    {"Static",
     "We thank you and congratulate you on selecting a Velmor touchpad with Tactra Control. This is an "
     "advanced technology that you can easily use and learn.",
     0xFFFF, kText, 0, 7, 72, 287, 20},
    {"Static",
     "We highly recommend you run this short tutorial to teach you the essentials of basic tapping (mouse "
     "clicking) and gliding. Please note that we recommend a relaxed fist-like position with your "
     "forefinger extended for gliding and tapping.",
     0xFFFF, kText, 0, 7, 98, 287, 28},
    {"Static", "In the future, you can run the tutorial from the start menu.", 0xFFFF, kText, 0, 7, 134,
     287, 10},
    {"Button", "Run the tutorial each time the system starts.", IDC_RUN_AT_STARTUP, kCheck, 0, 74, 159,
     152, 10},
};

const DLGITEMRESOURCE kDoubleTapItems[] = {
    {"Static",
     "NO PRESSURE is required to perform mouse clicks on the touchpad surface. Tapping twice on the "
     "touchpad surface is the same as a mouse double-click.",
     0xFFFF, kText, 0, 7, 7, 287, 20},
    {"Static",
     "Glide the cursor into the practice area below.\r\nTap twice lightly on the pad surface.\r\nTap to "
     "the speed of the \"beep, beep\" similar to the movement of the finger.\r\nLight quick taps are best.",
     0xFFFF, kText, 0, 7, 30, 287, 40},
    PRACTICE_ITEMS,
};

const DLGITEMRESOURCE kDoubleTapPracticeItems[] = {
    {"Static", "For double-tap practice:", 0xFFFF, kText, 0, 7, 7, 287, 10},
    {"Static",
     "Glide the cursor over the black square.\r\nDouble tap on the square.\r\nIf you are having "
     "difficulties, go back to the previous lesson for coaching.",
     0xFFFF, kText, 0, 7, 22, 287, 30},
    PRACTICE_ITEMS,
};

const DLGITEMRESOURCE kDraggingItems[] = {
    {"Static",
     "Performing drag operations with tapping is done by performing a tap and a half or a double-tap "
     "without lifting your finger on the second tap.",
     0xFFFF, kText, 0, 7, 7, 287, 18},
    {"Static",
     "To initiate the drag: tap twice lightly on the pad without lifting your finger on the second tap.",
     0xFFFF, kText, 0, 7, 27, 287, 10},
    {"Static", "To drag: glide your finger after initiating the drag.", 0xFFFF, kText, 0, 7, 39, 287, 8},
    {"Static",
     "If you reach the edge of the pad and you want to keep dragging, lift your finger and reposition it "
     "and continue dragging. The edge of the pad \"knows\" you are there and gives you 3 seconds to "
     "reposition your finger and continue dragging.",
     0xFFFF, kText, 0, 7, 49, 287, 24},
    PRACTICE_ITEMS,
};

const DLGITEMRESOURCE kDraggingPracticeItems[] = {
    {"Static", "For dragging practice:", 0xFFFF, kText, 0, 7, 7, 287, 10},
    {"Static",
     "Glide the cursor over the black square.\r\nInitiate a drag; this will turn the black square "
     "grey.\r\nMove the black square over the white square and let go when the white square turns grey.",
     0xFFFF, kText, 0, 7, 22, 287, 30},
    PRACTICE_ITEMS,
};

const DLGITEMRESOURCE kSingleTapItems[] = {
    {"Static",
     "A single-tap is a mouse click and is done by moving your finger down and up quickly on the pad, "
     "similar to tapping on someone's shoulder.",
     0xFFFF, kText, 0, 7, 7, 287, 20},
    {"Static",
     "Glide the cursor into the practice area below.\r\nDo a light, quick tap on the pad "
     "surface.\r\nRemember not to \"push\" on the pad but to tap on the pad.\r\nTap duration (the time the "
     "finger is on the pad) should be similar to the duration of the beep.",
     0xFFFF, kText, 0, 7, 30, 287, 40},
    PRACTICE_ITEMS,
};

const DLGITEMRESOURCE kSingleTapPracticeItems[] = {
    {"Static", "For single-tap practice:", 0xFFFF, kText, 0, 7, 7, 287, 10},
    {"Static", "Glide the cursor over the black square.\r\nTap once lightly on the pad.", 0xFFFF, kText, 0,
     7, 22, 287, 20},
    PRACTICE_ITEMS,
};

const DLGITEMRESOURCE kMoreHintsItems[] = {
    {"Static",
     "You can perform \"right\" mouse click operations by tapping in the upper right area of the touchpad "
     "surface.",
     0xFFFF, kText, 0, 7, 7, 287, 18},
    {"Static", "Use only one finger on the surface of the pad.", 0xFFFF, kText, 0, 7, 30, 287, 10},
    {"Static", "Use light, crisp finger movements; no pressure is needed.", 0xFFFF, kText, 0, 7, 45, 287,
     10},
    {"Static", "Roll your finger tip on the pad surface for fine positioning.", 0xFFFF, kText, 0, 7, 60,
     287, 10},
    {"Static", "You may customize your cursor speed and other options in the control panel.", 0xFFFF, kText,
     0, 7, 75, 287, 18},
    {"Button", "Take me to the control panel when finished.", IDC_OPEN_CONTROL_PANEL, kCheck, 0, 7, 106,
     158, 10},
};

#define PAGE(caption, items) \
  {kPageStyle, 0, 0, 0, 301, 201, caption, 8, "MS Sans Serif", sizeof(items) / sizeof(items[0]), items}

const DLGRESOURCE kWelcome = PAGE("Welcome", kWelcomeItems);
const DLGRESOURCE kDoubleTap = PAGE("Double-Tapping", kDoubleTapItems);
const DLGRESOURCE kDoubleTapPractice = PAGE("Double-Tap Practice", kDoubleTapPracticeItems);
const DLGRESOURCE kDragging = PAGE("Dragging Using Taps", kDraggingItems);
const DLGRESOURCE kDraggingPractice = PAGE("Dragging Practice", kDraggingPracticeItems);
const DLGRESOURCE kSingleTap = PAGE("Single-Tapping", kSingleTapItems);
const DLGRESOURCE kSingleTapPractice = PAGE("Single-Tap Practice", kSingleTapPracticeItems);
const DLGRESOURCE kMoreHints = PAGE("More Hints", kMoreHintsItems);

}  // namespace

BEGIN_RESOURCES
RESOURCE_ENTRY(RT_DIALOG, IDD_WELCOME, kWelcome)
RESOURCE_ENTRY(RT_DIALOG, IDD_DOUBLE_TAP, kDoubleTap)
RESOURCE_ENTRY(RT_DIALOG, IDD_DOUBLE_TAP_PRACTICE, kDoubleTapPractice)
RESOURCE_ENTRY(RT_DIALOG, IDD_DRAGGING, kDragging)
RESOURCE_ENTRY(RT_DIALOG, IDD_DRAGGING_PRACTICE, kDraggingPractice)
RESOURCE_ENTRY(RT_DIALOG, IDD_SINGLE_TAP, kSingleTap)
RESOURCE_ENTRY(RT_DIALOG, IDD_SINGLE_TAP_PRACTICE, kSingleTapPractice)
RESOURCE_ENTRY(RT_DIALOG, IDD_MORE_HINTS, kMoreHints)
END_RESOURCES

BEGIN_STRINGTABLE
STRINGTABLE_ENTRY(IDS_GO_TO_LESSON, "For coaching, go to the previous lesson.")
STRINGTABLE_ENTRY(IDS_GLIDE_INTO_AREA, "Glide cursor into this area to begin.")
STRINGTABLE_ENTRY(6, "Tap your finger this speed.")
STRINGTABLE_ENTRY(7, "Try lighter and quicker.")
STRINGTABLE_ENTRY(8, "Tapping harder just slows you down.")
STRINGTABLE_ENTRY(9, "It takes a bit of practice.")
STRINGTABLE_ENTRY(10, "Tapping harder doesn't help.")
STRINGTABLE_ENTRY(11, "Tap your finger this speed.")
STRINGTABLE_ENTRY(12, "Try lighter and quicker.")
STRINGTABLE_ENTRY(13, "Use same cadence as for double clicking.")
STRINGTABLE_ENTRY(14, "Tapping harder just slows you down.")
STRINGTABLE_ENTRY(15, "It takes a bit of practice.")
STRINGTABLE_ENTRY(16, "Tapping harder doesn't help.")
STRINGTABLE_ENTRY(IDS_GOOD_DOUBLE_CLICK, "Good double click.")
STRINGTABLE_ENTRY(IDS_FASTER, "Faster, please.")
STRINGTABLE_ENTRY(IDS_MOVE_AT_SPEED, "You need to move at this speed.")
STRINGTABLE_ENTRY(IDS_GOOD_CLICK, "Good click.")
STRINGTABLE_ENTRY(IDS_GLIDE_INTO_SQUARE, "Glide cursor into square before tapping.")
STRINGTABLE_ENTRY(IDS_FASTER_PRACTICE, "Faster, please.")
STRINGTABLE_ENTRY(IDS_RUN_VALUE, "VelmorTutorial")
END_STRINGTABLE
