// The environment of each process and kernel32's calls on it. Names are
// compared without case and kept in order of their names, as Windows keeps
// the block; a process that no program started begins with a default set
// for its version.
#include <algorithm>
#include <cstring>

#include "kernel32.h"

using namespace win32sim;
using namespace win32sim::impl;

namespace {

Environment DefaultEnvironment(PEPROCESS process) {
  Version v = VersionOf(process);
  if (v.PlatformId == VER_PLATFORM_WIN32_WINDOWS) {
    return {{"COMSPEC", "C:\\WINDOWS\\COMMAND.COM"},
            {"PATH", "C:\\WINDOWS;C:\\WINDOWS\\COMMAND"},
            {"PROMPT", "$p$g"},
            {"TEMP", "C:\\WINDOWS\\TEMP"},
            {"TMP", "C:\\WINDOWS\\TEMP"},
            {"winbootdir", "C:\\WINDOWS"},
            {"windir", "C:\\WINDOWS"}};
  }
  // Entries stand in order of their upper-case names, which Set relies on when it inserts.
  // Position 4 below lies between PATHEXT and SystemDrive, where PROGRAMFILES sorts; an entry
  // added before it must shift that number.
  Environment env = {{"ComSpec", "C:\\WINNT\\system32\\cmd.exe"},
                     {"OS", "Windows_NT"},
                     {"Path", "C:\\WINNT\\system32;C:\\WINNT"},
                     {"PATHEXT", ".COM;.EXE;.BAT;.CMD"},
                     {"SystemDrive", "C:"},
                     {"SystemRoot", "C:\\WINNT"},
                     {"TEMP", "C:\\WINNT\\TEMP"},
                     {"TMP", "C:\\WINNT\\TEMP"},
                     {"windir", "C:\\WINNT"}};
  // %ProgramFiles% came with Windows 2000.
  if (v.Major >= 5) env.insert(env.begin() + 4, {"ProgramFiles", "C:\\Program Files"});
  return env;
}

bool SameName(const std::string &a, const std::string &b) { return UpperCase(a) == UpperCase(b); }

// The pointer leads into the environment itself and holds only until the environment is next
// changed.
const std::string *Find(const Environment &env, const std::string &name) {
  for (auto &v : env)
    if (SameName(v.first, name)) return &v.second;
  return nullptr;
}

void Set(Environment &env, const std::string &name, const std::string *value) {
  auto same =
      std::find_if(env.begin(), env.end(), [&](auto &v) { return SameName(v.first, name); });
  // An existing entry keeps its place and its spelling: setting "PATH" where "Path" is stored
  // changes the value and leaves the name "Path". A null value removes the entry.
  if (same != env.end()) {
    if (value)
      same->second = *value;
    else
      env.erase(same);
    return;
  }
  if (value == nullptr) return;
  // The new entry goes before the first greater name, or at the end if there is none. This keeps
  // the order only if the list was already sorted.
  auto after = std::find_if(env.begin(), env.end(),
                            [&](auto &v) { return UpperCase(v.first) > UpperCase(name); });
  env.insert(after, {name, *value});
}

// "%NAME%" becomes the value; an unknown name, and a lone '%', stay as written.
std::string Expand(const Environment &env, const std::string &source) {
  std::string out;
  size_t i = 0;
  // Each turn handles one pair of percent signs. For "a%b%c" the signs are at 1 and 3: "a" is
  // copied, then the value of b or "%b%" unchanged, and i becomes 4, leaving "c" for the return.
  while (i < source.size()) {
    size_t open = source.find('%', i);
    if (open == std::string::npos) break;
    size_t close = source.find('%', open + 1);
    if (close == std::string::npos) break;
    out += source.substr(i, open - i);
    std::string name = source.substr(open + 1, close - open - 1);
    // "%%" encloses an empty name, which is not looked up, so both signs stay.
    const std::string *value = name.empty() ? nullptr : Find(env, name);
    out += value ? *value : source.substr(open, close - open + 1);
    i = close + 1;
  }
  return out + source.substr(std::min(i, source.size()));
}

}  // namespace

namespace win32sim::impl {

Environment &VariablesOf(PEPROCESS process) {
  ProcessData &d = DataOf(process);
  // The defaults are made on first use. A flag decides this, not an empty list, so a process given
  // an empty environment keeps it.
  if (!d.HasEnvironment) {
    d.Variables = DefaultEnvironment(process);
    d.HasEnvironment = true;
  }
  return d.Variables;
}

void InheritEnvironment(PEPROCESS child, const Environment &variables) {
  ProcessData &d = DataOf(child);
  // The child gets its own copy, so later changes on either side do not reach the other. Setting
  // the flag keeps VariablesOf from replacing it with the defaults.
  d.Variables = variables;
  d.HasEnvironment = true;
}

}  // namespace win32sim::impl

namespace win32sim {

void SetEnvironment(PEPROCESS process, const Environment &variables) {
  InheritEnvironment(process, variables);
}

Environment EnvironmentOf(PEPROCESS process) { return VariablesOf(process); }

}  // namespace win32sim

extern "C" {

DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize) {
  if (lpSrc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string expanded = Expand(VariablesOf(PsGetCurrentProcess()), lpSrc);
  // The count includes the terminator and is returned whether or not the text fitted. With TEMP as
  // C:\WINNT\TEMP, "%TEMP%\a" expands to 15 characters and returns 16; a buffer of 8 receives
  // "C:\WINN" and a zero.
  DWORD needed = DWORD(expanded.size() + 1);
  // Too small a buffer gets what fits, terminated; the size needed tells.
  if (lpDst && nSize > 0) {
    size_t n = std::min<size_t>(expanded.size(), nSize - 1);
    std::memcpy(lpDst, expanded.data(), n);
    lpDst[n] = 0;
  }
  return needed;
}

DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize) {
  const std::string *value = lpName ? Find(VariablesOf(PsGetCurrentProcess()), lpName) : nullptr;
  if (value == nullptr) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  // A value of 5 characters needs a buffer of 6. With nSize 5 the buffer is left untouched and 6
  // is returned; with nSize 6 it is copied and 5 is returned, so a result below nSize means
  // success.
  if (lpBuffer == nullptr || value->size() >= nSize) return DWORD(value->size() + 1);
  std::memcpy(lpBuffer, value->c_str(), value->size() + 1);
  return DWORD(value->size());
}

BOOL WINAPI SetEnvironmentVariableA(LPCSTR lpName, LPCSTR lpValue) {
  // The search for '=' starts at the second character, so "=C:" is accepted as a name while "A=B"
  // is refused. The test for an empty name comes first and keeps lpName + 1 within the string.
  if (lpName == nullptr || *lpName == 0 || std::strchr(lpName + 1, '=')) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string value = lpValue ? lpValue : "";
  // A null lpValue is passed on as null and removes the variable. Removing one that does not exist
  // still returns TRUE.
  Set(VariablesOf(PsGetCurrentProcess()), lpName, lpValue ? &value : nullptr);
  return TRUE;
}

}  // extern "C"
