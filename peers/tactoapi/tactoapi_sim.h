// The stand-in for the outside library TACTOAPI.dll that the agent links:
// what the agent called, and the answers tests give it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace tactoapi {

struct Call {
  std::string Function;  // "SetAutoJump" or "DataZoomExplorer"
  int Level = 0;         // SetAutoJump's argument
  POINT Cursor{0, 0};    // DataZoomExplorer's arguments
  int Direction = 0;
  HWND Target = nullptr;
  HWND ScrollerAtCall = nullptr;  // ghWndScroller when the call came
};

std::vector<Call> Calls();
void ClearCalls();
// What SetAutoJump answers (at first: its argument).
void AnswerSetAutoJump(int result);
void AnswerWithArgument();
HWND Scroller();

}  // namespace tactoapi
