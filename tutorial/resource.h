// The tutorial's resource ids.
#pragma once

// Dialogs, one per wizard page.
#define IDD_WELCOME 107
#define IDD_DOUBLE_TAP 108
#define IDD_DOUBLE_TAP_PRACTICE 109
#define IDD_DRAGGING 110
#define IDD_DRAGGING_PRACTICE 111
#define IDD_SINGLE_TAP 112
#define IDD_SINGLE_TAP_PRACTICE 113
#define IDD_MORE_HINTS 114

#define IDR_MAINFRAME 128  // the page icon
#define IDB_WELCOME 133    // the Welcome picture

// Controls.
#define IDC_RUN_AT_STARTUP 1000
#define IDC_OPEN_CONTROL_PANEL 1002
#define IDC_PRACTICE_AREA 1003
#define IDC_WELCOME_PICTURE 1004
#define IDC_MESSAGE_LINE 1005

// Strings.
#define IDS_RUN_VALUE 1000
#define IDS_GO_TO_LESSON 1
#define IDS_GLIDE_INTO_AREA 2
#define IDS_COACH_TAP_FIRST 6   // 6 to 10, modes 0 and 4
#define IDS_COACH_DRAG_FIRST 11 // 11 to 16, mode 2
#define IDS_GOOD_DOUBLE_CLICK 102
#define IDS_FASTER 201
#define IDS_MOVE_AT_SPEED 202
#define IDS_GOOD_CLICK 203
#define IDS_GLIDE_INTO_SQUARE 204
#define IDS_FASTER_PRACTICE 205
