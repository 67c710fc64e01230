// The control surface of the simulated dialog boxes and controls, for tests
// and the machine: what the user does to a button, a toolbar, a tooltip and
// a trackbar, what a control holds, the texts a static control showed over
// time, and the program files the simulated disk holds. System code never
// includes it.
//
// A user action is queued as the mouse would deliver it to the control's
// thread; let the machine run (ntsim::RunUntilIdle) for it to take effect.
// A disabled control, or a disabled toolbar button, ignores it.
#pragma once

#include <commctrl.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "ntsim.h"

namespace win32sim {

// ---- Dialog boxes ---------------------------------------------------------------------------

struct DialogRecord {
  LONGLONG Opened;
  LONGLONG Closed;  // -1 while it runs
  HWND Dialog;
  std::string Template;  // "#101", or the template's name
  HWND Owner;            // as passed
  INT_PTR Result;        // once closed
  ULONG ProcessId;
};
std::vector<DialogRecord> Dialogs();

// ---- Buttons and statics ------------------------------------------------------------------

// The left button goes down and up on a push button or check box.
void ClickButton(HWND button);

struct TextChange {
  LONGLONG Time;
  std::string Text;
};
// Every text a static control was given, its first one included.
std::vector<TextChange> StaticTexts(HWND control);

// ---- Toolbars and tooltips ----------------------------------------------------------------

struct ToolbarButton {
  int Command;
  int Image;
  BYTE State;
  BYTE Style;
  RECT Rect;  // in the toolbar's client area
};
struct ToolbarInfo {
  HINSTANCE BitmapInstance;
  UINT_PTR BitmapId;
  int Images;  // images taken from the bitmap
  SIZE ImageSize;
  SIZE ButtonSize;
  std::vector<ToolbarButton> Buttons;
  HWND ToolTips;  // null without TBSTYLE_TOOLTIPS
};
std::optional<ToolbarInfo> InspectToolbar(HWND toolbar);

// The left button goes down on the button of `command` (and stays down), or
// comes up on it; a click is both.
void PressToolbarButton(HWND toolbar, int command);
void ReleaseToolbarButton(HWND toolbar, int command);
void ClickToolbarButton(HWND toolbar, int command);

// The mouse rests on the button of `command`: the text its tooltip shows,
// asked of the toolbar's owner with TTN_NEEDTEXTA; empty for none.
std::string ToolTipText(HWND toolbar, int command);

// ---- Trackbars -----------------------------------------------------------------------------

struct TrackbarInfo {
  int Min, Max, Pos;
};
std::optional<TrackbarInfo> InspectTrackbar(HWND trackbar);
// The user drags the thumb to `position`: the owner hears TB_THUMBTRACK,
// TB_THUMBPOSITION and TB_ENDTRACK.
void DragTrackbar(HWND trackbar, int position);

// ---- Progress bars --------------------------------------------------------------------------

struct ProgressInfo {
  int Min, Max, Pos, Step;
  std::vector<int> Positions;  // every position it moved to, in order
};
std::optional<ProgressInfo> InspectProgressBar(HWND progress);
// The progress bars destroyed since boot, as each was at the end.
std::vector<ProgressInfo> EndedProgressBars();

// ---- Program files on the disk ----------------------------------------------------------------

// The disk holds no files but those a test puts there; GetFileAttributesA
// finds those (any case).
void AddFile(const std::string &path);
void RemoveFile(const std::string &path);

}  // namespace win32sim
