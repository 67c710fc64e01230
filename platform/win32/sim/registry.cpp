// advapi32's registry calls on the kernel's one registry store.
//
// A key handle keeps the key's path and looks the key up at every call, so
// a handle to a key that was deleted reports ERROR_KEY_DELETED. Strings cross
// between the caller's ANSI and the store's UTF-16 one character to one
// character (the code page taken as Latin-1), so that exactly what was
// written is stored, terminated or not.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "internal.h"
#include "registry_store.h"

using namespace win32sim::impl;
namespace reg = ntsim::detail::reg;

namespace {

bool IsPredefined(HKEY key) {
  ULONG_PTR v = ULONG_PTR(key);
  return v >= ULONG_PTR(HKEY_CLASSES_ROOT) && v <= ULONG_PTR(HKEY_DYN_DATA);
}

// The kernel's path of a predefined key for the calling process; empty for
// the predefined keys this layer does not have.
std::string PredefinedPath(HKEY key) {
  if (key == HKEY_LOCAL_MACHINE) return "\\Registry\\Machine";
  if (key == HKEY_USERS) return "\\Registry\\User";
  if (key == HKEY_CLASSES_ROOT) return "\\Registry\\Machine\\Software\\Classes";
  if (key == HKEY_CURRENT_USER) {
    std::string sid = ntsim::UserOf(PsGetCurrentProcess());
    return ntsim::registry::UserHive(sid.empty() ? ".Default" : sid);
  }
  return "";
}

// The store's key that `handle` stands for. A predefined key is always
// there: it is made in the store when `create`, and otherwise null stands
// for its being empty.
LONG Resolve(HKEY handle, bool create, reg::Key **key, std::string *path) {
  std::string root = PredefinedPath(handle);
  if (!root.empty()) {
    *path = root;
    *key = reg::Open(root, create);
    return ERROR_SUCCESS;
  }
  auto &keys = S().Keys;
  auto it = keys.find(ULONG(ULONG_PTR(handle)));
  if (it == keys.end() || it->second.Owner != PsGetCurrentProcess()) return ERROR_INVALID_HANDLE;
  *path = it->second.Path;
  *key = reg::Open(*path, false);
  return *key ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// The names of a relative path; false when it is malformed.
bool SplitSubKey(LPCSTR subKey, std::vector<std::string> *parts) {
  if (subKey == nullptr) return true;
  if (subKey[0] == '\\') return false;
  std::string part;
  for (const char *c = subKey; *c; ++c) {
    if (*c != '\\') {
      part.push_back(*c);
      continue;
    }
    if (part.empty()) return false;
    parts->push_back(part);
    part.clear();
  }
  if (!part.empty()) parts->push_back(part);
  return true;
}

HKEY NewHandle(const std::string &path, REGSAM access) {
  State &s = S();
  ULONG value = s.NextKey;
  s.NextKey += 4;
  s.Keys[value] = {path, access, PsGetCurrentProcess()};
  return reinterpret_cast<HKEY>(ULONG_PTR(value));
}

bool IsString(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// The value's data as an ANSI caller reads it.
std::vector<BYTE> AnsiData(const ntsim::registry::Value &value) {
  if (!IsString(value.Type)) return std::vector<BYTE>(value.Data.begin(), value.Data.end());
  std::vector<BYTE> out;
  for (size_t i = 0; i + 1 < value.Data.size(); i += 2) {
    WCHAR c = WCHAR(value.Data[i] | value.Data[i + 1] << 8);
    out.push_back(c < 0x100 ? BYTE(c) : BYTE('?'));
  }
  return out;
}

LONG CopyData(const ntsim::registry::Value &value, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (type) *type = value.Type;
  if (size == nullptr) return ERROR_SUCCESS;
  std::vector<BYTE> bytes = AnsiData(value);
  DWORD needed = DWORD(bytes.size());
  if (data != nullptr) {
    if (*size < needed) {
      *size = needed;
      return ERROR_MORE_DATA;
    }
    if (needed) std::memcpy(data, bytes.data(), needed);
  }
  *size = needed;
  return ERROR_SUCCESS;
}

// Logs the read as the user program's, and answers an injected failure.
bool ReadFails(reg::Key *key, const std::string &value, LONG *error) {
  NTSTATUS status;
  if (!reg::ReadFails(key, value, false, &status)) return false;
  *error = LONG(ErrorFromStatus(status));
  return true;
}

// The hives ("\Registry\Machine\Software", "\Registry\User\<sid>") and
// the keys above them are not the caller's to delete.
bool IsProtected(reg::Key *key) {
  int depth = 0;
  for (reg::Key *k = key; k->Parent; k = k->Parent) ++depth;
  return depth <= 3;
}

bool RemoveTree(reg::Key *key, bool recursive) {
  if (!key->Children.empty() && !recursive) return false;
  return reg::RemoveKey(key);
}

}  // namespace

namespace win32sim::impl {

void CloseKeysOf(PEPROCESS process) {
  std::erase_if(S().Keys, [process](const auto &entry) { return entry.second.Owner == process; });
}

}  // namespace win32sim::impl

namespace win32sim {

std::vector<OpenKey> OpenKeys(PEPROCESS process) {
  std::vector<OpenKey> out;
  for (auto &[value, key] : S().Keys)
    if (key.Owner == process)
      out.push_back({reinterpret_cast<HKEY>(ULONG_PTR(value)), key.Path, key.Access});
  return out;
}

}  // namespace win32sim

extern "C" {

LONG APIENTRY RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                            PHKEY phkResult) {
  UNREFERENCED_PARAMETER(ulOptions);
  if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  std::vector<std::string> parts;
  if (!SplitSubKey(lpSubKey, &parts)) return ERROR_BAD_PATHNAME;
  reg::Key *key = nullptr;
  std::string path;
  if (LONG rc = Resolve(hKey, false, &key, &path)) return rc;
  if (key == nullptr && !parts.empty()) return ERROR_FILE_NOT_FOUND;
  for (auto &part : parts) {
    key = reg::Child(key, part, false);
    if (key == nullptr) return ERROR_FILE_NOT_FOUND;
  }
  *phkResult = NewHandle(key ? key->Path() : path, samDesired);
  return ERROR_SUCCESS;
}

LONG APIENTRY RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass,
                              DWORD dwOptions, REGSAM samDesired,
                              LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                              LPDWORD lpdwDisposition) {
  UNREFERENCED_PARAMETER(Reserved);
  UNREFERENCED_PARAMETER(lpSecurityAttributes);
  if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  if (lpSubKey == nullptr) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> parts;
  if (!SplitSubKey(lpSubKey, &parts)) return ERROR_BAD_PATHNAME;
  reg::Key *key = nullptr;
  std::string path;
  if (LONG rc = Resolve(hKey, true, &key, &path)) return rc;
  bool created = false;
  bool isVolatile = (dwOptions & REG_OPTION_VOLATILE) != 0;
  for (auto &part : parts) {
    reg::Key *next = reg::Child(key, part, false);
    created = next == nullptr;
    if (created && key->Volatile && !isVolatile) return ERROR_CHILD_MUST_BE_VOLATILE;
    key = created ? reg::Child(key, part, true) : next;
    // Every key the call makes takes its options, as on Windows.
    if (created) {
      key->Volatile = isVolatile;
      if (&part == &parts.back() && lpClass) key->Class = lpClass;
    }
  }
  if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *phkResult = NewHandle(key->Path(), samDesired);
  return ERROR_SUCCESS;
}

LONG APIENTRY RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                               LPBYTE lpData, LPDWORD lpcbData) {
  if (lpReserved != nullptr || (lpData != nullptr && lpcbData == nullptr))
    return ERROR_INVALID_PARAMETER;
  reg::Key *key = nullptr;
  std::string path;
  if (LONG rc = Resolve(hKey, false, &key, &path)) return rc;
  if (key == nullptr) return ERROR_FILE_NOT_FOUND;
  std::string name = lpValueName ? lpValueName : "";
  LONG error;
  if (ReadFails(key, name, &error)) return error;
  const ntsim::registry::Value *value = reg::Find(key, name);
  if (value == nullptr) return ERROR_FILE_NOT_FOUND;
  return CopyData(*value, lpType, lpData, lpcbData);
}

LONG APIENTRY RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                             CONST BYTE *lpData, DWORD cbData) {
  UNREFERENCED_PARAMETER(Reserved);
  if (lpData == nullptr && cbData != 0) return ERROR_NOACCESS;
  reg::Key *key = nullptr;
  std::string path;
  if (LONG rc = Resolve(hKey, true, &key, &path)) return rc;
  ntsim::registry::Value value{dwType, {}};
  for (DWORD i = 0; i < cbData; ++i) {
    value.Data.push_back(lpData[i]);
    if (IsString(dwType)) value.Data.push_back(0);
  }
  reg::Set(key, lpValueName ? lpValueName : "", std::move(value));
  return ERROR_SUCCESS;
}

LONG APIENTRY RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  reg::Key *key = nullptr;
  std::string path;
  if (LONG rc = Resolve(hKey, false, &key, &path)) return rc;
  if (key == nullptr || !reg::Remove(key, lpValueName ? lpValueName : "")) return ERROR_FILE_NOT_FOUND;
  return ERROR_SUCCESS;
}

// Windows NT deletes only a key without subkeys; Windows 9x deletes the tree.
LONG APIENTRY RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  if (lpSubKey == nullptr) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> parts;
  if (!SplitSubKey(lpSubKey, &parts)) return ERROR_BAD_PATHNAME;
  reg::Key *key = nullptr;
  std::string path;
  if (LONG rc = Resolve(hKey, false, &key, &path)) return rc;
  if (key == nullptr) return ERROR_FILE_NOT_FOUND;
  for (auto &part : parts) {
    key = reg::Child(key, part, false);
    if (key == nullptr) return ERROR_FILE_NOT_FOUND;
  }
  if (IsProtected(key)) return ERROR_ACCESS_DENIED;
  if (!RemoveTree(key, win32sim::IsWindows9x(PsGetCurrentProcess()))) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

// Subkeys come in name order, as the hive keeps them; values in the order
// they were first written.
LONG APIENTRY RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcName,
                            LPDWORD lpReserved, LPSTR lpClass, LPDWORD lpcClass,
                            PFILETIME lpftLastWriteTime) {
  if (lpName == nullptr || lpcName == nullptr || lpReserved != nullptr) return ERROR_INVALID_PARAMETER;
  reg::Key *key = nullptr;
  std::string path;
  if (LONG rc = Resolve(hKey, false, &key, &path)) return rc;
  if (key == nullptr || dwIndex >= key->Children.size()) return ERROR_NO_MORE_ITEMS;
  const std::string &name = std::next(key->Children.begin(), dwIndex)->second->Name;
  if (name.size() + 1 > *lpcName) return ERROR_MORE_DATA;
  std::memcpy(lpName, name.c_str(), name.size() + 1);
  *lpcName = DWORD(name.size());
  const std::string &keyClass = std::next(key->Children.begin(), dwIndex)->second->Class;
  if (lpClass && lpcClass && (*lpcClass > 0 || !keyClass.empty())) {
    if (keyClass.size() + 1 > *lpcClass) return ERROR_MORE_DATA;
    std::memcpy(lpClass, keyClass.c_str(), keyClass.size() + 1);
  }
  if (lpcClass) *lpcClass = DWORD(keyClass.size());
  if (lpftLastWriteTime) {
    // The store keeps no times: every key reads as written now.
    LARGE_INTEGER now;
    KeQuerySystemTime(&now);
    lpftLastWriteTime->dwLowDateTime = now.LowPart;
    lpftLastWriteTime->dwHighDateTime = DWORD(now.HighPart);
  }
  return ERROR_SUCCESS;
}

LONG APIENTRY RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
  DWORD size = cchName;
  return RegEnumKeyExA(hKey, dwIndex, lpName, &size, nullptr, nullptr, nullptr, nullptr);
}

LONG APIENTRY RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcValueName,
                            LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (lpValueName == nullptr || lpcValueName == nullptr || lpReserved != nullptr ||
      (lpData != nullptr && lpcbData == nullptr))
    return ERROR_INVALID_PARAMETER;
  reg::Key *key = nullptr;
  std::string path;
  if (LONG rc = Resolve(hKey, false, &key, &path)) return rc;
  if (key == nullptr || dwIndex >= key->ValueOrder.size()) return ERROR_NO_MORE_ITEMS;
  auto &[name, value] = key->Values[key->ValueOrder[dwIndex]];
  LONG error;
  if (ReadFails(key, name, &error)) return error;
  if (name.size() + 1 > *lpcValueName) return ERROR_MORE_DATA;
  std::memcpy(lpValueName, name.c_str(), name.size() + 1);
  *lpcValueName = DWORD(name.size());
  return CopyData(value, lpType, lpData, lpcbData);
}

LONG APIENTRY RegCloseKey(HKEY hKey) {
  if (IsPredefined(hKey)) return ERROR_SUCCESS;
  auto &keys = S().Keys;
  auto it = keys.find(ULONG(ULONG_PTR(hKey)));
  if (it == keys.end() || it->second.Owner != PsGetCurrentProcess()) return ERROR_INVALID_HANDLE;
  keys.erase(it);
  return ERROR_SUCCESS;
}

}  // extern "C"
