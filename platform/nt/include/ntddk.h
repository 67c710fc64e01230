/* The kernel-mode driver surface of the simulated Windows 2000 kernel. */
#ifndef _NTDDK_
#define _NTDDK_
#include <wdm.h>
#endif
