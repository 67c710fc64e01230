/*
 * The class library's core, as the system's extension and programs use it:
 * the root class with run-time class information and dynamic creation,
 * exceptions thrown by pointer, and the string class.
 */
#ifndef __AFX_H__
#define __AFX_H__

#include <windows.h>

#include <string>

#ifndef __cplusplus
#error "afx.h: the class library is C++ only"
#endif

class CObject;

/* What DECLARE_DYNCREATE gives a class: its name and a way to make one. */
struct CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  CObject *(PASCAL *m_pfnCreateObject)();
  CRuntimeClass *m_pBaseClass;

  /* Null when the class cannot be made by name; passes on what its
   * constructor throws. */
  CObject *CreateObject();
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name) \
 public:                            \
  static CRuntimeClass class##class_name; \
  CRuntimeClass *GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject *PASCAL CreateObject();

#define IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, pfnNew)                                \
  CRuntimeClass class_name::class##class_name = {#class_name, int(sizeof(class class_name)), pfnNew, \
                                                 RUNTIME_CLASS(base_class_name)};                  \
  CRuntimeClass *class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                  \
  CObject *PASCAL class_name::CreateObject() { return new class_name; } \
  IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, class_name::CreateObject)

class CObject {
 public:
  virtual ~CObject() = default;
  virtual CRuntimeClass *GetRuntimeClass() const;
  BOOL IsKindOf(const CRuntimeClass *pClass) const;
  static CRuntimeClass classCObject;

 protected:
  CObject() = default;

 private:
  CObject(const CObject &) = delete;
  CObject &operator=(const CObject &) = delete;
};

/* Exceptions are thrown and caught by pointer. One made with automatic
 * deletion off (a static instance) is never freed by Delete. */
class CException : public CObject {
  DECLARE_DYNAMIC(CException)
 public:
  explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}
  void Delete();
  virtual BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr);
  virtual int ReportError(UINT nType = MB_OK, UINT nMessageID = 0);

  BOOL m_bAutoDelete;
};

/* A resource that cannot be found, loaded or made (GDI objects, memory). */
class CResourceException : public CException {
  DECLARE_DYNAMIC(CResourceException)
 public:
  CResourceException() = default;
};
[[noreturn]] void AfxThrowResourceException();

/* A string of the ANSI code page. */
class CString {
 public:
  CString() = default;
  CString(LPCSTR psz) : s_(psz ? psz : "") {}
  CString(const std::string &s) : s_(s) {}

  int GetLength() const { return int(s_.size()); }
  BOOL IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  operator LPCSTR() const { return s_.c_str(); }
  const std::string &str() const { return s_; }

  CString &operator=(LPCSTR psz) {
    s_ = psz ? psz : "";
    return *this;
  }
  CString &operator+=(const CString &other) {
    s_ += other.s_;
    return *this;
  }
  friend CString operator+(const CString &a, const CString &b) { return CString(a.s_ + b.s_); }
  friend CString operator+(const CString &a, LPCSTR b) { return CString(a.s_ + (b ? b : "")); }
  friend CString operator+(LPCSTR a, const CString &b) { return CString((a ? a : "") + b.s_); }
  bool operator==(const CString &other) const { return s_ == other.s_; }

  /* The string `nID` of the class library's resource module; FALSE (and
   * empty) when it has none. */
  BOOL LoadString(UINT nID);
  void Format(LPCSTR lpszFormat, ...) __attribute__((format(printf, 2, 3)));

 private:
  std::string s_;
};

#endif /* __AFX_H__ */
