#include "choosers.h"

#include <cstring>

namespace {

constexpr char kTitle[] = "Select Shortcut:";

USHORT ItemSize(LPCITEMIDLIST pidl) {
  USHORT cb;
  std::memcpy(&cb, pidl, sizeof cb);
  return cb;
}

}  // namespace

CShortcutChooser::CShortcutChooser()
    : m_bNT(FALSE), m_bNewShell(FALSE), m_pidl(nullptr), m_pMalloc(nullptr), m_szName{}, m_szPath{} {
  SHGetMalloc(&m_pMalloc);
  OSVERSIONINFOA osvi{};
  osvi.dwOSVersionInfoSize = sizeof osvi;
  GetVersionExA(&osvi);
  m_bNT = osvi.dwPlatformId == VER_PLATFORM_WIN32_NT;
  DWORD major = 4, minor = 0;
  if (HMODULE shell = LoadLibraryA("shell32.dll")) {
    auto getVersion = reinterpret_cast<DLLGETVERSIONPROC>(
        reinterpret_cast<void (*)()>(GetProcAddress(shell, "DllGetVersion")));
    if (getVersion != nullptr) {
      DLLVERSIONINFO version{};
      version.cbSize = sizeof version;
      if (getVersion(&version) >= 0) {
        major = version.dwMajorVersion;
        minor = version.dwMinorVersion;
      }
    }
    FreeLibrary(shell);
  }
  m_bNewShell = major > 4 || (major == 4 && minor >= 71);
}

CShortcutChooser::~CShortcutChooser() {
  if (m_pidl != nullptr && m_pMalloc != nullptr) m_pMalloc->Free(m_pidl);
  if (m_pMalloc != nullptr) m_pMalloc->Release();
}

BOOL CShortcutChooser::Choose(HWND owner, int csidl) {
  LPITEMIDLIST folder = nullptr;
  SHGetSpecialFolderLocation(nullptr, csidl, &folder);
  SHGetPathFromIDListA(folder, m_szPath);
  BOOL chosen = FALSE;
  if (m_bNewShell) {
    BROWSEINFOA info{};
    info.hwndOwner = owner;
    info.pidlRoot = folder;
    info.pszDisplayName = m_szName;
    info.lpszTitle = kTitle;
    info.ulFlags = BIF_BROWSEINCLUDEFILES;
    LPITEMIDLIST item = SHBrowseForFolderA(&info);
    if (item != nullptr) {
      if (m_pidl != nullptr && m_pMalloc != nullptr) m_pMalloc->Free(m_pidl);
      m_pidl = item;
      // An item outside the file system has a name and a list but no path.
      SHGetPathFromIDListA(item, m_szPath);
      chosen = TRUE;
    }
  }
  if (folder != nullptr && m_pMalloc != nullptr) m_pMalloc->Free(folder);
  return chosen;
}

int CShortcutChooser::ItemCount(LPCITEMIDLIST pidl) {
  int n = 0;
  for (; pidl != nullptr && ItemSize(pidl) != 0; pidl = NextItem(pidl)) ++n;
  return n;
}

UINT CShortcutChooser::PidlSize(LPCITEMIDLIST pidl) {
  if (pidl == nullptr) return 0;
  UINT size = 0;
  for (; pidl != nullptr && ItemSize(pidl) != 0; pidl = NextItem(pidl)) size += ItemSize(pidl);
  return size + 2;
}

LPCITEMIDLIST CShortcutChooser::NextItem(LPCITEMIDLIST pidl) {
  if (pidl == nullptr || ItemSize(pidl) == 0) return nullptr;
  return reinterpret_cast<LPCITEMIDLIST>(reinterpret_cast<const BYTE *>(pidl) + ItemSize(pidl));
}

BYTE *CShortcutChooser::CopyPidl(LPCITEMIDLIST pidl, UINT &size) const {
  size = PidlSize(pidl);
  if (size == 0) return nullptr;
  BYTE *copy = new BYTE[size];
  std::memcpy(copy, pidl, size);
  return copy;
}

LPITEMIDLIST CShortcutChooser::CopyItem(LPCITEMIDLIST pidl) const {
  if (pidl == nullptr || m_pMalloc == nullptr) return nullptr;
  USHORT cb = ItemSize(pidl);
  auto *copy = static_cast<BYTE *>(m_pMalloc->Alloc(ULONG(cb) + 2));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, pidl, cb);
  std::memset(copy + cb, 0, 2);
  return reinterpret_cast<LPITEMIDLIST>(copy);
}
