/*
 * The common controls as the system's programs use them: their start-up,
 * the toolbar with its tooltips and the trackbar, and the notification
 * header they share.
 */
#ifndef _INC_COMMCTRL
#define _INC_COMMCTRL

#include <windef.h>
#include <winuser.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WINCOMMCTRLAPI

/* ---- Start-up ---------------------------------------------------------------------------- */

typedef struct tagINITCOMMONCONTROLSEX {
  /* The caller sets this to sizeof(INITCOMMONCONTROLSEX), 8 bytes for the two DWORDs, before
     InitCommonControlsEx reads the record. */
  DWORD dwSize;
  DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;

#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
#define ICC_HOTKEY_CLASS 0x00000040
#define ICC_ANIMATE_CLASS 0x00000080
/* The union of the eight class bits above: 0x01 + 0x02 + 0x04 + 0x08 + 0x10 + 0x20 + 0x40 + 0x80 =
   0xFF. */
#define ICC_WIN95_CLASSES 0x000000FF

WINCOMMCTRLAPI VOID WINAPI InitCommonControls(VOID);
WINCOMMCTRLAPI BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX *picce);

/* ---- Notifications ----------------------------------------------------------------------- */

/* NMHDR, the header every notification begins with, is user32's (winuser.h). */

/* Styles every common control takes. */
#define CCS_TOP 0x00000001L
#define CCS_NOMOVEY 0x00000002L
/* Both lower bits together (0x01 | 0x02), not a bit of its own, so a style must be masked with
   0x03 and compared; testing with & alone would also match CCS_TOP and CCS_NOMOVEY. */
#define CCS_BOTTOM 0x00000003L
#define CCS_NORESIZE 0x00000004L
#define CCS_NOPARENTALIGN 0x00000008L
#define CCS_ADJUSTABLE 0x00000020L
#define CCS_NODIVIDER 0x00000040L

/* ---- Tooltips ---------------------------------------------------------------------------- */

#define TOOLTIPS_CLASSA "tooltips_class32"
#define TOOLTIPS_CLASS TOOLTIPS_CLASSA

#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02

#define TTF_IDISHWND 0x0001

/* Notification codes count down from zero in unsigned arithmetic: 0U - 520U wraps to 0xFFFFFDF8,
   and TTN_NEEDTEXTW, ten lower, is 0xFFFFFDEE. Keep comparisons unsigned. */
#define TTN_FIRST (0U - 520U)
#define TTN_NEEDTEXTA (TTN_FIRST - 0)
#define TTN_SHOW (TTN_FIRST - 1)
#define TTN_POP (TTN_FIRST - 2)
#define TTN_NEEDTEXTW (TTN_FIRST - 10)

/* A marker with all bits set, to be compared with and never read through as a string. */
#define LPSTR_TEXTCALLBACKA ((LPSTR)(LONG_PTR)-1)

/* What TTN_NEEDTEXTA asks the tool's owner to fill: a text of its own
 * (lpszText), szText, or a string resource (hinst with lpszText its id). */
typedef struct tagNMTTDISPINFOA {
  /* Must stay first: WM_NOTIFY hands over an NMHDR pointer, which the receiver casts to this
     record once the code in the header has told it which one it is. */
  NMHDR hdr;
  LPSTR lpszText;
  /* Holds 79 characters and the terminator; a longer text has to go through lpszText. */
  char szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
} NMTTDISPINFOA, *LPNMTTDISPINFOA;
typedef NMTTDISPINFOA TOOLTIPTEXTA, *LPTOOLTIPTEXTA;
typedef TOOLTIPTEXTA TOOLTIPTEXT;
typedef LPTOOLTIPTEXTA LPTOOLTIPTEXT;

/* ---- Toolbar ----------------------------------------------------------------------------- */

#define TOOLBARCLASSNAMEA "ToolbarWindow32"
#define TOOLBARCLASSNAME TOOLBARCLASSNAMEA

typedef struct _TBBUTTON {
  int iBitmap;
  int idCommand;
  BYTE fsState;
  BYTE fsStyle;
  /* Fills the two single bytes up to a four-byte boundary, so dwData begins at offset 4 + 4 + 1 +
     1 + 2 = 12. */
  BYTE bReserved[2];
  DWORD_PTR dwData;
  INT_PTR iString;
} TBBUTTON, *PTBBUTTON, *LPTBBUTTON;
typedef const TBBUTTON *LPCTBBUTTON;

typedef struct tagTBADDBITMAP {
  HINSTANCE hInst;
  /* A bitmap resource's id when hInst names a module, or a bitmap handle when hInst is null, hence
     an integer as wide as a pointer. */
  UINT_PTR nID;
} TBADDBITMAP, *LPTBADDBITMAP;

/* These sizes hold only with four-byte pointers and handles: NMTTDISPINFOA is 12 + 4 + 80 + 4 + 4
   + 4 = 108. A build with wider pointers stops here instead of passing records of another layout. */
_SIM_STATIC_ASSERT(sizeof(TBBUTTON) == 20 && sizeof(NMHDR) == 12 && sizeof(NMTTDISPINFOA) == 108,
                   "common-control records");

#define TBSTATE_CHECKED 0x01
#define TBSTATE_PRESSED 0x02
/* A button whose fsState is 0 is disabled, so an ordinary button needs this bit from the start. */
#define TBSTATE_ENABLED 0x04
#define TBSTATE_HIDDEN 0x08
#define TBSTATE_INDETERMINATE 0x10
#define TBSTATE_WRAP 0x20

#define TBSTYLE_BUTTON 0x0000
#define TBSTYLE_SEP 0x0001
#define TBSTYLE_CHECK 0x0002
#define TBSTYLE_GROUP 0x0004
/* From here on the styles belong to the toolbar window. They don't fit a button's one-byte
   fsStyle, where 0x0100 would be cut to 0. */
#define TBSTYLE_TOOLTIPS 0x0100
#define TBSTYLE_WRAPABLE 0x0200
#define TBSTYLE_ALTDRAG 0x0400
#define TBSTYLE_FLAT 0x0800

/* Messages from WM_USER up have a meaning only within one window class: WM_USER + 1 is also
   TBM_GETRANGEMIN and PBM_SETRANGE, so one sent to the wrong control is misread without an error. */
#define TB_ENABLEBUTTON (WM_USER + 1)
#define TB_CHECKBUTTON (WM_USER + 2)
#define TB_PRESSBUTTON (WM_USER + 3)
#define TB_HIDEBUTTON (WM_USER + 4)
#define TB_ISBUTTONENABLED (WM_USER + 9)
#define TB_ISBUTTONCHECKED (WM_USER + 10)
#define TB_ISBUTTONPRESSED (WM_USER + 11)
#define TB_ISBUTTONHIDDEN (WM_USER + 12)
#define TB_SETSTATE (WM_USER + 17)
#define TB_GETSTATE (WM_USER + 18)
#define TB_ADDBITMAP (WM_USER + 19)
#define TB_ADDBUTTONSA (WM_USER + 20)
#define TB_GETBUTTON (WM_USER + 23)
#define TB_BUTTONCOUNT (WM_USER + 24)
#define TB_COMMANDTOINDEX (WM_USER + 25)
#define TB_GETITEMRECT (WM_USER + 29)
/* Tells the toolbar the caller's sizeof(TBBUTTON), 20 here, and has to come before buttons are
   added. CreateToolbarEx takes the same number as uStructSize. */
#define TB_BUTTONSTRUCTSIZE (WM_USER + 30)
#define TB_SETBUTTONSIZE (WM_USER + 31)
#define TB_SETBITMAPSIZE (WM_USER + 32)
#define TB_AUTOSIZE (WM_USER + 33)
#define TB_GETTOOLTIPS (WM_USER + 35)
#define TB_ADDBUTTONS TB_ADDBUTTONSA

/* A child toolbar of hwnd, its images from bitmap wBMID of hBMInst. */
WINCOMMCTRLAPI HWND WINAPI CreateToolbarEx(HWND hwnd, DWORD ws, UINT wID, int nBitmaps,
                                           HINSTANCE hBMInst, UINT_PTR wBMID,
                                           LPCTBBUTTON lpButtons, int iNumButtons, int dxButton,
                                           int dyButton, int dxBitmap, int dyBitmap,
                                           UINT uStructSize);

/* ---- Trackbar ---------------------------------------------------------------------------- */

#define TRACKBAR_CLASSA "msctls_trackbar32"
#define TRACKBAR_CLASS TRACKBAR_CLASSA

#define TBS_AUTOTICKS 0x0001
#define TBS_VERT 0x0002
#define TBS_HORZ 0x0000
#define TBS_TOP 0x0004
#define TBS_BOTTOM 0x0000
/* Same bit as TBS_TOP; TBS_VERT decides which of the two it means. */
#define TBS_LEFT 0x0004
#define TBS_RIGHT 0x0000
#define TBS_BOTH 0x0008
#define TBS_NOTICKS 0x0010
#define TBS_ENABLESELRANGE 0x0020
#define TBS_FIXEDLENGTH 0x0040
#define TBS_NOTHUMB 0x0080

/* The up-down control (spin) beside an edit. */
#define UPDOWN_CLASSA "msctls_updown32"
#define UPDOWN_CLASS UPDOWN_CLASSA
/* The range is packed as two 16-bit halves with the upper limit in the low word, the reverse of
   TBM_SETRANGE, which has the minimum there. */
#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETTIC (WM_USER + 4)
#define TBM_SETPOS (WM_USER + 5)
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_SETLINESIZE (WM_USER + 23)

/* The scroll requests a trackbar sends its parent (WM_HSCROLL, WM_VSCROLL). */
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
/* This request and TB_THUMBTRACK carry the position in wParam's high word; for the others the
   parent asks with TBM_GETPOS. */
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

/* ---- Progress bar ------------------------------------------------------------------------ */

#define PROGRESS_CLASSA "msctls_progress32"
#define PROGRESS_CLASS PROGRESS_CLASSA

#define PBS_SMOOTH 0x01
#define PBS_VERTICAL 0x04

#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
/* Takes the limits in wParam and lParam separately, so they can pass the 65535 that PBM_SETRANGE's
   packed words allow. */
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETPOS (WM_USER + 8)

/* The animation control: an AVI clip from the resources, played frame by frame. */
#define ANIMATE_CLASSA "SysAnimate32"
#define ANIMATE_CLASS ANIMATE_CLASSA
#define ACS_CENTER 0x0001
#define ACS_TRANSPARENT 0x0002
#define ACS_AUTOPLAY 0x0004
#define ACM_OPENA (WM_USER + 100)
#define ACM_PLAY (WM_USER + 101)
#define ACM_STOP (WM_USER + 102)
#define ACM_OPEN ACM_OPENA
/* A trackbar message, not an animation one; it takes effect on a trackbar with TBS_AUTOTICKS. */
#define TBM_SETTICFREQ (WM_USER + 20)

#ifdef __cplusplus
}
#endif

#endif /* _INC_COMMCTRL */
