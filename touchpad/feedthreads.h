// A pad's data feed inside: building and tearing it down, the capture's
// start and stop, its reader and processor threads, the two bounded queues
// and the delivery of records.
//
// The feed-control calls of one pad come from one thread at a time (the
// client's side of the contract); the threads only read what those calls
// set before they were started.
#pragma once

#include <windows.h>

#include "pads.h"
#include "tactodriver.h"

// A callback or a window to deliver to, and the events of a built feed.
BOOL HasFeed(const CPad *pad);

// Flags, filter state, both threads and their events; FALSE, with nothing
// left made, when any of them cannot be made.
BOOL BuildFeed(CPad *pad, DWORD flags);
// Stops the capture and both threads and leaves the pad with no feed. Also
// run by pad destruction.
void TeardownFeed(CPad *pad);

BOOL StartCapture(CPad *pad);
BOOL StopCapture(CPad *pad);

// GetData: the oldest posted record.
BOOL PopRecord(CPad *pad, void *buffer, DWORD *size);

// At unload, without waiting for any thread: stops and closes, on the main
// handle, every capture a pad of this library still runs.
void StopCapturesAtUnload(CTactoDriver *driver);
