// The shell's namespace and allocator: special folders with their paths on
// each Windows version, item-identifier lists the shell hands out and reads
// back, a list started with ShellExecuteExA (copied during the call), and
// the allocator that keeps every block a program has not freed.
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "shellsim.h"
#include "win32_fixture.h"

namespace w32test {
namespace {

class NamespaceTest : public Win32Test {
 protected:
  // The folder's list as the shell hands it out, and its path.
  struct Located {
    HRESULT Result;
    std::vector<BYTE> List;
    BOOL HasPath;
    std::string Path;
  };
  static Located Locate(PEPROCESS process, int csidl) {
    ntsim::ScopedProcess as(process);
    Located out{E_FAIL, {}, FALSE, ""};
    LPITEMIDLIST list = nullptr;
    out.Result = SHGetSpecialFolderLocation(nullptr, csidl, &list);
    if (list == nullptr) return out;
    LPMALLOC allocator = nullptr;
    EXPECT_EQ(SHGetMalloc(&allocator), S_OK);
    const BYTE *bytes = reinterpret_cast<const BYTE *>(list);
    out.List.assign(bytes, bytes + allocator->GetSize(list));
    char path[MAX_PATH];
    std::memset(path, '#', sizeof path);
    out.HasPath = SHGetPathFromIDListA(list, path);
    out.Path = path;
    allocator->Free(list);
    allocator->Release();
    return out;
  }
};

struct FolderCase {
  const char *Name;
  const win32sim::Version *Version;
  int Csidl;
  HRESULT Result;
  const char *Path;  // empty: no path
};
void PrintTo(const FolderCase &c, std::ostream *os) { *os << c.Name; }

class FolderTest : public NamespaceTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FolderTest, EachFolderHasItsPathOnItsVersion) {
  const FolderCase &c = GetParam();
  PEPROCESS p = Program("app.exe", kUser, *c.Version);
  Located l = Locate(p, c.Csidl);
  EXPECT_EQ(l.Result, c.Result);
  if (c.Result != S_OK) {
    EXPECT_TRUE(l.List.empty());
    return;
  }
  EXPECT_EQ(l.HasPath, *c.Path != 0);
  EXPECT_EQ(l.Path, c.Path);
  // Nothing of it is left with the program.
  EXPECT_TRUE(win32sim::ShellBlocks(p).empty());
  EXPECT_EQ(win32sim::ShellMallocReferences(p), 0);
}

using win32sim::kWindows2000;
using win32sim::kWindows98;
using win32sim::kWindowsNT4;
INSTANTIATE_TEST_SUITE_P(
    Folders, FolderTest,
    ::testing::Values(
        FolderCase{"DesktopW2000", &kWindows2000, CSIDL_DESKTOP, S_OK, "C:\\Documents and Settings\\User\\Desktop"},
        FolderCase{"ProgramsW2000", &kWindows2000, CSIDL_PROGRAMS, S_OK,
                   "C:\\Documents and Settings\\User\\Start Menu\\Programs"},
        FolderCase{"CommonProgramsW2000", &kWindows2000, CSIDL_COMMON_PROGRAMS, S_OK,
                   "C:\\Documents and Settings\\All Users\\Start Menu\\Programs"},
        FolderCase{"HistoryW2000", &kWindows2000, CSIDL_HISTORY, S_OK,
                   "C:\\Documents and Settings\\User\\Local Settings\\History"},
        FolderCase{"PersonalNT4", &kWindowsNT4, CSIDL_PERSONAL, S_OK, "C:\\WINNT\\Profiles\\User\\Personal"},
        FolderCase{"CommonDesktopNT4", &kWindowsNT4, CSIDL_COMMON_DESKTOPDIRECTORY, S_OK,
                   "C:\\WINNT\\Profiles\\All Users\\Desktop"},
        FolderCase{"StartMenu98", &kWindows98, CSIDL_STARTMENU, S_OK, "C:\\WINDOWS\\Start Menu"},
        FolderCase{"Personal98", &kWindows98, CSIDL_PERSONAL, S_OK, "C:\\My Documents"},
        // Windows 9x has no folders of all users.
        FolderCase{"CommonStartMenu98", &kWindows98, CSIDL_COMMON_STARTMENU, E_INVALIDARG, ""},
        // Folders outside the file system have a list and no path.
        FolderCase{"Controls", &kWindows2000, CSIDL_CONTROLS, S_OK, ""},
        FolderCase{"Drives98", &kWindows98, CSIDL_DRIVES, S_OK, ""},
        FolderCase{"Unknown", &kWindows2000, 0x7F, E_INVALIDARG, ""}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(NamespaceTest, TheProfileFollowsTheProcessAndATestMayMoveAFolder) {
  PEPROCESS p = Program();
  win32sim::SetEnvironment(p, {{"USERPROFILE", "D:\\Profiles\\alice"}});
  EXPECT_EQ(Locate(p, CSIDL_FAVORITES).Path, "D:\\Profiles\\alice\\Favorites");
  win32sim::SetSpecialFolderPath(CSIDL_FAVORITES, "E:\\Links");
  EXPECT_EQ(Locate(p, CSIDL_FAVORITES).Path, "E:\\Links");
  EXPECT_EQ(win32sim::SpecialFolderPath(p, CSIDL_FAVORITES), std::optional<std::string>("E:\\Links"));
  win32sim::SetSpecialFolderPath(CSIDL_FAVORITES, "");
  Located gone = Locate(p, CSIDL_FAVORITES);
  EXPECT_EQ(gone.Result, S_OK);
  EXPECT_FALSE(gone.HasPath);
  win32sim::ClearSpecialFolderPaths();
  EXPECT_EQ(Locate(p, CSIDL_FAVORITES).Path, "D:\\Profiles\\alice\\Favorites");
}

// The lists the control surface makes are the shell's own: what a program
// gets for a folder, and what reads back as the path.
TEST_F(NamespaceTest, ListsForPathsReadBackAsTheirPaths) {
  PEPROCESS p = Program();
  for (const char *path : {"C:\\Program Files\\Acme\\acme.exe", "C:\\", "D:\\x", "\\\\server\\share\\doc.txt"}) {
    std::vector<BYTE> list = win32sim::IdListForPath(path);
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list[list.size() - 2], 0);
    EXPECT_EQ(list[list.size() - 1], 0);
    EXPECT_EQ(win32sim::PathOfIdList(list), path) << path;
  }
  Located programs = Locate(p, CSIDL_PROGRAMS);
  EXPECT_EQ(programs.List, win32sim::IdListForFolder(p, CSIDL_PROGRAMS));
  EXPECT_EQ(programs.List, win32sim::IdListForPath(programs.Path));
  // The desktop is the empty list.
  EXPECT_EQ(Locate(p, CSIDL_DESKTOP).List, (std::vector<BYTE>{0, 0}));
}

// ---- A list started ----------------------------------------------------------------------------

class IdListStartTest : public NamespaceTest {
 protected:
  BOOL Start(const void *list, DWORD *error = nullptr) {
    SHELLEXECUTEINFOA info;
    std::memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_INVOKEIDLIST;
    info.nShow = SW_SHOWNORMAL;
    info.lpIDList = const_cast<void *>(list);
    ntsim::ScopedProcess as(caller_);
    BOOL result = ShellExecuteExA(&info);
    if (error) *error = GetLastError();
    return result;
  }
  void SetUp() override {
    NamespaceTest::SetUp();
    caller_ = Program("caller.exe");
  }
  PEPROCESS caller_ = nullptr;
};

// The record holds its own copy: the program frees the list right after.
TEST_F(IdListStartTest, TheListStartsWhatItNamesAndIsCopiedDuringTheCall) {
  std::vector<BYTE> list = win32sim::IdListForPath("C:\\Program Files\\Acme\\acme.exe");
  std::vector<BYTE> *held = new std::vector<BYTE>(list);
  ASSERT_TRUE(Start(held->data()));
  std::memset(held->data(), 0xEE, held->size());
  delete held;
  auto runs = win32sim::ShellExecutions();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Mask, ULONG(SEE_MASK_INVOKEIDLIST));
  EXPECT_EQ(runs[0].IdList, std::optional<std::vector<BYTE>>(list));
  EXPECT_EQ(runs[0].Target, "C:\\Program Files\\Acme\\acme.exe");
  EXPECT_EQ(runs[0].CommandLine, "\"C:\\Program Files\\Acme\\acme.exe\"");
  auto launches = win32sim::Launches();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].Program, "acme.exe");
}

TEST_F(IdListStartTest, AnItemOutsideTheFileSystemIsOpenedByTheShellItself) {
  std::vector<BYTE> controls = win32sim::IdListForFolder(caller_, CSIDL_CONTROLS);
  ASSERT_FALSE(controls.empty());
  EXPECT_TRUE(Start(controls.data()));
  auto runs = win32sim::ShellExecutions();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].IdList, std::optional<std::vector<BYTE>>(controls));
  EXPECT_EQ(runs[0].CommandLine, "");
  EXPECT_EQ(runs[0].Started, nullptr);
  EXPECT_TRUE(win32sim::Launches().empty());
}

// A list in a block of the shell's allocator is read no further than the
// block: one whose terminator is missing there is a program's fault.
TEST_F(IdListStartTest, AListWithoutItsTerminatorIsReported) {
  std::vector<BYTE> list = win32sim::IdListForPath("C:\\x.exe");
  LPMALLOC allocator = nullptr;
  void *block = nullptr;
  size_t cut = list.size() - 2;
  {
    ntsim::ScopedProcess as(caller_);
    ASSERT_EQ(SHGetMalloc(&allocator), S_OK);
    block = allocator->Alloc(cut);
    std::memcpy(block, list.data(), cut);
  }
  DWORD error = 0;
  EXPECT_FALSE(Start(block, &error));
  ExpectViolation(win32sim::rule::kShellIdListMalformed);
  EXPECT_TRUE(win32sim::Launches().empty());
  // An item that counts fewer than its own two bytes is no item.
  BYTE bad[] = {1, 0, 'P', 0, 0};
  EXPECT_FALSE(Start(bad, &error));
  ExpectViolation(win32sim::rule::kShellIdListMalformed);
  ntsim::ScopedProcess as(caller_);
  allocator->Free(block);
  allocator->Release();
  EXPECT_TRUE(win32sim::ShellBlocks(caller_).empty());
}

// ---- The allocator ------------------------------------------------------------------------------

TEST_F(NamespaceTest, TheAllocatorKeepsEachProcesssBlocksUntilFreed) {
  PEPROCESS a = Program("a.exe"), b = Program("b.exe");
  LPMALLOC allocator = nullptr;
  void *block = nullptr;
  {
    ntsim::ScopedProcess as(a);
    ASSERT_EQ(SHGetMalloc(&allocator), S_OK);
    ntsim::Advance(ntsim::Ms(4));
    block = allocator->Alloc(10);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(allocator->GetSize(block), 10u);
    EXPECT_EQ(allocator->DidAlloc(block), 1);
    int local = 0;
    EXPECT_EQ(allocator->DidAlloc(&local), 0);
    void *unknown = nullptr;
    EXPECT_EQ(allocator->QueryInterface(IID_IMalloc, &unknown), S_OK);
    EXPECT_EQ(unknown, allocator);
    EXPECT_EQ(allocator->QueryInterface(IID_IUnknown, &unknown), S_OK);
    GUID other = IID_IMalloc;
    other.Data1 = 0x1234;
    EXPECT_EQ(allocator->QueryInterface(other, &unknown), E_NOINTERFACE);
    EXPECT_EQ(unknown, nullptr);
  }
  auto blocks = win32sim::ShellBlocks(a);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].Block, block);
  EXPECT_EQ(blocks[0].Size, 10u);
  EXPECT_EQ(blocks[0].Time, ntsim::Ms(4));
  EXPECT_TRUE(win32sim::ShellBlocks(b).empty());
  EXPECT_EQ(win32sim::ShellMallocReferences(a), 3);
  {
    ntsim::ScopedProcess as(a);
    block = allocator->Realloc(block, 300);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(allocator->GetSize(block), 300u);
    allocator->Free(block);
    allocator->Free(nullptr);
    EXPECT_EQ(allocator->Release(), 2u);
    allocator->Release();
    allocator->Release();
  }
  EXPECT_TRUE(win32sim::ShellBlocks(a).empty());
  EXPECT_EQ(win32sim::ShellMallocReferences(a), 0);
}

TEST_F(NamespaceTest, FreeingWhatTheAllocatorDidNotHandOutIsReported) {
  ntsim::ScopedProcess as(Program());
  LPMALLOC allocator = nullptr;
  ASSERT_EQ(SHGetMalloc(&allocator), S_OK);
  int local = 0;
  allocator->Free(&local);
  ExpectViolation(win32sim::rule::kShellFreeUnknown);
  void *block = allocator->Alloc(4);
  allocator->Free(block);
  allocator->Free(block);
  ExpectViolation(win32sim::rule::kShellFreeUnknown);
  allocator->Release();
}

TEST_F(NamespaceTest, InjectedFaultsFailTheAllocatorAndItsLookUp) {
  ntsim::ScopedProcess as(Program());
  LPMALLOC allocator = reinterpret_cast<LPMALLOC>(1);
  win32sim::InjectShellFault(win32sim::ShellFault::GetMalloc);
  EXPECT_EQ(SHGetMalloc(&allocator), E_FAIL);
  EXPECT_EQ(allocator, nullptr);
  ASSERT_EQ(SHGetMalloc(&allocator), S_OK);
  win32sim::InjectShellFault(win32sim::ShellFault::Alloc, 2);
  void *first = allocator->Alloc(1);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(allocator->Alloc(1), nullptr);
  LPITEMIDLIST list = reinterpret_cast<LPITEMIDLIST>(1);
  win32sim::InjectShellFault(win32sim::ShellFault::Alloc);
  EXPECT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_PROGRAMS, &list), E_OUTOFMEMORY);
  EXPECT_EQ(list, nullptr);
  allocator->Free(first);
  allocator->Release();
}

}  // namespace
}  // namespace w32test
