// Each process's environment and kernel32's calls on it: expansion of
// "%NAME%", reading and setting a variable, the sizes they report, the order
// of names, and the variables a process begins with on each version.
#include <cstring>
#include <string>
#include <vector>

#include "win32_fixture.h"

namespace w32test {
namespace {

// Long has ten characters, so it needs 11 with the terminator; the exact-fit and too-small cases
// are built around that.
const win32sim::Environment kVariables = {
    {"A", "alpha"}, {"Empty", ""}, {"Long", "xxxxxxxxxx"}, {"ProgramFiles", "C:\\Program Files"}};

struct ExpandCase {
  const char *Name;
  const char *Source;
  DWORD Size;
  DWORD Returns;  // characters with the terminator, needed or written
  const char *Result;
};

class ExpandTest : public Win32Test, public ::testing::WithParamInterface<ExpandCase> {};

// The buffer is filled with '#' and has no terminator of its own, so the string comparison depends
// on the call writing one. Size is what the call is told and may be less than the real 64 bytes.
TEST_P(ExpandTest, ReplacesKnownNamesAndReportsTheSizeWithTheTerminator) {
  const ExpandCase &c = GetParam();
  PEPROCESS p = Program();
  win32sim::SetEnvironment(p, kVariables);
  ntsim::ScopedProcess as(p);
  char buffer[64];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(ExpandEnvironmentStringsA(c.Source, buffer, c.Size), c.Returns);
  EXPECT_STREQ(buffer, c.Result);
}

// Returns counts the expanded text plus one: "C:\Program Files" is 16 characters and the rest of
// the source 7, which makes 24 with the terminator. An unknown name keeps its percent signs, and a
// percent sign with no partner is plain text. With a size of 10, nine characters and the
// terminator are written, yet 11 is returned, so a result above the size means truncation.
INSTANTIATE_TEST_SUITE_P(
    Sources, ExpandTest,
    ::testing::Values(ExpandCase{"Plain", "abc", 64, 4, "abc"},
                      ExpandCase{"Variable", "%ProgramFiles%\\Tactra", 64, 24,
                                 "C:\\Program Files\\Tactra"},
                      ExpandCase{"NamesHaveNoCase", "%a%", 64, 6, "alpha"},
                      ExpandCase{"Adjacent", "%A%%A%", 64, 11, "alphaalpha"},
                      ExpandCase{"EmptyValue", "[%Empty%]", 64, 3, "[]"},
                      ExpandCase{"UnknownStays", "%NOPE%!", 64, 8, "%NOPE%!"},
                      ExpandCase{"LonePercentStays", "50% off", 64, 8, "50% off"},
                      ExpandCase{"ExactFit", "%Long%", 11, 11, "xxxxxxxxxx"},
                      // Too small: what fits, terminated, and the size it needs.
                      ExpandCase{"OneShort", "%Long%", 10, 11, "xxxxxxxxx"},
                      ExpandCase{"TooSmall", "%Long%", 5, 11, "xxxx"}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(Win32Test, ExpandReportsTheSizeNeededWithoutABuffer) {
  ntsim::ScopedProcess as(Program());
  // An eight-character directory such as C:\WINNT, the two characters of "\x" and the terminator
  // make 11.
  EXPECT_EQ(ExpandEnvironmentStringsA("%windir%\\x", nullptr, 0), 11u);
  SetLastError(kUntouched);
  EXPECT_EQ(ExpandEnvironmentStringsA(nullptr, nullptr, 0), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

struct GetCase {
  const char *Name;
  const char *Variable;
  DWORD Size;
  // Two meanings: the length without the terminator when the value was copied, or the size with
  // the terminator when it did not fit.
  DWORD Returns;
  const char *Buffer;  // afterwards
};

class GetVariableTest : public Win32Test, public ::testing::WithParamInterface<GetCase> {};

TEST_P(GetVariableTest, CopiesTheValueOrTellsTheSizeNeeded) {
  const GetCase &c = GetParam();
  PEPROCESS p = Program();
  win32sim::SetEnvironment(p, kVariables);
  ntsim::ScopedProcess as(p);
  // The text stays readable if the call writes nothing, which is how a refused copy is told from
  // an empty value.
  char buffer[16] = "untouched";
  SetLastError(kUntouched);
  EXPECT_EQ(GetEnvironmentVariableA(c.Variable, buffer, c.Size), c.Returns);
  EXPECT_STREQ(buffer, c.Buffer);
  // Zero is returned both for an empty value and for a missing name. Only the missing one is
  // expected to set the error, so the row for Empty is left out by name.
  if (c.Returns == 0 && std::strcmp(c.Variable, "Empty") != 0) {
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ENVVAR_NOT_FOUND));
  }
}

// "alpha" into 6 bytes fits and returns 5; into 5 bytes it returns 6 and leaves the buffer alone.
// ExpandEnvironmentStringsA differs here, as it writes the part that fits.
INSTANTIATE_TEST_SUITE_P(
    Variables, GetVariableTest,
    ::testing::Values(GetCase{"Fits", "A", 16, 5, "alpha"}, GetCase{"ExactFit", "A", 6, 5, "alpha"},
                      GetCase{"NoRoomForTheTerminator", "A", 5, 6, "untouched"},
                      GetCase{"NamesHaveNoCase", "long", 16, 10, "xxxxxxxxxx"},
                      GetCase{"EmptyValue", "Empty", 16, 0, ""},
                      GetCase{"Missing", "Nope", 16, 0, "untouched"}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(Win32Test, SetKeepsNamesInOrderAndDeletesWithANullValue) {
  PEPROCESS p = Program(), other = Program("other.exe");
  // Both start with no variables, so the lists compared below hold nothing but what this test
  // sets.
  win32sim::SetEnvironment(p, {});
  win32sim::SetEnvironment(other, {});
  ntsim::ScopedProcess as(p);
  EXPECT_TRUE(SetEnvironmentVariableA("Zeta", "1"));
  EXPECT_TRUE(SetEnvironmentVariableA("alpha", "2"));
  EXPECT_TRUE(SetEnvironmentVariableA("Mid", "3"));
  EXPECT_TRUE(SetEnvironmentVariableA("ALPHA", "4"));  // the name keeps its first spelling
  EXPECT_TRUE(SetEnvironmentVariableA("=C:", "C:\\"));
  // Sorted without regard to case: by plain character codes "alpha" would follow "Zeta". "=C:"
  // comes first because '=' sorts before the letters. It also shows that a name may begin with
  // '=', while "a=b" below is refused.
  EXPECT_EQ(win32sim::EnvironmentOf(p),
            (win32sim::Environment{{"=C:", "C:\\"}, {"alpha", "4"}, {"Mid", "3"}, {"Zeta", "1"}}));
  // Finds "Mid" despite the case, taking the list from four names to three. Deleting a name that
  // is not there also succeeds and changes nothing.
  EXPECT_TRUE(SetEnvironmentVariableA("mid", nullptr));
  EXPECT_TRUE(SetEnvironmentVariableA("NotThere", nullptr));
  EXPECT_EQ(win32sim::EnvironmentOf(p).size(), 3u);
  // The cast gives the list a single element type; a bare nullptr beside string literals would not
  // compile.
  for (LPCSTR bad : {static_cast<LPCSTR>(nullptr), "", "a=b"}) {
    SetLastError(kUntouched);
    EXPECT_FALSE(SetEnvironmentVariableA(bad, "x"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
  EXPECT_TRUE(win32sim::EnvironmentOf(other).empty()) << "each process has its own";
}

struct DefaultCase {
  const char *Name;
  win32sim::Version Version;
  const char *Expanded;
};

class DefaultEnvironmentTest : public Win32Test,
                               public ::testing::WithParamInterface<DefaultCase> {};

// No environment is set here, so what is expanded is what the process was given at its start.
TEST_P(DefaultEnvironmentTest, IsTheVersionsOwn) {
  ntsim::ScopedProcess as(Program("app.exe", kUser, GetParam().Version));
  char buffer[128];
  // Unknown names stay as written, so a single string shows both the values a version supplies and
  // the variables it lacks.
  ExpandEnvironmentStringsA("%ProgramFiles%|%windir%|%OS%", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, GetParam().Expanded);
}

INSTANTIATE_TEST_SUITE_P(Versions, DefaultEnvironmentTest,
                         ::testing::Values(DefaultCase{"Windows2000", win32sim::kWindows2000,
                                                       "C:\\Program Files|C:\\WINNT|Windows_NT"},
                                           // %ProgramFiles% came with Windows 2000.
                                           DefaultCase{"WindowsNT4", win32sim::kWindowsNT4,
                                                       "%ProgramFiles%|C:\\WINNT|Windows_NT"},
                                           DefaultCase{"Windows98", win32sim::kWindows98,
                                                       "%ProgramFiles%|C:\\WINDOWS|%OS%"}),
                         [](const auto &info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace w32test
