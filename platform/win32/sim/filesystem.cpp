// The simulated disk: drive C: as a tree of folders and files kept in
// memory for one boot, with case-insensitive paths; files opened by path
// (CreateFileA hands plain paths here), folder searches with wildcards,
// copies, deletions, attributes, the system's folders, the search path and
// short names, and file version resources.
#include <windows.h>
#include <fileapi.h>
#include <sysinfoapi.h>
#include <winver.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "filesim.h"
#include "kernel32.h"

using namespace win32sim;
using namespace win32sim::impl;

namespace {

struct Node {
  std::string Name;  // as made; "C:" for the root
  bool Folder = false;
  std::string Data;
  DWORD Attributes = FILE_ATTRIBUTE_ARCHIVE;
  FILETIME Written{};
  unsigned long long Order = 0;
  std::optional<FileVersionInfo> Version;
};

struct OpenFile {
  std::string Key;
  DWORD Access;
  size_t Position = 0;
};

struct Search {
  std::vector<std::string> Keys;
  size_t Next = 0;
};

struct Fault {
  FileFault Point;
  std::string Key;  // empty: any path
  int Remaining;
  DWORD Error;
};

struct DiskState {
  std::string Mark;
  std::map<std::string, Node> Nodes;  // by upper-case full path without a trailing backslash
  std::map<ULONG, OpenFile> Files;
  std::map<ULONG, Search> Searches;
  std::vector<Fault> Faults;
  std::vector<FileChange> Changes;
  unsigned long long NextOrder = 1;
  ULONG NextFile = 0;
  ULONG NextSearch = 0;
};

// Handles of open files and searches, apart from the kernel's handles.
constexpr ULONG kFileHandleBase = 0x40000000u;
constexpr ULONG kSearchHandleBase = 0x50000000u;
constexpr ULONG kHandleRange = 0x01000000u;

DiskState &D();

FILETIME Now() {
  LARGE_INTEGER t;
  KeQuerySystemTime(&t);
  return {DWORD(t.QuadPart), DWORD(t.QuadPart >> 32)};
}

std::string ParentOf(const std::string &key) {
  size_t slash = key.rfind('\\');
  return slash == std::string::npos ? "" : key.substr(0, slash);
}

std::string ShortName(const std::string &name);

// The full path of `path` as the disk keys it, and its name as written;
// empty for a path outside drive C: or with nothing left after "..".
bool Normalise(const std::string &path, std::string *key, std::string *display) {
  std::string p = path;
  std::replace(p.begin(), p.end(), '/', '\\');
  if (p.size() >= 2 && p[1] == ':') {
    if (toupper(UCHAR(p[0])) != 'C') return false;
    p = p.substr(2);
  }
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= p.size()) {
    size_t end = p.find('\\', i);
    if (end == std::string::npos) end = p.size();
    std::string part = p.substr(i, end - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = end + 1;
  }
  // A short (8.3) name stands for the entry it was made from.
  std::string d = "C:";
  for (auto &part : parts) {
    std::string next = d + "\\" + part;
    if (D().Nodes.count(UpperCase(next)) == 0)
      for (auto &[k, n] : D().Nodes)
        if (ParentOf(k) == UpperCase(d) && ShortName(n.Name) == UpperCase(part)) {
          next = d + "\\" + n.Name;
          break;
        }
    d = next;
  }
  if (display) *display = d;
  if (key) *key = UpperCase(d);
  return true;
}

Node *Find(const std::string &key) {
  auto it = D().Nodes.find(key);
  return it == D().Nodes.end() ? nullptr : &it->second;
}

Node *Lookup(LPCSTR path, std::string *key = nullptr) {
  std::string k;
  if (path == nullptr || !Normalise(path, &k, nullptr)) return nullptr;
  if (key) *key = k;
  return Find(k);
}

void MakeFolders(const std::string &display) {
  std::string key = UpperCase(display);
  if (Find(key)) return;
  std::string parent = ParentOf(display);
  if (!parent.empty()) MakeFolders(parent);
  Node n;
  n.Name = display.substr(display.rfind('\\') + 1);
  n.Folder = true;
  n.Attributes = FILE_ATTRIBUTE_DIRECTORY;
  n.Written = Now();
  n.Order = D().NextOrder++;
  D().Nodes[key] = n;
}

DiskState &D() {
  static DiskState *state = nullptr;
  const std::string &mark = S().Mark;
  if (state == nullptr || state->Mark != mark) {
    delete state;
    state = new DiskState;
    state->Mark = mark;
    Node root;
    root.Name = "C:";
    root.Folder = true;
    root.Attributes = FILE_ATTRIBUTE_DIRECTORY;
    state->Nodes["C:"] = root;
    for (const char *f : {"C:\\WINDOWS\\SYSTEM", "C:\\WINDOWS\\INF", "C:\\WINDOWS\\TEMP",
                          "C:\\WINNT\\system32\\drivers", "C:\\WINNT\\INF", "C:\\WINNT\\TEMP"})
      MakeFolders(f);
  }
  return *state;
}

bool TakeFault(FileFault point, const std::string &key, DWORD *error) {
  auto &faults = D().Faults;
  for (auto it = faults.begin(); it != faults.end(); ++it) {
    if (it->Point != point || (!it->Key.empty() && it->Key != key)) continue;
    if (--it->Remaining > 0) continue;
    *error = it->Error;
    faults.erase(it);
    return true;
  }
  return false;
}

bool FailWith(DWORD error) {
  SetLastError(error);
  return false;
}

// The parent folder of a new entry must exist.
bool ParentReady(const std::string &key) {
  Node *parent = Find(ParentOf(key));
  if (parent == nullptr || !parent->Folder) return FailWith(ERROR_PATH_NOT_FOUND);
  return true;
}

// A file replaced in place keeps its name and its place in the folder.
Node &NewFile(const std::string &key, const std::string &display) {
  Node *old = Find(key);
  Node n;
  n.Name = old ? old->Name : display.substr(display.rfind('\\') + 1);
  n.Order = old ? old->Order : D().NextOrder++;
  n.Written = Now();
  return D().Nodes[key] = n;
}

// '*' any run, '?' any one character, compared without regard to case; "*.*"
// matches every name, as on Windows.
bool Matches(const char *pattern, const char *name) {
  if (std::strcmp(pattern, "*.*") == 0) return true;
  for (; *pattern; ++pattern, ++name) {
    if (*pattern == '*') {
      for (const char *n = name;; ++n) {
        if (Matches(pattern + 1, n)) return true;
        if (*n == 0) return false;
      }
    }
    if (*name == 0) return false;
    if (*pattern != '?' && toupper(UCHAR(*pattern)) != toupper(UCHAR(*name))) return false;
  }
  return *name == 0;
}

std::vector<std::string> ChildrenOf(const std::string &key) {
  std::vector<std::pair<unsigned long long, std::string>> found;
  for (auto &[k, n] : D().Nodes)
    if (k != key && ParentOf(k) == key) found.emplace_back(n.Order, k);
  std::sort(found.begin(), found.end());
  std::vector<std::string> keys;
  for (auto &f : found) keys.push_back(f.second);
  return keys;
}

void Fill(const Node &n, LPWIN32_FIND_DATAA out) {
  std::memset(out, 0, sizeof *out);
  out->dwFileAttributes = n.Attributes;
  out->ftCreationTime = out->ftLastAccessTime = out->ftLastWriteTime = n.Written;
  out->nFileSizeLow = DWORD(n.Data.size());
  std::strncpy(out->cFileName, n.Name.c_str(), MAX_PATH - 1);
}

OpenFile *FileOf(HANDLE h) {
  auto it = D().Files.find(ULONG(ULONG_PTR(h)));
  return it == D().Files.end() ? nullptr : &it->second;
}

std::string SystemFolderFor(PEPROCESS process) {
  return IsWindows9x(process) ? "C:\\WINDOWS\\SYSTEM" : "C:\\WINNT\\system32";
}
std::string WindowsFolderFor(PEPROCESS process) {
  return IsWindows9x(process) ? "C:\\WINDOWS" : "C:\\WINNT";
}

// Copies `s` with its NUL when it fits; else the size it needs, with the NUL.
DWORD CopyOut(const std::string &s, LPSTR buffer, DWORD size) {
  if (buffer == nullptr || size <= s.size()) return DWORD(s.size() + 1);
  std::memcpy(buffer, s.c_str(), s.size() + 1);
  return DWORD(s.size());
}

// An 8.3 name: a longer or blank-holding name becomes its first six
// characters (upper case, blanks dropped), "~1" and at most three
// characters of extension.
std::string ShortName(const std::string &name) {
  size_t dot = name.rfind('.');
  std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  bool fits = base.size() <= 8 && ext.size() <= 3 && name.find(' ') == std::string::npos &&
              std::count(name.begin(), name.end(), '.') <= 1;
  if (fits) return UpperCase(name);
  std::string b;
  for (char c : base)
    if (c != ' ' && c != '.') b += char(toupper(UCHAR(c)));
  std::string e;
  for (char c : ext)
    if (c != ' ') e += char(toupper(UCHAR(c)));
  std::string s = b.substr(0, 6) + "~1";
  if (!e.empty()) s += "." + e.substr(0, 3);
  return s;
}

// The version block: "VS1" and its records {key, value}; a string's value
// holds its NUL, the translation list its DWORDs.
std::string VersionBlock(const FileVersionInfo &info) {
  std::string block = "VS1";
  block += '\0';
  auto add = [&block](const std::string &key, const std::string &value) {
    DWORD k = DWORD(key.size()), v = DWORD(value.size());
    block.append(reinterpret_cast<const char *>(&k), 4).append(key);
    block.append(reinterpret_cast<const char *>(&v), 4).append(value);
    while (block.size() % 4) block += '\0';
  };
  std::string translations;
  for (auto &[language, codePage] : info.Translations) {
    DWORD t = DWORD(language) | (DWORD(codePage) << 16);
    translations.append(reinterpret_cast<const char *>(&t), 4);
  }
  add("\\VARFILEINFO\\TRANSLATION", translations);
  char prefix[32];
  for (auto &[translation, strings] : info.Strings)
    for (auto &[name, value] : strings) {
      std::snprintf(prefix, sizeof prefix, "\\STRINGFILEINFO\\%04X%04X\\", translation.first,
                    translation.second);
      add(prefix + UpperCase(name), value + std::string(1, '\0'));
    }
  return block.append(4, '\0');
}

}  // namespace

namespace win32sim {

void PutFile(const std::string &path, const std::string &data, DWORD attributes) {
  std::string key, display;
  if (!Normalise(path, &key, &display)) return;
  MakeFolders(ParentOf(display));
  Node &n = NewFile(key, display);
  n.Data = data;
  n.Attributes = attributes;
}

void MakeFolder(const std::string &path) {
  std::string display;
  if (Normalise(path, nullptr, &display)) MakeFolders(display);
}

std::optional<std::string> FileData(const std::string &path) {
  Node *n = Lookup(path.c_str());
  if (n == nullptr || n->Folder) return std::nullopt;
  return n->Data;
}

bool FileExists(const std::string &path) {
  Node *n = Lookup(path.c_str());
  return n && !n->Folder;
}

bool FolderExists(const std::string &path) {
  Node *n = Lookup(path.c_str());
  return n && n->Folder;
}

std::optional<DWORD> FileAttributes(const std::string &path) {
  Node *n = Lookup(path.c_str());
  if (n == nullptr) return std::nullopt;
  return n->Attributes;
}

std::vector<std::string> FolderEntries(const std::string &path) {
  std::string key;
  std::vector<std::string> names;
  if (Lookup(path.c_str(), &key) == nullptr) return names;
  for (auto &k : ChildrenOf(key)) names.push_back(D().Nodes[k].Name);
  return names;
}

void RemoveFromDisk(const std::string &path) {
  std::string key;
  if (Lookup(path.c_str(), &key) == nullptr) return;
  for (auto it = D().Nodes.begin(); it != D().Nodes.end();)
    if (it->first == key || it->first.rfind(key + "\\", 0) == 0)
      it = D().Nodes.erase(it);
    else
      ++it;
}

void SetFileTime(const std::string &path, const FILETIME &written) {
  if (Node *n = Lookup(path.c_str())) n->Written = written;
}

void SetFileVersion(const std::string &path, const FileVersionInfo &info) {
  if (Node *n = Lookup(path.c_str())) n->Version = info;
}

FileVersionInfo EnglishVersion(const std::map<std::string, std::string> &strings) {
  FileVersionInfo info;
  info.Translations = {{0x0409, 0x04B0}};
  info.Strings[{0x0409, 0x04B0}] = strings;
  return info;
}

void FailFileCall(FileFault point, const std::string &path, int nth, DWORD error) {
  std::string key;
  if (!path.empty()) Normalise(path, &key, nullptr);
  D().Faults.push_back({point, key, nth, error});
}

void ClearFileFaults() { D().Faults.clear(); }

std::vector<FileChange> FileChanges() { return D().Changes; }

}  // namespace win32sim

namespace win32sim::impl {

bool IsDiskPath(const std::string &name) {
  return name.rfind("\\\\", 0) != 0;
}

HANDLE OpenDiskFile(LPCSTR lpFileName, DWORD access, DWORD disposition) {
  std::string key, display;
  if (!Normalise(lpFileName, &key, &display)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  DWORD error;
  if (TakeFault(FileFault::Open, key, &error)) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  Node *n = Find(key);
  if (n && n->Folder) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  bool writes = access & (GENERIC_WRITE | GENERIC_ALL);
  if (n && writes && (n->Attributes & FILE_ATTRIBUTE_READONLY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  bool existed = n != nullptr;
  switch (disposition) {
    case CREATE_NEW:
      if (existed) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
      }
      [[fallthrough]];
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
      if (!existed) {
        if (!ParentReady(key)) return INVALID_HANDLE_VALUE;
        NewFile(key, display);
      } else if (disposition == CREATE_ALWAYS) {
        n->Data.clear();
        n->Written = Now();
      }
      break;
    case OPEN_EXISTING:
    case TRUNCATE_EXISTING:
      if (!existed) {
        SetLastError(Find(ParentOf(key)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
      }
      if (disposition == TRUNCATE_EXISTING) n->Data.clear();
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  ULONG value = kFileHandleBase + 4 * (++D().NextFile);
  D().Files[value] = {key, access, 0};
  SetLastError((disposition == OPEN_ALWAYS || disposition == CREATE_ALWAYS) && existed
                   ? ERROR_ALREADY_EXISTS
                   : ERROR_SUCCESS);
  return reinterpret_cast<HANDLE>(ULONG_PTR(value));
}

bool CloseDiskHandle(HANDLE h) {
  ULONG value = ULONG(ULONG_PTR(h));
  if (value >= kFileHandleBase && value < kFileHandleBase + kHandleRange)
    return D().Files.erase(value) > 0;
  return false;
}

}  // namespace win32sim::impl

extern "C" {

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
  UNREFERENCED_PARAMETER(lpOverlapped);
  OpenFile *f = FileOf(hFile);
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  if (f == nullptr || !(f->Access & (GENERIC_READ | GENERIC_ALL))) {
    SetLastError(f ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Node *n = Find(f->Key);
  if (n == nullptr) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  size_t take = f->Position >= n->Data.size()
                    ? 0
                    : std::min<size_t>(nNumberOfBytesToRead, n->Data.size() - f->Position);
  std::memcpy(lpBuffer, n->Data.data() + f->Position, take);
  f->Position += take;
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = DWORD(take);
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  UNREFERENCED_PARAMETER(lpOverlapped);
  OpenFile *f = FileOf(hFile);
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  if (f == nullptr || !(f->Access & (GENERIC_WRITE | GENERIC_ALL))) {
    SetLastError(f ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Node *n = Find(f->Key);
  DWORD error;
  if (n == nullptr || TakeFault(FileFault::Write, f->Key, &error)) {
    SetLastError(n ? error : ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (n->Data.size() < f->Position) n->Data.resize(f->Position, '\0');
  n->Data.replace(f->Position, std::min<size_t>(nNumberOfBytesToWrite, n->Data.size() - f->Position),
                  static_cast<const char *>(lpBuffer), nNumberOfBytesToWrite);
  f->Position += nNumberOfBytesToWrite;
  n->Written = Now();
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = nNumberOfBytesToWrite;
  return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                            DWORD dwMoveMethod) {
  OpenFile *f = FileOf(hFile);
  Node *n = f ? Find(f->Key) : nullptr;
  if (n == nullptr || dwMoveMethod > FILE_END) {
    SetLastError(n ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  long long base = dwMoveMethod == FILE_BEGIN ? 0
                   : dwMoveMethod == FILE_CURRENT ? (long long)f->Position
                                                  : (long long)n->Data.size();
  long long distance = lDistanceToMove;
  if (lpDistanceToMoveHigh) distance |= (long long)(*lpDistanceToMoveHigh) << 32;
  if (base + distance < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  f->Position = size_t(base + distance);
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = 0;
  SetLastError(ERROR_SUCCESS);
  return DWORD(f->Position);
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  OpenFile *f = FileOf(hFile);
  Node *n = f ? Find(f->Key) : nullptr;
  if (n == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  if (lpFileSizeHigh) *lpFileSizeHigh = 0;
  return DWORD(n->Data.size());
}

BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                        LPFILETIME lpLastWriteTime) {
  OpenFile *f = FileOf(hFile);
  Node *n = f ? Find(f->Key) : nullptr;
  if (n == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  for (LPFILETIME t : {lpCreationTime, lpLastAccessTime, lpLastWriteTime})
    if (t) *t = n->Written;
  return TRUE;
}

HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
  std::string key, display;
  if (lpFileName == nullptr || lpFindFileData == nullptr ||
      !Normalise(lpFileName, &key, &display)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  DWORD error;
  if (TakeFault(FileFault::FindFirst, key, &error)) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  std::string folder = ParentOf(key);
  std::string pattern = display.substr(display.rfind('\\') + 1);
  Node *parent = Find(folder);
  if (parent == nullptr || !parent->Folder || key == "C:") {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  Search s;
  for (auto &k : ChildrenOf(folder))
    if (Matches(pattern.c_str(), D().Nodes[k].Name.c_str())) s.Keys.push_back(k);
  if (s.Keys.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  Fill(D().Nodes[s.Keys[0]], lpFindFileData);
  s.Next = 1;
  ULONG value = kSearchHandleBase + 4 * (++D().NextSearch);
  D().Searches[value] = s;
  return reinterpret_cast<HANDLE>(ULONG_PTR(value));
}

BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
  auto it = D().Searches.find(ULONG(ULONG_PTR(hFindFile)));
  if (it == D().Searches.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Search &s = it->second;
  // Entries deleted since the search began are passed over.
  while (s.Next < s.Keys.size() && Find(s.Keys[s.Next]) == nullptr) ++s.Next;
  if (s.Next >= s.Keys.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  Fill(D().Nodes[s.Keys[s.Next++]], lpFindFileData);
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
  if (D().Searches.erase(ULONG(ULONG_PTR(hFindFile))) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
  std::string from, to, display;
  Node *source = Lookup(lpExistingFileName, &from);
  if (source == nullptr || source->Folder) return FailWith(ERROR_FILE_NOT_FOUND);
  if (lpNewFileName == nullptr || !Normalise(lpNewFileName, &to, &display))
    return FailWith(ERROR_PATH_NOT_FOUND);
  DWORD error;
  if (TakeFault(FileFault::CopyFile, to, &error)) return FailWith(error);
  Node *target = Find(to);
  if (target && bFailIfExists) return FailWith(ERROR_FILE_EXISTS);
  if (target && (target->Folder || (target->Attributes & FILE_ATTRIBUTE_READONLY)))
    return FailWith(ERROR_ACCESS_DENIED);
  if (to == from) return FailWith(ERROR_SHARING_VIOLATION);
  if (!ParentReady(to)) return FALSE;
  Node copy = *Find(from);
  Node &n = NewFile(to, display);
  n.Data = copy.Data;
  n.Attributes = copy.Attributes | FILE_ATTRIBUTE_ARCHIVE;
  n.Written = copy.Written;
  n.Version = copy.Version;
  D().Changes.push_back({"copy", lpExistingFileName, lpNewFileName});
  return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
  std::string key;
  Node *n = Lookup(lpFileName, &key);
  DWORD error;
  if (n == nullptr) return FailWith(ERROR_FILE_NOT_FOUND);
  if (TakeFault(FileFault::DeleteFile, key, &error)) return FailWith(error);
  if (n->Folder || (n->Attributes & FILE_ATTRIBUTE_READONLY)) return FailWith(ERROR_ACCESS_DENIED);
  D().Nodes.erase(key);
  D().Changes.push_back({"delete", lpFileName, ""});
  return TRUE;
}

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  UNREFERENCED_PARAMETER(lpSecurityAttributes);
  std::string key, display;
  if (lpPathName == nullptr || !Normalise(lpPathName, &key, &display))
    return FailWith(ERROR_PATH_NOT_FOUND);
  DWORD error;
  if (TakeFault(FileFault::CreateDirectory, key, &error)) return FailWith(error);
  if (Find(key)) return FailWith(ERROR_ALREADY_EXISTS);
  if (!ParentReady(key)) return FALSE;
  MakeFolders(display);
  return TRUE;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName) {
  std::string key;
  Node *n = Lookup(lpPathName, &key);
  if (n == nullptr) return FailWith(ERROR_FILE_NOT_FOUND);
  if (!n->Folder || key == "C:") return FailWith(ERROR_DIRECTORY);
  DWORD error;
  if (TakeFault(FileFault::RemoveDirectory, key, &error)) return FailWith(error);
  if (!ChildrenOf(key).empty()) return FailWith(ERROR_DIR_NOT_EMPTY);
  D().Nodes.erase(key);
  return TRUE;
}

BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
  std::string key;
  Node *n = Lookup(lpFileName, &key);
  if (n == nullptr) return FailWith(ERROR_FILE_NOT_FOUND);
  DWORD error;
  if (TakeFault(FileFault::SetAttributes, key, &error)) return FailWith(error);
  DWORD kept = dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                   FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                   FILE_ATTRIBUTE_TEMPORARY);
  if (n->Folder) kept |= FILE_ATTRIBUTE_DIRECTORY;
  n->Attributes = kept ? kept : FILE_ATTRIBUTE_NORMAL;
  return TRUE;
}

// TMP, else TEMP, else the Windows folder; with a trailing backslash.
DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
  DWORD error;
  if (TakeFault(FileFault::TempPath, "", &error)) {
    SetLastError(error);
    return 0;
  }
  char value[MAX_PATH];
  std::string path;
  for (const char *name : {"TMP", "TEMP"}) {
    DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    if (n > 0 && n < sizeof value) {
      path = value;
      break;
    }
  }
  if (path.empty()) path = WindowsFolderFor(PsGetCurrentProcess());
  if (path.back() != '\\') path += '\\';
  return CopyOut(path, lpBuffer, nBufferLength);
}

UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) {
  return UINT(CopyOut(SystemFolderFor(PsGetCurrentProcess()), lpBuffer, uSize));
}

// With no path given: the system folder, the Windows folder, then PATH.
DWORD WINAPI SearchPathA(LPCSTR lpPath, LPCSTR lpFileName, LPCSTR lpExtension,
                         DWORD nBufferLength, LPSTR lpBuffer, LPSTR *lpFilePart) {
  if (lpFileName == nullptr) return FailWith(ERROR_INVALID_PARAMETER), 0;
  std::string name = lpFileName;
  if (lpExtension && !HasExtension(FileNameOf(name))) name += lpExtension;
  std::vector<std::string> folders;
  auto split = [&folders](const std::string &list) {
    size_t i = 0;
    while (i <= list.size()) {
      size_t end = list.find(';', i);
      if (end == std::string::npos) end = list.size();
      if (end > i) folders.push_back(list.substr(i, end - i));
      i = end + 1;
    }
  };
  if (lpPath) {
    split(lpPath);
  } else {
    PEPROCESS process = PsGetCurrentProcess();
    folders = {SystemFolderFor(process), WindowsFolderFor(process)};
    char path[1024];
    DWORD n = GetEnvironmentVariableA("PATH", path, sizeof path);
    if (n > 0 && n < sizeof path) split(path);
  }
  for (auto &folder : folders) {
    std::string key, display;
    std::string full = folder.back() == '\\' ? folder + name : folder + "\\" + name;
    if (!Normalise(full, &key, &display)) continue;
    Node *n = Find(key);
    if (n == nullptr || n->Folder) continue;
    std::string found = ParentOf(display) + "\\" + n->Name;
    DWORD r = CopyOut(found, lpBuffer, nBufferLength);
    if (lpFilePart && r == found.size()) *lpFilePart = lpBuffer + found.rfind('\\') + 1;
    return r;
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return 0;
}

DWORD WINAPI GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer) {
  std::string key, display;
  if (lpszLongPath == nullptr || !Normalise(lpszLongPath, &key, &display) || Find(key) == nullptr) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  std::string out = "C:";
  std::string walked = "C:";
  size_t i = 3;
  while (i <= display.size() && display.size() > 2) {
    size_t end = display.find('\\', i);
    if (end == std::string::npos) end = display.size();
    walked += "\\" + display.substr(i, end - i);
    out += "\\" + ShortName(Find(UpperCase(walked))->Name);
    i = end + 1;
  }
  if (out == "C:") out = "C:\\";
  return CopyOut(out, lpszShortPath, cchBuffer);
}

DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
  if (lpdwHandle) *lpdwHandle = 0;
  Node *n = Lookup(lptstrFilename);
  if (n == nullptr || n->Folder) return FailWith(ERROR_FILE_NOT_FOUND), 0;
  if (!n->Version) return FailWith(ERROR_RESOURCE_TYPE_NOT_FOUND), 0;
  return DWORD(VersionBlock(*n->Version).size());
}

BOOL WINAPI GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen,
                                LPVOID lpData) {
  UNREFERENCED_PARAMETER(dwHandle);
  Node *n = Lookup(lptstrFilename);
  if (n == nullptr || n->Folder) return FailWith(ERROR_FILE_NOT_FOUND);
  if (!n->Version) return FailWith(ERROR_RESOURCE_TYPE_NOT_FOUND);
  std::string block = VersionBlock(*n->Version);
  if (lpData == nullptr || dwLen < block.size()) return FailWith(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(lpData, block.data(), block.size());
  return TRUE;
}

BOOL WINAPI VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID *lplpBuffer, PUINT puLen) {
  const char *p = static_cast<const char *>(pBlock);
  if (p == nullptr || lpSubBlock == nullptr || std::memcmp(p, "VS1", 4) != 0)
    return FailWith(ERROR_RESOURCE_TYPE_NOT_FOUND);
  std::string wanted = UpperCase(lpSubBlock);
  // The block holds no size: the records end at the first empty key.
  for (size_t at = 4;;) {
    DWORD k, v;
    std::memcpy(&k, p + at, 4);
    if (k == 0 || k > 4096) break;
    std::string key(p + at + 4, k);
    std::memcpy(&v, p + at + 4 + k, 4);
    const char *value = p + at + 8 + k;
    if (key == wanted) {
      *lplpBuffer = const_cast<char *>(value);
      // Strings are counted in characters with their NUL, the rest in bytes.
      *puLen = UINT(v);
      return v > 0 ? TRUE : FailWith(ERROR_RESOURCE_TYPE_NOT_FOUND);
    }
    at += 8 + k + v;
    while (at % 4) ++at;
  }
  return FailWith(ERROR_RESOURCE_NAME_NOT_FOUND);
}

}  // extern "C"
