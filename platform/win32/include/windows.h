/*
 * The Win32 surface of the simulated platform, as user programs of the
 * system include it. So far: threads and processes, waits and events,
 * device I/O, the last error, the version and the registry.
 */
#ifndef _WINDOWS_
#define _WINDOWS_

#include <windef.h>
#include <winbase.h>
#include <winerror.h>
#include <winreg.h>

#endif /* _WINDOWS_ */
