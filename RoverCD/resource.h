// RoverCD's resource and command ids.
#pragma once

#define IDD_PLAYER 101
#define IDB_BUTTONS 110
#define IDC_TOOLBAR 110

#define IDC_CLOSE 1
#define IDC_VOLUME 1011
#define IDC_MUTE 1012
#define IDC_DISPLAY 1013
#define IDC_VOLUME_LABEL 1014

// Tooltip texts are strings 1..8, in command order.
#define IDS_FIRST_TIP 1
#define IDS_NOT_AVAILABLE 9

#define CMD_PLAYPAUSE 40009
#define CMD_STOP 40010
#define CMD_EJECT 40011
#define CMD_PREVIOUS 40012
#define CMD_SCANBACK 40013
#define CMD_SCANFWD 40014
#define CMD_NEXT 40015
#define CMD_MIXER 40016

#define TIMER_POLL 1
#define TIMER_IDLE 2
