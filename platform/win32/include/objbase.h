/*
 * The little of COM that the system's programs meet through the shell:
 * interface identifiers, HRESULT values, IUnknown and the task allocator's
 * IMalloc. Interfaces are C++ classes laid out as COM lays them out (one
 * table of __stdcall entries); there is no C form.
 */
#ifndef _OBJBASE_H_
#define _OBJBASE_H_

#include <windef.h>

#ifndef __cplusplus
#error "objbase.h: the COM interfaces are declared for C++ only"
#endif

#ifndef GUID_DEFINED
#define GUID_DEFINED
typedef struct _GUID {
  ULONG Data1;
  USHORT Data2;
  USHORT Data3;
  UCHAR Data4[8];
} GUID;
#endif
typedef GUID IID;
typedef IID *LPIID;
typedef GUID CLSID;
#define REFGUID const GUID &
#define REFIID const IID &
#define REFCLSID const CLSID &

inline bool IsEqualGUID(REFGUID a, REFGUID b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
#define IsEqualIID(a, b) IsEqualGUID(a, b)

#ifndef _HRESULT_DEFINED
#define _HRESULT_DEFINED
typedef LONG HRESULT;
#endif

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#ifndef S_OK
#define S_OK ((HRESULT)0L)
#define S_FALSE ((HRESULT)1L)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#endif

#define STDMETHODCALLTYPE WINAPI
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define PURE = 0

extern "C" const IID IID_IUnknown; /* {00000000-0000-0000-C000-000000000046} */
extern "C" const IID IID_IMalloc;  /* {00000002-0000-0000-C000-000000000046} */

struct IUnknown {
  STDMETHOD(QueryInterface)(REFIID riid, void **ppvObject) PURE;
  STDMETHOD_(ULONG, AddRef)() PURE;
  STDMETHOD_(ULONG, Release)() PURE;
};
typedef IUnknown *LPUNKNOWN;

struct IMalloc : public IUnknown {
  STDMETHOD_(void *, Alloc)(SIZE_T cb) PURE;
  STDMETHOD_(void *, Realloc)(void *pv, SIZE_T cb) PURE;
  STDMETHOD_(void, Free)(void *pv) PURE;
  STDMETHOD_(SIZE_T, GetSize)(void *pv) PURE;
  STDMETHOD_(int, DidAlloc)(void *pv) PURE;
  STDMETHOD_(void, HeapMinimize)() PURE;
};
typedef IMalloc *LPMALLOC;

/* ---- Class objects of in-process servers --------------------------------------------- */

extern "C" const IID IID_IClassFactory; /* {00000001-0000-0000-C000-000000000046} */

#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110L)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111L)
#define E_UNEXPECTED ((HRESULT)0x8000FFFFL)
#define SELFREG_E_CLASS ((HRESULT)0x80040201L)

struct IClassFactory : public IUnknown {
  STDMETHOD(CreateInstance)(IUnknown *pUnkOuter, REFIID riid, void **ppvObject) PURE;
  STDMETHOD(LockServer)(BOOL fLock) PURE;
};
typedef IClassFactory *LPCLASSFACTORY;

/* What an in-process server exports. */
typedef HRESULT(STDMETHODCALLTYPE *LPFNGETCLASSOBJECT)(REFCLSID, REFIID, LPVOID *);
typedef HRESULT(STDMETHODCALLTYPE *LPFNCANUNLOADNOW)(void);

#endif /* _OBJBASE_H_ */
