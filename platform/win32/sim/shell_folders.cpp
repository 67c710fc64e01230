// The shell's namespace: the special folders with their paths for the
// caller's Windows version, and item-identifier lists, the shell's own
// form of a place (see shell.h), which it hands out from its allocator.
#include <cstring>

#include "kernel32.h"
#include "shell.h"

using namespace win32sim;
using namespace win32sim::impl;

namespace {

// Where a folder lies: under the user's profile, under the profile all
// users share, under the Windows folder, or at a fixed place; or outside
// the file system.
enum class Base { Profile, AllUsers, Windows, Fixed, None };
struct Folder {
  int Csidl;
  Base Under;
  const char *Nt5;  // below the base, on Windows 2000
  const char *Nt4;  // on NT 4, where it differs (null: as on Windows 2000)
  const char *Win9x;  // on Windows 9x, below the Windows folder; null: none there
};

const Folder kFolders[] = {
    {CSIDL_DESKTOP, Base::Profile, "Desktop", nullptr, "Desktop"},
    {CSIDL_INTERNET, Base::None, nullptr, nullptr, nullptr},
    {CSIDL_PROGRAMS, Base::Profile, "Start Menu\\Programs", nullptr, "Start Menu\\Programs"},
    {CSIDL_CONTROLS, Base::None, nullptr, nullptr, nullptr},
    {CSIDL_PRINTERS, Base::None, nullptr, nullptr, nullptr},
    {CSIDL_PERSONAL, Base::Profile, "My Documents", "Personal", "..\\My Documents"},
    {CSIDL_FAVORITES, Base::Profile, "Favorites", nullptr, "Favorites"},
    {CSIDL_STARTUP, Base::Profile, "Start Menu\\Programs\\Startup", nullptr, "Start Menu\\Programs\\StartUp"},
    {CSIDL_RECENT, Base::Profile, "Recent", nullptr, "Recent"},
    {CSIDL_SENDTO, Base::Profile, "SendTo", nullptr, "SendTo"},
    {CSIDL_BITBUCKET, Base::None, nullptr, nullptr, nullptr},
    {CSIDL_STARTMENU, Base::Profile, "Start Menu", nullptr, "Start Menu"},
    {CSIDL_DESKTOPDIRECTORY, Base::Profile, "Desktop", nullptr, "Desktop"},
    {CSIDL_DRIVES, Base::None, nullptr, nullptr, nullptr},
    {CSIDL_NETWORK, Base::None, nullptr, nullptr, nullptr},
    {CSIDL_NETHOOD, Base::Profile, "NetHood", nullptr, "NetHood"},
    {CSIDL_FONTS, Base::Windows, "Fonts", nullptr, "Fonts"},
    {CSIDL_TEMPLATES, Base::Profile, "Templates", nullptr, "ShellNew"},
    {CSIDL_COMMON_STARTMENU, Base::AllUsers, "Start Menu", nullptr, nullptr},
    {CSIDL_COMMON_PROGRAMS, Base::AllUsers, "Start Menu\\Programs", nullptr, nullptr},
    {CSIDL_COMMON_STARTUP, Base::AllUsers, "Start Menu\\Programs\\Startup", nullptr, nullptr},
    {CSIDL_COMMON_DESKTOPDIRECTORY, Base::AllUsers, "Desktop", nullptr, nullptr},
    {CSIDL_APPDATA, Base::Profile, "Application Data", nullptr, "Application Data"},
    {CSIDL_PRINTHOOD, Base::Profile, "PrintHood", nullptr, "PrintHood"},
    {CSIDL_COMMON_FAVORITES, Base::AllUsers, "Favorites", nullptr, nullptr},
    {CSIDL_INTERNET_CACHE, Base::Profile, "Local Settings\\Temporary Internet Files",
     "Temporary Internet Files", "Temporary Internet Files"},
    {CSIDL_COOKIES, Base::Profile, "Cookies", nullptr, "Cookies"},
    {CSIDL_HISTORY, Base::Profile, "Local Settings\\History", "History", "History"},
    {CSIDL_WINDOWS, Base::Windows, "", nullptr, ""},
    {CSIDL_SYSTEM, Base::Windows, "system32", nullptr, "SYSTEM"},
    {CSIDL_PROGRAM_FILES, Base::Fixed, "C:\\Program Files", nullptr, "C:\\Program Files"},
};

const Folder *FolderEntry(int csidl) {
  for (const Folder &f : kFolders)
    if (f.Csidl == csidl) return &f;
  return nullptr;
}

std::string Join(const std::string &base, const std::string &below) {
  if (below.empty()) return base;
  // "..\" climbs out of the base, as Windows 9x keeps My Documents beside Windows.
  if (below.rfind("..\\", 0) == 0) return base.substr(0, base.find_last_of('\\')) + below.substr(2);
  return base + "\\" + below;
}

// The folder's path for `process`: nothing when the folder does not exist
// there, an empty path when it is outside the file system.
std::optional<std::string> DefaultPath(PEPROCESS process, const Folder &f) {
  if (f.Under == Base::None) return std::string();
  Version v = VersionOf(process);
  bool nine = v.PlatformId == VER_PLATFORM_WIN32_WINDOWS;
  if (nine) {
    if (f.Win9x == nullptr) return std::nullopt;
    if (f.Under == Base::Fixed) return std::string(f.Win9x);
    return Join("C:\\WINDOWS", f.Win9x);
  }
  const char *below = (v.Major < 5 && f.Nt4) ? f.Nt4 : f.Nt5;
  if (f.Under == Base::Fixed) return std::string(below);
  if (f.Under == Base::Windows) return Join("C:\\WINNT", below);
  std::string profiles = v.Major < 5 ? "C:\\WINNT\\Profiles" : "C:\\Documents and Settings";
  if (f.Under == Base::AllUsers) return Join(profiles + "\\All Users", below);
  // The user's own profile: %USERPROFILE% when the process has it.
  std::string profile = profiles + "\\User";
  for (auto &[name, value] : VariablesOf(process))
    if (UpperCase(name) == "USERPROFILE") profile = value;
  return Join(profile, below);
}

void AppendItem(std::vector<BYTE> &list, BYTE kind, const void *data, size_t size) {
  USHORT cb = USHORT(2 + 1 + size);
  list.push_back(BYTE(cb & 0xFF));
  list.push_back(BYTE(cb >> 8));
  list.push_back(kind);
  const BYTE *bytes = static_cast<const BYTE *>(data);
  list.insert(list.end(), bytes, bytes + size);
}

void Terminate(std::vector<BYTE> &list) {
  list.push_back(0);
  list.push_back(0);
}

std::vector<BYTE> VirtualList(int csidl) {
  std::vector<BYTE> list;
  DWORD value = DWORD(csidl);
  AppendItem(list, kItemVirtual, &value, sizeof value);
  Terminate(list);
  return list;
}

// The list's items: (kind, bytes after the kind).
std::vector<std::pair<BYTE, std::string>> ItemsOf(const std::vector<BYTE> &list) {
  std::vector<std::pair<BYTE, std::string>> items;
  size_t at = 0;
  while (at + 2 <= list.size()) {
    USHORT cb = USHORT(list[at] | list[at + 1] << 8);
    if (cb == 0) break;
    if (cb < 3 || at + cb > list.size()) return {};
    items.emplace_back(list[at + 2], std::string(reinterpret_cast<const char *>(&list[at + 3]), cb - 3));
    at += cb;
  }
  return items;
}

// A list for `process` from its folder's path; nothing for a folder that
// does not exist there.
std::optional<std::vector<BYTE>> FolderList(PEPROCESS process, int csidl) {
  const Folder *f = FolderEntry(csidl);
  if (f == nullptr) return std::nullopt;
  std::optional<std::string> path;
  auto set = Sh().FolderPaths.find(csidl);
  if (set != Sh().FolderPaths.end())
    path = set->second;
  else
    path = DefaultPath(process, *f);
  if (!path) return std::nullopt;
  // The desktop is the namespace's root: the empty list.
  if (csidl == CSIDL_DESKTOP) {
    std::vector<BYTE> list;
    Terminate(list);
    return list;
  }
  if (path->empty()) return VirtualList(csidl);
  return IdListForPath(*path);
}

}  // namespace

namespace win32sim::impl {

std::optional<std::vector<BYTE>> ReadIdList(const void *list, size_t limit) {
  const BYTE *bytes = static_cast<const BYTE *>(list);
  size_t at = 0;
  for (;;) {
    if (at + 2 > limit) return std::nullopt;
    USHORT cb = USHORT(bytes[at] | bytes[at + 1] << 8);
    if (cb == 0) return std::vector<BYTE>(bytes, bytes + at + 2);
    if (cb < 2) return std::nullopt;
    at += cb;
  }
}

std::string PathOfList(const std::vector<BYTE> &list) {
  auto items = ItemsOf(list);
  if (items.empty()) {
    // The empty list is the desktop, whose folder is the user's.
    if (list.size() == 2 && list[0] == 0 && list[1] == 0) {
      auto desktop = FolderList(PsGetCurrentProcess(), CSIDL_DESKTOPDIRECTORY);
      return desktop ? PathOfList(*desktop) : "";
    }
    return "";
  }
  std::string path;
  for (auto &[kind, name] : items) {
    if (kind != kItemPath) return "";
    if (!path.empty() && path.back() != '\\') path += '\\';
    path += name;
  }
  // A drive alone is its root folder.
  if (path.size() == 2 && path[1] == ':') path += '\\';
  return path;
}

}  // namespace win32sim::impl

namespace win32sim {

void SetSpecialFolderPath(int csidl, const std::string &path) { Sh().FolderPaths[csidl] = path; }
void ClearSpecialFolderPaths() { Sh().FolderPaths.clear(); }

std::optional<std::string> SpecialFolderPath(PEPROCESS process, int csidl) {
  auto list = FolderList(process, csidl);
  if (!list) return std::nullopt;
  ntsim::ScopedProcess as(process);
  return PathOfList(*list);
}

std::vector<BYTE> IdListForPath(const std::string &path) {
  std::vector<BYTE> list;
  size_t at = 0;
  std::string head;
  if (path.rfind("\\\\", 0) == 0) {
    // A share: "\\server\share" is one item.
    size_t server = path.find_first_of("\\/", 2);
    size_t share = server == std::string::npos ? std::string::npos : path.find_first_of("\\/", server + 1);
    head = path.substr(0, share);
    at = share == std::string::npos ? path.size() : share + 1;
  } else if (path.size() >= 2 && path[1] == ':') {
    head = path.substr(0, 2);
    at = path.size() > 2 ? 3 : 2;
  }
  if (!head.empty()) AppendItem(list, kItemPath, head.data(), head.size());
  while (at < path.size()) {
    size_t end = path.find_first_of("\\/", at);
    if (end == std::string::npos) end = path.size();
    if (end > at) AppendItem(list, kItemPath, path.data() + at, end - at);
    at = end + 1;
  }
  Terminate(list);
  return list;
}

std::vector<BYTE> IdListForFolder(PEPROCESS process, int csidl) {
  auto list = FolderList(process, csidl);
  return list ? *list : std::vector<BYTE>();
}

std::string PathOfIdList(const std::vector<BYTE> &list) { return PathOfList(list); }

}  // namespace win32sim

extern "C" {

HRESULT WINAPI SHGetSpecialFolderLocation(HWND hwndOwner, int nFolder, LPITEMIDLIST *ppidl) {
  UNREFERENCED_PARAMETER(hwndOwner);
  if (ppidl == nullptr) return E_INVALIDARG;
  *ppidl = nullptr;
  auto list = FolderList(PsGetCurrentProcess(), nFolder);
  if (!list) return E_INVALIDARG;
  void *block = ShellAlloc(list->size());
  if (block == nullptr) return E_OUTOFMEMORY;
  std::memcpy(block, list->data(), list->size());
  *ppidl = static_cast<LPITEMIDLIST>(block);
  return S_OK;
}

BOOL WINAPI SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR pszPath) {
  if (pszPath == nullptr) return FALSE;
  pszPath[0] = 0;
  if (pidl == nullptr) return FALSE;
  // A block of the allocator is read no further than its end.
  auto size = ShellBlockSize(pidl);
  auto list = ReadIdList(pidl, size ? *size : 0x10000);
  if (!list) {
    ntsim::detail::Violate(rule::kShellIdListMalformed, "SHGetPathFromIDListA");
    return FALSE;
  }
  std::string path = PathOfList(*list);
  if (path.empty() || path.size() >= MAX_PATH) return FALSE;
  std::memcpy(pszPath, path.c_str(), path.size() + 1);
  return TRUE;
}

}  // extern "C"
