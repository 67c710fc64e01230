/*
 * The basic Windows types user programs see: integers of fixed Windows
 * widths, pointers to them, the calling conventions and the handle types
 * of the Win32 layer.
 */
#ifndef _WINDEF_
#define _WINDEF_

#include <basetsd.h>
#include <winnt.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Calling conventions ----------------------------------------------------------- */

#define WINAPI __attribute__((stdcall))
#define WINAPIV __attribute__((cdecl))
#define APIENTRY WINAPI
#define CALLBACK __attribute__((stdcall))
#define PASCAL __attribute__((stdcall))
#define DECLSPEC_NORETURN __attribute__((noreturn))
#define WINBASEAPI
#define WINADVAPI

#define FAR
#define NEAR
#define CONST const

/* ---- Integers -------------------------------------------------------------------------- */

typedef int BOOL, *PBOOL, *LPBOOL;
typedef unsigned char BYTE, *PBYTE, *LPBYTE;
typedef unsigned short WORD, *PWORD, *LPWORD;
/* An unsigned long has 32 bits only where the target's long does, so these headers need a 32-bit
   data model; the assertion below stops the build on a target with a 64-bit long. */
typedef unsigned long DWORD, *PDWORD, *LPDWORD;
typedef float FLOAT, *PFLOAT;
typedef INT *PINT, *LPINT;
typedef UINT *PUINT;
typedef LONG *LPLONG;
typedef void *LPVOID;
typedef const void *LPCVOID;

_SIM_STATIC_ASSERT(sizeof(DWORD) == 4 && sizeof(WORD) == 2 && sizeof(BOOL) == 4,
                   "Windows integer widths");

#define MAKEWORD(a, b) ((WORD)(((BYTE)((DWORD_PTR)(a) & 0xff)) | ((WORD)((BYTE)((DWORD_PTR)(b) & 0xff))) << 8))
/* The high half becomes a DWORD before the shift, so a set bit 15 moves into bit 31 without
   overflowing a signed int. MAKELONG(1, 0x8000) has the bits 0x80000001 and, being a LONG, is
   negative. */
#define MAKELONG(a, b) ((LONG)(((WORD)((DWORD_PTR)(a) & 0xffff)) | ((DWORD)((WORD)((DWORD_PTR)(b) & 0xffff))) << 16))
#define LOWORD(l) ((WORD)((DWORD_PTR)(l) & 0xffff))
/* The shift leaves the upper bits in place and the WORD cast drops what lies above 16 bits:
   HIWORD(0x12345678) is 0x1234. The result is unsigned, so a negative half must be cast to a
   signed 16-bit type by the caller. */
#define HIWORD(l) ((WORD)((DWORD_PTR)(l) >> 16))
#define LOBYTE(w) ((BYTE)((DWORD_PTR)(w) & 0xff))
#define HIBYTE(w) ((BYTE)((DWORD_PTR)(w) >> 8))

#define MAX_PATH 260

/* ---- Handles and times -------------------------------------------------------------------- */

DECLARE_HANDLE(HINSTANCE);
typedef HINSTANCE HMODULE;
DECLARE_HANDLE(HKEY);
typedef HKEY *PHKEY;

typedef struct _FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;

/* ---- The desktop's types: windows, messages, GDI handles, points and rectangles ---- */

typedef int INT_PTR, *PINT_PTR;
/* As wide as int, so it can carry a pointer only where pointers have 32 bits; WPARAM inherits that
   limit. */
typedef unsigned int UINT_PTR, *PUINT_PTR;
typedef DWORD_PTR *PDWORD_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef WORD ATOM;
typedef DWORD COLORREF, *LPCOLORREF;

#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))

DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HICON);
typedef HICON HCURSOR;
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HDC);
/* Being void *, it accepts the distinct handle types without a cast; turning it back into an
   HBRUSH needs a cast in C++. */
typedef void *HGDIOBJ;

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT, *PPOINT, *LPPOINT;

typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT, *PRECT, *LPRECT;
typedef const RECT *LPCRECT;

typedef struct tagSIZE {
  LONG cx;
  LONG cy;
} SIZE, *PSIZE, *LPSIZE;

#ifdef __cplusplus
}
#endif

#endif /* _WINDEF_ */
