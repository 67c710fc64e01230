// The page classes the factory makes. A page whose class is not built yet
// is left out, as a page that cannot be allocated is.
#include "pagebase.h"
#include "motionpage.h"
#include "optionspage.h"
#include "scrollpage.h"

CShellExtPropertyPage *NewPage(PageClass which, UINT) {
  switch (which) {
    case PageClass::Motion:
      return new CMotionPage;
    case PageClass::Scroll:
      return new CScrollPage;
    case PageClass::Options:
      return new COptionsPage;
    case PageClass::Buttons:
    case PageClass::General:
      break;
  }
  return nullptr;
}
