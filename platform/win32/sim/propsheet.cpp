// comctl32's property sheets: a page handle keeps a copy of its
// description; a modal sheet makes each page's dialog (a child of the
// sheet, from the template in the page's module) the first time the page
// is shown, and on OK, Apply and Cancel notifies every page whose dialog
// exists, in page order. The sheet's end releases every page. WinHelpA is
// recorded here too, as nothing shows help.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "desktop.h"
#include "kernel32.h"
#include "propsheetsim.h"

using namespace win32sim;
using namespace win32sim::impl;

// Runs property sheets and wizards on the simulated desktop and records what happened for tests.
// PropertySheetA collects the pages, registers a Sheet under its window handle, shows a first page
// and enters a modal loop. Buttons, clicks and closing all become PSM_PRESSBUTTON in SheetProc,
// which asks the pages through Notify and then sets Ended and Result. Once the loop sees Ended,
// PropertySheetA releases the pages, completes the record and destroys the window. Records and
// notices outlive the sheet, but not the boot they belong to.
struct _PSP {
  PROPSHEETPAGEA Psp;
  HWND Window = nullptr;
  bool Created = false;
  bool Failed = false;
  bool Released = false;
};

namespace {

constexpr const char *kSheetClass = "#32770";
// Dialog units are quarters of the width and eighths of the height: an item 50 by 14 units becomes
// 50*6/4 = 75 by 14*13/8 = 22 pixels, rounded down.
constexpr int kBaseX = 6, kBaseY = 13;  // the dialog font's average character

struct Sheet {
  HWND Window = nullptr;
  std::vector<HPROPSHEETPAGE> Pages;
  // Stays -1 until a page has been shown; code that indexes Pages with it checks for that first.
  int Current = -1;
  // Ending a sheet only sets this flag; the modal loop's condition reads it, and PropertySheetA
  // does the teardown.
  bool Ended = false;
  INT_PTR Result = 0;
  // An index into SheetState::Records, not a pointer, because that vector may reallocate when
  // another sheet opens.
  size_t Record = 0;
  bool Wizard = false;
};

struct SheetState {
  std::string Mark;
  // A std::map keeps references to its elements valid while others are inserted, so a Sheet &
  // survives a page opening a second sheet.
  std::map<HWND, Sheet> Sheets;
  std::map<HWND, HPROPSHEETPAGE> PageWindows;
  std::vector<SheetInfo> Records;
  std::vector<SheetNotice> Notices;
  std::vector<WinHelpCall> Help;
};

// The state belongs to one boot, told by S().Mark; the first call under a new mark discards it. A
// reference taken from here must not be kept across a change of boot.
SheetState &Ps() {
  static SheetState *state = nullptr;
  const std::string &mark = S().Mark;
  if (state == nullptr || state->Mark != mark) {
    delete state;  // page handles of an earlier boot are that boot's
    state = new SheetState;
    state->Mark = mark;
  }
  return *state;
}

// A numeric template such as 101 is recorded as "#101", a named one as its text.
std::string TemplateName(LPCSTR name) {
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(ULONG_PTR(name));
  return name ? name : "";
}

void Release(HPROPSHEETPAGE page) {
  if (page->Released) return;
  // Set before anything else, so a callback or window procedure that comes back here does not
  // release the page twice.
  page->Released = true;
  // The window goes while its PageWindows entry still exists, so messages sent during destruction
  // can reach the page's dialog procedure. The handle is cleared last because it is the key to
  // erase.
  if (page->Window && Find(page->Window)) DestroyTree(page->Window);
  Ps().PageWindows.erase(page->Window);
  page->Window = nullptr;
  if (page->Psp.dwFlags & PSP_USECALLBACK && page->Psp.pfnCallback)
    page->Psp.pfnCallback(nullptr, PSPCB_RELEASE, &page->Psp);
  if (page->Psp.dwFlags & PSP_USEREFPARENT && page->Psp.pcRefParent) --*page->Psp.pcRefParent;
}

LRESULT CALLBACK PageProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  // No entry exists until MakePage has its window handle, so messages sent during creation get the
  // default handling.
  auto it = Ps().PageWindows.find(h);
  DLGPROC proc = it == Ps().PageWindows.end() ? nullptr : it->second->Psp.pfnDlgProc;
  INT_PTR handled = proc ? proc(h, msg, wParam, lParam) : FALSE;
  if (msg == WM_INITDIALOG) return handled;
  // A dialog procedure only says whether it handled the message; the real answer is in
  // DWL_MSGRESULT. This is how a page's reply to a PSN_ notice gets back to Notify.
  if (handled) return GetWindowLongA(h, DWL_MSGRESULT);
  return DefWindowProcA(h, msg, wParam, lParam);
}

void UpdateRecord(const Sheet &s) {
  SheetInfo &r = Ps().Records[s.Record];
  r.Current = s.Current;
  for (size_t i = 0; i < s.Pages.size() && i < r.Pages.size(); ++i) {
    r.Pages[i].Window = s.Pages[i]->Window;
    r.Pages[i].Created = s.Pages[i]->Created;
    r.Pages[i].Released = s.Pages[i]->Released;
  }
}

// The page's dialog, from its template; false when it cannot be made.
bool MakePage(Sheet &s, int index) {
  HPROPSHEETPAGE page = s.Pages[size_t(index)];
  if (page->Created) return true;
  // A failed page is not tried again, so its PSPCB_CREATE callback is not called a second time.
  if (page->Failed) return false;
  PROPSHEETPAGEA &psp = page->Psp;
  // A callback that answers 0 to PSPCB_CREATE refuses the page.
  if ((psp.dwFlags & PSP_USECALLBACK) && psp.pfnCallback &&
      psp.pfnCallback(nullptr, PSPCB_CREATE, &psp) == 0) {
    page->Failed = true;
    return false;
  }
  const DLGRESOURCE *t = nullptr;
  if (psp.dwFlags & PSP_DLGINDIRECT) {
    t = static_cast<const DLGRESOURCE *>(psp.pResource);
  } else if (const RESOURCEENTRY *r = FindModuleResource(psp.hInstance, RT_DIALOG, psp.pszTemplate)) {
    if (r->cbData >= sizeof(DLGRESOURCE)) t = static_cast<const DLGRESOURCE *>(r->lpData);
  }
  if (t == nullptr) {
    page->Failed = true;
    return false;
  }
  HWND h = CreateWindowFor(SystemClass(kSheetClass, PageProc), t->dwExStyle | WS_EX_CONTROLPARENT,
                           "", WS_CHILD | DS_CONTROL, 8, 28, t->cx * kBaseX / 4,
                           t->cy * kBaseY / 8, s.Window, nullptr, psp.hInstance, nullptr);
  if (h == nullptr) {
    page->Failed = true;
    return false;
  }
  Window *w = Find(h);
  // Message boxes, sheets and pages share one class name with different procedures, so the
  // window's own procedure is set rather than left to the class.
  w->Proc = PageProc;
  // Zeroed room for the dialog's window longs, among them the DWL_MSGRESULT that PageProc reads.
  w->Extra.assign(DLGWINDOWEXTRA, 0);
  page->Window = h;
  page->Created = true;
  // Must come before the items and WM_INITDIALOG, or PageProc would not find the page's dialog
  // procedure for them.
  Ps().PageWindows[h] = page;
  for (UINT i = 0; i < t->cItems; ++i) {
    const DLGITEMRESOURCE &item = t->lpItems[i];
    CreateWindowExA(item.dwExStyle, item.lpszClass, item.lpszText ? item.lpszText : "",
                    item.dwStyle | WS_CHILD, item.x * kBaseX / 4, item.y * kBaseY / 8,
                    item.cx * kBaseX / 4, item.cy * kBaseY / 8, h,
                    reinterpret_cast<HMENU>(ULONG_PTR(item.wId)), psp.hInstance, nullptr);
  }
  // Sent once all items exist, so the procedure can look them up. It gets the page's own copy of
  // the description, not the caller's structure.
  SendMessageA(h, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&page->Psp));
  return true;
}

LRESULT Notify(Sheet &s, int index, UINT code, LPARAM lParam) {
  HPROPSHEETPAGE page = s.Pages[size_t(index)];
  // A page never shown has nothing to ask; the 0 returned reads as consent to the callers.
  if (!page->Created || page->Window == nullptr) return 0;
  HWND sheet = s.Window;
  PSHNOTIFY n{{sheet, 0, code}, lParam};
  LRESULT result = SendMessageA(page->Window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
  // Logged after the page has answered, to include the result; notices caused from within its
  // handler therefore appear before this one.
  Ps().Notices.push_back({ntsim::Now(), sheet, index, code, lParam, result});
  return result;
}

bool Show(Sheet &s, int index) {
  if (index < 0 || size_t(index) >= s.Pages.size()) return false;
  if (s.Current >= 0 && s.Current != index) {
    // A nonzero answer keeps the current page. Moving from page 0 to 2 sends PSN_KILLACTIVE to 0
    // before page 2's dialog is made, then PSN_SETACTIVE to 2.
    if (Notify(s, s.Current, PSN_KILLACTIVE, 0) != 0) return false;
    if (HWND old = s.Pages[size_t(s.Current)]->Window) ShowWindow(old, SW_HIDE);
  }
  if (!MakePage(s, index)) return false;
  s.Current = index;
  ShowWindow(s.Pages[size_t(index)]->Window, SW_SHOW);
  Notify(s, index, PSN_SETACTIVE, 0);
  UpdateRecord(s);
  return true;
}

// Every page whose dialog exists gets PSN_APPLY; false when one refused.
bool ApplyAll(Sheet &s, BOOL closing) {
  // The current page validates its input before any page is told to apply. A refusal in the loop
  // stops it there, so earlier pages have already applied.
  if (s.Current >= 0 && Notify(s, s.Current, PSN_KILLACTIVE, 0) != 0) return false;
  for (size_t i = 0; i < s.Pages.size(); ++i) {
    LRESULT r = Notify(s, int(i), PSN_APPLY, closing);
    if (r == PSNRET_INVALID || r == PSNRET_INVALID_NOCHANGEPAGE) return false;
  }
  return true;
}

// A wizard's Back and Next ask the page first: 0 moves one page on, -1
// keeps the page, any other answer names the template of the page to show.
void Step(Sheet &s, UINT code, int by) {
  if (s.Current < 0) return;
  LRESULT r = Notify(s, s.Current, code, 0);
  if (r == -1) return;
  // With page 1 current, Next answered by 0 leads to page 2; answered by 103 it leads to the page
  // whose template is number 103. An index past either end is turned down by Show.
  int to = s.Current + by;
  if (r != 0)
    for (size_t i = 0; i < s.Pages.size(); ++i)
      if (ULONG_PTR(s.Pages[i]->Psp.pszTemplate) == ULONG_PTR(r)) to = int(i);
  Show(s, to);
}

// PSM_SETWIZBUTTONS: Finish, enabled or not, takes Next's place.
void SetWizardButtons(HWND sheet, DWORD flags) {
  // PSWIZB_DISABLEDFINISH alone shows Finish but leaves it grey, since only PSWIZB_FINISH enables
  // it below.
  bool finish = (flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
  EnableWindow(GetDlgItem(sheet, ID_PSBACK), (flags & PSWIZB_BACK) != 0);
  ShowWindow(GetDlgItem(sheet, ID_PSNEXT), finish ? SW_HIDE : SW_SHOW);
  EnableWindow(GetDlgItem(sheet, ID_PSNEXT), (flags & PSWIZB_NEXT) != 0);
  ShowWindow(GetDlgItem(sheet, ID_PSFINISH), finish ? SW_SHOW : SW_HIDE);
  EnableWindow(GetDlgItem(sheet, ID_PSFINISH), (flags & PSWIZB_FINISH) != 0);
}

void MakeWizardButtons(HWND sheet, bool help) {
  struct Item {
    int Id;
    const char *Text;
    int X;
    bool Shown;
  };
  // Next and Finish share the position 225, so just one of them may be visible at a time; Next is
  // at the start.
  const Item items[] = {{ID_PSBACK, "< &Back", 150, true}, {ID_PSNEXT, "&Next >", 225, true},
                        {ID_PSFINISH, "Finish", 225, false}, {IDCANCEL, "Cancel", 310, true},
                        {IDHELP, "&Help", 385, help}};
  for (const Item &i : items)
    if (i.Id != IDHELP || help)
      CreateWindowExA(0, "Button", i.Text, WS_CHILD | BS_PUSHBUTTON | (i.Shown ? WS_VISIBLE : 0),
                      i.X, 400, 75, 23, sheet, reinterpret_cast<HMENU>(ULONG_PTR(i.Id)), nullptr,
                      nullptr);
}

LRESULT CALLBACK SheetProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto it = Ps().Sheets.find(h);
  // Messages that arrive while the window is being created come before its Sheet is registered.
  if (it == Ps().Sheets.end()) return DefWindowProcA(h, msg, wParam, lParam);
  Sheet &s = it->second;
  switch (msg) {
    case PSM_PRESSBUTTON:
      if (wParam == PSBTN_OK) {
        // If a page refuses, the sheet stays open and its result is untouched.
        if (ApplyAll(s, TRUE)) {
          s.Ended = true;
          s.Result = 1;
        }
      } else if (wParam == PSBTN_APPLYNOW) {
        ApplyAll(s, FALSE);
      } else if (s.Wizard && wParam == PSBTN_BACK) {
        Step(s, PSN_WIZBACK, -1);
      } else if (s.Wizard && wParam == PSBTN_NEXT) {
        Step(s, PSN_WIZNEXT, 1);
      } else if (s.Wizard && wParam == PSBTN_FINISH) {
        // Finish asks the current page alone and sends no PSN_APPLY; a nonzero answer keeps the
        // wizard open.
        if (s.Current >= 0 && Notify(s, s.Current, PSN_WIZFINISH, 0) != 0) return 0;
        s.Ended = true;
        s.Result = 1;
      } else if (wParam == PSBTN_CANCEL) {
        // The current page may veto the cancel. Only after that do the pages with a dialog get
        // PSN_RESET.
        if (s.Current >= 0 && Notify(s, s.Current, PSN_QUERYCANCEL, 0) != 0) return 0;
        for (size_t i = 0; i < s.Pages.size(); ++i) Notify(s, int(i), PSN_RESET, TRUE);
        s.Ended = true;
        s.Result = 0;
      }
      return 0;
    case PSM_SETCURSEL:
      return Show(s, int(wParam));
    case PSM_GETCURRENTPAGEHWND:
      return s.Current >= 0 ? LRESULT(s.Pages[size_t(s.Current)]->Window) : 0;
    // Changes are not tracked: PSBTN_APPLYNOW notifies the pages whether or not one reported a
    // change.
    case PSM_CHANGED:
    case PSM_UNCHANGED:
      return 0;
    case PSM_SETWIZBUTTONS:
      if (s.Wizard) SetWizardButtons(h, DWORD(lParam));
      return 0;
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
          // Clicks take the same path as PressSheetButton, so a test's press and a real click have
          // the same effect.
          case ID_PSBACK: return SheetProc(h, PSM_PRESSBUTTON, PSBTN_BACK, 0);
          case ID_PSNEXT: return SheetProc(h, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
          case ID_PSFINISH: return SheetProc(h, PSM_PRESSBUTTON, PSBTN_FINISH, 0);
          case IDCANCEL: return SheetProc(h, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
          default: break;
        }
      }
      return 0;
    case WM_CLOSE:
      // Closing counts as Cancel, so the page can still refuse; the window is not destroyed here.
      return SheetProc(h, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    default:
      return DefWindowProcA(h, msg, wParam, lParam);
  }
}

const DWORD *IdArray(ULONG_PTR data) { return reinterpret_cast<const DWORD *>(data); }

}  // namespace

namespace win32sim {

std::vector<SheetInfo> PropertySheets() { return Ps().Records; }

// Posted, not sent: the sheet's thread handles it in its modal loop, so this returns before any
// page has been asked.
void PressSheetButton(HWND sheet, int button) { PostMessageA(sheet, PSM_PRESSBUTTON, WPARAM(button), 0); }

void SelectSheetPage(HWND sheet, int index) { PostMessageA(sheet, PSM_SETCURSEL, WPARAM(index), 0); }

std::vector<SheetNotice> SheetNotices() { return Ps().Notices; }

const char *SheetNoticeName(UINT code) {
  switch (code) {
    case PSN_SETACTIVE: return "PSN_SETACTIVE";
    case PSN_KILLACTIVE: return "PSN_KILLACTIVE";
    case PSN_APPLY: return "PSN_APPLY";
    case PSN_RESET: return "PSN_RESET";
    case PSN_QUERYCANCEL: return "PSN_QUERYCANCEL";
    case PSN_WIZBACK: return "PSN_WIZBACK";
    case PSN_WIZNEXT: return "PSN_WIZNEXT";
    case PSN_WIZFINISH: return "PSN_WIZFINISH";
    default: return "PSN_?";
  }
}

void ContextMenuOn(HWND control) {
  POINT at{0, 0};
  ClientToScreen(control, &at);
  // Sent to the parent with the control's client origin in screen coordinates, and returns once
  // the parent has handled it.
  SendMessageA(GetParent(control), WM_CONTEXTMENU, WPARAM(control), MAKELPARAM(at.x, at.y));
}

void HelpOn(HWND control) {
  HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, GetDlgCtrlID(control), control, 0, {0, 0}};
  SendMessageA(GetParent(control), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

std::vector<WinHelpCall> WinHelpCalls() { return Ps().Help; }

}  // namespace win32sim

extern "C" {

HPROPSHEETPAGE WINAPI CreatePropertySheetPageA(LPCPROPSHEETPAGEA lppsp) {
  // A larger structure is accepted, but only the part known here is copied, and dwSize is set to
  // match. The copy is shallow: strings, template and callback data must stay valid for as long as
  // the page does.
  if (lppsp == nullptr || lppsp->dwSize < sizeof(PROPSHEETPAGEA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto page = new _PSP;
  std::memcpy(&page->Psp, lppsp, sizeof(PROPSHEETPAGEA));
  page->Psp.dwSize = sizeof(PROPSHEETPAGEA);
  // Balanced by the decrement in Release, so the caller's counter shows how many pages still use
  // it.
  if ((page->Psp.dwFlags & PSP_USEREFPARENT) && page->Psp.pcRefParent) ++*page->Psp.pcRefParent;
  return page;
}

// For a page that no sheet has taken. PropertySheetA deletes its pages itself, so their handles
// are dead once it returns.
BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE hPSPage) {
  if (hPSPage == nullptr) return FALSE;
  Release(hPSPage);
  delete hPSPage;
  return TRUE;
}

INT_PTR WINAPI PropertySheetA(LPCPROPSHEETHEADERA lppsph) {
  Sweep();
  if (ntsim::CurrentThread()->Adopted) {
    ntsim::detail::Violate(rule::kWindowOnTestThread, "PropertySheetA");
    return -1;
  }
  if (lppsph == nullptr || lppsph->dwSize < sizeof(PROPSHEETHEADERA)) return -1;
  std::vector<HPROPSHEETPAGE> pages;
  for (UINT i = 0; i < lppsph->nPages; ++i) {
    // Pages come either as descriptions, turned into handles here, or as ready handles. Both kinds
    // belong to the sheet from now on.
    HPROPSHEETPAGE p = (lppsph->dwFlags & PSH_PROPSHEETPAGE)
                           ? CreatePropertySheetPageA(&lppsph->ppsp[i])
                           : lppsph->phpage[i];
    if (p) pages.push_back(p);
  }
  std::string caption = lppsph->pszCaption && !IS_INTRESOURCE(lppsph->pszCaption) ? lppsph->pszCaption : "";
  if (lppsph->dwFlags & PSH_PROPTITLE) caption = "Properties for " + caption;
  HWND h = CreateWindowFor(SystemClass(kSheetClass, SheetProc), WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT,
                           caption.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                           CW_USEDEFAULT, CW_USEDEFAULT, 420, 460, lppsph->hwndParent, nullptr,
                           lppsph->hInstance, nullptr);
  if (h == nullptr) {
    // The sheet owns the pages even when it fails to open, including handles the caller made.
    for (HPROPSHEETPAGE p : pages) DestroyPropertySheetPage(p);
    return -1;
  }
  Window *w = Find(h);
  w->Proc = SheetProc;
  w->Extra.assign(DLGWINDOWEXTRA, 0);
  SheetState &st = Ps();
  SheetInfo info{h, caption, CurrentProcessId(), {}, -1, true, 0};
  for (HPROPSHEETPAGE p : pages)
    info.Pages.push_back({p->Psp.dwFlags & PSP_USETITLE && p->Psp.pszTitle && !IS_INTRESOURCE(p->Psp.pszTitle)
                              ? p->Psp.pszTitle
                              : "",
                          TemplateName(p->Psp.pszTemplate), p->Psp.hInstance, p->Psp.dwFlags, nullptr,
                          false, false});
  // Has to precede the first Show, which writes to this record through UpdateRecord.
  st.Records.push_back(info);
  Sheet s;
  s.Window = h;
  s.Pages = pages;
  s.Record = st.Records.size() - 1;
  s.Wizard = (lppsph->dwFlags & PSH_WIZARD) != 0;
  st.Sheets[h] = s;
  if (s.Wizard) MakeWizardButtons(h, (lppsph->dwFlags & PSH_HASHELP) != 0);

  // The map holds a copy of s; SheetProc works on that one, so from here on changes must go
  // through live.
  Sheet &live = st.Sheets[h];
  UINT start = (lppsph->dwFlags & 0x00000800 /* PSH_USEPSTARTPAGE */) ? 0 : lppsph->nStartPage;
  bool shown = false;
  // Tries pages from the start page to the end, then those before it, until one can be shown: with
  // four pages and start 2 the order is 2, 3, 0, 1.
  for (size_t i = start; i < pages.size() && !shown; ++i) shown = Show(live, int(i));
  for (size_t i = 0; i < start && i < pages.size() && !shown; ++i) shown = Show(live, int(i));
  HWND owner = lppsph->hwndParent && Find(lppsph->hwndParent) ? RootOf(lppsph->hwndParent) : nullptr;
  // An owner that was already disabled is left alone, and so is not enabled by mistake at the end.
  bool disabled = owner && IsWindowEnabled(owner);
  if (disabled) EnableWindow(owner, FALSE);
  ShowWindow(h, SW_SHOWNORMAL);
  // Looks the sheet up by handle on each check, since its entry or window may have gone in the
  // meantime.
  auto done = [h] {
    auto it = Ps().Sheets.find(h);
    return it == Ps().Sheets.end() || it->second.Ended || Find(h) == nullptr;
  };
  ModalLoop(done, [] { return LONGLONG(-1); });

  SheetState &after = Ps();
  auto it = after.Sheets.find(h);
  // Result starts at 0, so a loop that ends without a button having set it answers like Cancel.
  INT_PTR result = it != after.Sheets.end() ? it->second.Result : 0;
  if (it != after.Sheets.end()) {
    Sheet &ending = it->second;
    // All pages are released before the record is updated, so it shows them as released, and
    // deleted only afterwards because UpdateRecord still reads them.
    for (HPROPSHEETPAGE p : ending.Pages) Release(p);
    UpdateRecord(ending);
    after.Records[ending.Record].Open = false;
    after.Records[ending.Record].Result = result;
    for (HPROPSHEETPAGE p : ending.Pages) delete p;
    after.Sheets.erase(it);
  }
  // The owner is enabled before the sheet is destroyed, so that it can take the activation back.
  if (disabled && Find(owner)) EnableWindow(owner, TRUE);
  if (Find(h)) DestroyTree(h);
  return result;
}

BOOL WINAPI WinHelpA(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, ULONG_PTR dwData) {
  WinHelpCall call{ntsim::Now(), hWndMain, lpszHelp ? lpszHelp : "", uCommand, dwData, {}, CurrentProcessId()};
  // For these two commands dwData points to pairs of control and help ids ended by two zeros:
  // {1001, 5, 1002, 6, 0, 0} records two pairs. With other commands it is stored as a plain
  // number.
  if ((uCommand == HELP_CONTEXTMENU || uCommand == HELP_WM_HELP) && dwData != 0)
    for (const DWORD *p = IdArray(dwData); p[0] != 0 || p[1] != 0; p += 2) call.Ids.push_back({p[0], p[1]});
  Ps().Help.push_back(call);
  return TRUE;
}

BOOL WINAPI DestroyIcon(HICON hIcon) { return hIcon != nullptr; }

}  // extern "C"
