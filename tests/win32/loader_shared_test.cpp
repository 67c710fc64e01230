// The loader's shared sections: an image's ".shared" section is one region
// for every process that maps the image, from the first mapping to the last
// unmapping; the rest of its data stays per process.
#include <string>

#include "win32_fixture.h"

namespace w32test {
namespace {

using LongProc = LONG(WINAPI *)();

LONG Call(HMODULE module, const char *proc) {
  auto f = reinterpret_cast<LongProc>(GetProcAddress(module, proc));
  return f ? f() : -1000;
}

// Loads ldrshare.dll in `process` and bumps both counters; frees it after when asked.
std::pair<LONG, LONG> BumpIn(PEPROCESS process, HMODULE *module, bool free) {
  ntsim::ScopedProcess as(process);
  if (*module == nullptr) *module = LoadLibraryA("ldrshare.dll");
  EXPECT_NE(*module, nullptr);
  std::pair<LONG, LONG> counts{Call(*module, "BumpShared"), Call(*module, "BumpPrivate")};
  if (free) {
    EXPECT_TRUE(FreeLibrary(*module));
    *module = nullptr;
  }
  return counts;
}

TEST_F(Win32Test, ASharedSectionIsOneForEveryProcessThatMapsTheImage) {
  PEPROCESS a = Program("a.exe"), b = Program("b.exe"), c = Program("c.exe");
  HMODULE ma = nullptr, mb = nullptr, mc = nullptr;
  // a maps the file itself, b a private copy: both see one counter.
  EXPECT_EQ(BumpIn(a, &ma, false), std::make_pair(101L, 101L));
  EXPECT_EQ(BumpIn(b, &mb, false), std::make_pair(102L, 101L));
  EXPECT_EQ(BumpIn(a, &ma, true), std::make_pair(103L, 102L));
  // While b holds the image, a new mapping joins the region as it is.
  EXPECT_EQ(BumpIn(c, &mc, true), std::make_pair(104L, 101L));
  EXPECT_EQ(BumpIn(b, &mb, true), std::make_pair(105L, 102L));
  // Once no process maps it, the next mapping starts from the file again.
  EXPECT_EQ(BumpIn(a, &ma, true), std::make_pair(101L, 101L));
}

TEST_F(Win32Test, ASharedSectionWithoutPagesOfItsOwnDoesNotLoad) {
  ntsim::ScopedProcess as(Program());
  SetLastError(kUntouched);
  EXPECT_EQ(LoadLibraryA("ldrbadsh.dll"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_EXE_FORMAT));
  EXPECT_EQ(GetModuleHandleA("ldrbadsh.dll"), nullptr);
}

}  // namespace
}  // namespace w32test
