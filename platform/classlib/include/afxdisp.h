/*
 * The class library's COM servers: class factories that make command
 * targets by their run-time class, their registration, and the answers of
 * an in-process server's exports.
 */
#ifndef __AFXDISP_H__
#define __AFXDISP_H__

#include <afxwin.h>
#include <objbase.h>

class COleObjectFactory : public CCmdTarget {
  DECLARE_DYNAMIC(COleObjectFactory)
 public:
  COleObjectFactory(REFCLSID clsid, CRuntimeClass *pRuntimeClass, BOOL bMultiInstance,
                    LPCSTR lpszProgID);
  ~COleObjectFactory() override;

  REFCLSID GetClassID() const { return m_clsid; }
  BOOL IsRegistered() const { return m_bRegistered; }
  BOOL Register();

  /* Every factory of the module made available to DllGetClassObject. */
  static BOOL PASCAL RegisterAll();
  /* Writes each factory's server entries (HKCR\ProgID\CLSID, HKCR\CLSID\{id}
   * with ProgID and InProcServer32); FALSE when any write failed. */
  static BOOL PASCAL UpdateRegistryAll(BOOL bRegister = TRUE);

  virtual CCmdTarget *OnCreateObject();
  void OnFinalRelease() override {}  // static: never deleted

  CLSID m_clsid;
  CRuntimeClass *m_pRuntimeClass;
  BOOL m_bMultiInstance;
  LPCSTR m_lpszProgID;
  BOOL m_bRegistered;
  COleObjectFactory *m_pNextFactory;

  BEGIN_INTERFACE_PART(ClassFactory, IClassFactory)
    STDMETHOD(CreateInstance)(LPUNKNOWN pUnkOuter, REFIID riid, LPVOID *ppvObject) override;
    STDMETHOD(LockServer)(BOOL fLock) override;
  END_INTERFACE_PART(ClassFactory)

  DECLARE_INTERFACE_MAP()
};

#define DECLARE_OLECREATE(class_name) \
 public:                              \
  static COleObjectFactory factory;   \
  static const GUID guid;

#define IMPLEMENT_OLECREATE(class_name, external_name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  COleObjectFactory class_name::factory(class_name::guid, RUNTIME_CLASS(class_name), FALSE,       \
                                        external_name);                                          \
  const GUID class_name::guid = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}};

HRESULT AfxDllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID *ppv);
HRESULT AfxDllCanUnloadNow();

/* "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" */
CString AfxStringFromCLSID(REFCLSID clsid);

#endif /* __AFXDISP_H__ */
