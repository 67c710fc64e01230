// The driver's entry point, for targets that boot the machine with the
// driver linked in.
#pragma once

#include <wdm.h>

extern "C" NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT DriverObject, PUNICODE_STRING RegistryPath);
