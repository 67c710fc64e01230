/*
 * Files and folders on the simulated disk: opening a file by path and its
 * reads and writes, searching a folder, copying, deleting and attributes,
 * and the system's folders. Only the ANSI entry points exist.
 */
#ifndef _FILEAPI_
#define _FILEAPI_

#include <windef.h>
#include <winbase.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifndef ERROR_INVALID_DATA
/* Each code is guarded so that a definition from a header included earlier stands and isn't
   redefined. */
#define ERROR_INVALID_DATA 13L
#endif
#ifndef ERROR_HANDLE_EOF
#define ERROR_HANDLE_EOF 38L
#endif
#ifndef ERROR_FILE_EXISTS
#define ERROR_FILE_EXISTS 80L
#endif
#ifndef ERROR_NEGATIVE_SEEK
#define ERROR_NEGATIVE_SEEK 131L
#endif
#ifndef ERROR_DIRECTORY
#define ERROR_DIRECTORY 267L
#endif
#ifndef ERROR_DIR_NOT_EMPTY
#define ERROR_DIR_NOT_EMPTY 145L
#endif
#ifndef INVALID_FILE_ATTRIBUTES
/* All bits are set, so compare with this before testing single attributes; otherwise a failed
   query looks like a folder. */
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#endif

/* SetFilePointer's origins and its failure value. */
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
/* With a high half in use, this can also be the low half of a valid position, so only GetLastError
   tells the two apart. The same goes for INVALID_FILE_SIZE. */
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)

typedef struct _WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  /* The size is High * 4294967296 + Low: High 1 and Low 5 make 4294967301. Widen High to 64 bits
     before shifting it. */
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *PWIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;
typedef WIN32_FIND_DATAA WIN32_FIND_DATA;
typedef LPWIN32_FIND_DATAA LPWIN32_FIND_DATA;
/* The fields add up to 4 + 24 + 16 + 260 + 14 = 318 bytes, and four-byte alignment rounds that to
   320. */
_SIM_STATIC_ASSERT(sizeof(WIN32_FIND_DATAA) == 320, "WIN32_FIND_DATAA is 320 bytes");

/* At the end of a file a synchronous read succeeds with a count of 0, so a read loop must check
   the count as well as the result. */
WINBASEAPI BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                                LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
WINBASEAPI BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                 LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
WINBASEAPI DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove,
                                       PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod);
WINBASEAPI DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
WINBASEAPI BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime,
                                   LPFILETIME lpLastAccessTime, LPFILETIME lpLastWriteTime);

/* Failure is INVALID_HANDLE_VALUE, not null, and the handle is closed with FindClose, not
   CloseHandle. */
WINBASEAPI HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
WINBASEAPI BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
WINBASEAPI BOOL WINAPI FindClose(HANDLE hFindFile);

WINBASEAPI BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName,
                                 BOOL bFailIfExists);
WINBASEAPI BOOL WINAPI DeleteFileA(LPCSTR lpFileName);
WINBASEAPI BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName,
                                        LPSECURITY_ATTRIBUTES lpSecurityAttributes);
WINBASEAPI BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName);
WINBASEAPI BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes);

WINBASEAPI DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);
/* Buffer first, then size, the reverse of GetTempPathA. Both return the length without the
   terminator, or the size needed when the buffer is too small. */
WINBASEAPI UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize);
WINBASEAPI DWORD WINAPI SearchPathA(LPCSTR lpPath, LPCSTR lpFileName, LPCSTR lpExtension,
                                    DWORD nBufferLength, LPSTR lpBuffer, LPSTR *lpFilePart);
WINBASEAPI DWORD WINAPI GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath,
                                          DWORD cchBuffer);

/* Plain text substitution: a class method named DeleteFile is renamed too wherever this header is
   included. */
#define FindFirstFile FindFirstFileA
#define FindNextFile FindNextFileA
#define CopyFile CopyFileA
#define DeleteFile DeleteFileA
#define CreateDirectory CreateDirectoryA
#define RemoveDirectory RemoveDirectoryA
#define SetFileAttributes SetFileAttributesA
#define GetTempPath GetTempPathA
#define GetSystemDirectory GetSystemDirectoryA
#define SearchPath SearchPathA
#define GetShortPathName GetShortPathNameA

#ifdef __cplusplus
}
#endif

#endif /* _FILEAPI_ */
