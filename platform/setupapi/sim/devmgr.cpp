// DEVMGR.DLL, the Device Manager's library, as setup programs meet it: they
// read its wording for removing drivers as data.
#include <windows.h>
#include <winresrc.h>

BEGIN_STRINGTABLE
  STRINGTABLE_ENTRY(952, "Please wait while the device drivers are removed.")
END_STRINGTABLE
