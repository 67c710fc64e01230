// The class library's root class, exceptions and strings.
#include <afxwin.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

// Supplies run-time class checks, exception reporting, and string loading and formatting. Class
// descriptors are linked through m_pBaseClass up to CObject, whose null base ends the chain.
// Exceptions report through AfxMessageBox, which loads its text with CString::LoadString when
// given an id.
CRuntimeClass CObject::classCObject = {"CObject", int(sizeof(CObject)), nullptr, nullptr};

CRuntimeClass *CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }

BOOL CObject::IsKindOf(const CRuntimeClass *pClass) const {
  for (const CRuntimeClass *c = GetRuntimeClass(); c; c = c->m_pBaseClass)
    if (c == pClass) return TRUE;
  return FALSE;
}

CObject *CRuntimeClass::CreateObject() {
  return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

IMPLEMENT_DYNAMIC(CException, CObject)

void CException::Delete() {
  if (m_bAutoDelete) delete this;
}

BOOL CException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
  if (pnHelpContext) *pnHelpContext = 0;
  if (lpszError && nMaxError) *lpszError = 0;
  return FALSE;
}

// Tries the exception's own text first, then string nMessageID, then the fixed sentence; an id of
// 0 means there is no string.
int CException::ReportError(UINT nType, UINT nMessageID) {
  char text[512];
  if (GetErrorMessage(text, sizeof text)) return AfxMessageBox(text, nType);
  if (nMessageID) return AfxMessageBox(nMessageID, nType);
  return AfxMessageBox("An unsupported operation was attempted.", nType);
}

IMPLEMENT_DYNAMIC(CResourceException, CException)

void AfxThrowResourceException() { throw new CResourceException; }

BOOL CString::LoadString(UINT nID) {
  char buffer[1024];
  // Text beyond 1023 characters is cut; a missing string empties the object and gives FALSE.
  int n = ::LoadStringA(AfxGetResourceHandle(), nID, buffer, sizeof buffer);
  s_.assign(buffer, n > 0 ? size_t(n) : 0);
  return n > 0;
}

void CString::Format(LPCSTR lpszFormat, ...) {
  va_list args;
  va_start(args, lpszFormat);
  va_list again;
  // Measuring uses up args, so writing needs its own copy. "%d items" with 12 measures 8,
  // allocates 9 for the terminator and keeps 8.
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, lpszFormat, args);
  va_end(args);
  std::vector<char> buffer(size_t(n > 0 ? n : 0) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), lpszFormat, again);
  va_end(again);
  s_.assign(buffer.data(), size_t(n > 0 ? n : 0));
}
