/* The driver's small timing routines. */
#include "padfilter.h"

VOID StallMicroseconds(ULONG Microseconds)
{
    KeStallExecutionProcessor(Microseconds & 0xFFFF);
}

/* Usable at DISPATCH_LEVEL: spins on the system tick time. */
VOID BusyWaitMs(ULONG Milliseconds)
{
    LARGE_INTEGER ticks;
    ULONG increment = KeQueryTimeIncrement();
    KeQueryTickCount(&ticks);
    LONGLONG start = ticks.QuadPart * increment;
    LONGLONG until = start + (LONGLONG)Milliseconds * 10000;
    do {
        KeQueryTickCount(&ticks);
    } while (ticks.QuadPart * increment <= until);
}

/* PASSIVE_LEVEL only: a wait on an event nobody signals. */
VOID SleepMs(ULONG Milliseconds)
{
    KEVENT never;
    LARGE_INTEGER timeout;
    KeInitializeEvent(&never, NotificationEvent, FALSE);
    timeout.QuadPart = -(LONGLONG)Milliseconds * 10000;
    KeWaitForSingleObject(&never, Executive, KernelMode, FALSE, &timeout);
}
