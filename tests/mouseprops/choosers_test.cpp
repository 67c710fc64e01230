// The shortcut chooser in a user's control-panel process: the platform and
// shell flags it reads, the item the user picks in the shell's folder
// browser (a file, or an item outside the file system), a cancelled browser,
// and the item-identifier list walking it does.
#include <gmock/gmock.h>

#include <cstring>

#include "browsesim.h"
#include "choosers.h"
#include "link_fixture.h"
#include "shellsim.h"

namespace mousepropstest {
namespace {

class ChooserTest : public LinkTest {
 protected:
  // A folder's list with one more item of `kind` named `name`.
  std::vector<BYTE> ItemIn(int csidl, BYTE kind, const std::string &name) {
    std::vector<BYTE> list = win32sim::IdListForFolder(panel_, csidl);
    list.resize(list.size() - 2);
    USHORT cb = USHORT(3 + name.size());
    list.push_back(BYTE(cb));
    list.push_back(BYTE(cb >> 8));
    list.push_back(kind);
    list.insert(list.end(), name.begin(), name.end());
    list.insert(list.end(), {0, 0});
    return list;
  }
  static std::vector<BYTE> Bytes(LPCITEMIDLIST pidl) {
    const BYTE *p = reinterpret_cast<const BYTE *>(pidl);
    return {p, p + CShortcutChooser::PidlSize(pidl)};
  }
};

TEST_F(ChooserTest, TheFlagsComeFromThePlatformAndTheShellLibrarysVersion) {
  struct Case {
    win32sim::Version platform;
    DWORD major, minor;
    bool exported;
    BOOL nt, newShell;
  } cases[] = {
      {win32sim::kWindows2000, 5, 0, true, TRUE, TRUE},
      {win32sim::kWindows98, 4, 71, true, FALSE, TRUE},
      {win32sim::kWindowsNT4, 4, 70, true, TRUE, FALSE},
      {win32sim::kWindows95, 5, 0, false, FALSE, FALSE},
  };
  for (const Case &c : cases) {
    Panel(c.platform);
    win32sim::SetShellVersion(c.major, c.minor);
    if (!c.exported) win32sim::RemoveExport("shell32.dll", "DllGetVersion");
    Run([&] {
      CShortcutChooser chooser;
      EXPECT_EQ(chooser.IsNT(), c.nt) << c.major << "." << c.minor;
      EXPECT_EQ(chooser.IsNewShell(), c.newShell) << c.major << "." << c.minor;
    });
    win32sim::ClearLoaderFaults();
  }
}

// The browser starts in the chosen folder and shows files; a file comes
// back with its name, path and list, a Control Panel item without a path.
TEST_F(ChooserTest, TheFolderBrowserGivesTheItemsNamePathAndList) {
  Panel();
  win32sim::SetShellVersion(5, 0);
  std::vector<BYTE> programs = win32sim::IdListForFolder(panel_, CSIDL_PROGRAMS);
  struct Case {
    int csidl;
    std::vector<BYTE> pick;
    std::string name, path;
  } cases[] = {
      {CSIDL_PROGRAMS, ItemIn(CSIDL_PROGRAMS, 'P', "Notepad.lnk"), "Notepad",
       win32sim::PathOfIdList(programs) + "\\Notepad.lnk"},
      {CSIDL_CONTROLS, ItemIn(CSIDL_CONTROLS, 'N', "Mouse"), "Mouse", ""},
  };
  for (const Case &c : cases) {
    win32sim::ScriptFolderBrowser(win32sim::BrowserPick{c.pick, c.name});
    Run([&] {
      CShortcutChooser chooser;
      ASSERT_TRUE(chooser.Choose(nullptr, c.csidl));
      EXPECT_STREQ(chooser.GetName(), c.name.c_str());
      EXPECT_EQ(chooser.GetPath(), c.path);
      ASSERT_NE(chooser.GetPidl(), nullptr);
      EXPECT_EQ(Bytes(chooser.GetPidl()), c.pick);
    });
    win32sim::BrowserCall call = win32sim::FolderBrowserCalls().back();
    EXPECT_EQ(call.Root, win32sim::IdListForFolder(panel_, c.csidl));
    EXPECT_EQ(call.Title, "Select Shortcut:");
    EXPECT_EQ(call.Flags, UINT(BIF_BROWSEINCLUDEFILES));
  }
}

TEST_F(ChooserTest, ACancelledBrowserChoosesNothingAndKeepsTheFoldersPath) {
  Panel();
  win32sim::ScriptFolderBrowser(std::nullopt);
  std::string favorites = win32sim::PathOfIdList(win32sim::IdListForFolder(panel_, CSIDL_FAVORITES));
  Run([&] {
    CShortcutChooser chooser;
    EXPECT_FALSE(chooser.Choose(nullptr, CSIDL_FAVORITES));
    EXPECT_EQ(chooser.GetPidl(), nullptr);
    EXPECT_EQ(chooser.GetPath(), favorites);
  });
}

TEST_F(ChooserTest, ListsAreWalkedItemByItemAndCopied) {
  Panel();
  std::vector<BYTE> list = ItemIn(CSIDL_PROGRAMS, 'P', "Notepad.lnk");
  auto pidl = reinterpret_cast<LPCITEMIDLIST>(list.data());
  int items = 0;
  for (LPCITEMIDLIST p = pidl; p && p->mkid.cb; p = CShortcutChooser::NextItem(p)) ++items;
  EXPECT_GE(items, 3);
  EXPECT_EQ(CShortcutChooser::ItemCount(pidl), items);
  EXPECT_EQ(CShortcutChooser::PidlSize(pidl), list.size());
  EXPECT_EQ(CShortcutChooser::PidlSize(nullptr), 0u);
  const BYTE end[2] = {0, 0};
  EXPECT_EQ(CShortcutChooser::NextItem(reinterpret_cast<LPCITEMIDLIST>(end)), nullptr);
  EXPECT_EQ(CShortcutChooser::ItemCount(reinterpret_cast<LPCITEMIDLIST>(end)), 0);
  Run([&] {
    CShortcutChooser chooser;
    UINT size = 1;
    EXPECT_EQ(chooser.CopyPidl(nullptr, size), nullptr);
    EXPECT_EQ(size, 0u);
    BYTE *copy = chooser.CopyPidl(pidl, size);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::vector<BYTE>(copy, copy + size), list);
    delete[] copy;
    // One item, ended: the first item alone.
    LPITEMIDLIST first = chooser.CopyItem(pidl);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CShortcutChooser::ItemCount(first), 1);
    EXPECT_EQ(CShortcutChooser::PidlSize(first), pidl->mkid.cb + 2u);
    EXPECT_EQ(std::memcmp(first, pidl, pidl->mkid.cb), 0);
    chooser.m_pMalloc->Free(first);
  });
}

}  // namespace
}  // namespace mousepropstest
