/*
 * The Win32 surface of the simulated platform, as user programs of the
 * system include it. So far: threads and processes, waits and events,
 * device I/O, the last error, the version and the registry; the desktop
 * (windows, messages, timers, keyboard and mouse) and GDI's stock objects;
 * modules and their resources, program start, the environment, named
 * objects and debug output; the shell's program start (shellapi.h), which
 * a program built with WIN32_LEAN_AND_MEAN goes without, as on Windows.
 */
#ifndef _WINDOWS_
#define _WINDOWS_

#include <windef.h>
#include <winbase.h>
#include <fileapi.h>
#include <sysinfoapi.h>
#include <winver.h>
#include <winerror.h>
#include <winreg.h>
#include <securitybaseapi.h>
#include <winresrc.h>
#include <wingdi.h>
#include <winuser.h>
#ifndef WIN32_LEAN_AND_MEAN
#include <shellapi.h>
#endif

#endif /* _WINDOWS_ */
