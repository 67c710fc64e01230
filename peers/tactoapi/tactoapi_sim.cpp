/*
 * Records each call made to the library's two functions, with the scroller window as it stood
 * then, and returns answers that a test can set. One mutex guards the call list and the answer
 * settings; ghWndScroller is read without it.
 */
#include "tactoapi_sim.h"

#include <tactoapi.h>

#include <mutex>

#define TACTOAPI_EXPORT __attribute__((visibility("default")))

namespace {

std::mutex g_lock;
std::vector<tactoapi::Call> g_calls;
bool g_fixed = false;
int g_answer = 0;

void Record(tactoapi::Call call) {
  std::lock_guard<std::mutex> hold(g_lock);
  call.ScrollerAtCall = ghWndScroller;
  g_calls.push_back(call);
}

}  // namespace

extern "C" {

TACTOAPI_EXPORT HWND ghWndScroller = nullptr;

TACTOAPI_EXPORT int WINAPI SetAutoJump(int level) {
  tactoapi::Call c;
  c.Function = "SetAutoJump";
  c.Level = level;
  // Record takes the lock itself and std::mutex is not recursive, so the lock for the answer is
  // taken only after Record has returned.
  Record(c);
  std::lock_guard<std::mutex> hold(g_lock);
  return g_fixed ? g_answer : level;
}

TACTOAPI_EXPORT int WINAPI DataZoomExplorer(POINT cursor, int direction, HWND target) {
  tactoapi::Call c;
  c.Function = "DataZoomExplorer";
  c.Cursor = cursor;
  c.Direction = direction;
  c.Target = target;
  Record(c);
  return 0;
}

}  // extern "C"

namespace tactoapi {

TACTOAPI_EXPORT std::vector<Call> Calls() {
  // Returns a copy made under the lock, so later calls don't change it.
  std::lock_guard<std::mutex> hold(g_lock);
  return g_calls;
}

TACTOAPI_EXPORT void ClearCalls() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_calls.clear();
}

TACTOAPI_EXPORT void AnswerSetAutoJump(int result) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_fixed = true;
  g_answer = result;
}

TACTOAPI_EXPORT void AnswerWithArgument() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_fixed = false;
}

TACTOAPI_EXPORT HWND Scroller() { return ghWndScroller; }

}  // namespace tactoapi
