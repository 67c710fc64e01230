// The Mouse control panel, as far as its property-sheet handlers go: on a
// thread of a user's process it loads every handler that its registry entry
// names by class id (through the server path of that class id, the loader
// and the server's class factory), lets each replace the panel's own
// buttons page (id 1) and motion page (id 2) and add pages, and shows the
// sheet modally. When the sheet closes it releases the handlers and frees
// each server that says it can be unloaded.
//
// Runs on the simulated processor: Open returns once the thread waits in
// the sheet (or has ended); the test presses the sheet's buttons through
// the property-sheet control surface and lets the machine run.
#pragma once

#include <objbase.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ntsim.h"

namespace peers {

class MouseControlPanel {
 public:
  // Under HKEY_LOCAL_MACHINE: one subkey per handler, its default value the
  // class id (or, without one, the subkey's name is the class id).
  static constexpr const char *kHandlersKey =
      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Controls Folder\\Mouse\\shellex\\PropertySheetHandlers";
  // As an installation package writes them: the handler entry, and the
  // class id's in-process server path (empty: left to the server's own registration).
  static void InstallHandler(const std::string &name, const std::string &clsid,
                             const std::string &serverPath);

  // What became of one handler.
  struct Handler {
    std::string Clsid;
    std::string Server;       // the path the panel loaded
    bool Loaded = false;      // LoadLibraryA succeeded
    DWORD LoadError = 0;      // GetLastError when it did not
    HRESULT Created = E_FAIL;  // the class factory's CreateInstance
    HRESULT Replaced[2] = {E_FAIL, E_FAIL};  // ReplacePage(1), ReplacePage(2)
    HRESULT Added = E_FAIL;   // AddPages
    bool Freed = false;       // unloaded at the end
  };

  explicit MouseControlPanel(PEPROCESS process);
  MouseControlPanel(const MouseControlPanel &) = delete;
  MouseControlPanel &operator=(const MouseControlPanel &) = delete;

  // The panel refuses every page a handler offers (its add callback says FALSE).
  void RefusePages(bool refuse) { refuse_ = refuse; }
  void Open();
  // The sheet has closed and the thread has ended.
  bool Closed() const;

  HWND Sheet() const;
  const std::vector<Handler> &Handlers() const { return handlers_; }
  INT_PTR SheetResult() const { return result_; }

 private:
  void Run();

  PEPROCESS process_;
  PETHREAD thread_ = nullptr;
  bool refuse_ = false;
  std::vector<Handler> handlers_;
  INT_PTR result_ = -1;
  size_t sheetsBefore_ = 0;
};

}  // namespace peers
