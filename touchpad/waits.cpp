// Waits that handle sent messages.
#include "waits.h"

BOOL WaitServingSentMessages(HANDLE object) {
  for (;;) {
    DWORD result = MsgWaitForMultipleObjects(1, &object, FALSE, INFINITE, QS_SENDMESSAGE);
    if (result == WAIT_OBJECT_0) return TRUE;
    if (result != WAIT_OBJECT_0 + 1) return FALSE;
    // Looking at the queue hands the sent messages to their windows.
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  }
}
