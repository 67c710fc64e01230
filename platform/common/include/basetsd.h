/* The base types that the kernel and the Win32 headers share (32-bit x86). */
#ifndef _BASETSD_H_
#define _BASETSD_H_

#include <stddef.h>

#if !defined(__i386__)
#error "The system is 32-bit x86: build with -m32"
#endif

#ifdef __cplusplus
/* One spelling for both languages, since C and C++ name the keyword differently. */
#define _SIM_STATIC_ASSERT(e, m) static_assert(e, m)
#else
#define _SIM_STATIC_ASSERT(e, m) _Static_assert(e, m)
#endif

/* With stdcall the called function pops its arguments, so a declaration and its definition must
   agree on it. */
#define NTAPI __attribute__((stdcall))
#ifndef FORCEINLINE
#define FORCEINLINE static inline __attribute__((always_inline))
#endif

#ifndef IN
#define IN
#define OUT
#define OPTIONAL
#endif

#define UNREFERENCED_PARAMETER(P) ((void)(P))

#define VOID void
typedef char CHAR;
typedef short SHORT;
/* Long is 32 bits under -m32, which is what lets LONG and the pointer-sized types below be built
   on it. */
typedef long LONG;
typedef int INT;
typedef unsigned char UCHAR;
typedef unsigned short USHORT;
typedef unsigned long ULONG;
typedef unsigned int UINT;
typedef long long LONGLONG;
/* The fixed-width integers of basetsd.h. */
typedef signed char INT8;
typedef unsigned char UINT8;
typedef short INT16;
typedef unsigned short UINT16;
typedef int INT32;
typedef unsigned int UINT32;
typedef long long INT64;
typedef unsigned long long UINT64;
typedef unsigned long long ULONGLONG;
typedef void *PVOID;
typedef CHAR *PCHAR, *PSTR;
typedef const CHAR *PCSTR;
typedef UCHAR *PUCHAR;
typedef USHORT *PUSHORT;
typedef ULONG *PULONG;
typedef LONG *PLONG;
typedef SHORT CSHORT;
typedef CHAR CCHAR;
/* One byte, unlike the four-byte INT, so the two can't be swapped in a shared structure. */
typedef UCHAR BOOLEAN, *PBOOLEAN;
typedef long LONG_PTR, *PLONG_PTR;
typedef unsigned long ULONG_PTR, *PULONG_PTR;
typedef ULONG_PTR SIZE_T, *PSIZE_T;
typedef ULONG_PTR DWORD_PTR;
typedef PVOID HANDLE, *PHANDLE;
typedef ULONG ACCESS_MASK;

/* WCHAR is UTF-16: the tree is built with -fshort-wchar. */
typedef wchar_t WCHAR, *PWCHAR, *PWSTR;
typedef const wchar_t *PCWSTR;
_SIM_STATIC_ASSERT(sizeof(WCHAR) == 2, "WCHAR must be 16 bits (-fshort-wchar)");
_SIM_STATIC_ASSERT(sizeof(PVOID) == 4 && sizeof(LONG) == 4, "32-bit x86 only");

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
#ifndef NULL
#ifdef __cplusplus
#define NULL nullptr
#else
#define NULL ((void *)0)
#endif
#endif

/* The halves overlay QuadPart with the low one first: LowPart 1 and HighPart 1 read as 4294967297. */
typedef union _LARGE_INTEGER {
  struct {
    ULONG LowPart;
    LONG HighPart;
  };
  struct {
    ULONG LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

typedef union _ULARGE_INTEGER {
  struct {
    ULONG LowPart;
    ULONG HighPart;
  };
  ULONGLONG QuadPart;
} ULARGE_INTEGER, *PULARGE_INTEGER;

/* Embedded in the structure that it links; CONTAINING_RECORD gets back from the link to its owner. */
typedef struct _LIST_ENTRY {
  struct _LIST_ENTRY *Flink;
  struct _LIST_ENTRY *Blink;
} LIST_ENTRY, *PLIST_ENTRY;

#define FIELD_OFFSET(type, field) ((LONG)offsetof(type, field))
/* The cast to PCHAR makes the subtraction count bytes: a field at offset 8 with address 0x1008
   gives a structure at 0x1000. The address must really point at that field. */
#define CONTAINING_RECORD(address, type, field) \
  ((type *)((PCHAR)(address) - (ULONG_PTR)offsetof(type, field)))

#define MAXUSHORT 0xffff
#define MAXULONG 0xffffffffUL
#define MAXLONG 0x7fffffffL

#endif /* _BASETSD_H_ */
