/*
 * The shell's namespace as user programs see it: item-identifier lists,
 * the special folders and the shell's allocator.
 *
 * An item-identifier list is a run of items, each a 16-bit byte count (the
 * count included) followed by the item's own bytes, ended by a count of 0.
 * Only the shell reads an item's bytes; a list the shell hands out is
 * allocated with the shell's allocator (SHGetMalloc) and freed with it.
 */
#ifndef _SHLOBJ_H_
#define _SHLOBJ_H_

#include <objbase.h>
#include <prsht.h>
#include <shellapi.h>
#include <windef.h>

extern "C" {

#pragma pack(push, 1)
typedef struct _SHITEMID {
  USHORT cb; /* of the whole item, this field included */
  BYTE abID[1];
} SHITEMID, *LPSHITEMID;
typedef const SHITEMID *LPCSHITEMID;

typedef struct _ITEMIDLIST {
  SHITEMID mkid;
} ITEMIDLIST, *LPITEMIDLIST;
typedef const ITEMIDLIST *LPCITEMIDLIST;
#pragma pack(pop)

/* Special folders (CSIDL). */
#define CSIDL_DESKTOP 0x0000
#define CSIDL_INTERNET 0x0001
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_CONTROLS 0x0003
#define CSIDL_PRINTERS 0x0004
#define CSIDL_PERSONAL 0x0005
#define CSIDL_FAVORITES 0x0006
#define CSIDL_STARTUP 0x0007
#define CSIDL_RECENT 0x0008
#define CSIDL_SENDTO 0x0009
#define CSIDL_BITBUCKET 0x000A
#define CSIDL_STARTMENU 0x000B
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_DRIVES 0x0011
#define CSIDL_NETWORK 0x0012
#define CSIDL_NETHOOD 0x0013
#define CSIDL_FONTS 0x0014
#define CSIDL_TEMPLATES 0x0015
#define CSIDL_COMMON_STARTMENU 0x0016
#define CSIDL_COMMON_PROGRAMS 0x0017
#define CSIDL_COMMON_STARTUP 0x0018
#define CSIDL_COMMON_DESKTOPDIRECTORY 0x0019
#define CSIDL_APPDATA 0x001A
#define CSIDL_PRINTHOOD 0x001B
#define CSIDL_COMMON_FAVORITES 0x001F
#define CSIDL_INTERNET_CACHE 0x0020
#define CSIDL_COOKIES 0x0021
#define CSIDL_HISTORY 0x0022
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026

SHSTDAPI_(HRESULT) SHGetMalloc(LPMALLOC *ppMalloc);
SHSTDAPI_(HRESULT) SHGetSpecialFolderLocation(HWND hwndOwner, int nFolder, LPITEMIDLIST *ppidl);
/* FALSE when the list names no file-system item (pszPath is then empty). */
SHSTDAPI_(BOOL) SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR pszPath);

#define SHGetPathFromIDList SHGetPathFromIDListA

/* ---- Property-sheet extensions ------------------------------------------------------ */

struct IDataObject;

extern const IID IID_IShellExtInit;     /* {000214E8-0000-0000-C000-000000000046} */
extern const IID IID_IShellPropSheetExt; /* {000214E9-0000-0000-C000-000000000046} */

struct IShellExtInit : public IUnknown {
  STDMETHOD(Initialize)(LPCITEMIDLIST pidlFolder, IDataObject *pdtobj, HKEY hkeyProgID) PURE;
};
typedef IShellExtInit *LPSHELLEXTINIT;

/* The page a control panel lets an extension replace, by the panel's own id. */
typedef UINT EXPPS;
struct IShellPropSheetExt : public IUnknown {
  STDMETHOD(AddPages)(LPFNADDPROPSHEETPAGE pfnAddPage, LPARAM lParam) PURE;
  STDMETHOD(ReplacePage)(EXPPS uPageID, LPFNADDPROPSHEETPAGE pfnReplaceWith, LPARAM lParam) PURE;
};
typedef IShellPropSheetExt *LPSHELLPROPSHEETEXT;

/* The shell's folder browser. */
typedef int(CALLBACK *BFFCALLBACK)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);
typedef struct _browseinfoA {
  HWND hwndOwner;
  LPCITEMIDLIST pidlRoot;
  LPSTR pszDisplayName; /* MAX_PATH characters */
  LPCSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
} BROWSEINFOA, *LPBROWSEINFOA;
#define BIF_RETURNONLYFSDIRS 0x0001
#define BIF_BROWSEINCLUDEFILES 0x4000
SHSTDAPI_(LPITEMIDLIST) SHBrowseForFolderA(LPBROWSEINFOA lpbi);
#define SHBrowseForFolder SHBrowseForFolderA

/* The version record a library's DllGetVersion fills. */
typedef struct _DllVersionInfo {
  DWORD cbSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformID;
} DLLVERSIONINFO;
typedef HRESULT(CALLBACK *DLLGETVERSIONPROC)(DLLVERSIONINFO *);

}  // extern "C"

#endif /* _SHLOBJ_H_ */
