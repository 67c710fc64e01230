// Tokens, privileges and shutdown requests: a shutdown needs the caller's
// SeShutdownPrivilege enabled, as on Windows; enabling a privilege the token
// does not hold is "not all assigned"; every request is recorded.
#include <string>

#include "shutdownsim.h"
#include "win32_fixture.h"

namespace w32test {
namespace {

// Checks how a process token governs privileges and shutdown requests. The fixture makes one
// process and keeps it current for the test body; Token opens that process's token and Set
// switches one privilege on it. Win32 calls make the changes, and win32sim reads back the state
// and the recorded requests for the same process. Success is judged by the last error as well as
// the return value, so GetLastError must be read straight after the call it belongs to.
class SecurityTest : public Win32Test {
 protected:
  void SetUp() override {
    Win32Test::SetUp();
    p_ = Program();
    as_ = std::make_unique<ntsim::ScopedProcess>(p_);
  }
  void TearDown() override {
    // The scope ends while the base fixture is still set up.
    as_.reset();
    Win32Test::TearDown();
  }
  // The default access allows adjusting; a test passes TOKEN_QUERY alone to be refused. The caller
  // closes the handle.
  HANDLE Token(DWORD access = TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY) {
    HANDLE token = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), access, &token));
    return token;
  }
  // TRUE does not mean that the privilege changed: a token without it still gives TRUE, with
  // ERROR_NOT_ALL_ASSIGNED as the last error. The adjustment is the final call, so that error
  // reaches the caller.
  static BOOL Set(HANDLE token, const char *privilege, bool enable) {
    TOKEN_PRIVILEGES p{};
    p.PrivilegeCount = 1;
    EXPECT_TRUE(LookupPrivilegeValueA(nullptr, privilege, &p.Privileges[0].Luid));
    // Zero disables the privilege but leaves it in the token, so it can be enabled again.
    p.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
    return AdjustTokenPrivileges(token, FALSE, &p, 0, nullptr, nullptr);
  }

  PEPROCESS p_ = nullptr;
  std::unique_ptr<ntsim::ScopedProcess> as_;
};

TEST_F(SecurityTest, AShutdownNeedsTheShutdownPrivilegeEnabled) {
  char message[] = "bye";
  // A new process holds the privilege but has it disabled, so this is refused until Set enables
  // it.
  EXPECT_FALSE(InitiateSystemShutdownA(nullptr, message, 0, FALSE, FALSE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PRIVILEGE_NOT_HELD));

  HANDLE token = Token();
  EXPECT_TRUE(Set(token, SE_SHUTDOWN_NAME, true));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  EXPECT_TRUE(win32sim::PrivilegeEnabled(p_, SE_SHUTDOWN_NAME));
  EXPECT_TRUE(InitiateSystemShutdownA(nullptr, message, 0, FALSE, FALSE));
  // One shutdown at a time.
  EXPECT_FALSE(ExitWindowsEx(EWX_REBOOT, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHUTDOWN_IN_PROGRESS));
  // Disabled only after ExitWindowsEx, so that refusal comes from the pending shutdown and not
  // from a missing privilege.
  EXPECT_TRUE(Set(token, SE_SHUTDOWN_NAME, false));
  EXPECT_FALSE(win32sim::PrivilegeEnabled(p_, SE_SHUTDOWN_NAME));
  EXPECT_TRUE(CloseHandle(token));

  auto requests = win32sim::ShutdownRequests();
  // Refused requests are recorded too: one without the privilege, one accepted, one during the
  // pending shutdown.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].Error, DWORD(ERROR_PRIVILEGE_NOT_HELD));
  EXPECT_EQ(requests[1].Error, DWORD(ERROR_SUCCESS));
  EXPECT_EQ(requests[1].Message, "bye");
  EXPECT_EQ(requests[2].Call, "ExitWindowsEx");
  EXPECT_TRUE(requests[2].Reboot);
  auto changes = win32sim::PrivilegeChanges(p_);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_TRUE(changes[0].Enabled);
  EXPECT_FALSE(changes[1].Enabled);
}

TEST_F(SecurityTest, LoggingOffNeedsNoPrivilege) {
  EXPECT_TRUE(ExitWindowsEx(EWX_LOGOFF, 0));
  // The same process, with nothing enabled, may log off but not power off.
  EXPECT_FALSE(ExitWindowsEx(EWX_SHUTDOWN | EWX_POWEROFF, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PRIVILEGE_NOT_HELD));
}

TEST_F(SecurityTest, PrivilegesTheTokenLacksAreNotAssigned) {
  // Takes the privilege out of the token altogether, unlike disabling it, so enabling has nothing
  // to act on.
  win32sim::RevokePrivilege(p_, SE_SHUTDOWN_NAME);
  HANDLE token = Token();
  EXPECT_TRUE(Set(token, SE_SHUTDOWN_NAME, true));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ALL_ASSIGNED));
  EXPECT_FALSE(win32sim::PrivilegeEnabled(p_, SE_SHUTDOWN_NAME));
  CloseHandle(token);
}

TEST_F(SecurityTest, AdjustingNeedsTheAdjustAccessAndAKnownName) {
  // Opened without TOKEN_ADJUST_PRIVILEGES; the request itself is valid, so the missing access is
  // what gets it refused.
  HANDLE token = Token(TOKEN_QUERY);
  TOKEN_PRIVILEGES p{};
  p.PrivilegeCount = 1;
  EXPECT_TRUE(LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &p.Privileges[0].Luid));
  p.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  EXPECT_FALSE(AdjustTokenPrivileges(token, FALSE, &p, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  CloseHandle(token);
  LUID luid;
  EXPECT_FALSE(LookupPrivilegeValueA(nullptr, "SeNoSuchPrivilege", &luid));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_SUCH_PRIVILEGE));
  // Reuses the valid request, leaving the made-up handle as the only thing wrong.
  EXPECT_FALSE(AdjustTokenPrivileges(reinterpret_cast<HANDLE>(ULONG_PTR(0x4444)), FALSE, &p, 0,
                                     nullptr, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(SecurityTest, AnInjectedFailureRefusesTheToken) {
  win32sim::FailOpenProcessToken(p_, ERROR_ACCESS_DENIED);
  HANDLE token = nullptr;
  // Called directly because Token expects success.
  EXPECT_FALSE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  // The injected failure is used up by one call: the same request now succeeds.
  EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  CloseHandle(token);
}

}  // namespace
}  // namespace w32test
