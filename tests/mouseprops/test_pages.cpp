// Test pages in place of the extension's own, for the frame's tests: each
// says in the debug output what the frame asks of it, edits the working
// record when sent kEditMessage, and stores that value on Apply. A process
// whose MPTEST_NOPAGE names a template gets no page for it.
#include <cstdio>
#include <cstring>

#include "pagebase.h"
#include "tactovxd.h"

namespace {

constexpr UINT kEditMessage = WM_APP + 1;

class CTestPage : public CShellExtPropertyPage {
 public:
  explicit CTestPage(UINT nIDTemplate) : CShellExtPropertyPage(nIDTemplate), template_(nIDTemplate) {
    Log("made");
  }
  ~CTestPage() override { Log("deleted"); }

  void SaveSettings(int slot) override {
    char line[32];
    std::snprintf(line, sizeof line, "SaveSettings %d", slot);
    Log(line);
    char name[16];
    std::snprintf(name, sizeof name, "Test%u", template_);
    g_pTactoVxd->WriteDeviceValue(slot, name, g_pTactoVxd->m_pSettings->ScrollLines);
  }
  void RestoreOnCancel() override { Log("RestoreOnCancel"); }

 protected:
  LRESULT OnEdit(WPARAM value, LPARAM) {
    g_pTactoVxd->m_pSettings->ScrollLines = UCHAR(value);
    return g_pTactoVxd->ApplyCurrentSettings();
  }
  DECLARE_MESSAGE_MAP()

 private:
  void Log(const char *what) const {
    char line[64];
    std::snprintf(line, sizeof line, "page %u: %s", template_, what);
    OutputDebugStringA(line);
  }
  UINT template_;
};

BEGIN_MESSAGE_MAP(CTestPage, CShellExtPropertyPage)
  ON_MESSAGE(kEditMessage, OnEdit)
END_MESSAGE_MAP()

}  // namespace

CShellExtPropertyPage *NewPage(PageClass, UINT nIDTemplate) {
  char refused[16] = {};
  if (GetEnvironmentVariableA("MPTEST_NOPAGE", refused, sizeof refused) != 0 &&
      UINT(std::atoi(refused)) == nIDTemplate)
    return nullptr;
  return new CTestPage(nIDTemplate);
}
