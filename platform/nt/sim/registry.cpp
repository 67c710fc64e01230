// The registry store, and the kernel's registry queries.
#include <cstdlib>
#include <cstring>

#include "registry_store.h"

using namespace ntsim;
using namespace ntsim::detail;
using namespace ntsim::detail::reg;

namespace {

// Keeps a tree of keys in memory and answers registry calls from it, matching names without regard
// to case but keeping the spelling they were first created with. Paths go through Normalize and
// Split, and Open walks the parts from the root one Child at a time. RtlQueryRegistryValues
// reports its value reads to ReadFails, which logs them and may impose an injected status; the
// ntsim::registry functions go straight to the tree and leave no log entry. One global store holds
// tree, log and failures, so InitRegistry must run before anything touches it, and ReleaseRegistry
// leaves all Key pointers dangling.
struct Store {
  std::unique_ptr<Key> Root;
  std::vector<registry::Access> Log;
  struct Failure {
    std::string Key;    // normalized, upper-cased
    std::string Value;  // upper-cased, empty for all
    NTSTATUS Status;
  };
  std::vector<Failure> Failures;
};
Store *g_store = nullptr;

// Empty parts are dropped, so leading, doubled and trailing backslashes make no difference:
// "\Registry\\Machine\" gives {"Registry", "Machine"}.
std::vector<std::string> Split(const std::string &path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// Widens each byte to one little-endian code unit with a zero high byte: "Mo" with a terminator
// becomes 4D 00 6F 00 00 00.
std::vector<UCHAR> Utf16(const std::string &text, bool terminated) {
  std::vector<UCHAR> out;
  for (unsigned char c : text) {
    out.push_back(c);
    out.push_back(0);
  }
  if (terminated) {
    out.push_back(0);
    out.push_back(0);
  }
  return out;
}

}  // namespace

namespace ntsim::detail::reg {

// The root yields an empty string, so its child "Registry" becomes "\Registry" and each level
// below adds one backslash and its name.
std::string Key::Path() const {
  if (Parent == nullptr) return "";
  return Parent->Path() + "\\" + Name;
}

std::string Normalize(const std::string &path) {
  std::string p = path;
  auto replacePrefix = [&p](const std::string &from, const std::string &to) {
    if (Upper(p.substr(0, from.size())) == from) {
      p = to + p.substr(from.size());
      return true;
    }
    return false;
  };
  // The || chain stops at the first prefix that matches, so at most one replacement is made:
  // "hklm\Software" becomes "\Registry\Machine\Software". A path with none of these prefixes is
  // returned unchanged.
  replacePrefix("HKEY_LOCAL_MACHINE", "\\Registry\\Machine") ||
      replacePrefix("HKLM", "\\Registry\\Machine") ||
      replacePrefix("HKEY_USERS", "\\Registry\\User") || replacePrefix("HKU", "\\Registry\\User");
  return p;
}

// Returns null only when the key is missing and create is false. The parent owns the child; the
// raw pointer holds until the key or one of its ancestors is removed.
Key *Child(Key *key, const std::string &name, bool create) {
  std::string up = Upper(name);
  auto it = key->Children.find(up);
  if (it != key->Children.end()) return it->second.get();
  if (!create) return nullptr;
  auto child = std::make_unique<Key>();
  child->Name = name;
  child->Parent = key;
  Key *raw = child.get();
  key->Children[up] = std::move(child);
  // Children and ChildOrder must name the same keys: the listing functions look up each ChildOrder
  // entry in the map and use the result without a null check.
  key->ChildOrder.push_back(up);
  return raw;
}

// With create set, each missing key on the way is made and the result is never null, which the
// setters below rely on. An empty path gives the root.
Key *Open(const std::string &path, bool create) {
  Key *k = g_store->Root.get();
  for (auto &part : Split(Normalize(path))) {
    k = Child(k, part, create);
    if (k == nullptr) return nullptr;
  }
  return k;
}

// The result points into the key's own map, so a later Set changes what it shows and Remove
// invalidates it.
const registry::Value *Find(Key *key, const std::string &name, std::string *storedName) {
  auto it = key->Values.find(Upper(name));
  if (it == key->Values.end()) return nullptr;
  if (storedName) *storedName = it->second.first;
  return &it->second.second;
}

void Set(Key *key, const std::string &name, registry::Value value) {
  std::string up = Upper(name);
  auto it = key->Values.find(up);
  if (it == key->Values.end()) {
    key->ValueOrder.push_back(up);
    key->Values[up] = {name, std::move(value)};
  } else {
    // Overwriting keeps the value's place in ValueOrder and the spelling of its name from the
    // first Set.
    it->second.second = std::move(value);
  }
}

bool Remove(Key *key, const std::string &name) {
  std::string up = Upper(name);
  if (key->Values.erase(up) == 0) return false;
  std::erase(key->ValueOrder, up);
  return true;
}

bool RemoveKey(Key *key) {
  // The root has no parent to be erased from, so it can't be removed.
  if (key->Parent == nullptr) return false;
  // The name and parent are copied first because the erase below destroys the key, together with
  // its whole subtree.
  std::string up = Upper(key->Name);
  Key *parent = key->Parent;
  std::erase(parent->ChildOrder, up);
  parent->Children.erase(up);
  return true;
}

bool ReadFails(Key *key, const std::string &value, bool kernel, NTSTATUS *status) {
  PETHREAD t = Current();
  // Logged before the failures are checked, so a read that is made to fail still shows up in the
  // log. Without a current thread the entry gets id 0 and an empty SID.
  g_store->Log.push_back({t ? t->Id : 0, t ? t->Process->UserSid : std::string(), key->Path(),
                          value, kernel});
  std::string kp = Upper(key->Path());
  // The first matching failure wins and stays in the list, so it applies to later reads as well.
  for (auto &f : g_store->Failures) {
    if (f.Key == kp && (f.Value.empty() || f.Value == Upper(value))) {
      *status = f.Status;
      return true;
    }
  }
  return false;
}

std::string CurrentUserHive() {
  std::string sid = Current()->Process->UserSid;
  Key *users = Open("\\Registry\\User", true);
  // A user's hive counts as loaded when its SID key exists under \Registry\User; this lookup must
  // not create it, or .Default would never be chosen for a thread with a SID.
  if (!sid.empty() && Child(users, sid, false)) return "\\Registry\\User\\" + sid;
  return "\\Registry\\User\\.Default";
}

}  // namespace ntsim::detail::reg

namespace ntsim::detail {

void InitRegistry() {
  // The store and its root must exist before the Open calls, which walk from g_store->Root.
  g_store = new Store;
  g_store->Root = std::make_unique<Key>();
  Open("\\Registry\\Machine\\System\\CurrentControlSet\\Services", true);
  Open("\\Registry\\Machine\\System\\CurrentControlSet\\Control", true);
  Open("\\Registry\\Machine\\Software", true);
  Open("\\Registry\\Machine\\Hardware\\DeviceMap", true);
  Open("\\Registry\\User\\.Default", true);
}

void ReleaseRegistry() {
  delete g_store;
  g_store = nullptr;
}

}  // namespace ntsim::detail

namespace {

// An empty base means the path is already absolute, so an unknown location needs a different
// marker, "?", which OpenRelative turns into null. The optional flag is masked off first, as it
// would keep the cases from matching.
std::string BaseOf(ULONG relativeTo) {
  switch (relativeTo & ~ULONG(RTL_REGISTRY_OPTIONAL)) {
    case RTL_REGISTRY_ABSOLUTE: return "";
    case RTL_REGISTRY_SERVICES: return "\\Registry\\Machine\\System\\CurrentControlSet\\Services";
    case RTL_REGISTRY_CONTROL: return "\\Registry\\Machine\\System\\CurrentControlSet\\Control";
    case RTL_REGISTRY_WINDOWS_NT:
      return "\\Registry\\Machine\\Software\\Microsoft\\Windows NT\\CurrentVersion";
    case RTL_REGISTRY_DEVICEMAP: return "\\Registry\\Machine\\Hardware\\DeviceMap";
    case RTL_REGISTRY_USER: return CurrentUserHive();
    default: return "?";
  }
}

Key *OpenRelative(ULONG relativeTo, PCWSTR path) {
  std::string base = BaseOf(relativeTo);
  if (base == "?") return nullptr;
  std::string p = Narrow(path);
  return Open(base.empty() ? p : base + "\\" + p, false);
}

bool IsString(ULONG type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Handles RTL_QUERY_REGISTRY_DIRECT, where entry is the destination itself: a UNICODE_STRING for
// string types, otherwise a plain buffer.
NTSTATUS StoreDirect(PVOID entry, ULONG type, const UCHAR *data, ULONG length) {
  if (IsString(type)) {
    auto *u = static_cast<PUNICODE_STRING>(entry);
    // Length excludes the terminator: "COM1" stored with its zero is 10 bytes, so chars drops from
    // 5 to 4, Length becomes 8 and the buffer needs 10. A REG_MULTI_SZ keeps its closing zeros as
    // part of the data.
    ULONG chars = length / sizeof(WCHAR);
    if (chars && reinterpret_cast<const WCHAR *>(data)[chars - 1] == 0 && type != REG_MULTI_SZ)
      --chars;
    ULONG bytes = chars * sizeof(WCHAR);
    // A null Buffer asks for one to be allocated from paged pool, and it then belongs to the
    // caller. A buffer the caller supplied is only checked for size.
    if (u->Buffer == nullptr) {
      u->Buffer = static_cast<PWSTR>(ExAllocatePoolWithTag(PagedPool, bytes + sizeof(WCHAR), 0x20207452));
      if (u->Buffer == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
      u->MaximumLength = USHORT(bytes + sizeof(WCHAR));
    }
    if (bytes + sizeof(WCHAR) > u->MaximumLength) return STATUS_BUFFER_TOO_SMALL;
    std::memcpy(u->Buffer, data, bytes);
    u->Buffer[chars] = 0;
    u->Length = USHORT(bytes);
    return STATUS_SUCCESS;
  }
  // Only length bytes are written, so a one-byte value leaves the other three bytes of a ULONG
  // destination as they were.
  if (length <= sizeof(ULONG)) {
    std::memcpy(entry, data, length);
    return STATUS_SUCCESS;
  }
  // Longer data: the buffer starts with its size; negative means data only,
  // positive means length and type first.
  LONG size = *static_cast<PLONG>(entry);
  // With 8 bytes of data, a size of -8 is just enough, and the data overwrites the size field
  // itself.
  if (size < 0) {
    if (ULONG(-size) < length) return STATUS_BUFFER_TOO_SMALL;
    std::memcpy(entry, data, length);
    return STATUS_SUCCESS;
  }
  // Here the same 8 bytes need a size of at least 16, for the two ULONGs in front. A size of zero
  // ends up here and fails.
  if (ULONG(size) < length + 2 * sizeof(ULONG)) return STATUS_BUFFER_TOO_SMALL;
  auto *p = static_cast<PULONG>(entry);
  p[0] = length;
  p[1] = type;
  std::memcpy(p + 2, data, length);
  return STATUS_SUCCESS;
}

// Calls the query routine with a copy of the data that has two zero bytes
// after it, so that a string stored without its terminator still ends.
NTSTATUS CallRoutine(PRTL_QUERY_REGISTRY_TABLE entry, const std::string &name, ULONG type,
                     const UCHAR *data, ULONG length, PVOID context) {
  std::vector<WCHAR> wname(name.begin(), name.end());
  wname.push_back(0);
  std::vector<UCHAR> copy(data, data + length);
  copy.push_back(0);
  copy.push_back(0);
  // The length passed is the stored one, without the two added zero bytes. Name and data are local
  // copies, so the routine must not keep pointers to them.
  return entry->QueryRoutine(wname.data(), type, copy.data(), length, context, entry->EntryContext);
}

}  // namespace

extern "C" {

// Walks the table until an entry has neither routine nor name. The first failing status ends the
// walk, and what earlier entries have already stored or reported stays.
NTSTATUS NTAPI RtlQueryRegistryValues(ULONG RelativeTo, PCWSTR Path,
                                      PRTL_QUERY_REGISTRY_TABLE QueryTable, PVOID Context,
                                      PVOID Environment) {
  UNREFERENCED_PARAMETER(Environment);
  RequireIrqlAtMost(PASSIVE_LEVEL, rule::kPassiveOnly);
  Key *top = OpenRelative(RelativeTo, Path);
  if (top == nullptr) return STATUS_OBJECT_NAME_NOT_FOUND;
  Key *key = top;
  for (PRTL_QUERY_REGISTRY_TABLE e = QueryTable; e->QueryRoutine || e->Name; ++e) {
    if (e->Flags & RTL_QUERY_REGISTRY_TOPKEY) key = top;
    if (e->Flags & RTL_QUERY_REGISTRY_SUBKEY) {
      // Subkeys are looked up from top, not from the key selected last, so two subkey entries in a
      // row select siblings. The selected key stays in force for later entries until another
      // subkey or TOPKEY entry.
      Key *sub = Child(top, Narrow(e->Name), false);
      if (sub == nullptr) {
        if (e->Flags & RTL_QUERY_REGISTRY_REQUIRED) return STATUS_OBJECT_NAME_NOT_FOUND;
        continue;
      }
      key = sub;
      if (e->QueryRoutine == nullptr) continue;
    }
    // The routine is called once with no name and no data, and no read is logged.
    if (e->Flags & RTL_QUERY_REGISTRY_NOVALUE) {
      NTSTATUS s = e->QueryRoutine(nullptr, REG_NONE, nullptr, 0, Context, e->EntryContext);
      if (!NT_SUCCESS(s)) return s;
      continue;
    }
    // In a subkey entry Name is the key's name and not a value's, so such an entry with a routine
    // also enumerates.
    if (e->Name == nullptr || (e->Flags & RTL_QUERY_REGISTRY_SUBKEY)) {
      // Every value of the key.
      for (auto &up : key->ValueOrder) {
        auto &[stored, value] = key->Values[up];
        NTSTATUS injected;
        if (ReadFails(key, stored, true, &injected)) return injected;
        NTSTATUS s = CallRoutine(e, stored, value.Type, value.Data.data(), ULONG(value.Data.size()), Context);
        if (!NT_SUCCESS(s)) return s;
      }
      continue;
    }
    std::string name = Narrow(e->Name);
    NTSTATUS injected;
    // Comes before the lookup, so a read of a value that doesn't exist is logged too and can be
    // made to fail.
    if (ReadFails(key, name, true, &injected)) return injected;
    const registry::Value *v = Find(key, name);
    ULONG type;
    const UCHAR *data;
    ULONG length;
    if (v) {
      type = v->Type;
      data = v->Data.data();
      length = ULONG(v->Data.size());
    } else {
      // A required value must really be stored: this check precedes the default, which therefore
      // can't stand in for it.
      if (e->Flags & RTL_QUERY_REGISTRY_REQUIRED) return STATUS_OBJECT_NAME_NOT_FOUND;
      // No default was given, so the entry is skipped and its destination is left untouched.
      if (e->DefaultType == REG_NONE) continue;
      type = e->DefaultType;
      data = static_cast<const UCHAR *>(e->DefaultData);
      length = e->DefaultLength;
      // A string default may leave its length at zero. It is then measured in bytes including the
      // terminator, so L"Mouse" gives 12.
      if (length == 0 && IsString(type) && data) {
        auto *w = reinterpret_cast<const WCHAR *>(data);
        while (w[length / sizeof(WCHAR)]) length += sizeof(WCHAR);
        length += sizeof(WCHAR);
      }
    }
    NTSTATUS s = (e->Flags & RTL_QUERY_REGISTRY_DIRECT)
                     ? StoreDirect(e->EntryContext, type, data, length)
                     : CallRoutine(e, name, type, data, length, Context);
    if (!NT_SUCCESS(s)) return s;
  }
  return STATUS_SUCCESS;
}

// Looks for the key without going through ReadFails, so it leaves no log entry and injected read
// failures don't affect it.
NTSTATUS NTAPI RtlCheckRegistryKey(ULONG RelativeTo, PWSTR Path) {
  RequireIrqlAtMost(PASSIVE_LEVEL, rule::kPassiveOnly);
  return OpenRelative(RelativeTo, Path) ? STATUS_SUCCESS : STATUS_OBJECT_NAME_NOT_FOUND;
}

}  // extern "C"

namespace ntsim::registry {

std::string UserHive(const std::string &sid) { return "\\Registry\\User\\" + sid; }
std::string ServicesKey() { return "\\Registry\\Machine\\System\\CurrentControlSet\\Services"; }

void CreateKey(const std::string &path) { Open(path, true); }
bool KeyExists(const std::string &path) { return Open(path, false) != nullptr; }

// Takes any subkeys along. False means the key wasn't there or is the root.
bool DeleteKey(const std::string &path) {
  Key *k = Open(path, false);
  return k && RemoveKey(k);
}

std::string KeyClass(const std::string &path) {
  Key *k = Open(path, false);
  return k ? k->Class : std::string();
}

bool KeyIsVolatile(const std::string &path) {
  Key *k = Open(path, false);
  return k && k->Volatile;
}

namespace {
// Volatile children are collected first and removed after the loop, since RemoveKey erases from
// the ChildOrder being walked. There is no need to descend into them, because their subtree goes
// with them.
void DropVolatileBelow(Key *key) {
  std::vector<Key *> gone;
  for (auto &up : key->ChildOrder) {
    Key *child = key->Children[up].get();
    if (child->Volatile)
      gone.push_back(child);
    else
      DropVolatileBelow(child);
  }
  for (Key *k : gone) RemoveKey(k);
}
}  // namespace

void DropVolatileKeys() { DropVolatileBelow(g_store->Root.get()); }

// A missing key gives the same empty list as a key without subkeys; KeyExists tells them apart.
std::vector<std::string> SubKeys(const std::string &path) {
  std::vector<std::string> out;
  if (Key *k = Open(path, false))
    for (auto &up : k->ChildOrder) out.push_back(k->Children[up]->Name);
  return out;
}

std::vector<std::string> ValueNames(const std::string &path) {
  std::vector<std::string> out;
  if (Key *k = Open(path, false))
    for (auto &up : k->ValueOrder) out.push_back(k->Values[up].first);
  return out;
}

void SetValue(const std::string &key, const std::string &name, ULONG type, const void *data,
              size_t size) {
  auto *p = static_cast<const UCHAR *>(data);
  Set(Open(key, true), name, {type, std::vector<UCHAR>(p, p + size)});
}

// With terminated false the closing zero is left out of the data, the case for which CallRoutine
// adds its own.
void SetString(const std::string &key, const std::string &name, const std::string &text,
               bool terminated) {
  Set(Open(key, true), name, {REG_SZ, Utf16(text, terminated)});
}

void SetDword(const std::string &key, const std::string &name, ULONG value) {
  SetValue(key, name, REG_DWORD, &value, sizeof value);
}

void SetBinary(const std::string &key, const std::string &name, const std::vector<UCHAR> &bytes) {
  Set(Open(key, true), name, {REG_BINARY, bytes});
}

// Returns a copy, which later changes to the store don't affect.
std::optional<Value> GetValue(const std::string &key, const std::string &name) {
  Key *k = Open(key, false);
  if (k == nullptr) return std::nullopt;
  const Value *v = Find(k, name);
  if (v == nullptr) return std::nullopt;
  return *v;
}

std::optional<std::string> GetString(const std::string &key, const std::string &name) {
  auto v = GetValue(key, name);
  // Other types, REG_EXPAND_SZ among them, give no result, just like a missing value.
  if (!v || v->Type != REG_SZ) return std::nullopt;
  std::string out;
  // Reads whole code units, so an odd last byte is ignored, and stops at the first zero or at the
  // end of the data. Characters outside ASCII become '?'.
  for (size_t i = 0; i + 1 < v->Data.size(); i += 2) {
    WCHAR c = WCHAR(v->Data[i] | (v->Data[i + 1] << 8));
    if (c == 0) break;
    out.push_back(c < 0x80 ? char(c) : '?');
  }
  return out;
}

bool DeleteValue(const std::string &key, const std::string &name) {
  Key *k = Open(key, false);
  return k && Remove(k, name);
}

std::vector<Access> AccessLog() { return g_store->Log; }
void ClearAccessLog() { g_store->Log.clear(); }

void InjectReadFailure(const std::string &key, const std::string &value, NTSTATUS status) {
  // Both names are brought into the form ReadFails compares, so "hklm\software" matches the key
  // whose path is \Registry\Machine\Software. An empty value name covers all values of that key,
  // but not its subkeys.
  g_store->Failures.push_back({Upper(Normalize(key)), Upper(value), status});
}

}  // namespace ntsim::registry
