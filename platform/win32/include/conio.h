/*
 * The C run-time's port I/O, as a Windows 9x program uses it on the PC's
 * own ports (the speaker's timer). On the NT family a user-mode program may
 * not touch ports: the instruction faults.
 */
#ifndef _INC_CONIO
#define _INC_CONIO

#include <windef.h>

#ifdef __cplusplus
extern "C" {
#endif

int WINAPIV _outp(unsigned short port, int databyte);
int WINAPIV _inp(unsigned short port);

#ifdef __cplusplus
}
#endif

#endif /* _INC_CONIO */
