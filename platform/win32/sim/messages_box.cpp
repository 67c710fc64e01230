// MessageBoxA: a window of class "#32770" owned by the caller's window, a
// modal loop that goes on handling the thread's messages while the box is
// open, and the answer a test scripts or gives.
#include <algorithm>

#include "desktop.h"

using namespace win32sim;
using namespace win32sim::impl;

namespace {

constexpr const char *kBoxClass = "#32770";

OpenBox *BoxOf(HWND box) {
  for (auto &b : D().Boxes)
    if (b.Box == box) return &b;
  return nullptr;
}

// Closing the box's window answers Cancel where the box has one (OK alone
// counts), as the system's box does; Yes/No and Abort/Retry/Ignore boxes
// cannot be closed that way.
LRESULT CALLBACK BoxProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (Msg != WM_CLOSE) return DefWindowProcA(hWnd, Msg, wParam, lParam);
  OpenBox *b = BoxOf(hWnd);
  if (b == nullptr || b->Answered) return 0;
  switch (D().BoxLog[b->Record].Type & MB_TYPEMASK) {
    case MB_OK:
      AnswerMessageBox(hWnd, IDOK);
      break;
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
      AnswerMessageBox(hWnd, IDCANCEL);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace

namespace win32sim {

bool AnswerMessageBox(HWND box, int answer) {
  OpenBox *b = BoxOf(box);
  if (b == nullptr || b->Answered || !D().BoxLog[b->Record].Open()) return false;
  b->Answered = true;
  b->Answer = answer;
  Wake(*b->Owner);
  return true;
}

}  // namespace win32sim

extern "C" {

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  Sweep();
  if (ntsim::CurrentThread()->Adopted) {
    ntsim::detail::Violate(rule::kWindowOnTestThread, "MessageBoxA");
    return 0;
  }
  Desktop &d = D();
  Queue &q = MyQueue();
  HWND owner = (hWnd != nullptr && Find(hWnd) != nullptr) ? RootOf(hWnd) : nullptr;
  std::string caption = lpCaption ? lpCaption : "Error";
  HWND box =
      CreateWindowFor(SystemClass(kBoxClass, BoxProc), (uType & MB_TOPMOST) ? WS_EX_TOPMOST : 0,
                      caption.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                      CW_USEDEFAULT, CW_USEDEFAULT, 300, 120, owner, nullptr, nullptr, nullptr);
  d.BoxLog.push_back({ntsim::Now(), -1, owner, box, lpText ? lpText : "", caption, uType,
                      CurrentProcessId(), ntsim::ThreadId(ntsim::CurrentThread()), 0});
  size_t record = d.BoxLog.size() - 1;
  d.Boxes.push_back({box, record, &q});
  if (!d.BoxScripts.empty()) {
    Desktop::BoxScript script = d.BoxScripts.front();
    d.BoxScripts.pop_front();
    OpenBox *b = BoxOf(box);
    b->Answer = script.Answer;
    b->AnswerAt = ntsim::Now() + script.After;
  }
  // The owner takes no input while its box is open.
  bool disabled = owner != nullptr && Find(owner)->Thread == ntsim::CurrentThread() &&
                  !(Find(owner)->Style & WS_DISABLED);
  if (disabled) EnableWindow(owner, FALSE);
  if (auto hook = D().BoxHook) {
    MessageBoxRecord opened = D().BoxLog[record];  // the hook may open a box of its own
    hook(opened);
  }

  auto done = [box] {
    OpenBox *b = BoxOf(box);
    return b->Answered || (b->AnswerAt >= 0 && ntsim::Now() >= b->AnswerAt) || Find(box) == nullptr;
  };
  auto deadline = [box] { return BoxOf(box)->AnswerAt; };
  bool closed = ModalLoop(done, deadline);

  OpenBox *b = BoxOf(box);
  // Gone with its window or ended by WM_QUIT, the box answers nothing.
  int answer = closed && (b->Answered || b->AnswerAt >= 0) && Find(box) != nullptr ? b->Answer : 0;
  b->Answered = true;
  if (Find(box) != nullptr) DestroyTree(box);
  if (disabled && Find(owner) != nullptr) EnableWindow(owner, TRUE);
  MessageBoxRecord &r = D().BoxLog[record];
  r.Closed = ntsim::Now();
  r.Answer = answer;
  return answer;
}

}  // extern "C"
