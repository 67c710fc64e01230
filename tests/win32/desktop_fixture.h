// A kernel per test with the desktop: user programs' processes, their
// windows (win32sim::TestWindow) and threads that act as other programs.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "desktopsim.h"
#include "kernel_fixture.h"
#include "win32sim.h"

// RECT and POINT as tests compare and print them.
inline bool operator==(const RECT &a, const RECT &b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline void PrintTo(const RECT &r, std::ostream *os) {
  *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}
inline bool operator==(const POINT &a, const POINT &b) { return a.x == b.x && a.y == b.y; }
inline void PrintTo(const POINT &p, std::ostream *os) { *os << "(" << p.x << ", " << p.y << ")"; }

namespace desktest {

using win32sim::Delivery;
using win32sim::TestWindow;

constexpr const char *kUser = "S-1-5-21-1000";
constexpr const char *kOtherUser = "S-1-5-21-2000";

inline RECT Rect(LONG left, LONG top, LONG right, LONG bottom) {
  return {left, top, right, bottom};
}
inline POINT Point(LONG x, LONG y) { return {x, y}; }

inline TestWindow::Options Top(const std::string &title, RECT rect = Rect(0, 0, 200, 100),
                               DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE) {
  TestWindow::Options o;
  o.Title = title;
  o.Rect = rect;
  o.Style = style;
  return o;
}

inline TestWindow::Options Child(HWND parent, const std::string &title, RECT rect,
                                 DWORD style = WS_CHILD | WS_VISIBLE) {
  TestWindow::Options o;
  o.Title = title;
  o.Rect = rect;
  o.Style = style;
  o.Parent = parent;
  return o;
}

// One message as a window saw it: which window, which message.
struct Seen {
  HWND Window;
  UINT Msg;
  bool operator==(const Seen &) const = default;
};

class DesktopTest : public testsupport::KernelTest {
 protected:
  PEPROCESS Program(const std::string &image = "app.exe", const std::string &sid = kUser,
                    const win32sim::Version &version = win32sim::kWindows2000) {
    return win32sim::NewProcess(image, sid, version);
  }
  std::unique_ptr<TestWindow> Window(PEPROCESS process, const TestWindow::Options &options) {
    return std::make_unique<TestWindow>(process, options);
  }
  // A thread of `process` that runs `body` and then ends.
  PETHREAD Thread(PEPROCESS process, std::function<void()> body,
                  const std::string &name = "actor") {
    return win32sim::StartThread(
        process,
        [body = std::move(body)]() -> DWORD {
          body();
          return 0;
        },
        name);
  }
  // Lets the machine run until `done` or `limit` of virtual time has gone.
  static bool RunUntil(const std::function<bool()> &done, LONGLONG limit = ntsim::Ms(60000)) {
    return ntsim::RunUntil(done, limit);
  }
  static LONGLONG ElapsedMs(LONGLONG since) { return (ntsim::Now() - since) / ntsim::kUnitsPerMs; }

  // The window/message pairs of `kinds` a recorder saw, in order.
  static std::vector<Seen> Only(const TestWindow &w, const std::vector<UINT> &kinds) {
    std::vector<Seen> out;
    for (const auto &m : w.Messages())
      for (UINT k : kinds)
        if (m.Msg == k) out.push_back({m.Window, m.Msg});
    return out;
  }
};

}  // namespace desktest
