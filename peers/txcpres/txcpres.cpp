// TXCPRes.dll, the control-panel extension's resource library: its
// strings, and a page dialog for each page the extension offers (a heading
// each, until the pages' own controls are laid out).
#include <windows.h>

namespace {

#define PAGE_DIALOG(name, heading)                                                        \
  const DLGITEMRESOURCE name##Items[] = {                                                 \
      {"Static", heading, 0xFFFF, SS_LEFT | WS_VISIBLE, 0, 7, 7, 200, 10}};               \
  const DLGRESOURCE name = {WS_CHILD | WS_CAPTION | DS_SETFONT, 0, 0, 0, 252, 218, heading, 8, \
                            "MS Sans Serif", 1, name##Items};

PAGE_DIALOG(kButtonsPage, "Buttons")
PAGE_DIALOG(kScrollPage, "Scrolling")
PAGE_DIALOG(kOptionsPage, "Options")
PAGE_DIALOG(kGeneralPage, "General")
PAGE_DIALOG(kMotionPage, "Motion")

}  // namespace

BEGIN_RESOURCES
RESOURCE_ENTRY(RT_DIALOG, 135, kButtonsPage)
RESOURCE_ENTRY(RT_DIALOG, 136, kScrollPage)
RESOURCE_ENTRY(RT_DIALOG, 138, kOptionsPage)
RESOURCE_ENTRY(RT_DIALOG, 139, kGeneralPage)
RESOURCE_ENTRY(RT_DIALOG, 140, kMotionPage)
END_RESOURCES

BEGIN_STRINGTABLE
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
STRINGTABLE_ENTRY(61477, "The touchpad driver is not available.")
END_STRINGTABLE
