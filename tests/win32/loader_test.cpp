// The user-mode loader: a library found by its file name, its exports by
// name and by ordinal, its entry point through load, free and the process's
// end, its data per process, its file name and strings, and the layer's own
// modules. The library, ldrtest.dll, reports to the debug output.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "win32_fixture.h"

namespace w32test {
namespace {

using IntProc = int(WINAPI *)();
using InstanceProc = HINSTANCE(WINAPI *)();

// One spelling is shared by the loads, the export listing and the injected faults. The tests that
// pass other spellings do so to check how the loader compares names.
constexpr const char *kLibrary = "ldrtest.dll";
// Declared in another order in the library: numbered by strcmp of their names.
const std::vector<std::string> kExports = {"Answer", "Bump", "Self", "Zed", "_Under", "lower"};

// GetProcAddress takes a pointer whose value fits in 16 bits as an ordinal, not as a string.
// Ordinal(4) is thus the pointer value 4 and must never be read through.
LPCSTR Ordinal(ULONG_PTR n) { return reinterpret_cast<LPCSTR>(n); }

// Gives a call of any signature the type GetProcAddress returns, so that the two addresses can be
// compared. The step through void (*)() matters to GCC, whose warning on function casts accepts
// that type as a match for any other.
template <typename F>
FARPROC Proc(F *f) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(f));
}

// What ldrtest.dll reported in `process`, without its prefix.
std::vector<std::string> LibraryLog(PEPROCESS process) {
  // Other lines in the process's debug output are passed over and the order is kept: "ldrtest.dll:
  // DllMain 1 call" comes back as "DllMain 1 call".
  const std::string prefix = "ldrtest.dll: ";
  std::vector<std::string> out;
  for (auto &line : win32sim::DebugStrings(process))
    if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
  return out;
}

// Looks the export up and calls it in one go, by name or by Ordinal. A missing export gives -1000,
// which none of the library's functions is expected to return, so the caller's comparison fails
// instead of the test calling a null pointer. Use it for int functions without arguments only:
// Answer is data and Self returns a handle.
int Call(HMODULE module, LPCSTR proc) {
  auto f = reinterpret_cast<IntProc>(GetProcAddress(module, proc));
  return f ? f() : -1000;
}

// ---- Exports ---------------------------------------------------------------------------------

TEST_F(Win32Test, ExportsAreNumberedInTheAsciiOrderOfTheirNames) {
  ntsim::ScopedProcess as(Program());
  // In ASCII the capitals come before the underscore and the underscore before the small letters,
  // so Zed is 4, _Under 5 and lower 6. An order that ignored case would put lower ahead of Self.
  EXPECT_EQ(win32sim::ExportTable(kLibrary), kExports);
  HMODULE m = LoadLibraryA(kLibrary);
  ASSERT_NE(m, nullptr);
  for (size_t i = 0; i < kExports.size(); ++i) {
    FARPROC byName = GetProcAddress(m, kExports[i].c_str());
    EXPECT_NE(byName, nullptr) << kExports[i];
    // Ordinals start at 1 and the vector at 0, hence i + 1: "Answer" at index 0 is ordinal 1.
    EXPECT_EQ(GetProcAddress(m, Ordinal(i + 1)), byName) << "ordinal " << i + 1;
  }
  // The loop only shows that name and ordinal agree. Calling the last three, where the sort order
  // is easiest to get wrong, shows that the addresses lead to the right functions: 26 is Zed, 95
  // is _Under and 1 is lower.
  EXPECT_EQ(Call(m, Ordinal(4)), 26);
  EXPECT_EQ(Call(m, Ordinal(5)), 95);
  EXPECT_EQ(Call(m, Ordinal(6)), 1);
  // A data export is its address.
  EXPECT_EQ(*reinterpret_cast<int *>(GetProcAddress(m, "Answer")), 42);
  EXPECT_TRUE(FreeLibrary(m));
}

// Name becomes the suffix of the test's name. Proc is either a real string or a small number made
// by Ordinal, so it must not be printed as text.
struct MissingExport {
  const char *Name;
  LPCSTR Proc;
};

class MissingExportTest : public Win32Test, public ::testing::WithParamInterface<MissingExport> {};

TEST_P(MissingExportTest, IsNotFound) {
  ntsim::ScopedProcess as(Program());
  HMODULE m = LoadLibraryA(kLibrary);
  ASSERT_NE(m, nullptr);
  // Puts a known value in place first, so that the error read below must have been set by this
  // look-up and not left over from the load.
  SetLastError(kUntouched);
  EXPECT_EQ(GetProcAddress(m, GetParam().Proc), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
  FreeLibrary(m);
}

// The library has six exports, so 0 and 7 lie just outside the valid ordinals, and 0xFFFF is the
// largest value still taken as an ordinal. "zed" differs from the export Zed only in case. Hidden
// and DllMain exist in the library's code but carry no dllexport.
INSTANTIATE_TEST_SUITE_P(Exports, MissingExportTest,
                         ::testing::Values(MissingExport{"NamesHaveCase", "zed"},
                                           MissingExport{"UnmarkedFunction", "Hidden"},
                                           MissingExport{"EntryPoint", "DllMain"},
                                           MissingExport{"OrdinalZero", Ordinal(0)},
                                           MissingExport{"OrdinalPastTheLast", Ordinal(7)},
                                           MissingExport{"HighestOrdinal", Ordinal(0xFFFF)}),
                         [](const auto &info) { return std::string(info.param.Name); });

// ---- The entry point ---------------------------------------------------------------------------

TEST_F(Win32Test, EntryPointHearsOfTheFirstLoadAndTheLastFree) {
  PEPROCESS p = Program();
  ntsim::ScopedProcess as(p);
  HMODULE m = LoadLibraryA("LDRTEST");  // any case; ".dll" is added
  ASSERT_NE(m, nullptr);
  // Static objects are constructed before the entry point runs. The 1 is DLL_PROCESS_ATTACH, and
  // "call" means that lpvReserved was null, as it is for a load by LoadLibrary.
  EXPECT_EQ(LibraryLog(p), (std::vector<std::string>{"static init", "DllMain 1 call"}));
  // Self returns what DllMain stored on attach, so this compares the handle given to the entry
  // point with the one given to the caller.
  EXPECT_EQ(reinterpret_cast<InstanceProc>(GetProcAddress(m, "Self"))(), m)
      << "DllMain gets the module's handle";
  EXPECT_EQ(Call(m, "Bump"), 1);
  EXPECT_EQ(Call(m, "Bump"), 2);

  // The folder differs from that of the loaded module, yet only the file name counts, whatever its
  // case. No new image is mapped; the load count goes from 1 to 2.
  EXPECT_EQ(LoadLibraryA("C:\\Elsewhere\\ldrtest.dll"), m) << "one module per file name";
  auto modules = win32sim::LoadedModules(p);
  ASSERT_EQ(modules.size(), 2u);
  EXPECT_EQ(modules[0].FileName, "app.exe");
  // The name is kept as the first load spelled it, with the extension added, and the later load by
  // another spelling does not change it.
  EXPECT_EQ(modules[1].FileName, "LDRTEST.dll");
  EXPECT_EQ(modules[1].LoadCount, 2);
  // The count drops from 2 to 1, so the module stays mapped at the same handle and the log still
  // has just its two lines from the load.
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_EQ(GetModuleHandleA("ldrtest.dll"), m);
  EXPECT_EQ(LibraryLog(p).size(), 2u);

  // The count reaches 0 and the load is undone in reverse: first the entry point with 0,
  // DLL_PROCESS_DETACH, then the static destructors.
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_EQ(LibraryLog(p), (std::vector<std::string>{"static init", "DllMain 1 call",
                                                     "DllMain 0 call", "static exit"}));
  SetLastError(kUntouched);
  EXPECT_EQ(GetModuleHandleA("ldrtest.dll"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
  // The handle is stale by now, and freeing it once more has to fail without touching the log or
  // another module.
  EXPECT_FALSE(FreeLibrary(m));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));

  // Loaded again, it starts afresh.
  m = LoadLibraryA(kLibrary);
  // The counter had reached 2 before the last free. It is back at 1 because a new mapping
  // initialises the library's data again.
  EXPECT_EQ(Call(m, "Bump"), 1);
  FreeLibrary(m);
}

TEST_F(Win32Test, RefusedAttachFailsTheLoad) {
  PEPROCESS p = Program();
  ntsim::ScopedProcess as(p);
  // DllMain returns FALSE on attach when this variable has a value. It is set in the attached
  // process's environment, so it has to come after the ScopedProcess and before the load.
  SetEnvironmentVariableA("LDRTEST_REFUSE", "1");
  SetLastError(kUntouched);
  EXPECT_EQ(LoadLibraryA(kLibrary), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DLL_INIT_FAILED));
  // Although the attach was refused, the entry point is still called for the detach and the
  // statics are destroyed, so the log is that of a full load and free.
  EXPECT_EQ(LibraryLog(p), (std::vector<std::string>{"static init", "DllMain 1 call",
                                                     "DllMain 0 call", "static exit"}));
  EXPECT_EQ(GetModuleHandleA(kLibrary), nullptr);
  EXPECT_EQ(win32sim::LoadedModules(p).size(), 1u) << "the program alone";
}

// One way for a process to end while it has a library loaded and a second thread asleep. The exit
// code is 4 in each case, so only the way of ending differs.
struct EndCase {
  const char *Name;
  enum class How { MainReturns, ExitProcess, TerminatedFromOutside } Way;
  bool Detach;  // whether DllMain hears of it
};

class ProcessEndTest : public Win32Test, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ProcessEndTest, LibrariesHearOfAnExitButNotOfTermination) {
  using How = EndCase::How;
  const EndCase &c = GetParam();
  PEPROCESS p = Program();
  PETHREAD worker = nullptr;
  // The body runs on the program's main thread once RunUntilIdle lets it. It captures locals of
  // the test by reference, which works because the process has ended before the test returns.
  win32sim::StartMain(p, [&]() -> int {
    LoadLibraryA(kLibrary);
    // This thread never wakes by itself. It can end only along with the process, which is what its
    // exit code is checked for below.
    worker = win32sim::StartThread(p, [] {
      Sleep(INFINITE);
      return DWORD(0);
    });
    // Gives up the processor so that the worker can start and reach its endless sleep before the
    // process begins to end.
    Sleep(0);
    if (c.Way == How::ExitProcess) ExitProcess(4);
    // Keeps the main thread alive until the test terminates the process. The return below it is
    // then not reached, and the 4 comes from TerminateProcessOf.
    if (c.Way == How::TerminatedFromOutside) Sleep(INFINITE);
    return 4;
  });
  // Returns when no thread can go on. For the first two ways the process is over by then; for the
  // third both threads are asleep and the process is still there to be terminated.
  ntsim::RunUntilIdle();
  if (c.Way == How::TerminatedFromOutside) {
    win32sim::TerminateProcessOf(p, 4);
    ntsim::RunUntilIdle();
  }
  ASSERT_TRUE(win32sim::ProcessEnded(p));
  EXPECT_EQ(win32sim::ProcessExitCode(p), 4u);
  std::vector<std::string> expected = {"static init", "DllMain 1 call"};
  // The reason is 0 as for a last FreeLibrary, but lpvReserved is not null when the process itself
  // is ending, which the library reports as "exit" instead of "call".
  if (c.Detach) expected.push_back("DllMain 0 exit");
  expected.push_back("static exit");  // the image is unmapped once the process is gone
  EXPECT_EQ(LibraryLog(p), expected);
  EXPECT_TRUE(win32sim::LoadedModules(p).empty());
  ASSERT_NE(worker, nullptr);
  // The worker would have returned 0. It was ended by the process and so carries the process's
  // code.
  EXPECT_EQ(win32sim::ThreadExitCode(worker), 4u);
}

INSTANTIATE_TEST_SUITE_P(Ends, ProcessEndTest,
                         ::testing::Values(EndCase{"MainReturns", EndCase::How::MainReturns, true},
                                           EndCase{"ExitProcess", EndCase::How::ExitProcess, true},
                                           EndCase{"TerminatedFromOutside",
                                                   EndCase::How::TerminatedFromOutside, false}),
                         [](const auto &info) { return std::string(info.param.Name); });

// ---- Data per process ---------------------------------------------------------------------------

TEST_F(Win32Test, EachProcessHasItsOwnCopyOfALibrary) {
  // The two processes take turns in the scopes below. Counters, exported data and handles changed
  // in one must not show in the other.
  PEPROCESS a = Program("a.exe"), b = Program("b.exe");
  HMODULE ma, mb;
  {
    ntsim::ScopedProcess as(a);
    ma = LoadLibraryA(kLibrary);
    EXPECT_EQ(Call(ma, "Bump"), 1);
    EXPECT_EQ(Call(ma, "Bump"), 2);
    *reinterpret_cast<int *>(GetProcAddress(ma, "Answer")) = 7;
  }
  {
    ntsim::ScopedProcess as(b);
    mb = LoadLibraryA(kLibrary);
    ASSERT_NE(mb, nullptr);
    // The counter in a.exe already stands at 2 and its Answer at 7. Here the count starts at 1 and
    // Answer is still 42, so neither change crossed over.
    EXPECT_EQ(Call(mb, "Bump"), 1);
    EXPECT_EQ(*reinterpret_cast<int *>(GetProcAddress(mb, "Answer")), 42);
    EXPECT_EQ(reinterpret_cast<InstanceProc>(GetProcAddress(mb, "Self"))(), mb);
    EXPECT_EQ(GetModuleHandleA(kLibrary), mb);
  }
  // The same file has a different handle in each process, so a handle is of use only in the
  // process that loaded it.
  EXPECT_NE(ma, mb);
  for (PEPROCESS p : {a, b})
    EXPECT_EQ(LibraryLog(p), (std::vector<std::string>{"static init", "DllMain 1 call"}));
  {
    ntsim::ScopedProcess as(a);
    // Third call in this process: 2 from before plus 1. The call made in b.exe in between did not
    // count here.
    EXPECT_EQ(Call(ma, "Bump"), 3);
    EXPECT_TRUE(FreeLibrary(ma));
  }
  {
    ntsim::ScopedProcess as(b);
    EXPECT_EQ(Call(mb, "Bump"), 2);
    EXPECT_TRUE(FreeLibrary(mb));
  }
}

// ---- File names --------------------------------------------------------------------------------

struct FileNameCase {
  const char *Name;
  const char *InstallFolder;  // null for the default
  // What is passed to LoadLibraryA: a bare name, or a path, which then decides the result.
  const char *Asked;
  const char *Path;
};

class ModuleFileNameTest : public Win32Test, public ::testing::WithParamInterface<FileNameCase> {};

TEST_P(ModuleFileNameTest, IsWhereTheImageIsInstalledOrWhereItWasAskedFor) {
  const FileNameCase &c = GetParam();
  // Has to be set before the load. The name is in capitals and the requests are not, so the match
  // must ignore case.
  if (c.InstallFolder) win32sim::SetInstallFolder("LDRTEST.DLL", c.InstallFolder);
  ntsim::ScopedProcess as(Program());
  HMODULE m = LoadLibraryA(c.Asked);
  ASSERT_NE(m, nullptr);
  char path[MAX_PATH];
  // The length returned leaves out the terminator, hence strlen and not strlen + 1.
  EXPECT_EQ(GetModuleFileNameA(m, path, sizeof path), std::strlen(c.Path));
  EXPECT_STREQ(path, c.Path);
  FreeLibrary(m);
}

// An install folder may end in a backslash without the path getting two. A request with a path
// overrides the install folder and keeps its own spelling, so "E:\\Lib\\LdrTest.DLL" comes back
// unchanged although D:\\Tools is set.
INSTANTIATE_TEST_SUITE_P(
    Paths, ModuleFileNameTest,
    ::testing::Values(
        FileNameCase{"Default", nullptr, "ldrtest", "C:\\Program Files\\Tactra\\ldrtest.dll"},
        FileNameCase{"InstalledElsewhere", "D:\\Tools\\", "ldrtest.dll", "D:\\Tools\\ldrtest.dll"},
        FileNameCase{"AskedByPath", "D:\\Tools", "E:\\Lib\\LdrTest.DLL", "E:\\Lib\\LdrTest.DLL"}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(Win32Test, ModuleFileNameOfTheProgramAndOfTheSystemsModules) {
  char path[MAX_PATH];
  {
    ntsim::ScopedProcess as(Program("agent.exe"));
    ASSERT_NE(GetModuleFileNameA(nullptr, path, sizeof path), 0u);
    EXPECT_STREQ(path, "C:\\Program Files\\Tactra\\agent.exe");
    // A null name stands for the program of the attached process, not for that of the test.
    EXPECT_EQ(GetModuleHandleA(nullptr), GetModuleHandleA("agent.exe"));
    GetModuleFileNameA(GetModuleHandleA("kernel32"), path, sizeof path);
    EXPECT_STREQ(path, "C:\\WINNT\\system32\\KERNEL32.DLL");

    // Too small: as many characters as fit, and no terminator.
    std::memset(path, '#', sizeof path);
    SetLastError(kUntouched);
    // The first 8 characters are "C:\\Progr". The ninth is still the '#' from the memset, which
    // proves that nothing was written past the given size. The result equals the size, so a caller
    // can tell by that or by the error that the path was cut.
    EXPECT_EQ(GetModuleFileNameA(nullptr, path, 8), 8u);
    EXPECT_EQ(std::string(path, 9), "C:\\Progr#");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  }
  // The system folder depends on the Windows version the program is started under, so the same
  // module has another path here.
  ntsim::ScopedProcess as(Program("agent.exe", kUser, win32sim::kWindows98));
  GetModuleFileNameA(GetModuleHandleA("KERNEL32.DLL"), path, sizeof path);
  EXPECT_STREQ(path, "C:\\WINDOWS\\SYSTEM\\KERNEL32.DLL");
}

// ---- The layer's own modules and faults ---------------------------------------------------------

TEST_F(Win32Test, SystemModulesServeTheLayersCalls) {
  ntsim::ScopedProcess as(Program());
  EXPECT_NE(GetModuleHandleA("kernel32.dll"), nullptr) << "loaded in every process";
  HMODULE user32 = LoadLibraryA("USER32.DLL");
  HMODULE kernel32 = LoadLibraryA("KERNEL32");
  HMODULE advapi32 = LoadLibraryA("advapi32.dll");
  ASSERT_NE(user32, nullptr);
  // The layer hands out the address of the very function this test is linked with, so plain
  // equality is enough.
  EXPECT_EQ(GetProcAddress(user32, "LoadStringA"), Proc(LoadStringA));
  EXPECT_EQ(GetProcAddress(kernel32, "CreateFileA"), Proc(CreateFileA));
  EXPECT_EQ(GetProcAddress(kernel32, "LoadLibraryA"), Proc(LoadLibraryA));
  EXPECT_EQ(GetProcAddress(advapi32, "RegOpenKeyExA"), Proc(RegOpenKeyExA));
  EXPECT_EQ(GetProcAddress(kernel32, "RegOpenKeyExA"), nullptr) << "each call in its own module";
  EXPECT_EQ(GetProcAddress(user32, "NoSuchCall"), nullptr);
  EXPECT_TRUE(FreeLibrary(user32));
  // The one load made here has been given back, yet the module stays, unlike ldrtest.dll after its
  // last free.
  EXPECT_NE(GetModuleHandleA("user32"), nullptr);
}

TEST_F(Win32Test, InjectedFaultsFailLoadsAndLookUps) {
  PEPROCESS p = Program();
  ntsim::ScopedProcess as(p);
  HMODULE user32 = LoadLibraryA("USER32.DLL");
  std::vector<std::string> names = win32sim::ExportTable("user32.dll");
  auto at = std::find(names.begin(), names.end(), "LoadStringA");
  ASSERT_NE(at, names.end());
  // Worked out while the export is still listed; find gives an index from 0, ordinals start at 1.
  LPCSTR ordinal = Ordinal(at - names.begin() + 1);
  ASSERT_EQ(GetProcAddress(user32, ordinal), Proc(LoadStringA));

  win32sim::RemoveExport("user32.dll", "LoadStringA");
  // Without an error code the load fails with ERROR_MOD_NOT_FOUND; the next line chooses its own.
  // The name matches with or without ".dll" and in any case.
  win32sim::FailLoadLibrary("USER32");
  win32sim::FailLoadLibrary(kLibrary, ERROR_NOT_ENOUGH_MEMORY);
  SetLastError(kUntouched);
  EXPECT_EQ(GetProcAddress(user32, "LoadStringA"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
  // The ordinal fails along with the name: no other export moves up into the removed one's place.
  EXPECT_EQ(GetProcAddress(user32, ordinal), nullptr);
  // The fault applies even though user32 is already loaded and its handle is held.
  EXPECT_EQ(LoadLibraryA("user32.dll"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(LoadLibraryA("LdrTest"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_TRUE(LibraryLog(p).empty()) << "a refused load maps nothing";

  win32sim::ClearLoaderFaults();
  // Clearing the faults brings back the same handle and the removed export, so the injection left
  // no lasting change.
  EXPECT_EQ(LoadLibraryA("user32.dll"), user32);
  EXPECT_EQ(GetProcAddress(user32, "LoadStringA"), Proc(LoadStringA));
  HMODULE m = LoadLibraryA(kLibrary);
  EXPECT_NE(m, nullptr);
  FreeLibrary(m);
}

TEST_F(Win32Test, LoadLibraryOfWhatIsNotThere) {
  ntsim::ScopedProcess as(Program());
  SetLastError(kUntouched);
  EXPECT_EQ(LoadLibraryA("nothere"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
  // A trailing dot says "no extension": there is no file "ldrtest".
  EXPECT_EQ(LoadLibraryA("ldrtest."), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
  // A null name is an error of the call itself and is told apart from a file that cannot be found.
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// ---- Strings -----------------------------------------------------------------------------------

struct StringCase {
  const char *Name;
  bool Override;  // the control surface replaces string 1 and adds string 2
  UINT Id;
  // Size is the buffer size passed in, terminator included; Length is the expected result, which
  // leaves it out.
  int Size;
  int Length;
  const char *Text;
};

class LoadStringTest : public Win32Test, public ::testing::WithParamInterface<StringCase> {};

TEST_P(LoadStringTest, ReadsTheModulesStringTable) {
  const StringCase &c = GetParam();
  // The given strings are laid over the library's own: 1 is replaced, 2 is new, and 7 can still be
  // read from the image.
  if (c.Override) win32sim::SetModuleStrings("LDRTEST.DLL", {{1, "Replaced"}, {2, "Added"}});
  ntsim::ScopedProcess as(Program());
  HMODULE m = LoadLibraryA(kLibrary);
  char buffer[64];
  // With no zero byte in the buffer beforehand, the string comparison below holds only if
  // LoadStringA wrote the terminator itself.
  std::memset(buffer, '#', sizeof buffer);
  SetLastError(kUntouched);
  EXPECT_EQ(LoadStringA(m, c.Id, buffer, c.Size), c.Length);
  EXPECT_STREQ(buffer, c.Text);
  if (c.Length == 0) {
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
  }
  FreeLibrary(m);
}

// "Library string one" has 18 characters. With a size of 5, four of them and the terminator fit,
// which gives "Libr" and a result of 4.
INSTANTIATE_TEST_SUITE_P(Strings, LoadStringTest,
                         ::testing::Values(StringCase{"Found", false, 1, 64, 18,
                                                      "Library string one"},
                                           StringCase{"Another", false, 7, 64, 5, "Seven"},
                                           StringCase{"Truncated", false, 1, 5, 4, "Libr"},
                                           StringCase{"Missing", false, 2, 64, 0, ""},
                                           StringCase{"Replaced", true, 1, 64, 8, "Replaced"},
                                           StringCase{"Added", true, 2, 64, 5, "Added"},
                                           StringCase{"OwnStillThere", true, 7, 64, 5, "Seven"}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(Win32Test, LoadStringOfAProgramWithoutAnImage) {
  // This program's only strings are those set here. A null instance and the program's own handle
  // must both lead to them.
  win32sim::SetModuleStrings("agent.exe", {{1, "Agent's own"}});
  ntsim::ScopedProcess as(Program("agent.exe"));
  char buffer[32];
  EXPECT_EQ(LoadStringA(nullptr, 1, buffer, sizeof buffer), 11);
  EXPECT_STREQ(buffer, "Agent's own");
  EXPECT_EQ(LoadStringA(GetModuleHandleA(nullptr), 1, buffer, sizeof buffer), 11);
  SetLastError(kUntouched);
  EXPECT_EQ(LoadStringA(GetModuleHandleA("user32"), 1, buffer, sizeof buffer), 0);
  // The error differs from that of a table which merely lacks the id, where LoadStringTest expects
  // ERROR_RESOURCE_NAME_NOT_FOUND.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_DATA_NOT_FOUND));
}

}  // namespace
}  // namespace w32test
