// The control surface of the simulated shell, for tests, peers and the
// machine: every ShellExecuteA and ShellExecuteExA with what it started,
// results a test sets, the special folders, item-identifier lists as the
// shell makes them, and the shell allocator's blocks and references.
// System code never includes it.
//
// How the shell starts a file. The verb (null means "open") is looked up
// under HKEY_CLASSES_ROOT: for SEE_MASK_CLASSNAME under the class given;
// for a URL ("scheme:...") under its scheme; for a document under the class
// its extension names; a program (no extension, or .exe, .com, .bat, .cmd,
// .pif) runs itself for "open". The class's "shell\VERB\command" (its
// %1 or %L the file, %* the parameters; else the file and then the
// parameters are appended) goes to CreateProcessA, so program start
// (win32sim::SetLaunchResult) decides what happens and records it; a
// program of the system starts for real. An item-identifier list stands
// for the file-system path it names. Nothing shows an error box.
#pragma once

#include <shlobj.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "ntsim.h"

namespace win32sim {

// Rule names, as the shell reports them through the kernel's verifier.
namespace rule {
constexpr const char *kShellFreeUnknown = "IMalloc::Free of a block the shell allocator did not hand out";
constexpr const char *kShellIdListMalformed = "item-identifier list without its terminator";
}  // namespace rule

// ---- Starts -----------------------------------------------------------------------------------

struct ShellExecution {
  enum class Call { ShellExecute, ShellExecuteEx };
  Call How;
  LONGLONG Time;
  PEPROCESS Caller;
  HWND Window;
  ULONG Mask;  // ShellExecuteExA's fMask; 0 for ShellExecuteA
  std::optional<std::string> Verb;
  std::optional<std::string> File;
  std::optional<std::string> Parameters;
  std::optional<std::string> Directory;
  std::optional<std::string> Class;  // with SEE_MASK_CLASSNAME
  int Show;
  // The list's bytes, its terminator included, copied during the call.
  std::optional<std::vector<BYTE>> IdList;
  std::string Target;       // what was started: the file, the list's path, or the class
  std::string CommandLine;  // as handed to CreateProcessA; empty when nothing ran
  PEPROCESS Started;        // the new process, or null
  UINT Result;              // ShellExecuteA's value, or hInstApp
  DWORD Error;              // ShellExecuteExA's last error; ERROR_SUCCESS when it started
  bool Succeeded() const { return Result > 32; }
};
std::vector<ShellExecution> ShellExecutions();
void ClearShellExecutions();

// Starting `target` (a file as passed, without enclosing quotes; or the
// class of SEE_MASK_CLASSNAME; any case) answers `result` at once and
// starts nothing: above 32 it succeeds, else it fails with that SE_ERR_
// value (ShellExecuteExA's last error follows from it).
void SetShellExecuteResult(const std::string &target, UINT result);
void ClearShellExecuteResults();

// ---- Special folders and item-identifier lists --------------------------------------------------

// A folder's path for every process from now on; an empty path makes it a
// folder outside the file system. By default each has its path for the
// caller's Windows version and user (CSIDL_CONTROLS, CSIDL_PRINTERS,
// CSIDL_DRIVES, CSIDL_BITBUCKET, CSIDL_NETWORK and CSIDL_INTERNET have none);
// an unknown CSIDL fails.
void SetSpecialFolderPath(int csidl, const std::string &path);
void ClearSpecialFolderPaths();
std::optional<std::string> SpecialFolderPath(PEPROCESS process, int csidl);

// The absolute list the shell would hand out for a file-system path
// ("C:\Program Files\Acme\acme.exe"), its terminator included; and for a
// special folder (empty when there is no such folder).
std::vector<BYTE> IdListForPath(const std::string &path);
std::vector<BYTE> IdListForFolder(PEPROCESS process, int csidl);
// The file-system path a list names; empty for an item outside the file
// system or a list the shell cannot read.
std::string PathOfIdList(const std::vector<BYTE> &list);

// ---- The shell's allocator ------------------------------------------------------------------------

struct ShellBlock {
  void *Block;
  SIZE_T Size;
  LONGLONG Time;
};
// The blocks a process has from the shell's allocator and not freed yet.
std::vector<ShellBlock> ShellBlocks(PEPROCESS process);
// References SHGetMalloc and AddRef gave the process, less its Releases.
LONG ShellMallocReferences(PEPROCESS process);

enum class ShellFault {
  GetMalloc,  // SHGetMalloc returns E_FAIL
  Alloc,      // IMalloc::Alloc returns null
};
// The `nth` call from now fails.
void InjectShellFault(ShellFault point, int nth = 1);

}  // namespace win32sim
