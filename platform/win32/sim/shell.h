// What the shell's sources share: their state for the kernel now booted
// (the starts, the results tests set, the special folders, the allocator's
// blocks and references) and the item-identifier lists' own form.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "internal.h"
#include "shellsim.h"

namespace win32sim::impl {

struct ShellState {
  std::string Mark;  // the layer state's, so that a new boot starts afresh
  std::vector<ShellExecution> Executions;
  std::map<std::string, UINT> Results;  // by upper-case target
  std::map<int, std::string> FolderPaths;
  struct Block {
    PEPROCESS Process;
    SIZE_T Size;
    LONGLONG Time;
  };
  std::map<void *, Block> Blocks;
  std::map<PEPROCESS, LONG> References;
  std::map<ShellFault, int> Faults;  // calls to go before the failing one
  ~ShellState();
};
ShellState &Sh();

// True when the `nth` fault of `point` is due now.
bool ShellFaultDue(ShellFault point);

// A block of the shell's allocator for the calling process, or null.
void *ShellAlloc(SIZE_T size);
// The size of a live block of the allocator, or nothing.
std::optional<SIZE_T> ShellBlockSize(const void *block);

// Item-identifier lists. Each item's first byte tells its kind: a
// file-system name ('P'; the first one is the drive, "C:", or a share,
// "\\server\share"), a folder outside the file system ('V', its CSIDL in
// the next four bytes) or an item inside one ('N', its name).
constexpr BYTE kItemPath = 'P';
constexpr BYTE kItemVirtual = 'V';
constexpr BYTE kItemNamed = 'N';

// The bytes of a list, its terminator included; nothing when a count is
// below 2 or the list runs past `limit` bytes without its terminator.
std::optional<std::vector<BYTE>> ReadIdList(const void *list, size_t limit);
// The file-system path of a list's bytes; empty when it names none.
std::string PathOfList(const std::vector<BYTE> &list);

}  // namespace win32sim::impl
