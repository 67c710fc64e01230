// The simulated disk through the Win32 file calls: folders that must exist
// first, copies that may not overwrite, searches by pattern, read-only
// files, the system folders of each family, and attributes of what a test
// put on the disk.
#include <windows.h>
#include <fileapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "filesim.h"
#include "kernel_fixture.h"
#include "win32sim.h"

namespace {

// Drives the simulated disk through the Win32 file calls and checks both the return values and the
// last errors. Tests set the disk up through win32sim, outside or inside a process scope, and make
// the Win32 calls inside a ntsim::ScopedProcess. Search runs a whole find cycle in a scope of its
// own, so a test that only searches opens none. Within a test the disk carries over from step to
// step, so later expectations rest on what earlier calls made, replaced or deleted.
class FileSystemTest : public testsupport::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    process_ = win32sim::NewProcess("app.exe", "S-1-5-21-1000", win32sim::kWindows98);
  }
  // Every name a search of `pattern` returns, in order; empty with the
  // search's error when it finds nothing.
  std::vector<std::string> Search(const std::string &pattern, DWORD *error = nullptr) {
    // Covers the find calls and the GetLastError reads, and ends on either return.
    ntsim::ScopedProcess as(process_);
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(pattern.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) {
      // Written only when the search fails to start; after a successful search the caller's
      // variable keeps its old value.
      if (error) *error = GetLastError();
      return names;
    }
    // FindFirstFileA has already filled in the first match, so it is stored before the next one is
    // asked for.
    do names.push_back(found.cFileName);
    while (FindNextFileA(h, &found));
    // FindNextFileA returns FALSE at the end and on failure alike; only the last error tells them
    // apart, and it is read before FindClose can change it.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return names;
  }
  PEPROCESS process_ = nullptr;
};

TEST_F(FileSystemTest, FoldersAreMadeOneLevelAtATimeAndRemovedOnlyWhenEmpty) {
  ntsim::ScopedProcess as(process_);
  // Two levels are missing here, so the call fails on the absent parent; the same folder can be
  // made once C:\Tactra exists.
  EXPECT_FALSE(CreateDirectoryA("C:\\Tactra\\Driver98", nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  EXPECT_TRUE(CreateDirectoryA("C:\\Tactra", nullptr));
  EXPECT_TRUE(CreateDirectoryA("c:\\tactra\\Driver98", nullptr));
  EXPECT_FALSE(CreateDirectoryA("C:\\TACTRA\\DRIVER98", nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  // Names keep the case they were made with.
  EXPECT_EQ(win32sim::FolderEntries("C:\\Tactra"), std::vector<std::string>{"Driver98"});

  win32sim::PutFile("C:\\Tactra\\Driver98\\tacto.inf", "inf");
  EXPECT_FALSE(RemoveDirectoryA("C:\\Tactra\\Driver98"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DIR_NOT_EMPTY));
  // The file must still be there: the error says that the path is not a folder, not that it is
  // missing.
  EXPECT_FALSE(RemoveDirectoryA("C:\\Tactra\\Driver98\\tacto.inf"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
  EXPECT_TRUE(DeleteFileA("C:\\Tactra\\Driver98\\TACTO.INF"));
  EXPECT_TRUE(RemoveDirectoryA("C:\\Tactra\\Driver98"));
  EXPECT_FALSE(win32sim::FolderExists("C:\\Tactra\\Driver98"));
}

TEST_F(FileSystemTest, CopiesOverwriteOnlyWhenAllowedAndNeverAReadOnlyFile) {
  // PutFile also makes the folders on the way: nothing else creates C:\Target, yet the copy to the
  // new b.dll there succeeds.
  win32sim::PutFile("C:\\Media\\a.dll", "new");
  win32sim::PutFile("C:\\Target\\a.dll", "old");
  win32sim::PutFile("C:\\Target\\locked.dll", "locked", FILE_ATTRIBUTE_READONLY);
  ntsim::ScopedProcess as(process_);
  struct Case {
    const char *From, *To;
    BOOL FailIfExists;
    DWORD Error;  // 0: copied
  } cases[] = {
      {"C:\\Media\\a.dll", "C:\\Target\\a.dll", TRUE, ERROR_FILE_EXISTS},
      {"C:\\Media\\a.dll", "C:\\Target\\locked.dll", FALSE, ERROR_ACCESS_DENIED},
      {"C:\\Media\\none.dll", "C:\\Target\\none.dll", FALSE, ERROR_FILE_NOT_FOUND},
      {"C:\\Media\\a.dll", "C:\\Nowhere\\a.dll", FALSE, ERROR_PATH_NOT_FOUND},
      {"C:\\Media\\a.dll", "C:\\Target\\a.dll", FALSE, 0},
      {"C:\\Media\\a.dll", "C:\\Target\\b.dll", TRUE, 0},
  };
  // The rows share one disk, so their order counts: a.dll must be refused with FailIfExists before
  // the later row replaces it. The last row also passes TRUE but succeeds, because b.dll does not
  // exist yet.
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.From) + " -> " + c.To);
    // Keeps an error left by the previous row from passing as this row's.
    SetLastError(0);
    // The bool is compared as 0 or 1, so a successful copy has to return exactly TRUE, not just
    // something nonzero.
    EXPECT_EQ(CopyFileA(c.From, c.To, c.FailIfExists), c.Error == 0);
    if (c.Error) {
      EXPECT_EQ(GetLastError(), c.Error);
    }
  }
  EXPECT_EQ(win32sim::FileData("C:\\Target\\a.dll"), "new");
  EXPECT_EQ(win32sim::FileData("C:\\Target\\b.dll"), "new");
  EXPECT_EQ(win32sim::FileData("C:\\Target\\locked.dll"), "locked");
  EXPECT_FALSE(DeleteFileA("C:\\Target\\locked.dll"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  // Setting the attributes replaces the old set, which clears read-only and lets the delete
  // refused just before go through.
  EXPECT_TRUE(SetFileAttributesA("C:\\Target\\locked.dll", FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileA("C:\\Target\\locked.dll"));
}

TEST_F(FileSystemTest, SearchesMatchPatternsWithoutRegardToCase) {
  // Neither the order nor the case is regular, so the results show the sorting: a.dll comes before
  // B.DLL, which a plain byte comparison would reverse.
  for (const char *name : {"Setup.EXE", "tacto.vxd", "a.dll", "readme.txt", "B.DLL"})
    win32sim::PutFile(std::string("C:\\Media\\") + name, name);
  // A folder whose name fits *.dll, to show that searches return folders too.
  win32sim::MakeFolder("C:\\Media\\Extras.dll");
  EXPECT_EQ(Search("C:\\Media\\*.dll"), (std::vector<std::string>{"a.dll", "B.DLL", "Extras.dll"}));
  EXPECT_EQ(Search("c:\\media\\*.EXE"), std::vector<std::string>{"Setup.EXE"});
  // Five files and one folder; "." and ".." are not among the results.
  EXPECT_EQ(Search("C:\\Media\\*.*").size(), 6u);
  EXPECT_EQ(Search("C:\\Media\\tacto.???"), std::vector<std::string>{"tacto.vxd"});
  // A path without a pattern finds the file or folder itself.
  EXPECT_EQ(Search("C:\\MEDIA"), std::vector<std::string>{"Media"});
  // The two failures differ: an existing folder with no match gives file not found, a missing
  // folder gives path not found.
  DWORD error = 0;
  EXPECT_TRUE(Search("C:\\Media\\*.sys", &error).empty());
  EXPECT_EQ(error, DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(Search("C:\\Nowhere\\*.*", &error).empty());
  EXPECT_EQ(error, DWORD(ERROR_PATH_NOT_FOUND));
}

TEST_F(FileSystemTest, EntriesDeletedDuringASearchAreSkipped) {
  for (const char *name : {"a.inf", "b.inf", "c.inf"}) win32sim::PutFile(std::string("C:\\Inf\\") + name, "x");
  ntsim::ScopedProcess as(process_);
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA("C:\\Inf\\*.inf", &found);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(found.cFileName, "a.inf");
  // The search stands at a.inf, so b.inf would have been next; the following call has to go on to
  // c.inf.
  EXPECT_TRUE(DeleteFileA("C:\\Inf\\b.inf"));
  ASSERT_TRUE(FindNextFileA(h, &found));
  EXPECT_STREQ(found.cFileName, "c.inf");
  EXPECT_FALSE(FindNextFileA(h, &found));
  // The first close ends the search; the second, on the same handle, must be refused.
  FindClose(h);
  EXPECT_FALSE(FindClose(h));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(FileSystemTest, EachFamilyHasItsOwnWindowsAndSystemFolders) {
  struct Case {
    const win32sim::Version *Version;
    const char *Windows, *System;
  } cases[] = {{&win32sim::kWindows95, "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM"},
               {&win32sim::kWindowsMe, "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM"},
               {&win32sim::kWindows2000, "C:\\WINNT", "C:\\WINNT\\system32"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Windows);
    // The version is fixed when a process is made, so each row needs its own process instead of
    // the fixture's Windows 98 one.
    ntsim::ScopedProcess as(win32sim::NewProcess("app.exe", "S-1-5-21-1000", *c.Version));
    char windows[MAX_PATH] = {}, system[MAX_PATH] = {};
    // With enough room the result leaves the NUL out: "C:\WINNT" gives 8.
    EXPECT_EQ(GetWindowsDirectoryA(windows, MAX_PATH), std::strlen(c.Windows));
    EXPECT_EQ(GetSystemDirectoryA(system, MAX_PATH), std::strlen(c.System));
    EXPECT_STREQ(windows, c.Windows);
    EXPECT_STREQ(system, c.System);
    EXPECT_TRUE(win32sim::FolderExists(system));
    // Too small a buffer gets the size it needs, the NUL included.
    char small[4];
    // For "C:\WINNT\system32", 17 characters long, the call returns 18.
    EXPECT_EQ(GetSystemDirectoryA(small, sizeof small), std::strlen(c.System) + 1);
  }
}

TEST_F(FileSystemTest, AttributesOfFilesAndFoldersOnTheDisk) {
  win32sim::PutFile("C:\\Media\\tacto.inf", "inf", FILE_ATTRIBUTE_READONLY);
  ntsim::ScopedProcess as(process_);
  // Compared whole, so no other attribute bit may come with read-only.
  EXPECT_EQ(GetFileAttributesA("c:\\media\\TACTO.INF"), DWORD(FILE_ATTRIBUTE_READONLY));
  EXPECT_NE(GetFileAttributesA("C:\\Media") & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(GetFileAttributesA("C:\\Media\\none.inf"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

}  // namespace
