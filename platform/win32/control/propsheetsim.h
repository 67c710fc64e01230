// The control surface of the simulated property sheets and WinHelp, for
// tests and peers: the sheets a program shows with their pages, the user's
// OK, Cancel and Apply and choice of page, the notifications each page got
// and what it answered, the user's right click and F1 on a control, and
// every WinHelpA call. System code never includes it.
//
// A user action is posted to the sheet's thread; let the machine run
// (ntsim::RunUntilIdle) for it to take effect.
#pragma once

#include <prsht.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ntsim.h"

namespace win32sim {

struct SheetPage {
  std::string Title;     // the page's own title, when it gives one
  std::string Template;  // "#135", or the template's name
  HINSTANCE Instance;    // where the template comes from
  DWORD Flags;           // PSP_ flags
  HWND Window;           // the page's dialog once made, null before and after
  bool Created;          // its dialog was made
  bool Released;         // PSPCB_RELEASE reached its callback, or the handle went
};
struct SheetInfo {
  HWND Sheet;
  std::string Caption;
  ULONG ProcessId;
  std::vector<SheetPage> Pages;
  int Current;        // index of the page shown
  bool Open;
  INT_PTR Result;     // PropertySheetA's, once closed
};
std::vector<SheetInfo> PropertySheets();

// The user presses PSBTN_OK, PSBTN_CANCEL or PSBTN_APPLYNOW, or picks a tab.
void PressSheetButton(HWND sheet, int button);
void SelectSheetPage(HWND sheet, int index);

// Every notification a sheet sent a page, with the page's answer.
struct SheetNotice {
  LONGLONG Time;
  HWND Sheet;
  int Page;  // its index
  UINT Code;  // PSN_
  LPARAM LParam;
  LRESULT Result;
};
std::vector<SheetNotice> SheetNotices();
const char *SheetNoticeName(UINT code);

// The user's right click on a control of a dialog (WM_CONTEXTMENU to the
// dialog, the control in wParam), and F1 while a control has the focus
// (WM_HELP with the control's HELPINFO). Both are sent, on the dialog's
// thread; they return when it has handled them.
void ContextMenuOn(HWND control);
void HelpOn(HWND control);

struct WinHelpCall {
  LONGLONG Time;
  HWND Window;
  std::string File;
  UINT Command;
  ULONG_PTR Data;
  // For HELP_CONTEXTMENU and HELP_WM_HELP: the {control, help id} pairs the
  // data points at, up to their {0, 0} end.
  std::vector<std::pair<DWORD, DWORD>> Ids;
  ULONG ProcessId;
};
std::vector<WinHelpCall> WinHelpCalls();

}  // namespace win32sim
