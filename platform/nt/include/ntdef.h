/* NT kernel types of the simulated Windows 2000 kernel. */
#ifndef _NTDEF_
#define _NTDEF_

#include <basetsd.h>

/* Supplies the base vocabulary of the kernel headers: signed status codes with severity tests,
   counted wide strings, and the block that names an object to open. String lengths are in bytes,
   so code that walks characters must divide by the character size. */
#define FASTCALL __attribute__((fastcall))
#define NTKERNELAPI
#define NTSYSAPI
#define NTHALAPI

typedef LONG NTSTATUS, *PNTSTATUS;
typedef ULONG LOGICAL;

typedef struct _UNICODE_STRING {
  USHORT Length;        /* bytes, without a terminating zero */
  USHORT MaximumLength; /* bytes */
  PWSTR Buffer;
} UNICODE_STRING, *PUNICODE_STRING;
typedef const UNICODE_STRING *PCUNICODE_STRING;

/* Takes a literal or array only, since sizeof a pointer gives the wrong lengths. With two-byte
   characters, L"ab" yields Length 4 and MaximumLength 6. */
#define RTL_CONSTANT_STRING(s) \
  { (USHORT)(sizeof(s) - sizeof((s)[0])), (USHORT)sizeof(s), (PWSTR)(s) }

typedef struct _OBJECT_ATTRIBUTES {
  ULONG Length;
  HANDLE RootDirectory;
  PUNICODE_STRING ObjectName;
  ULONG Attributes;
  PVOID SecurityDescriptor;
  PVOID SecurityQualityOfService;
} OBJECT_ATTRIBUTES, *POBJECT_ATTRIBUTES;

#define OBJ_CASE_INSENSITIVE 0x00000040L
#define OBJ_KERNEL_HANDLE 0x00000200L

#define InitializeObjectAttributes(p, n, a, r, s) \
  do {                                            \
    (p)->Length = sizeof(OBJECT_ATTRIBUTES);      \
    (p)->RootDirectory = (r);                     \
    (p)->Attributes = (a);                        \
    (p)->ObjectName = (n);                        \
    (p)->SecurityDescriptor = (s);                \
    (p)->SecurityQualityOfService = NULL;         \
  } while (0)

typedef struct _CLIENT_ID {
  HANDLE UniqueProcess;
  HANDLE UniqueThread;
} CLIENT_ID, *PCLIENT_ID;

#define ARGUMENT_PRESENT(p) ((p) != NULL)

/* Tests the sign bit, so informational codes pass but warnings fail: 0x80000005 is negative as a
   LONG. */
#define NT_SUCCESS(Status) (((NTSTATUS)(Status)) >= 0)
#define NT_INFORMATION(Status) ((((ULONG)(Status)) >> 30) == 1)
#define NT_WARNING(Status) ((((ULONG)(Status)) >> 30) == 2)
#define NT_ERROR(Status) ((((ULONG)(Status)) >> 30) == 3)

#endif /* _NTDEF_ */
