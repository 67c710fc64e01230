// The record of every CreateFileA of a process, and the opens a test makes
// fail: the nth open of a name in a process (or in any), in any case,
// several at once.
#include <string>
#include <vector>

#include "win32_fixture.h"

namespace w32test {
namespace {

struct FaultCase {
  const char *Name;
  // Two equal entries fall on the same open instead of pushing one on to the next: {2, 2} expects
  // true, false, true.
  std::vector<int> Nth;  // the opens from now on that fail
  // One entry for each open the test makes, so its length also sets the number of rounds in the
  // loop.
  std::vector<bool> Opened;
};

class OpenFaultTest : public Win32Test, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(OpenFaultTest, FailsTheNthOpenOfTheNameInTheProcess) {
  const FaultCase &c = GetParam();
  PEPROCESS p = Program(), other = Program("other.exe");
  // The faults are set before the other program opens the device. Were that open counted, the
  // "First" fault would be spent on it.
  for (int n : c.Nth) win32sim::FailOpen(p, "\\\\.\\testdev", n, ERROR_ACCESS_DENIED);
  {
    // Another program's opens do not count.
    ntsim::ScopedProcess as(other);
    HANDLE h = Open();
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  }
  ntsim::ScopedProcess as(p);
  std::vector<bool> opened;
  for (size_t i = 0; i < c.Opened.size(); ++i) {
    // Reset in each round, so that an access-denied error comes from this open and is not left
    // over from the one before, as in "SecondAndThird".
    SetLastError(kUntouched);
    HANDLE h = Open(FILE_FLAG_OVERLAPPED);
    opened.push_back(h != INVALID_HANDLE_VALUE);
    if (h == INVALID_HANDLE_VALUE)
      EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    else
      CloseHandle(h);
  }
  EXPECT_EQ(opened, c.Opened);
  auto what = drv_.What();
  // The 1 is the other program's open. For "Second" that makes 1 + 2 = 3 creates from four opens.
  EXPECT_EQ(std::count(what.begin(), what.end(), "create"),
            1 + std::count(opened.begin(), opened.end(), true))
      << "a failed open never reaches the driver";

  // The record holds failed opens too, with the arguments they were given, so its size is the
  // number of attempts and not of handles.
  auto opens = win32sim::FileOpens(p);
  ASSERT_EQ(opens.size(), c.Opened.size());
  for (size_t i = 0; i < opens.size(); ++i) {
    EXPECT_EQ(opens[i].Name, kDevicePath);
    EXPECT_EQ(opens[i].Access, DWORD(GENERIC_READ | GENERIC_WRITE));
    EXPECT_EQ(opens[i].Share, DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE));
    EXPECT_EQ(opens[i].Disposition, DWORD(OPEN_EXISTING));
    EXPECT_EQ(opens[i].Flags, DWORD(FILE_FLAG_OVERLAPPED));
    EXPECT_EQ(opens[i].Error, c.Opened[i] ? DWORD(ERROR_SUCCESS) : DWORD(ERROR_ACCESS_DENIED));
  }
}

// "NotYet" sets its fault on the fourth open and makes only three, so the fault stays pending and
// changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Opens, OpenFaultTest,
    ::testing::Values(FaultCase{"First", {1}, {false, true, true}},
                      FaultCase{"Second", {2}, {true, false, true}},
                      FaultCase{"Third", {3}, {true, true, false}},
                      FaultCase{"SecondAndThird", {2, 3}, {true, false, false}},
                      FaultCase{"OneOpenForTwoFaults", {2, 2}, {true, false, true}},
                      FaultCase{"NotYet", {4}, {true, true, true}}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(Win32Test, OpenFaultForAnyProcessCountsEveryOpenOfTheName) {
  PEPROCESS a = Program("a.exe"), b = Program("b.exe");
  // With a null process the count runs across programs: a's open is the first and b's next one the
  // second, which fails. No error is given here, and the open reports ERROR_FILE_NOT_FOUND.
  win32sim::FailOpen(nullptr, kDevicePath, 2);
  // Opens of the other device leave this fault alone, so it is still pending when ClearOpenFaults
  // removes it.
  win32sim::FailOpen(nullptr, "\\\\.\\OTHERDEV", 1, ERROR_ACCESS_DENIED);
  HANDLE first, second;
  {
    ntsim::ScopedProcess as(a);
    first = Open();
  }
  {
    ntsim::ScopedProcess as(b);
    second = Open();
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    HANDLE third = Open();
    EXPECT_NE(third, INVALID_HANDLE_VALUE);
    CloseHandle(third);
  }
  EXPECT_NE(first, INVALID_HANDLE_VALUE);
  EXPECT_EQ(second, INVALID_HANDLE_VALUE);
  win32sim::ClearOpenFaults();
  // The handle belongs to a's table, so it has to be closed while running as a.
  ntsim::ScopedProcess as(a);
  CloseHandle(first);
  // What is not there is recorded as failed too.
  CreateFileA("\\\\.\\OTHERDEV", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  auto opens = win32sim::FileOpens(a);
  ASSERT_EQ(opens.size(), 2u);
  EXPECT_EQ(opens[1].Name, "\\\\.\\OTHERDEV");
  EXPECT_EQ(opens[1].Error, DWORD(ERROR_FILE_NOT_FOUND)) << "the cleared fault no longer applies";
}

}  // namespace
}  // namespace w32test
