// The page base: context help for every control of every page from one
// table, and Apply and Cancel through the device link. Each page sends its
// edits to the driver at once; Apply writes the registry and takes what the
// driver holds as the new saved state, Cancel puts every device back.
#include "pagebase.h"

#include "tactovxd.h"

// Gives a control a help id 0x20000 above its own id, so 1006 pairs with 132078. The pairs spelled
// out as plain numbers break that rule: 1061 would give 132133 but has 132135, so they can't be
// folded into the macro.
#define HELP_SAME(id) (id), 0x20000 + (id)

// WinHelp walks the pairs until it meets a zero control id, so new pairs go before the closing {0,
// 0}.
const DWORD g_helpIds[] = {
    HELP_SAME(1006), HELP_SAME(1007), HELP_SAME(1008), HELP_SAME(1013), HELP_SAME(1014),
    HELP_SAME(1015), HELP_SAME(1017), HELP_SAME(1018), HELP_SAME(1022), HELP_SAME(1024),
    HELP_SAME(1025), HELP_SAME(1026), HELP_SAME(1027), HELP_SAME(1028), HELP_SAME(1029),
    HELP_SAME(1040), HELP_SAME(1041), HELP_SAME(1042), HELP_SAME(1043), HELP_SAME(1081),
    HELP_SAME(1082), HELP_SAME(1083), HELP_SAME(1085), HELP_SAME(1086), HELP_SAME(1087),
    HELP_SAME(1088), HELP_SAME(1089), HELP_SAME(1090), HELP_SAME(1091), HELP_SAME(1092),
    HELP_SAME(1094), HELP_SAME(1110), HELP_SAME(1111), HELP_SAME(1142), HELP_SAME(1143),
    HELP_SAME(1144), HELP_SAME(1145), HELP_SAME(1146), HELP_SAME(1147), HELP_SAME(1148),
    HELP_SAME(1149), HELP_SAME(1182), HELP_SAME(1176), HELP_SAME(1066), HELP_SAME(1198),
    1061, 132135, 1062, 132136, 1064, 132137, 1068, 132139, 1069, 132140, 1070, 132141,
    1071, 132142, 1079, 132148, 1073, 132144, 1074, 132145, 1075, 132146, 1224, 132256,
    1225, 132257, 1226, 132258, 1227, 132259, 1248, 132260, 1229, 132262, 1230, 132263,
    1231, 132264, 1150, 132265, 1241, 132266, 1242, 132267, 1243, 132268, 1244, 132269,
    1202, 132271, 1199, 132288, 1200, 132289, 1205, 132290, 1206, 132291, 1252, 132292,
    1247, 132255, 1240, 132255,
    0, 0};
// Ties the table to HELP_ID_PAIRS: 77 pairs and the terminator make 78 * 2 * 4 = 624 bytes. Adding
// a pair means raising the constant in the header too.
static_assert(sizeof g_helpIds == (HELP_ID_PAIRS + 1) * 2 * sizeof(DWORD));

IMPLEMENT_DYNAMIC(CShellExtPropertyPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CShellExtPropertyPage, CPropertyPage)
  ON_WM_CONTEXTMENU()
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CShellExtPropertyPage::CShellExtPropertyPage() = default;
CShellExtPropertyPage::CShellExtPropertyPage(UINT nIDTemplate) : CPropertyPage(nIDTemplate) {}

void CShellExtPropertyPage::DoDataExchange(CDataExchange *pDX) { CPropertyPage::DoDataExchange(pDX); }

void CShellExtPropertyPage::OnContextMenu(CWnd *pWnd, CPoint) {
  ::WinHelpA(pWnd ? pWnd->GetSafeHwnd() : nullptr, AfxGetApp()->m_pszHelpFilePath,
             HELP_CONTEXTMENU, ULONG_PTR(g_helpIds));
}

// For a control, hItemHandle holds its window handle. Returning TRUE marks the request as handled.
BOOL CShellExtPropertyPage::OnHelpInfo(HELPINFO *pHelpInfo) {
  ::WinHelpA(static_cast<HWND>(pHelpInfo->hItemHandle), AfxGetApp()->m_pszHelpFilePath,
             HELP_WM_HELP, ULONG_PTR(g_helpIds));
  return TRUE;
}

BOOL CShellExtPropertyPage::OnApply() {
  // The slot is read once, so the registry write and the refresh after it deal with the same
  // device.
  int slot = g_pTactoVxd->m_currentSlot;
  SaveSettings(slot);
  g_pTactoVxd->RefreshSavedSettings(slot);
  return CPropertyPage::OnApply();
}

void CShellExtPropertyPage::OnCancel() {
  // Takes no slot, unlike the refresh on Apply, because edits may have gone to more than one
  // device while the sheet was open.
  g_pTactoVxd->RestoreAllSettings();
  RestoreOnCancel();
  CPropertyPage::OnCancel();
}

// Both hooks do nothing by default, so a page overrides just what it needs.
void CShellExtPropertyPage::SaveSettings(int) {}
void CShellExtPropertyPage::RestoreOnCancel() {}

// The page's lParam holds the object itself, put there by the CPropertyPage constructor. On
// release the callback returns without going on to MFC, since the object is gone by then; the
// other messages must reach AfxPropPageCallback, which does MFC's own page setup.
UINT CALLBACK PageCallback(HWND hWnd, UINT message, LPPROPSHEETPAGEA pPropPage) {
  if (message == PSPCB_RELEASE) {
    delete reinterpret_cast<CPropertyPage *>(pPropPage->lParam);
    return 0;
  }
  return AfxPropPageCallback(hWnd, message, pPropPage);
}
