// The control surface of the simulated mouse messages, for tests: the
// desktop turns cursor moves and left-button changes (from the mouse class
// driver, injected input or the test) into WM_MOUSEMOVE, WM_LBUTTONDOWN,
// WM_LBUTTONUP and WM_LBUTTONDBLCLK for the capture window or the window
// under the cursor. Off unless a test turns it on, so that tests of other
// windows see only the messages they always saw. System code never
// includes it.
#pragma once

#include <windows.h>

namespace win32sim {

void DeliverMouseMessages(bool on);

}  // namespace win32sim
