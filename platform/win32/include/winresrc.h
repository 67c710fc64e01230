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


/*
 * A module's other resources (dialogs, bitmaps), by type and name, in one
 * directory per image:
 *
 *   BEGIN_RESOURCES
 *     RESOURCE_ENTRY(RT_DIALOG, IDD_MAIN, g_mainDialog)
 *   END_RESOURCES
 *
 * A dialog's data is a DLGRESOURCE, as its script gives it (dialog units);
 * a bitmap's is the packed device-independent bitmap of a .bmp file, its
 * BITMAPINFOHEADER first.
 */
#define RT_BITMAP ((LPSTR)(ULONG_PTR)2)
#define RT_DIALOG ((LPSTR)(ULONG_PTR)5)
#define RT_STRING ((LPSTR)(ULONG_PTR)6)

typedef struct tagRESOURCEENTRY {
  LPCSTR lpType;
  LPCSTR lpName;  /* an integer id, or a name */
  const void *lpData;
  DWORD cbData;
} RESOURCEENTRY;

typedef struct tagDLGITEMRESOURCE {
  LPCSTR lpszClass; /* "Button", "Static", or a registered class */
  LPCSTR lpszText;
  WORD wId;
  DWORD dwStyle; /* WS_CHILD is implied */
  DWORD dwExStyle;
  short x, y, cx, cy;
} DLGITEMRESOURCE;

typedef struct tagDLGRESOURCE {
  DWORD dwStyle;
  DWORD dwExStyle;
  short x, y, cx, cy;
  LPCSTR lpszCaption;
  WORD wPointSize; /* with DS_SETFONT */
  LPCSTR lpszFont;
  UINT cItems;
  const DLGITEMRESOURCE *lpItems;
} DLGRESOURCE;

#define BEGIN_RESOURCES                                                           \
  _RESOURCE_LINKAGE __attribute__((used, section(".rsrcdir"))) const RESOURCEENTRY \
      _ImageResources[] = {
#define RESOURCE_ENTRY(type, id, data) {(type), (LPCSTR)(ULONG_PTR)(WORD)(id), &(data), sizeof(data)},
#define END_RESOURCES  \
  { NULL, NULL, NULL, 0 } \
  }                       \
  ;

/*
 * String tables in several languages, one entry per language and id, in
 * one table per image; LoadStringA takes the user's language where it has
 * one, else US English:
 *
 *   BEGIN_LANGUAGE_STRINGTABLE
 *     LANGUAGE_STRINGTABLE_ENTRY(0x0409, IDS_QUESTION, "Shall we?")
 *     LANGUAGE_STRINGTABLE_ENTRY(0x0407, IDS_QUESTION, "Sollen wir?")
 *   END_LANGUAGE_STRINGTABLE
 */
typedef struct tagRESOURCESTRINGLANG {
  WORD wLanguage;
  UINT uID;
  LPCSTR lpszText; /* NULL ends the table */
} RESOURCESTRINGLANG;

#define BEGIN_LANGUAGE_STRINGTABLE                                                         \
  _RESOURCE_LINKAGE __attribute__((used, section(".rsrclang"))) const RESOURCESTRINGLANG \
      _ImageLanguageStrings[] = {
#define LANGUAGE_STRINGTABLE_ENTRY(language, id, text) {(WORD)(language), (UINT)(id), (text)},
#define END_LANGUAGE_STRINGTABLE \
  { 0, 0, NULL }                 \
  }                              \
  ;


/* A module's resources by type and name. A name "#150" means the id 150.
 * LoadResource hands back the data in place; FreeResource has nothing to
 * free. */
DECLARE_HANDLE(HRSRC);
typedef HANDLE HGLOBAL;
HRSRC WINAPI FindResourceA(HINSTANCE hModule, LPCSTR lpName, LPCSTR lpType);
HGLOBAL WINAPI LoadResource(HINSTANCE hModule, HRSRC hResInfo);
LPVOID WINAPI LockResource(HGLOBAL hResData);
DWORD WINAPI SizeofResource(HINSTANCE hModule, HRSRC hResInfo);
BOOL WINAPI FreeResource(HGLOBAL hResData);
#define FindResource FindResourceA

int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);
#define LoadString LoadStringA

#ifdef __cplusplus
}
#endif

#endif /* _WINRESRC_ */
