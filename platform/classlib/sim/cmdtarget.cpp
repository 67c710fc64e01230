// Command targets: reference counts, the interface map behind
// QueryInterface, and the message map behind a window's messages.
#include <afxwin.h>

// Keeps a command target's reference count and answers two kinds of table lookup, COM interfaces
// and window messages. Both lookups start at the table of the most derived class, given by a
// virtual getter, and follow pfnGetBaseMap until the empty tables defined here, whose null base
// ends the walk. A successful interface lookup adds a reference, which the caller gives back
// through InternalRelease.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

CCmdTarget::CCmdTarget() : m_dwRef(1), m_bAutomation(FALSE) {}
CCmdTarget::~CCmdTarget() = default;

void CCmdTarget::EnableAutomation() { m_bAutomation = TRUE; }

DWORD CCmdTarget::InternalAddRef() { return DWORD(++m_dwRef); }

DWORD CCmdTarget::InternalRelease() {
  if (m_dwRef == 0) return 0;
  // The new count is held in a local because OnFinalRelease deletes the object, after which
  // m_dwRef cannot be read.
  LONG left = --m_dwRef;
  if (left == 0) OnFinalRelease();
  return DWORD(left);
}

void CCmdTarget::OnFinalRelease() { delete this; }

DWORD CCmdTarget::InternalQueryInterface(const void *iid, LPVOID *ppvObj) {
  if (ppvObj == nullptr) return DWORD(E_POINTER);
  *ppvObj = nullptr;
  const IID &wanted = *static_cast<const IID *>(iid);
  LPUNKNOWN first = nullptr;
  for (const AFX_INTERFACEMAP *map = GetInterfaceMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_INTERFACEMAP_ENTRY *e = map->pEntry; e && e->piid; ++e) {
      LPUNKNOWN part = e->pfnGet(this);
      // Kept to answer IUnknown when no entry lists it: the same part each time, as COM identity
      // requires.
      if (first == nullptr) first = part;
      if (IsEqualIID(*e->piid, wanted)) {
        *ppvObj = part;
        InternalAddRef();
        return DWORD(S_OK);
      }
    }
  }
  // IUnknown is the first interface of the map.
  if (first != nullptr && IsEqualIID(wanted, IID_IUnknown)) {
    *ppvObj = first;
    InternalAddRef();
    return DWORD(S_OK);
  }
  return DWORD(E_NOINTERFACE);
}

const AFX_INTERFACEMAP *PASCAL CCmdTarget::GetThisInterfaceMap() {
  static const AFX_INTERFACEMAP_ENTRY none[] = {{nullptr, nullptr}};
  static const AFX_INTERFACEMAP map = {nullptr, none};
  return &map;
}
const AFX_INTERFACEMAP *CCmdTarget::GetInterfaceMap() const { return GetThisInterfaceMap(); }

const AFX_MSGMAP *PASCAL CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY none[] = {{0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, none};
  return &map;
}
const AFX_MSGMAP *CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CCmdTarget::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) {
  for (const AFX_MSGMAP *map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY *e = map->lpEntries; e && e->pfn; ++e) {
      if (e->nMessage != message) continue;
      // WM_COMMAND packs the code above the id: wParam 0x00000005 is code 0, id 5, which matches
      // both ON_COMMAND(5) and ON_BN_CLICKED(5), so the entry met first is tried first.
      if (message == WM_COMMAND && (e->nCode != HIWORD(wParam) || e->nID != LOWORD(wParam)))
        continue;
      LRESULT result = 0;
      // A thunk that returns FALSE does not end the search: later entries and base maps still get
      // their turn.
      if (e->pfn(this, message, wParam, lParam, &result)) {
        if (pResult) *pResult = result;
        return TRUE;
      }
    }
  }
  return FALSE;
}
