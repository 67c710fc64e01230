// A kernel per test with a small test driver behind "\\.\TESTDEV", and user
// programs that reach it through the Win32 layer.
#pragma once

#include <windows.h>
#include <winioctl.h>
#include <wdm.h>

#include <deque>
#include <string>
#include <vector>

#include "kernel_fixture.h"
#include "win32sim.h"

namespace w32test {

// Answered at once with the driver's reply status and information.
constexpr DWORD kIoctlReply = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x900, METHOD_BUFFERED, FILE_ANY_ACCESS);
// Held, cancellable, until the test completes it.
constexpr DWORD kIoctlHold = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x901, METHOD_BUFFERED, FILE_ANY_ACCESS);
// Held without a cancel routine: only the test completes it.
constexpr DWORD kIoctlHoldNoCancel =
    CTL_CODE(FILE_DEVICE_UNKNOWN, 0x902, METHOD_BUFFERED, FILE_ANY_ACCESS);

constexpr const char *kDevicePath = "\\\\.\\TESTDEV";
constexpr BYTE kDriverFill = 0xA5;
constexpr BYTE kCallerFill = 0x11;
constexpr DWORD kUntouched = 0xDEADBEEF;

// What the driver saw, in order: "create", "hold", "cancel", "cleanup", "close".
struct Seen {
  std::string What;
  std::string Thread;
  PFILE_OBJECT File;
};

struct TestDriver {
  NTSTATUS CreateStatus = STATUS_SUCCESS;
  NTSTATUS ReplyStatus = STATUS_SUCCESS;
  ULONG_PTR ReplyInformation = 0;
  std::vector<Seen> Log;
  struct Held {
    PIRP Irp;
    bool Cancellable;
  };
  std::deque<Held> Queue;
  KSPIN_LOCK Lock = 0;

  std::vector<std::string> What() const;
  // Completes the oldest held request that is not being cancelled, its
  // whole output buffer filled; false when there is none.
  bool CompleteHeld(NTSTATUS status, ULONG_PTR information);
};

class Win32Test : public testsupport::KernelTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A user program's process, run by `sid`.
  PEPROCESS Program(const std::string &image = "app.exe", const std::string &sid = kUser,
                    const win32sim::Version &version = win32sim::kWindows2000) {
    return win32sim::NewProcess(image, sid, version);
  }
  static HANDLE Open(DWORD flags = 0) {
    return CreateFileA(kDevicePath, GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr);
  }
  // Whether a waitable handle of the current process is signalled, without waiting.
  static bool Signalled(HANDLE h) { return WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }

  static constexpr const char *kUser = "S-1-5-21-1000";
  TestDriver drv_;
};

}  // namespace w32test
