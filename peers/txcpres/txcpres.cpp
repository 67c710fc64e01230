// TXCPRes.dll, the control-panel extension's resource library: its
// strings, and a page dialog for each page the extension offers (a heading
// each, until the pages' own controls are laid out).
#include <commctrl.h>
#include <windows.h>

#include "pictures.h"

namespace {

// Makes a page whose only item is a static heading, so the item count is a fixed 1. The heading
// text is used twice, as the dialog caption and as the label at 7, 7. Token pasting names the item
// array after the page: kButtonsPage gets kButtonsPageItems, so that name must still be free. The
// label's ID 0xFFFF is the usual one for a static that no code looks up. The last line ends in a
// semicolon, which is why the uses have none.
#define PAGE_DIALOG(name, heading)                                                        \
  const DLGITEMRESOURCE name##Items[] = {                                                 \
      {"Static", heading, 0xFFFF, SS_LEFT | WS_VISIBLE, 0, 7, 7, 200, 10}};               \
  const DLGRESOURCE name = {WS_CHILD | WS_CAPTION | DS_SETFONT, 0, 0, 0, 252, 218, heading, 8, \
                            "MS Sans Serif", 1, name##Items};

// Expands to kButtonsPageItems and kButtonsPage, which the resource table offers as dialog 135. A
// page that gains controls needs its own item table and count, as the scrolling page has.
PAGE_DIALOG(kButtonsPage, "Buttons")
const DLGITEMRESOURCE kScrollPageItems[] = {
    {"Button", "Scrolling", 1060, BS_GROUPBOX | WS_VISIBLE, 0, 7, 7, 238, 180},
    {"Button", "Off", 1061, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 0, 14, 20, 100, 10},
    {"Button", "Scrolling regions", 1062, BS_AUTORADIOBUTTON | WS_VISIBLE, 0, 14, 32, 100, 10},
    {"Static", "", 1063, SS_LEFT | WS_VISIBLE, 0, 120, 32, 100, 10},
    {"Button", "Wheel", 1064, BS_AUTORADIOBUTTON | WS_VISIBLE, 0, 14, 44, 100, 10},
    {"Static", "", 1065, SS_LEFT | WS_GROUP | WS_VISIBLE, 0, 120, 44, 10, 10},
    {"Button", "Lines...", 1066, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 180, 42, 50, 14},
    {"Static", "Regions", 1067, SS_LEFT | WS_VISIBLE, 0, 14, 62, 100, 10},
    {"Button", "Vertical", 1068, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 0, 20, 74, 100, 10},
    {"Button", "Horizontal", 1069, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 0, 20, 86, 100, 10},
    {"Button", "Zoom", 1070, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 0, 20, 98, 100, 10},
    {"Button", "Data zoom", 1071, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 0, 20, 110, 100, 10},
    {"Static", "Sounds", 1072, SS_LEFT | WS_VISIBLE, 0, 130, 62, 100, 10},
    {"Button", "Scroll regions", 1073, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 0, 136, 74, 100, 10},
    {"Button", "Zoom", 1074, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 0, 136, 98, 100, 10},
    {"Button", "Previous and next", 1075, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 0, 136, 110, 100, 10},
    {"Static", "", 1076, SS_LEFT | WS_VISIBLE, 0, 14, 130, 200, 10},
    {"Static", "Scrolling is not available for this device.", 1077, SS_LEFT, 0, 14, 20, 220, 10}};
// The 18 must match the item table, whose IDs run from 1060 to 1077; a lower count would drop
// controls from the end, starting with 1077. That last label lacks WS_VISIBLE and covers the same
// spot as the Off button (14, 20), so it stays hidden until code shows it. Off, Scrolling regions
// and Wheel form one radio group: it opens with WS_GROUP on 1061 and ends at the WS_GROUP on 1065,
// with the static 1063 lying inside it.
const DLGRESOURCE kScrollPage = {WS_CHILD | WS_CAPTION | DS_SETFONT, 0, 0, 0, 252, 218, "Scrolling", 8,
                                 "MS Sans Serif", 18, kScrollPageItems};

// The edit and the up-down stand between the two radio buttons without WS_GROUP, which keeps 1081
// and 1084 in one group; a WS_GROUP on either would let both buttons be checked at once. The group
// ends at OK. ES_NUMBER limits typing to digits but still admits an empty field or 0, so whoever
// reads 1082 has to handle both. The up-down carries no UDS_ style, so the template alone does not
// link it to the edit. IDs 1081 to 1084 also occur on the options page, which is harmless because
// control IDs are looked up within one dialog.
const DLGITEMRESOURCE kScrollLinesItems[] = {
    {"Button", "Scroll this many lines:", 1081, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 0, 7, 7, 100, 10},
    {"Edit", "", 1082, ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 0, 110, 6, 40, 12},
    {UPDOWN_CLASSA, "", 1083, WS_VISIBLE, 0, 150, 6, 10, 12},
    {"Button", "Scroll one page", 1084, BS_AUTORADIOBUTTON | WS_VISIBLE, 0, 7, 22, 100, 10},
    {"Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 0, 60, 42, 50, 14},
    {"Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 115, 42, 50, 14}};
// A popup with its own frame and caption, unlike the WS_CHILD pages that a property sheet embeds.
// The 6 counts OK and Cancel too. The lowest controls end at 42 + 14 = 56 of the 62 units of
// height, so another row needs a taller dialog.
const DLGRESOURCE kScrollLines = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 0,
                                  172, 62, "Wheel scrolling", 8, "MS Sans Serif", 6, kScrollLinesItems};
// Two radio sets share this page: 1081 to 1083 for the motion extenders and 1089 to 1092 for None
// to Fast. WS_GROUP on 1084 and 1089 keeps them apart; with neither, choosing Slow would clear
// Always. WS_GROUP on 1094 closes the second set. The empty static 1097 reserves an area of 226 by
// 70 units below the calibration texts.
const DLGITEMRESOURCE kOptionsPageItems[] = {
    {"Button", "Motion extenders", 1080, BS_GROUPBOX | WS_VISIBLE, 0, 7, 7, 238, 50},
    {"Button", "Off", 1081, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 0, 14, 18, 70, 10},
    {"Button", "While dragging", 1082, BS_AUTORADIOBUTTON | WS_VISIBLE, 0, 90, 18, 70, 10},
    {"Button", "Always", 1083, BS_AUTORADIOBUTTON | WS_VISIBLE, 0, 166, 18, 70, 10},
    {"Static", "Sounds", 1084, SS_LEFT | WS_GROUP | WS_VISIBLE, 0, 14, 32, 60, 10},
    {"Button", "Left tap", 1085, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 0, 14, 44, 55, 10},
    {"Button", "Right tap", 1086, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 0, 70, 44, 55, 10},
    {"Button", "Extended regions", 1087, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 0, 126, 44, 60, 10},
    {"Button", "Drag", 1088, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 0, 190, 44, 50, 10},
    {"Button", "None", 1089, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 0, 14, 70, 50, 10},
    {"Button", "Slow", 1090, BS_AUTORADIOBUTTON | WS_VISIBLE, 0, 70, 70, 50, 10},
    {"Button", "Medium", 1091, BS_AUTORADIOBUTTON | WS_VISIBLE, 0, 126, 70, 50, 10},
    {"Button", "Fast", 1092, BS_AUTORADIOBUTTON | WS_VISIBLE, 0, 182, 70, 50, 10},
    {"Button", "Calibrate...", 1094, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 0, 14, 92, 60, 14},
    {"Static", "Move your finger straight up.", 1095, SS_LEFT | WS_VISIBLE, 0, 80, 92, 160, 10},
    {"Static", "Calibrate the rotation of your touchpad.", 1096, SS_LEFT | WS_VISIBLE, 0, 80, 104, 160, 10},
    {"Static", "", 1097, SS_LEFT | WS_VISIBLE, 0, 14, 118, 226, 70},
    {"Button", "Reset rotation", 1140, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 14, 194, 60, 14}};
// The count cannot be read off the ID range, which has gaps: 1080 to 1092 are 13 items, 1094 to
// 1097 are 4, and 1140 is 1, which makes 18.
const DLGRESOURCE kOptionsPage = {WS_CHILD | WS_CAPTION | DS_SETFONT, 0, 0, 0, 252, 218, "Options", 8,
                                  "MS Sans Serif", 18, kOptionsPageItems};
// Its single label has the shared ID 0xFFFF, so no control here can be addressed by an ID of its
// own.
PAGE_DIALOG(kGeneralPage, "General")
const DLGITEMRESOURCE kMotionPageItems[] = {
    {"Static", "Pointer speed", 0xFFFF, SS_LEFT | WS_VISIBLE, 0, 7, 7, 200, 10},
    {TRACKBAR_CLASSA, "", 1041, TBS_AUTOTICKS | WS_VISIBLE | WS_TABSTOP, 0, 7, 20, 200, 16},
    {"Static", "Acceleration", 0xFFFF, SS_LEFT | WS_VISIBLE, 0, 7, 45, 200, 10},
    {TRACKBAR_CLASSA, "", 1042, TBS_AUTOTICKS | WS_VISIBLE | WS_TABSTOP, 0, 7, 58, 200, 16},
    {"Button", "Show pointer trails", 1043, BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, 0, 7, 90, 200, 10},
    {TRACKBAR_CLASSA, "", 1040, TBS_AUTOTICKS | WS_VISIBLE | WS_TABSTOP, 0, 7, 104, 200, 16},
    {"Static", "Short", 1235, SS_LEFT | WS_VISIBLE, 0, 7, 122, 30, 10},
    {"Static", "", 1236, SS_LEFT | WS_VISIBLE, 0, 50, 122, 30, 10},
    {"Static", "", 1237, SS_LEFT | WS_VISIBLE, 0, 90, 122, 30, 10},
    {"Static", "", 1238, SS_LEFT | WS_VISIBLE, 0, 130, 122, 30, 10},
    {"Static", "Long", 1239, SS_LEFT | WS_VISIBLE, 0, 170, 122, 30, 10}};
// The 11 items include two headings that share 0xFFFF. Items stand in tab order rather than ID
// order, so the slider 1040 follows the check box 1043 above it. The labels 1235 to 1239 are
// spread below that slider; the middle three start empty and show nothing until code sets their
// text. A template cannot give a trackbar its range, so each slider keeps the control's default
// until it receives TBM_SETRANGE.
const DLGRESOURCE kMotionPage = {WS_CHILD | WS_CAPTION | DS_SETFONT, 0, 0, 0, 252, 218, "Motion", 8,
                                 "MS Sans Serif", 11, kMotionPageItems};

// The tap-speed dialog: the tap-time area (1183 to 1191) and the
// double-click area, each with a zone to measure and a zone to test in.
const DLGITEMRESOURCE kTapSpeedItems[] = {
    {"Static", "Tap speed", 1183, SS_LEFT | WS_VISIBLE, 0, 7, 7, 100, 10},
    {"Static", "Tap here to measure your tap", 1184, SS_LEFT | WS_VISIBLE, 0, 7, 20, 100, 10},
    {ANIMATE_CLASSA, "", 1185, ACS_CENTER | WS_VISIBLE, 0, 7, 32, 60, 40},
    {"Static", "Short", 1186, SS_LEFT | WS_VISIBLE, 0, 7, 96, 30, 10},
    {"Static", "Long", 1187, SS_LEFT | WS_VISIBLE, 0, 150, 96, 30, 10},
    {TRACKBAR_CLASSA, "", 1188, TBS_AUTOTICKS | WS_VISIBLE | WS_TABSTOP, 0, 7, 78, 180, 16},
    {"Static", "Test here", 1189, SS_LEFT | WS_VISIBLE, 0, 120, 20, 60, 10},
    {"Static", "", 1190, SS_LEFT | WS_VISIBLE, 0, 120, 74, 60, 2},
    {ANIMATE_CLASSA, "", 1191, ACS_CENTER | WS_VISIBLE, 0, 120, 32, 60, 40},
    {"Static", "", 1192, SS_LEFT | WS_VISIBLE, 0, 7, 110, 180, 10},
    {ANIMATE_CLASSA, "", 1193, ACS_CENTER | WS_VISIBLE, 0, 7, 124, 60, 40},
    {TRACKBAR_CLASSA, "", 1194, TBS_AUTOTICKS | WS_VISIBLE | WS_TABSTOP, 0, 7, 170, 180, 16},
    {ANIMATE_CLASSA, "", 1195, ACS_CENTER | WS_VISIBLE, 0, 120, 124, 60, 40},
    {"Button", "&Defaults", 1196, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 7, 196, 50, 14},
    {"Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 70, 196, 40, 14},
    {"Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 114, 196, 40, 14},
    {"Button", "&Help", IDHELP, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 158, 196, 40, 14}};
// The 17 items are 1183 to 1196, which is 14, plus OK, Cancel and Help. The trackbar and animation
// classes must be registered by the common controls library before this dialog is created, or its
// creation fails; the same holds for the other dialogs with such controls. ACS_CENTER keeps each
// animation at its laid-out size instead of shrinking or growing to the clip. The animations name
// no clip, so they stay blank until one is opened.
const DLGRESOURCE kTapSpeed = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0,
                               0, 0, 205, 218, "Tap Speed", 8, "MS Sans Serif", 17, kTapSpeedItems};

}  // namespace

// These numbers are what callers load by, so changing one breaks its user without any compile
// error. The type is part of the key: a dialog and a bitmap could share a number. Two pictures,
// GROTAT and RROTAT, go by name instead. String numbers have gaps, such as 224 and 228 to 231, for
// which a lookup in this table finds nothing.
BEGIN_RESOURCES
TXCPRES_PICTURES
RESOURCE_ENTRY(RT_DIALOG, 135, kButtonsPage)
RESOURCE_ENTRY(RT_DIALOG, 136, kScrollPage)
RESOURCE_ENTRY(RT_DIALOG, 138, kOptionsPage)
RESOURCE_ENTRY(RT_DIALOG, 139, kGeneralPage)
RESOURCE_ENTRY(RT_DIALOG, 140, kMotionPage)
RESOURCE_ENTRY(RT_DIALOG, 610, kScrollLines)
RESOURCE_ENTRY(RT_DIALOG, 611, kTapSpeed)
END_RESOURCES

BEGIN_STRINGTABLE
STRINGTABLE_ENTRY(1, "The settings of this device cannot be reached.")
STRINGTABLE_ENTRY(12, "The Software key of your user profile cannot be opened.")
STRINGTABLE_ENTRY(13, "The touchpad settings cannot be stored in the registry.")
STRINGTABLE_ENTRY(101, "device")
STRINGTABLE_ENTRY(102, "on PS/2")
STRINGTABLE_ENTRY(103, "on COM")
STRINGTABLE_ENTRY(106, "Mouse")
STRINGTABLE_ENTRY(107, "Touchpad")
STRINGTABLE_ENTRY(108, "Wheel mouse")
STRINGTABLE_ENTRY(109, "RoverHeron")
STRINGTABLE_ENTRY(114, "on USB")
STRINGTABLE_ENTRY(200, "None")
STRINGTABLE_ENTRY(201, "Left click")
STRINGTABLE_ENTRY(202, "Right click")
STRINGTABLE_ENTRY(203, "Middle click")
STRINGTABLE_ENTRY(204, "Drag lock")
STRINGTABLE_ENTRY(205, "Double click")
STRINGTABLE_ENTRY(206, "Horizontal movement only")
STRINGTABLE_ENTRY(207, "Vertical movement only")
STRINGTABLE_ENTRY(208, "Precision movement")
STRINGTABLE_ENTRY(209, "Cut (Ctrl+X)")
STRINGTABLE_ENTRY(210, "Copy (Ctrl+C)")
STRINGTABLE_ENTRY(211, "Paste (Ctrl+V)")
STRINGTABLE_ENTRY(212, "Close window")
STRINGTABLE_ENTRY(213, "Maximize window")
STRINGTABLE_ENTRY(214, "Minimize window")
STRINGTABLE_ENTRY(215, "Restore window")
STRINGTABLE_ENTRY(216, "Undo (Alt+Backspace)")
STRINGTABLE_ENTRY(217, "Insert")
STRINGTABLE_ENTRY(218, "Delete")
STRINGTABLE_ENTRY(219, "Home")
STRINGTABLE_ENTRY(220, "End")
STRINGTABLE_ENTRY(221, "Page Up")
STRINGTABLE_ENTRY(222, "Page Down")
STRINGTABLE_ENTRY(223, "Cursor to window centre")
STRINGTABLE_ENTRY(225, "Start web browser")
STRINGTABLE_ENTRY(226, "Start mail")
STRINGTABLE_ENTRY(227, "Start CD player")
STRINGTABLE_ENTRY(232, "Save (Ctrl+S)")
STRINGTABLE_ENTRY(233, "Print (Ctrl+P)")
STRINGTABLE_ENTRY(234, "Ctrl+D")
STRINGTABLE_ENTRY(235, "Ctrl+B")
STRINGTABLE_ENTRY(236, "Alt+Tab")
STRINGTABLE_ENTRY(237, "Start menu (Win)")
STRINGTABLE_ENTRY(238, "Explorer (Win+E)")
STRINGTABLE_ENTRY(239, "Minimize all (Win+M)")
STRINGTABLE_ENTRY(240, "Undo minimize all (Win+Shift+M)")
STRINGTABLE_ENTRY(241, "Run (Win+R)")
STRINGTABLE_ENTRY(242, "Enter")
STRINGTABLE_ENTRY(243, "Tab")
STRINGTABLE_ENTRY(244, "Shift+Tab")
STRINGTABLE_ENTRY(245, "Ctrl+Tab")
STRINGTABLE_ENTRY(500, "Btn1")
STRINGTABLE_ENTRY(501, "Btn2")
STRINGTABLE_ENTRY(502, "Btn3")
STRINGTABLE_ENTRY(505, "Tap2")
STRINGTABLE_ENTRY(506, "Tap3")
STRINGTABLE_ENTRY(507, "Tap4")
STRINGTABLE_ENTRY(508, "Tap5")
STRINGTABLE_ENTRY(509, "Tap6")
STRINGTABLE_ENTRY(600, "Move the pointer onto the left picture and tap to set your tap time.")
STRINGTABLE_ENTRY(601, "Tapping is not available for this device.")
STRINGTABLE_ENTRY(61477, "The touchpad driver is not available.")
END_STRINGTABLE
