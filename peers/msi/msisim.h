// The stand-in for the Windows Installer's msi.dll: install sessions with
// their property tables, which tests fill and read back, and every call the
// custom actions made through it.
#pragma once

#include <windows.h>
#include <msiquery.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace msisim {

// A session of the installer, as the handle a custom action is given.
MSIHANDLE NewSession(const std::map<std::string, std::string> &properties = {});
void EndSession(MSIHANDLE session);
void SetProperty(MSIHANDLE session, const std::string &name, const std::string &value);
// None when the session has no such property (or an empty one).
std::optional<std::string> Property(MSIHANDLE session, const std::string &name);

struct Call {
  int Ordinal;       // 73, 144, or one the stand-in does not serve
  std::string Name;  // the property
  std::string Value;  // what was set or read
  UINT Result;
};
std::vector<Call> Calls();
void ClearCalls();

}  // namespace msisim
