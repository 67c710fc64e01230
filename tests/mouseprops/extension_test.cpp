// The extension in the Mouse control panel, on a simulated PC with the real
// driver: the panel loads the test image (the extension's frame with test
// pages) by the class id of its handler entry, and the user works the
// sheet. Which pages replace and join the panel's, the Apply and Cancel
// order across pages, context help, the one process the module attaches
// in, and what the panel shows when the link cannot come up.
#include <windows.h>

#include <padproto.h>
#include <shlobj.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "desktopsim.h"
#include "machine_fixture.h"
#include "mousecpl.h"
#include "propsheetsim.h"
#include "simregistry.h"
#include "win32sim.h"

namespace mousepropstest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Panel = peers::MouseControlPanel;

// The same id is spelled out as a CLSID structure in the test of the COM answers; the two must be
// changed together.
constexpr const char *kClsid = "{3C1D5E72-8A44-4F0B-9E21-6D7B2A905C14}";
// The long path matters to two tests: the help file's name is this path with another extension,
// and registration has to store its short form.
constexpr const char *kServer = "C:\\Program Files\\Tactra\\mptest.dll";
// Sent to a test page's window with the new value in wParam; a 7 sent this way is read back from
// the driver as 7 scroll lines.
constexpr UINT kEditMessage = WM_APP + 1;

class ExtensionTest : public testsupport::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    Panel::InstallHandler("Tactra", kClsid, kServer);
  }

  // Creates the process, logs its user on and makes the Software key in that user's hive. The
  // device values are stored below that key, and one test deletes it again to make opening it
  // fail.
  PEPROCESS User(const char *name = "alice") {
    PEPROCESS p = win32sim::NewProcess("rundll32.exe", pc_->UserSid(name), win32sim::kWindows2000);
    pc_->LogOn(name, win32sim::kWindows2000);
    ntsim::registry::CreateKey(ntsim::registry::UserHive(pc_->UserSid(name)) + "\\Software");
    return p;
  }
  void PlugPad() { pc_->Arrive(pc_->Plug("PS/2 port"), {0x8005, 0, 0x0402, 0}); }

  // Gives a copy of the sheet's state at the time of the call, so call it again after selecting a
  // page to see the new window. If no sheet matches, the result has no pages, and a caller must
  // not index into it.
  static win32sim::SheetInfo SheetOf(const Panel &panel) {
    for (auto &s : win32sim::PropertySheets())
      if (s.Sheet == panel.Sheet()) return s;
    return {};
  }
  // Names each page in sheet order. A page built from a template in memory has no resource name to
  // show, so it appears as, for example, "own Buttons", while the extension's pages appear as
  // "#135".
  static std::vector<std::string> Templates(const win32sim::SheetInfo &sheet) {
    std::vector<std::string> out;
    // The panel's own pages by their titles.
    for (auto &p : sheet.Pages)
      out.push_back(p.Flags & PSP_DLGINDIRECT ? "own " + p.Title : p.Template);
    return out;
  }
  // The test pages' reports in `process`, and only those.
  static std::vector<std::string> PageLog(PEPROCESS process) {
    std::vector<std::string> out;
    // Searching backwards from position 0 can match only at the start of the line, so text that
    // merely contains the word further on is left out.
    for (auto &line : win32sim::DebugStrings(process))
      if (line.rfind("page ", 0) == 0) out.push_back(line);
    return out;
  }
  // File names are compared without regard to case, as Windows treats them.
  static bool Holds(PEPROCESS process, const char *file) {
    for (auto &m : win32sim::LoadedModules(process))
      if (lstrcmpiA(m.FileName.c_str(), file) == 0) return true;
    return false;
  }
  // Waits until the simulation is idle, so a caller can read the page log, the registry or the
  // closed state directly after the press.
  void Press(const Panel &panel, int button) {
    win32sim::PressSheetButton(panel.Sheet(), button);
    ntsim::RunUntilIdle();
  }
  // Runs `body` on a thread of `process` until it is done.
  void Run(PEPROCESS process, const std::function<void()> &body) {
    // The thread refers to body by reference, which holds only because the simulation is run until
    // idle before this function returns.
    win32sim::StartThread(process, [&]() -> DWORD {
      body();
      return 0;
    });
    ntsim::RunUntilIdle();
  }
  // Asks the driver itself through a handle of its own, so the answer does not depend on what the
  // extension believes it has set. The record starts zeroed; if the request fails, the expectation
  // reports it and the result is 0.
  UCHAR DriverScrollLines(PEPROCESS process) {
    DeviceSettings record{};
    Run(process, [&] {
      HANDLE h = CreateFileA(PAD_USER_PATH, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             0, nullptr);
      WORD slot = 0;
      DWORD bytes = 0;
      EXPECT_TRUE(DeviceIoControl(h, IOCTL_PAD_GET_SETTINGS, &slot, sizeof slot, &record,
                                  sizeof record, &bytes, nullptr));
      CloseHandle(h);
    });
    return record.ScrollLines;
  }
  // Reads the value as stored in the user's hive. A value that is absent and one that cannot be
  // read as a string both give "(none)", so an expected "(none)" does not tell the two apart.
  std::string DeviceValue(const char *user, const char *name) {
    std::string key = ntsim::registry::UserHive(pc_->UserSid(user)) +
                      "\\Software\\Velmor\\Tactra\\PS2 RoverHeron";
    if (!ntsim::registry::GetValue(key, name)) return "(none)";
    return ntsim::registry::GetString(key, name).value_or("(none)");
  }
};

// ---- Which pages ---------------------------------------------------------------------------

TEST_F(ExtensionTest, ThePanelShowsTheExtensionsPagesInPlaceOfItsOwnAndAfterThem) {
  PEPROCESS p = User();
  PlugPad();
  Panel panel(p);
  panel.Open();
  ASSERT_EQ(panel.Handlers().size(), 1u);
  const Panel::Handler &h = panel.Handlers()[0];
  EXPECT_TRUE(h.Loaded);
  EXPECT_EQ(h.Created, S_OK);
  EXPECT_EQ(h.Replaced[0], S_OK);
  EXPECT_EQ(h.Replaced[1], S_OK);
  EXPECT_EQ(h.Added, S_OK);

  win32sim::SheetInfo sheet = SheetOf(panel);
  // Buttons for the panel's buttons page, Motion for its motion page, then
  // Scroll, Options and General (137 adds nothing).
  EXPECT_THAT(Templates(sheet), ElementsAre("#135", "#140", "#136", "#138", "#139"));
  // The dialog templates are in the resource library and not in the extension, so each page must
  // name that module's handle or its template would not be found.
  HINSTANCE resources = nullptr;
  for (auto &m : win32sim::LoadedModules(p))
    if (m.FileName == "TXCPRes.dll") resources = m.Handle;
  ASSERT_NE(resources, nullptr);
  for (auto &page : sheet.Pages) {
    EXPECT_EQ(page.Instance, resources) << page.Template;
    // The mask requires all three flags at once. The parent reference keeps the extension loaded
    // while a page exists, and the callback tells it when a page is released, which the deletions
    // counted below depend on.
    EXPECT_EQ(page.Flags & (PSP_HASHELP | PSP_USEREFPARENT | PSP_USECALLBACK),
              DWORD(PSP_HASHELP | PSP_USEREFPARENT | PSP_USECALLBACK))
        << page.Template;
    EXPECT_EQ((page.Flags & PSP_USEICONID) != 0, page.Template == "#139") << page.Template;
  }
  EXPECT_TRUE(sheet.Pages[0].Created) << "the first page is shown";

  Press(panel, PSBTN_CANCEL);
  ASSERT_TRUE(panel.Closed());
  // The sheet released every page, and the panel could then unload the
  // extension and with it the resource library.
  std::vector<std::string> log = PageLog(p);
  // Five deletions for five pages, including those whose dialogs were never shown.
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](auto &l) { return l.find(": deleted") != std::string::npos; }),
            5);
  EXPECT_TRUE(panel.Handlers()[0].Freed);
  EXPECT_FALSE(Holds(p, "mptest.dll"));
  EXPECT_FALSE(Holds(p, "TXCPRes.dll"));
}

struct FactoryCase {
  const char *Name;
  const char *NoPage;  // the template no page object can be made for
  bool Refuse;         // the panel refuses every offered page
  std::vector<std::string> Templates;
  // Counts page objects constructed, not pages shown. A refused page has been made first, so
  // refusing everything still gives 5, while a page that cannot be made lowers the count to 4.
  int Made;
};

class FactoryTest : public ExtensionTest, public ::testing::WithParamInterface<FactoryCase> {};

TEST_P(FactoryTest, SkipsWhatCannotBeMadeOrIsRefused) {
  const FactoryCase &c = GetParam();
  PEPROCESS p = User();
  if (c.NoPage) {
    // The variable has to be in the process before Open, since the pages are made during that
    // call.
    win32sim::Environment env = win32sim::EnvironmentOf(p);
    env.push_back({"MPTEST_NOPAGE", c.NoPage});
    win32sim::SetEnvironment(p, env);
  }
  PlugPad();
  Panel panel(p);
  panel.RefusePages(c.Refuse);
  panel.Open();
  ASSERT_EQ(panel.Handlers().size(), 1u);
  // Leaving a page out is not reported as an error: the three answers stay S_OK in both cases, and
  // only the list of templates shows the difference.
  EXPECT_EQ(panel.Handlers()[0].Replaced[0], S_OK);
  EXPECT_EQ(panel.Handlers()[0].Replaced[1], S_OK);
  EXPECT_EQ(panel.Handlers()[0].Added, S_OK);
  EXPECT_THAT(Templates(SheetOf(panel)), ElementsAreArray(c.Templates));
  Press(panel, PSBTN_CANCEL);
  // Every page object made was deleted, shown or refused.
  std::vector<std::string> log = PageLog(p);
  auto count = [&](const char *what) {
    return std::count_if(log.begin(), log.end(), [&](auto &l) { return l.find(what) != std::string::npos; });
  };
  // The two counts must agree. A refused page never reaches a sheet that could release it, so the
  // extension has to destroy it itself; otherwise 5 would be made and fewer deleted.
  EXPECT_EQ(count(": made"), c.Made);
  EXPECT_EQ(count(": deleted"), c.Made);
  EXPECT_FALSE(Holds(p, "mptest.dll"));
}

// The last argument turns each case's Name into part of the test name, so names must be unique and
// made of characters that GoogleTest accepts there, without spaces.
INSTANTIATE_TEST_SUITE_P(
    Pages, FactoryTest,
    ::testing::Values(FactoryCase{"APageThatCannotBeMadeIsLeftOut", "138", false,
                                  {"#135", "#140", "#136", "#139"}, 4},
                      FactoryCase{"RefusedPagesAreDestroyed", nullptr, true, {"own Buttons", "own Motion"}, 5}),
    [](const auto &info) { return std::string(info.param.Name); });

// Stands in for the panel's callback and refuses whatever page it is offered.
BOOL CALLBACK Never(HPROPSHEETPAGE, LPARAM) { return FALSE; }

// The extension's COM answers, called as the panel's own thread would.
TEST_F(ExtensionTest, AnswersOnlyItsInterfacesAndOnlyTheKnownPageIds) {
  PEPROCESS p = User();
  PlugPad();
  Run(p, [] {
    HMODULE m = LoadLibraryA(kServer);
    ASSERT_NE(m, nullptr);
    auto get = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(m, "DllGetClassObject"));
    ASSERT_NE(get, nullptr);
    // The function must be reachable by name and by ordinal 2, and both must lead to the same
    // address.
    EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCEA(2)), reinterpret_cast<FARPROC>(get));
    const CLSID clsid = {0x3C1D5E72, 0x8A44, 0x4F0B, {0x9E, 0x21, 0x6D, 0x7B, 0x2A, 0x90, 0x5C, 0x14}};
    IClassFactory *factory = nullptr;
    ASSERT_EQ(get(clsid, IID_IClassFactory, reinterpret_cast<void **>(&factory)), S_OK);
    IShellExtInit *init = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IShellExtInit, reinterpret_cast<void **>(&init)), S_OK);
    // The object has to live on without its factory.
    factory->Release();
    EXPECT_EQ(init->Initialize(nullptr, nullptr, nullptr), S_OK);

    IShellPropSheetExt *ext = nullptr;
    ASSERT_EQ(init->QueryInterface(IID_IShellPropSheetExt, reinterpret_cast<void **>(&ext)), S_OK);
    IUnknown *unknown = nullptr;
    ASSERT_EQ(init->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&unknown)), S_OK);
    // COM identifies an object by its IUnknown pointer. The object has two interfaces at different
    // addresses, and this fixes which of them answers for IUnknown.
    EXPECT_EQ(static_cast<void *>(unknown), static_cast<void *>(ext)) << "IUnknown is the first interface";
    unknown->Release();
    for (IUnknown *from : {static_cast<IUnknown *>(init), static_cast<IUnknown *>(ext)}) {
      // The pointer starts out non-null so that the check below proves that a failed query clears
      // it. Both interfaces are asked, since each is a separate way into the object.
      void *out = reinterpret_cast<void *>(1);
      EXPECT_EQ(from->QueryInterface(IID_IClassFactory, &out), E_NOINTERFACE);
      EXPECT_EQ(out, nullptr);
    }
    // An unknown id is answered with E_NOTIMPL. Id 137 is known but has no page to offer, and that
    // counts as success.
    EXPECT_EQ(ext->ReplacePage(3, Never, 0), E_NOTIMPL);
    EXPECT_EQ(ext->ReplacePage(137, Never, 0), S_OK);

    // The object keeps the module: it cannot unload until the last release.
    auto canUnload = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(m, "DllCanUnloadNow"));
    EXPECT_EQ(canUnload(), S_FALSE);
    // Two references are left here, init and ext; the IUnknown was given back and the failed
    // queries added none. The first release therefore still leaves the module in use, and the
    // second frees it.
    ext->Release();
    EXPECT_EQ(canUnload(), S_FALSE);
    init->Release();
    EXPECT_EQ(canUnload(), S_OK);
    FreeLibrary(m);
  });
}

// ---- Apply and Cancel ---------------------------------------------------------------------------

TEST_F(ExtensionTest, ApplyAndCancelGoThroughEveryMadePageAndCancelReturnsToTheLastApply) {
  PEPROCESS p = User();
  PlugPad();
  Panel panel(p);
  panel.Open();
  HWND sheet = panel.Sheet();
  ASSERT_NE(sheet, nullptr);
  // The order is 135, 140, 136, 138, 139, so index 2 is template 136. Together with the first
  // page, shown on opening, this makes exactly two dialogs; the other three pages must stay silent
  // on Apply and Cancel.
  win32sim::SelectSheetPage(sheet, 2);  // Scroll: its dialog is made now
  ntsim::RunUntilIdle();
  win32sim::SheetInfo info = SheetOf(panel);
  ASSERT_TRUE(info.Pages[2].Created);
  HWND scroll = info.Pages[2].Window;
  UCHAR before = DriverScrollLines(p);

  // An edit goes to the driver at once, the registry only on Apply.
  Run(p, [&] { SendMessageA(scroll, kEditMessage, 7, 0); });
  EXPECT_EQ(DriverScrollLines(p), 7);
  EXPECT_EQ(DeviceValue("alice", "Test136"), "(none)");
  // Marks the end of the log so far, so that only lines written by the next button press are
  // compared.
  size_t seen = PageLog(p).size();
  Press(panel, PSBTN_APPLYNOW);
  std::vector<std::string> log = PageLog(p);
  // Only the pages whose dialogs were made, in page order.
  EXPECT_THAT(std::vector<std::string>(log.begin() + long(seen), log.end()),
              ElementsAre("page 135: SaveSettings 0", "page 136: SaveSettings 0"));
  EXPECT_EQ(DeviceValue("alice", "Test136"), "7");
  // Page 135 stores 7 as well, although the edit was sent to page 136 only: the pages save a
  // setting they share, not a copy of their own.
  EXPECT_EQ(DeviceValue("alice", "Test135"), "7");

  Run(p, [&] { SendMessageA(scroll, kEditMessage, 9, 0); });
  // This second edit is never applied. The driver holds 9 while the registry keeps 7, so Cancel
  // has something to undo.
  EXPECT_EQ(DriverScrollLines(p), 9);
  seen = PageLog(p).size();
  Press(panel, PSBTN_CANCEL);
  ASSERT_TRUE(panel.Closed());
  EXPECT_EQ(panel.SheetResult(), 0);
  log = PageLog(p);
  std::vector<std::string> cancel(log.begin() + long(seen), log.end());
  // Closing the sheet also logs the deletions; they are removed so that only the restore calls and
  // their order are compared.
  cancel.erase(std::remove_if(cancel.begin(), cancel.end(),
                              [](auto &l) { return l.find(": deleted") != std::string::npos; }),
               cancel.end());
  EXPECT_THAT(cancel, ElementsAre("page 135: RestoreOnCancel", "page 136: RestoreOnCancel"));
  // Back to what was applied, not to what the sheet opened with.
  EXPECT_EQ(DriverScrollLines(p), 7);
  // Had the sheet opened with 7, the check above could not tell a return to the last Apply from a
  // return to the opening value.
  EXPECT_NE(before, 7);
  EXPECT_EQ(DeviceValue("alice", "Test136"), "7");
}

// ---- Context help ---------------------------------------------------------------------------------

TEST_F(ExtensionTest, ContextHelpNamesTheControlTheModulesHelpFileAndTheWholeTable) {
  PEPROCESS p = User();
  PlugPad();
  Panel panel(p);
  panel.Open();
  HWND page = SheetOf(panel).Pages[0].Window;
  ASSERT_NE(page, nullptr);
  HWND control = GetWindow(page, GW_CHILD);
  ASSERT_NE(control, nullptr);
  Run(p, [&] {
    // The two ways to ask for help, the context menu and the help request, must reach WinHelp with
    // different commands but the same window, file and table.
    win32sim::ContextMenuOn(control);
    win32sim::HelpOn(control);
  });
  auto calls = win32sim::WinHelpCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Command, UINT(HELP_CONTEXTMENU));
  EXPECT_EQ(calls[1].Command, UINT(HELP_WM_HELP));
  for (auto &call : calls) {
    EXPECT_EQ(call.Window, control);
    EXPECT_EQ(call.File, "C:\\Program Files\\Tactra\\mptest.HLP");
    ASSERT_EQ(call.Ids.size(), 77u);
    // Most checked ids map to 0x20000 plus the control id, so 1006 gives 132078. The last does
    // not: 1240 would give 132312, but the table has 132255, so the pairs cannot be replaced by
    // that sum.
    EXPECT_EQ(call.Ids.front(), std::make_pair(DWORD(1006), DWORD(0x20000 + 1006)));
    EXPECT_EQ(call.Ids[44], std::make_pair(DWORD(1198), DWORD(0x20000 + 1198)));
    EXPECT_EQ(call.Ids.back(), std::make_pair(DWORD(1240), DWORD(132255)));
  }
  Press(panel, PSBTN_CANCEL);
}

// ---- One process at a time ---------------------------------------------------------------------

TEST_F(ExtensionTest, ASecondProcessCannotAttachWhileTheFirstHoldsTheModule) {
  PEPROCESS first = User("alice"), second = User("bob"), third = User("carol");
  PlugPad();
  Panel one(first);
  one.Open();
  ASSERT_TRUE(one.Handlers()[0].Loaded);

  Panel two(second);
  two.Open();
  ASSERT_EQ(two.Handlers().size(), 1u);
  EXPECT_FALSE(two.Handlers()[0].Loaded);
  // The loader reports this error when a library's entry point returns FALSE on process attach.
  EXPECT_EQ(two.Handlers()[0].LoadError, DWORD(ERROR_DLL_INIT_FAILED));
  EXPECT_THAT(Templates(SheetOf(two)), ElementsAre("own Buttons", "own Motion")) << "the panel's own pages only";
  EXPECT_FALSE(Holds(second, "TXCPRes.dll"));
  Press(two, PSBTN_CANCEL);
  // The failed attach took its count back: the first still works.
  EXPECT_TRUE(Holds(first, "TXCPRes.dll"));

  Press(one, PSBTN_CANCEL);
  ASSERT_TRUE(one.Closed());
  EXPECT_FALSE(Holds(first, "mptest.dll"));
  // The third process shows that the count is back at zero: one for the first, briefly two for the
  // refused second, one again, then none once the first has unloaded. A count left behind by the
  // second would shut this one out.
  Panel three(third);
  three.Open();
  EXPECT_TRUE(three.Handlers()[0].Loaded);
  EXPECT_EQ(three.Handlers()[0].Created, S_OK);
  EXPECT_EQ(SheetOf(three).Pages.size(), 5u);
  Press(three, PSBTN_CANCEL);
}

// ---- When the link cannot come up ------------------------------------------------------------------

TEST_F(ExtensionTest, WithoutTheDriverThePanelShowsOnlyItsOwnPagesAndUnloadsTheExtension) {
  PEPROCESS p = User();
  PlugPad();
  // Set before the panel opens, because the driver is opened while the extension's object is being
  // created.
  win32sim::FailOpen(p, PAD_USER_PATH, 1);
  Panel panel(p);
  panel.Open();
  ASSERT_EQ(panel.Handlers().size(), 1u);
  // The library itself attaches without the driver; the failure comes only when the object is
  // created. No page object is made and no box is shown, and the panel can still free the library.
  EXPECT_TRUE(panel.Handlers()[0].Loaded);
  EXPECT_NE(panel.Handlers()[0].Created, S_OK);
  EXPECT_THAT(Templates(SheetOf(panel)), ElementsAre("own Buttons", "own Motion"));
  EXPECT_TRUE(PageLog(p).empty());
  EXPECT_TRUE(win32sim::MessageBoxes().empty());
  Press(panel, PSBTN_CANCEL);
  EXPECT_TRUE(panel.Handlers()[0].Freed);
  EXPECT_FALSE(Holds(p, "TXCPRes.dll"));
}

// A registry failure is no device error: the box has the resource
// library's string and the pages are there all the same.
TEST_F(ExtensionTest, WithoutTheSoftwareKeyTheBoxTakesTheResourceLibrarysStringAndThePagesStay) {
  PEPROCESS p = User();
  // Undoes the key that User has just created, before the panel loads the extension.
  ntsim::registry::DeleteKey(ntsim::registry::UserHive(pc_->UserSid("alice")) + "\\Software");
  PlugPad();
  // The answer has to be scripted before Open, since the box comes up during that call and waits
  // for a button.
  win32sim::ScriptMessageBox(IDOK);
  Panel panel(p);
  panel.Open();
  auto boxes = win32sim::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "The Software key of your user profile cannot be opened.");
  EXPECT_EQ(boxes[0].Type, UINT(MB_OK));
  EXPECT_EQ(SheetOf(panel).Pages.size(), 5u);
  Press(panel, PSBTN_CANCEL);
}

// ---- Registration ------------------------------------------------------------------------------------

TEST_F(ExtensionTest, RegistrationWritesTheServerEntriesWithTheShortPathAndNoThreadingModel) {
  PEPROCESS p = User();
  PlugPad();
  // Removes the class entry that SetUp installed, so the values read from it below come from
  // DllRegisterServer.
  ntsim::registry::DeleteKey("\\Registry\\Machine\\Software\\Classes\\CLSID\\" + std::string(kClsid));
  Run(p, [] {
    HMODULE m = LoadLibraryA(kServer);
    ASSERT_NE(m, nullptr);
    // This type is borrowed for its signature: DllRegisterServer also takes no arguments and
    // returns an HRESULT.
    auto reg = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(m, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg(), S_OK);
    EXPECT_EQ(GetProcAddress(m, "DllUnregisterServer"), nullptr);
    FreeLibrary(m);
  });
  auto text = [](const std::string &key, const std::string &name) {
    std::string path = "\\Registry\\Machine\\Software\\Classes\\" + key;
    if (!ntsim::registry::GetValue(path, name)) return std::string("(none)");
    return ntsim::registry::GetString(path, name).value_or("(none)");
  };
  std::string clsidKey = std::string("CLSID\\") + kClsid;
  EXPECT_EQ(text("MousePropSheet\\CLSID", ""), kClsid);
  EXPECT_EQ(text(clsidKey + "\\ProgID", ""), "MousePropSheet");
  // Only "Program Files" changes in the short form; the folder and file names already fit 8.3.
  EXPECT_EQ(text(clsidKey + "\\InProcServer32", ""), "C:\\PROGRA~1\\Tactra\\mptest.dll");
  // Without a threading model, COM creates the object in the process's main single-threaded
  // apartment.
  EXPECT_EQ(text(clsidKey + "\\InProcServer32", "ThreadingModel"), "(none)");
}

}  // namespace
}  // namespace mousepropstest
