// The Windows 9x device stand-in, TACTO.VXD: on a 9x process's
// "\\.\TACTO.VXD" it serves the control protocol by service number,
// passing each service on to padfilter's control device in the caller's
// own process (so that settings come from the caller's user), injects the
// keys of service 6 into the desktop, reports taps to the tap-speed
// dialog's window by posted messages, and raises the roll events only this
// driver has.
#pragma once

#include <windows.h>

#include <vector>

#include "ntsim.h"

namespace tacto9x {

// Registers the device; again after every boot.
void Install();

// What GET_VERSION answers; by default padfilter's own answer.
void AnswerVersion(BYTE major, BYTE minor);
void FailVersion();
void AnswerVersionFromDriver();

// Every key code of service 6, in order.
struct KeyInjection {
  USHORT Key;
  PEPROCESS Caller;
  LONGLONG Time;
};
std::vector<KeyInjection> InjectedKeys();

// Every service that reached the device: its number and the caller.
struct ServiceCall {
  DWORD Service;
  PEPROCESS Caller;
  bool Overlapped;
};
std::vector<ServiceCall> Calls();

// An event of this driver's own (PADMSG_ROLL, or a roll sub-code of a
// session), delivered to the agent's waiting service 15 or, when none
// waits, at its next one.
void RaiseEvent(ULONG code, ULONG wParam, ULONG lParam);

}  // namespace tacto9x
