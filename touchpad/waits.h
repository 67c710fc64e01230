// The library's waits for what other threads do: while it waits, the
// calling thread still handles the messages sent to it, so that a thread
// it waits for may send to the caller's windows without both blocking.
#pragma once

#include <windows.h>

// TRUE once `object` is signalled; FALSE when it cannot be waited for.
BOOL WaitServingSentMessages(HANDLE object);
