// The page classes the factory makes. A page whose class is not built yet
// is left out, as a page that cannot be allocated is.
#include "pagebase.h"

CShellExtPropertyPage *NewPage(PageClass which, UINT) {
  switch (which) {
    case PageClass::Buttons:
    case PageClass::Motion:
    case PageClass::Scroll:
    case PageClass::Options:
    case PageClass::General:
      break;
  }
  return nullptr;
}
