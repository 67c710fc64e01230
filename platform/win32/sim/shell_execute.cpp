// ShellExecuteA and ShellExecuteExA: the file, URL, class or item list is
// turned into a command line from the classes under HKEY_CLASSES_ROOT, as
// the caller's user sees them, and started with CreateProcessA in the
// caller's process, as shell32 does; what starts, and what it answers, is
// program start's (launch.cpp). Every call is recorded with what it
// started. Also the shell's state for the boot and its injected faults.
#include <cstdlib>
#include <cstring>

#include "kernel32.h"
#include "shell.h"

using namespace win32sim;
using namespace win32sim::impl;

namespace win32sim::impl {

ShellState::~ShellState() {
  for (auto &entry : Blocks) std::free(entry.first);
}

ShellState &Sh() {
  static ShellState *state = nullptr;
  const std::string &mark = S().Mark;
  if (state == nullptr || state->Mark != mark) {
    delete state;
    state = new ShellState;
    state->Mark = mark;
  }
  return *state;
}

bool ShellFaultDue(ShellFault point) {
  auto &faults = Sh().Faults;
  auto it = faults.find(point);
  if (it == faults.end()) return false;
  if (--it->second > 0) return false;
  faults.erase(it);
  return true;
}

}  // namespace win32sim::impl

namespace {

// What the shell answers when it started something.
constexpr UINT kStartedValue = 42;

// Past the end of a list that does not come from the shell's allocator
// nothing tells where it ends; no list of the shell is this long.
constexpr size_t kLongestList = 0x10000;

struct Request {
  ShellExecution::Call How;
  HWND Window;
  ULONG Mask;
  std::optional<std::string> Verb, File, Parameters, Directory, Class;
  int Show;
  const void *IdList;
};

std::optional<std::string> Text(LPCSTR s) {
  if (s == nullptr) return std::nullopt;
  return std::string(s);
}

std::string Unquote(const std::string &s) {
  if (s.empty() || s.front() != '"') return s;
  size_t end = s.find('"', 1);
  return s.substr(1, end == std::string::npos ? std::string::npos : end - 1);
}

bool SameText(const std::string &a, const std::string &b) { return UpperCase(a) == UpperCase(b); }

// "scheme:rest" with a scheme of two characters or more (a drive letter is
// one), made of letters, digits, '+', '-' and '.'.
bool UrlScheme(const std::string &file, std::string *scheme) {
  size_t colon = file.find(':');
  if (colon == std::string::npos || colon < 2) return false;
  for (size_t i = 0; i < colon; ++i) {
    char c = file[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!(letter || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))) return false;
  }
  *scheme = file.substr(0, colon);
  return true;
}

std::string ExtensionOf(const std::string &file) {
  std::string name = FileNameOf(file);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? "" : UpperCase(name.substr(dot));
}

bool IsProgram(const std::string &extension) {
  for (const char *e : {"", ".EXE", ".COM", ".BAT", ".CMD", ".PIF"})
    if (extension == e) return true;
  return false;
}

// The default value of a key of HKEY_CLASSES_ROOT as text, environment
// references expanded for REG_EXPAND_SZ; nothing when it is not text.
std::optional<std::string> ClassText(const std::string &subKey) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return std::nullopt;
  DWORD type = 0, size = 0;
  std::optional<std::string> text;
  if (RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    std::vector<char> data(size + 1, 0);
    if (RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size) ==
        ERROR_SUCCESS)
      text = std::string(data.data());
  }
  RegCloseKey(key);
  if (text && type == REG_EXPAND_SZ) {
    DWORD needed = ExpandEnvironmentStringsA(text->c_str(), nullptr, 0);
    std::vector<char> expanded(needed + 1, 0);
    ExpandEnvironmentStringsA(text->c_str(), expanded.data(), needed + 1);
    text = std::string(expanded.data());
  }
  return text;
}

std::string QuotedIfBlank(const std::string &s) {
  return s.find(' ') == std::string::npos ? s : "\"" + s + "\"";
}

// A class's command with the file (%1, %L) and the parameters (%*) put in;
// what the command does not place is appended.
std::string Fill(const std::string &command, const std::string &file, const std::string &parameters) {
  std::string out;
  bool placedFile = false, placedParameters = false;
  for (size_t i = 0; i < command.size(); ++i) {
    char next = i + 1 < command.size() ? command[i + 1] : 0;
    if (command[i] == '%' && (next == '1' || next == 'L' || next == 'l')) {
      out += file;
      placedFile = true;
      ++i;
    } else if (command[i] == '%' && next == '*') {
      out += parameters;
      placedParameters = true;
      ++i;
    } else {
      out += command[i];
    }
  }
  if (!placedFile && !file.empty()) out += " " + QuotedIfBlank(file);
  if (!placedParameters && !parameters.empty()) out += " " + parameters;
  return out;
}

UINT FromError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return SE_ERR_FNF;
    case ERROR_PATH_NOT_FOUND: return SE_ERR_PNF;
    case ERROR_ACCESS_DENIED: return SE_ERR_ACCESSDENIED;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return SE_ERR_OOM;
    case ERROR_BAD_FORMAT:
    case ERROR_BAD_EXE_FORMAT: return ERROR_BAD_FORMAT;
    case ERROR_SHARING_VIOLATION: return SE_ERR_SHARE;
    case ERROR_NO_ASSOCIATION: return SE_ERR_NOASSOC;
    case ERROR_DDE_FAIL: return SE_ERR_DDEFAIL;
    case ERROR_DLL_NOT_FOUND: return SE_ERR_DLLNOTFOUND;
    default: return 0;  // out of memory or resources
  }
}

DWORD ToError(UINT result) {
  switch (result) {
    case SE_ERR_FNF: return ERROR_FILE_NOT_FOUND;
    case SE_ERR_PNF: return ERROR_PATH_NOT_FOUND;
    case SE_ERR_ACCESSDENIED: return ERROR_ACCESS_DENIED;
    case SE_ERR_OOM: return ERROR_NOT_ENOUGH_MEMORY;
    case ERROR_BAD_FORMAT: return ERROR_BAD_FORMAT;
    case SE_ERR_SHARE: return ERROR_SHARING_VIOLATION;
    case SE_ERR_ASSOCINCOMPLETE:
    case SE_ERR_NOASSOC: return ERROR_NO_ASSOCIATION;
    case SE_ERR_DDETIMEOUT:
    case SE_ERR_DDEFAIL:
    case SE_ERR_DDEBUSY: return ERROR_DDE_FAIL;
    case SE_ERR_DLLNOTFOUND: return ERROR_DLL_NOT_FOUND;
    default: return ERROR_NOT_ENOUGH_MEMORY;
  }
}

void Fail(ShellExecution &r, UINT result) {
  r.Result = result;
  r.Error = ToError(result);
}

// The command that starts `file` (or the class alone) with `verb`; an
// SE_ERR_ value when there is none.
std::optional<std::string> CommandFor(const std::string &file,
                                      const std::optional<std::string> &cls, const std::string &verb,
                                      const std::string &parameters, UINT *error) {
  std::optional<std::string> command;
  if (cls) {
    command = ClassText(*cls + "\\shell\\" + verb + "\\command");
  } else if (file.empty()) {
    *error = SE_ERR_FNF;
    return std::nullopt;
  } else if (std::string scheme; UrlScheme(file, &scheme)) {
    command = ClassText(scheme + "\\shell\\" + verb + "\\command");
  } else if (std::string extension = ExtensionOf(file); IsProgram(extension)) {
    if (SameText(verb, "open")) return QuotedIfBlank(file) + (parameters.empty() ? "" : " " + parameters);
    command = ClassText("exefile\\shell\\" + verb + "\\command");
  } else if (auto progid = ClassText(extension); progid && !progid->empty()) {
    command = ClassText(*progid + "\\shell\\" + verb + "\\command");
  }
  if (!command || command->empty()) {
    *error = SE_ERR_NOASSOC;
    return std::nullopt;
  }
  return Fill(*command, file, parameters);
}

ShellExecution Execute(const Request &q, HANDLE *process) {
  ShellExecution r{q.How, ntsim::Now(), PsGetCurrentProcess(), q.Window, q.Mask,
                   q.Verb, q.File, q.Parameters, q.Directory, std::nullopt, q.Show,
                   std::nullopt, "", "", nullptr, 0, ERROR_SUCCESS};
  std::optional<std::string> cls;
  if ((q.Mask & SEE_MASK_CLASSKEY) == SEE_MASK_CLASSNAME && q.Class) cls = r.Class = q.Class;
  std::string file = q.File ? Unquote(*q.File) : "";
  if ((q.Mask & SEE_MASK_IDLIST) && q.IdList != nullptr) {
    auto size = ShellBlockSize(q.IdList);
    auto list = ReadIdList(q.IdList, size ? *size : kLongestList);
    if (!list) {
      ntsim::detail::Violate(rule::kShellIdListMalformed, "ShellExecuteExA");
      Fail(r, SE_ERR_FNF);
      return r;
    }
    r.IdList = *list;
    file = PathOfList(*list);
    // An item outside the file system (a Control Panel item) the shell opens itself.
    if (file.empty()) {
      r.Result = kStartedValue;
      return r;
    }
  }
  r.Target = file.empty() && cls ? *cls : file;
  auto rule = Sh().Results.find(UpperCase(r.Target));
  if (rule != Sh().Results.end()) {
    if (rule->second > 32)
      r.Result = rule->second;
    else
      Fail(r, rule->second);
    return r;
  }
  std::string verb = q.Verb && !q.Verb->empty() ? *q.Verb : "open";
  UINT error = 0;
  auto command = CommandFor(file, cls, verb, q.Parameters.value_or(""), &error);
  if (!command) {
    Fail(r, error);
    return r;
  }
  r.CommandLine = *command;
  std::vector<char> line(command->begin(), command->end());
  line.push_back(0);
  STARTUPINFOA startup;
  std::memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = WORD(q.Show);
  PROCESS_INFORMATION info;
  std::memset(&info, 0, sizeof info);
  size_t before = K().Launches.size();
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      q.Directory ? q.Directory->c_str() : nullptr, &startup, &info)) {
    DWORD why = GetLastError();
    r.Result = FromError(why);
    r.Error = why;
    return r;
  }
  if (K().Launches.size() > before) r.Started = K().Launches.back().Started;
  CloseHandle(info.hThread);
  if (process != nullptr)
    *process = info.hProcess;
  else
    CloseHandle(info.hProcess);
  r.Result = kStartedValue;
  return r;
}

}  // namespace

namespace win32sim {

std::vector<ShellExecution> ShellExecutions() { return Sh().Executions; }
void ClearShellExecutions() { Sh().Executions.clear(); }

void SetShellExecuteResult(const std::string &target, UINT result) {
  Sh().Results[UpperCase(Unquote(target))] = result;
}
void ClearShellExecuteResults() { Sh().Results.clear(); }

void InjectShellFault(ShellFault point, int nth) { Sh().Faults[point] = nth < 1 ? 1 : nth; }

}  // namespace win32sim

extern "C" {

HINSTANCE WINAPI ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                               LPCSTR lpDirectory, INT nShowCmd) {
  Request q{ShellExecution::Call::ShellExecute, hwnd, 0, Text(lpOperation), Text(lpFile),
            Text(lpParameters), Text(lpDirectory), std::nullopt, nShowCmd, nullptr};
  ShellExecution r = Execute(q, nullptr);
  Sh().Executions.push_back(r);
  if (!r.Succeeded()) SetLastError(r.Error);
  return reinterpret_cast<HINSTANCE>(ULONG_PTR(r.Result));
}

BOOL WINAPI ShellExecuteExA(LPSHELLEXECUTEINFOA lpExecInfo) {
  if (lpExecInfo == nullptr || lpExecInfo->cbSize != sizeof(SHELLEXECUTEINFOA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SHELLEXECUTEINFOA &info = *lpExecInfo;
  Request q{ShellExecution::Call::ShellExecuteEx, info.hwnd, info.fMask, Text(info.lpVerb),
            Text(info.lpFile), Text(info.lpParameters), Text(info.lpDirectory), Text(info.lpClass),
            info.nShow, info.lpIDList};
  HANDLE process = nullptr;
  bool keep = (info.fMask & SEE_MASK_NOCLOSEPROCESS) != 0;
  ShellExecution r = Execute(q, keep ? &process : nullptr);
  Sh().Executions.push_back(r);
  info.hInstApp = reinterpret_cast<HINSTANCE>(ULONG_PTR(r.Result));
  if (keep) info.hProcess = process;
  if (!r.Succeeded()) {
    SetLastError(r.Error);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
