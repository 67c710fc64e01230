// Class factories: one static factory per creatable class, found by class
// id once registered, making a command target by its run-time class; the
// server's registry entries; and the answers of an in-process server's
// DllGetClassObject and DllCanUnloadNow.
#include <afxdisp.h>

#include <cctype>
#include <cstdio>

namespace {

// Keeps the linked list of class factories and answers COM from it. Each constructor puts its
// object at the head and the destructor takes it out; RegisterAll must run before
// AfxDllGetClassObject can find a factory. A client then calls CreateInstance on the XClassFactory
// part, which makes the object through OnCreateObject. UpdateRegistryAll walks the same list to
// write the keys that lead COM to this module.
COleObjectFactory *g_factories = nullptr;

// The 8.3 form of a path, as the file system would give it for names that
// are longer (the first of its kind: ~1).
std::string ShortPath(const std::string &path) {
  std::string out, part;
  // Ends one path component: it is copied unchanged if it already fits 8.3, else shortened, and
  // `part` is emptied for the next. "C:\Program Files\MyServer.dll" becomes
  // "C:\PROGRA~1\MyServer.dll".
  auto flush = [&](bool last) {
    std::string name = part, ext;
    size_t dot = part.find_last_of('.');
    if (dot != std::string::npos && dot > 0) {
      name = part.substr(0, dot);
      ext = part.substr(dot + 1);
    }
    // Comparing the first dot with the last rejects names with several dots. An empty component
    // passes, so the double backslash that starts a network path survives.
    bool fits = name.size() <= 8 && ext.size() <= 3 && part.find(' ') == std::string::npos &&
                part.find('.') == part.find_last_of('.');
    if (fits || (part.size() == 2 && part[1] == ':')) {
      out += part;
    } else {
      std::string stem;
      // Spaces and dots do not count towards the six characters: "my.long.html" has the name
      // "my.long" and gives "MYLONG~1.HTM".
      for (char c : name)
        if (c != ' ' && c != '.' && stem.size() < 6) stem += char(std::toupper(static_cast<unsigned char>(c)));
      out += stem + "~1";
      if (!ext.empty()) {
        out += '.';
        for (size_t i = 0; i < ext.size() && i < 3; ++i) out += char(std::toupper(static_cast<unsigned char>(ext[i])));
      }
    }
    if (!last) out += '\\';
    part.clear();
  };
  for (char c : path) {
    if (c == '\\') flush(false);
    else part += c;
  }
  flush(true);
  return out;
}

// Creates the key if needed and sets its default value, which is what the null value name means.
// The length includes the terminating zero, as REG_SZ requires.
bool SetString(HKEY root, const std::string &subKey, LPCSTR value) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExA(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, &disposition) != ERROR_SUCCESS)
    return false;
  LONG r = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(value),
                          DWORD(lstrlenA(value) + 1));
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

}  // namespace

// The form used for key names under CLSID. The first two bytes of Data4 make a group of their own:
// IID_IClassFactory gives {00000001-0000-0000-C000-000000000046}.
CString AfxStringFromCLSID(REFCLSID c) {
  CString s;
  s.Format("{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", c.Data1, c.Data2, c.Data3,
           c.Data4[0], c.Data4[1], c.Data4[2], c.Data4[3], c.Data4[4], c.Data4[5], c.Data4[6],
           c.Data4[7]);
  return s;
}

IMPLEMENT_DYNAMIC(COleObjectFactory, CCmdTarget)

BEGIN_INTERFACE_MAP(COleObjectFactory, CCmdTarget)
  INTERFACE_PART(COleObjectFactory, IID_IClassFactory, ClassFactory)
END_INTERFACE_MAP()

COleObjectFactory::COleObjectFactory(REFCLSID clsid, CRuntimeClass *pRuntimeClass,
                                     BOOL bMultiInstance, LPCSTR lpszProgID)
    : m_clsid(clsid),
      m_pRuntimeClass(pRuntimeClass),
      m_bMultiInstance(bMultiInstance),
      m_lpszProgID(lpszProgID),
      m_bRegistered(FALSE),
      m_pNextFactory(g_factories) {
  // The list head is set to null before any constructor runs, so static factories of different
  // source files can link themselves in whatever order they are built.
  g_factories = this;
}

COleObjectFactory::~COleObjectFactory() {
  // Walking the links rather than the objects lets the head and a later entry be taken out by the
  // same assignment.
  for (COleObjectFactory **p = &g_factories; *p; p = &(*p)->m_pNextFactory)
    if (*p == this) {
      *p = m_pNextFactory;
      break;
    }
}

BOOL COleObjectFactory::Register() {
  m_bRegistered = TRUE;
  return TRUE;
}

BOOL PASCAL COleObjectFactory::RegisterAll() {
  for (COleObjectFactory *f = g_factories; f; f = f->m_pNextFactory) f->Register();
  return TRUE;
}

BOOL PASCAL COleObjectFactory::UpdateRegistryAll(BOOL bRegister) {
  if (!bRegister) return TRUE;
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(AfxGetInstanceHandle(), path, sizeof path);
  // A return value equal to the buffer size means the path was cut off, so such a path is not
  // used.
  std::string server = ShortPath(std::string(path, n < sizeof path ? n : 0));
  BOOL ok = TRUE;
  for (COleObjectFactory *f = g_factories; f; f = f->m_pNextFactory) {
    CString clsid = AfxStringFromCLSID(f->m_clsid);
    std::string clsidKey = "CLSID\\" + clsid.str();
    // A class without a ProgID gets only its InProcServer32 key. A failed write clears `ok`, but
    // the remaining keys are still attempted.
    if (f->m_lpszProgID) {
      ok &= SetString(HKEY_CLASSES_ROOT, f->m_lpszProgID, f->m_lpszProgID);
      ok &= SetString(HKEY_CLASSES_ROOT, std::string(f->m_lpszProgID) + "\\CLSID", clsid);
      ok &= SetString(HKEY_CLASSES_ROOT, clsidKey, f->m_lpszProgID);
      ok &= SetString(HKEY_CLASSES_ROOT, clsidKey + "\\ProgID", f->m_lpszProgID);
    }
    ok &= SetString(HKEY_CLASSES_ROOT, clsidKey + "\\InProcServer32", server.c_str());
  }
  return ok;
}

// The run-time class must derive from CCmdTarget, because the cast is not checked. A null result
// becomes E_OUTOFMEMORY in CreateInstance.
CCmdTarget *COleObjectFactory::OnCreateObject() {
  CObject *object = m_pRuntimeClass ? m_pRuntimeClass->CreateObject() : nullptr;
  return static_cast<CCmdTarget *>(object);
}

// METHOD_PROLOGUE finds the factory that contains this interface part, so the part shares the
// factory's reference count.
ULONG STDMETHODCALLTYPE COleObjectFactory::XClassFactory::AddRef() {
  METHOD_PROLOGUE(COleObjectFactory, ClassFactory)
  return pThis->ExternalAddRef();
}

ULONG STDMETHODCALLTYPE COleObjectFactory::XClassFactory::Release() {
  METHOD_PROLOGUE(COleObjectFactory, ClassFactory)
  return pThis->ExternalRelease();
}

HRESULT STDMETHODCALLTYPE COleObjectFactory::XClassFactory::QueryInterface(REFIID iid, LPVOID *ppvObj) {
  METHOD_PROLOGUE(COleObjectFactory, ClassFactory)
  return HRESULT(pThis->ExternalQueryInterface(&iid, ppvObj));
}

// A constructor that throws leaves no object (the language frees it) and
// fails the call.
HRESULT STDMETHODCALLTYPE COleObjectFactory::XClassFactory::CreateInstance(LPUNKNOWN pUnkOuter, REFIID riid,
                                                                       LPVOID *ppvObject) {
  METHOD_PROLOGUE(COleObjectFactory, ClassFactory)
  if (ppvObject == nullptr) return E_POINTER;
  *ppvObject = nullptr;
  if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
  CCmdTarget *object = nullptr;
  try {
    object = pThis->OnCreateObject();
  } catch (CException *e) {
    e->Delete();
    return E_UNEXPECTED;
  }
  if (object == nullptr) return E_OUTOFMEMORY;
  // The new object starts with one reference and a successful query adds the client's. Releasing
  // the first leaves the client as sole owner, or destroys the object if the interface is not
  // supported.
  HRESULT hr = HRESULT(object->InternalQueryInterface(&riid, ppvObject));
  object->InternalRelease();
  return hr;
}

// Locks count towards the module's use, which AfxDllCanUnloadNow asks about through
// AfxOleCanExitApp.
HRESULT STDMETHODCALLTYPE COleObjectFactory::XClassFactory::LockServer(BOOL fLock) {
  if (fLock) AfxOleLockApp();
  else AfxOleUnlockApp();
  return S_OK;
}

// The query adds a reference to the factory for the caller. If two registered factories had the
// same id, the one constructed last would answer, being nearer the head.
HRESULT AfxDllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID *ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  for (COleObjectFactory *f = g_factories; f; f = f->m_pNextFactory)
    if (f->IsRegistered() && IsEqualGUID(f->m_clsid, rclsid))
      return HRESULT(f->InternalQueryInterface(&riid, ppv));
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT AfxDllCanUnloadNow() { return AfxOleCanExitApp() ? S_OK : S_FALSE; }
