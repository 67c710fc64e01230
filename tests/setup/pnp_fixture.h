// pnpinstaller on simulated Windows 2000: the installer's process, a
// scripted agent that answers WM_DESTROY as told, and the setup log's lines.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "filesim.h"
#include "kernel_fixture.h"
#include "win32sim.h"

namespace pnptest {

constexpr const char *kInstallLog = "c:\\VlmInst.log";
constexpr const char *kUninstallLog = "c:\\VlmUnInst.log";
constexpr const char *kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// What the scripted agent's window answers to WM_DESTROY.
inline LRESULT g_destroyAnswer = 0;

inline LRESULT CALLBACK AgentProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DESTROY) {
    if (g_destroyAnswer == 0) PostQuitMessage(0);
    return g_destroyAnswer;
  }
  return DefWindowProcA(h, msg, wParam, lParam);
}

class PnpTest : public testsupport::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    g_destroyAnswer = 0;
    installer_ = win32sim::NewProcess("msiexec.exe", "S-1-5-18", win32sim::kWindows2000);
  }

  // Runs `body` on a thread of the installer's process, as a custom action runs.
  DWORD RunInInstaller(std::function<DWORD()> body) {
    PETHREAD t = win32sim::StartThread(installer_, std::move(body), "custom action");
    // The steps wait on the virtual clock (a removed device's name stays up a second).
    EXPECT_TRUE(ntsim::RunUntil([t] { return ntsim::ThreadEnded(t); }, 3600LL * 10000000));
    ntsim::JoinThread(t);
    return win32sim::ThreadExitCode(t);
  }

  // An agent: a process of that name with the agent's window class.
  PEPROCESS StartScriptedAgent() {
    PEPROCESS agent = win32sim::NewProcess("padagent.exe", "S-1-5-21-1000", win32sim::kWindows2000);
    win32sim::StartMain(agent, [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = AgentProc;
      wc.lpszClassName = "MouseZ";
      RegisterClassA(&wc);
      CreateWindowExA(0, "MouseZ", "Magellan MSWHEEL", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                      nullptr);
      MSG m;
      while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
      return 0;
    });
    ntsim::RunUntilIdle();
    return agent;
  }

  static std::string Log(const char *path = kInstallLog) {
    return win32sim::FileData(path).value_or("");
  }
  static size_t Count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // The log's text from `first` on, up to the end.
  static std::string After(const std::string &text, const std::string &first) {
    size_t at = text.find(first);
    return at == std::string::npos ? "" : text.substr(at);
  }

  PEPROCESS installer_ = nullptr;
};

}  // namespace pnptest
