/*
 * Resources of an image, written in C or C++ as a resource script would
 * write them, and LoadStringA that reads them. A module's string table:
 *
 *   BEGIN_STRINGTABLE
 *     STRINGTABLE_ENTRY(IDS_QUESTION, "Shall we?")
 *   END_STRINGTABLE
 *
 * once per image, in any one of its sources. The table goes to the image's
 * ".rsrc" section, where the loader finds it; it exports nothing.
 */
#ifndef _WINRESRC_
#define _WINRESRC_

#include <windef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tagRESOURCESTRING {
  UINT uID;
  LPCSTR lpszText; /* NULL ends the table */
} RESOURCESTRING;

#ifdef __cplusplus
#define _RESOURCE_LINKAGE extern "C"
#else
#define _RESOURCE_LINKAGE
#endif

#define BEGIN_STRINGTABLE                                                            \
  _RESOURCE_LINKAGE __attribute__((used, section(".rsrc"))) const RESOURCESTRING \
      _ImageStringTable[] = {
#define STRINGTABLE_ENTRY(id, text) {(UINT)(id), (text)},
#define END_STRINGTABLE \
  { 0, NULL }           \
  }                     \
  ;

int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);
#define LoadString LoadStringA

#ifdef __cplusplus
}
#endif

#endif /* _WINRESRC_ */
