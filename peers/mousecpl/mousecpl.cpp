// The Mouse control panel stand-in: what it does with its handlers.
#include "mousecpl.h"

#include <objbase.h>
#include <prsht.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>

#include "propsheetsim.h"
#include "simregistry.h"
#include "win32sim.h"

namespace peers {
namespace {

// The panel's own pages.
const DLGITEMRESOURCE kOwnItems[] = {{"Static", "Mouse", 0xFFFF, SS_LEFT | WS_VISIBLE, 0, 7, 7, 100, 10}};
const DLGRESOURCE kOwnPage = {WS_CHILD | WS_CAPTION, 0, 0, 0, 252, 218, "Mouse", 0, nullptr, 1, kOwnItems};

INT_PTR CALLBACK OwnPageProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; false when it is not one.
bool ParseClsid(const std::string &text, CLSID *out) {
  unsigned long d1;
  unsigned d2, d3, b[8];
  // 38 is 32 digits, 4 hyphens and 2 braces. The widths in the format are only upper limits, so
  // shorter groups could fill all 11 fields too; the length test rules them out. Nothing is
  // written to out on failure.
  if (text.size() != 38 ||
      std::sscanf(text.c_str(), "{%8lx-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &d1, &d2, &d3, &b[0],
                  &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7]) != 11)
    return false;
  out->Data1 = d1;
  out->Data2 = USHORT(d2);
  out->Data3 = USHORT(d3);
  for (int i = 0; i < 8; ++i) out->Data4[i] = UCHAR(b[i]);
  return true;
}

// A missing key, a missing value, a type other than REG_SZ and a text too long for the buffer all
// give "".
std::string DefaultValue(HKEY root, const std::string &subKey) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  char value[MAX_PATH] = {};
  // One byte of the zeroed buffer is held back, so the text stays terminated. The size returned
  // may count the stored terminator, and strnlen cuts it off.
  DWORD size = sizeof value - 1, type = 0;
  LONG r = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE *>(value), &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS && type == REG_SZ ? std::string(value, strnlen(value, size)) : "";
}

// Reaches both callbacks as their LPARAM. It lives on Run's stack, which covers the calls the
// handlers make during ReplacePage and AddPages.
struct Pages {
  std::vector<HPROPSHEETPAGE> Added;
  HPROPSHEETPAGE Replacing[2] = {nullptr, nullptr};
  bool Refuse = false;
  int Which = 0;  // the page a replace callback is for
};

BOOL CALLBACK AddPage(HPROPSHEETPAGE page, LPARAM lParam) {
  auto *pages = reinterpret_cast<Pages *>(lParam);
  if (pages->Refuse) return FALSE;
  pages->Added.push_back(page);
  return TRUE;
}

// The first handler to replace a page keeps it; a later one that offers a page for the same place
// gets FALSE.
BOOL CALLBACK ReplaceWith(HPROPSHEETPAGE page, LPARAM lParam) {
  auto *pages = reinterpret_cast<Pages *>(lParam);
  if (pages->Refuse || pages->Replacing[pages->Which] != nullptr) return FALSE;
  pages->Replacing[pages->Which] = page;
  return TRUE;
}

}  // namespace

// The class id is stored as given, so it needs its braces: Run loads a server only when ParseClsid
// accepts the text.
void MouseControlPanel::InstallHandler(const std::string &name, const std::string &clsid,
                                       const std::string &serverPath) {
  namespace reg = ntsim::registry;
  std::string handler = std::string("\\Registry\\Machine\\") + kHandlersKey + "\\" + name;
  reg::CreateKey(handler);
  reg::SetString(handler, "", clsid);
  if (!serverPath.empty()) {
    std::string server = "\\Registry\\Machine\\Software\\Classes\\CLSID\\" + clsid + "\\InProcServer32";
    reg::CreateKey(server);
    reg::SetString(server, "", serverPath);
  }
}

MouseControlPanel::MouseControlPanel(PEPROCESS process) : process_(process) {}

void MouseControlPanel::Open() {
  // Counted before the thread starts, so that Sheet can take the first entry beyond this count as
  // the panel's own. With 2 sheets before, that is index 2.
  sheetsBefore_ = win32sim::PropertySheets().size();
  thread_ = win32sim::StartThread(process_, [this]() -> DWORD {
    Run();
    return 0;
  });
  ntsim::RunUntilIdle();
}

bool MouseControlPanel::Closed() const { return thread_ != nullptr && ntsim::ThreadEnded(thread_); }

HWND MouseControlPanel::Sheet() const {
  auto sheets = win32sim::PropertySheets();
  return sheets.size() > sheetsBefore_ ? sheets[sheetsBefore_].Sheet : nullptr;
}

// Loads and asks the handlers in registry order, shows the sheet, then releases them. The modules
// stay loaded while the sheet is up, because the code of their pages lies in them.
void MouseControlPanel::Run() {
  Pages pages;
  pages.Refuse = refuse_;
  struct Live {
    size_t Handler;
    HMODULE Module;
    IShellPropSheetExt *Ext;
  };
  std::vector<Live> live;

  HKEY handlers = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kHandlersKey, 0, KEY_READ, &handlers) == ERROR_SUCCESS) {
    char name[MAX_PATH];
    for (DWORD i = 0;; ++i) {
      // The call overwrites size with the length of the name, so it is set anew for each subkey.
      DWORD size = sizeof name;
      if (RegEnumKeyExA(handlers, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        break;
      Handler h;
      h.Clsid = DefaultValue(handlers, name);
      if (h.Clsid.empty()) h.Clsid = name;
      h.Server = DefaultValue(HKEY_CLASSES_ROOT, "CLSID\\" + h.Clsid + "\\InProcServer32");
      CLSID clsid{};
      HMODULE module = ParseClsid(h.Clsid, &clsid) && !h.Server.empty() ? LoadLibraryA(h.Server.c_str()) : nullptr;
      h.Loaded = module != nullptr;
      if (!module) h.LoadError = GetLastError();
      auto get = module ? reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject")) : nullptr;
      IClassFactory *factory = nullptr;
      IShellPropSheetExt *ext = nullptr;
      if (get && SUCCEEDED(get(clsid, IID_IClassFactory, reinterpret_cast<void **>(&factory)))) {
        h.Created = factory->CreateInstance(nullptr, IID_IShellPropSheetExt, reinterpret_cast<void **>(&ext));
        factory->Release();
      }
      if (ext) {
        IShellExtInit *init = nullptr;
        // This interface is optional here: a handler without it is still asked for its pages.
        if (SUCCEEDED(ext->QueryInterface(IID_IShellExtInit, reinterpret_cast<void **>(&init)))) {
          init->Initialize(nullptr, nullptr, nullptr);
          init->Release();
        }
        for (int which = 0; which < 2; ++which) {
          // The callback is told only the page handle and the LPARAM, so the place to fill is set
          // before each call. Index 0 is page id 1, the buttons; index 1 is page id 2, the motion.
          pages.Which = which;
          h.Replaced[which] = ext->ReplacePage(EXPPS(which + 1), ReplaceWith, LPARAM(&pages));
        }
        h.Added = ext->AddPages(AddPage, LPARAM(&pages));
      }
      // handlers_.size() is the index h gets on the next line, so this must come before it.
      // Modules that gave no handler object are kept too, so that they can be freed at the end.
      if (module) live.push_back({handlers_.size(), module, ext});
      handlers_.push_back(h);
    }
    RegCloseKey(handlers);
  }

  std::vector<HPROPSHEETPAGE> shown;
  // The two standard places come first, then the added pages. With only the motion page replaced
  // and one page added, the sheet shows the own "Buttons", the replacement and the added page.
  for (int which = 0; which < 2; ++which) {
    if (pages.Replacing[which]) {
      shown.push_back(pages.Replacing[which]);
      continue;
    }
    PROPSHEETPAGEA own{};
    own.dwSize = sizeof own;
    own.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
    own.pResource = &kOwnPage;
    own.pszTitle = which == 0 ? "Buttons" : "Motion";
    own.pfnDlgProc = OwnPageProc;
    shown.push_back(CreatePropertySheetPageA(&own));
  }
  shown.insert(shown.end(), pages.Added.begin(), pages.Added.end());
  PROPSHEETHEADERA header{};
  header.dwSize = sizeof header;
  header.pszCaption = "Mouse";
  header.dwFlags = PSH_PROPTITLE;
  header.nPages = UINT(shown.size());
  header.phpage = shown.data();
  // Returns only when the modal sheet has closed; until then the result keeps its initial -1.
  result_ = PropertySheetA(&header);

  for (size_t i = 0; i < live.size(); ++i) {
    // Released before the server is asked, since an object still held would normally make
    // DllCanUnloadNow answer S_FALSE. A server without that export is freed as well; one that
    // declines stays loaded, with Freed false.
    if (live[i].Ext) live[i].Ext->Release();
    auto canUnload = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(live[i].Module, "DllCanUnloadNow"));
    if (canUnload == nullptr || canUnload() == S_OK) {
      FreeLibrary(live[i].Module);
      handlers_[live[i].Handler].Freed = true;
    }
  }
}

}  // namespace peers
