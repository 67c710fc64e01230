// Small helpers shared by the kernel's own tests: counted UTF-16 names and
// opening a device through the native services.
#pragma once

#include <wdm.h>

#include <string>
#include <vector>

#include "ntnative.h"
#include "ntsim.h"

namespace nttest {

// A UNICODE_STRING over its own UTF-16 copy of ASCII text. Not copyable: the
// counted string points into the object.
class Name {
 public:
  explicit Name(const std::string &text) : chars_(text.begin(), text.end()) {
    chars_.push_back(0);
    str_.Buffer = chars_.data();
    str_.Length = USHORT((chars_.size() - 1) * sizeof(WCHAR));
    str_.MaximumLength = USHORT(chars_.size() * sizeof(WCHAR));
  }
  Name(const Name &) = delete;
  Name &operator=(const Name &) = delete;
  PUNICODE_STRING get() { return &str_; }
  PWSTR wide() { return chars_.data(); }

 private:
  std::vector<WCHAR> chars_;
  UNICODE_STRING str_;
};

// NtCreateFile on `path` from the current thread's process.
inline NTSTATUS OpenFile(const std::string &path, ULONG createOptions, HANDLE *handle) {
  Name name(path);
  OBJECT_ATTRIBUTES oa;
  InitializeObjectAttributes(&oa, name.get(), OBJ_CASE_INSENSITIVE, nullptr, nullptr);
  IO_STATUS_BLOCK iosb{};
  return NtCreateFile(handle, GENERIC_READ | GENERIC_WRITE | SYNCHRONIZE, &oa, &iosb, nullptr, 0,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN, createOptions, nullptr, 0);
}

inline LARGE_INTEGER Relative(LONGLONG units) {
  LARGE_INTEGER li;
  li.QuadPart = -units;
  return li;
}

// Whether a handle's object is signalled, without waiting.
inline bool Signalled(HANDLE h) {
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  return NtWaitForSingleObject(h, FALSE, &zero) == STATUS_SUCCESS;
}

}  // namespace nttest
