// Picking the program of a RoverHeron hot zone: the item chosen inside a
// well-known shell folder, with its display name, its path and, from the
// shell's folder browser, its item-identifier list.
#pragma once

#include <afxwin.h>

#include <shlobj.h>

class CShortcutChooser {
 public:
  CShortcutChooser();
  ~CShortcutChooser();
  CShortcutChooser(const CShortcutChooser &) = delete;
  CShortcutChooser &operator=(const CShortcutChooser &) = delete;

  BOOL IsNT() const { return m_bNT; }
  BOOL IsNewShell() const { return m_bNewShell; }
  LPCSTR GetName() const { return m_szName; }
  LPCSTR GetPath() const { return m_szPath; }
  LPITEMIDLIST GetPidl() const { return m_pidl; }

  BOOL Choose(HWND owner, int csidl);
  // A copy of `pidl` in a block of `size` bytes the caller deletes; null for an empty list.
  BYTE *CopyPidl(LPCITEMIDLIST pidl, UINT &size) const;
  static int ItemCount(LPCITEMIDLIST pidl);
  static UINT PidlSize(LPCITEMIDLIST pidl);
  static LPCITEMIDLIST NextItem(LPCITEMIDLIST pidl);
  LPITEMIDLIST CopyItem(LPCITEMIDLIST pidl) const;

  BOOL m_bNT;
  BOOL m_bNewShell;
  LPITEMIDLIST m_pidl;
  LPMALLOC m_pMalloc;
  char m_szName[MAX_PATH];
  char m_szPath[MAX_PATH];
};
