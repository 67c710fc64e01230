// The registry store of the simulated machine, shared by the kernel's and
// (later) the user-mode registry calls, with what tests need to preload
// hives, read what was written, log reads and inject failures.
//
// Paths are the kernel's ("\Registry\Machine\...", "\Registry\User\<sid>\...");
// "HKLM\..." and "HKU\..." are accepted as short forms.
#pragma once

#include <wdm.h>

#include <optional>
#include <string>
#include <vector>

namespace ntsim::registry {

struct Value {
  ULONG Type;
  std::vector<UCHAR> Data;
};

std::string UserHive(const std::string &sid);  // "\Registry\User\<sid>"
std::string ServicesKey();                     // "\Registry\Machine\System\CurrentControlSet\Services"

void CreateKey(const std::string &path);
bool KeyExists(const std::string &path);
bool DeleteKey(const std::string &path);  // and everything below it
std::vector<std::string> SubKeys(const std::string &path);
std::vector<std::string> ValueNames(const std::string &path);
// The class a key was made with (empty when none), and whether it was made
// volatile; a restart (DropVolatileKeys) removes every volatile key.
std::string KeyClass(const std::string &path);
bool KeyIsVolatile(const std::string &path);
void DropVolatileKeys();

// Creates the key as needed. Strings are stored as UTF-16, with a terminating
// zero unless `terminated` is false.
void SetValue(const std::string &key, const std::string &name, ULONG type, const void *data,
              size_t size);
void SetString(const std::string &key, const std::string &name, const std::string &text,
               bool terminated = true);
void SetDword(const std::string &key, const std::string &name, ULONG value);
void SetBinary(const std::string &key, const std::string &name, const std::vector<UCHAR> &bytes);
std::optional<Value> GetValue(const std::string &key, const std::string &name);
// A REG_SZ value as text, up to its first zero.
std::optional<std::string> GetString(const std::string &key, const std::string &name);
bool DeleteValue(const std::string &key, const std::string &name);

struct Access {
  ULONG Thread;
  std::string User;
  std::string Key;
  std::string Value;
  bool Kernel;
};
std::vector<Access> AccessLog();
void ClearAccessLog();
// Reads of this value (every value of the key when `value` is empty) fail.
void InjectReadFailure(const std::string &key, const std::string &value,
                       NTSTATUS status = STATUS_INSUFFICIENT_RESOURCES);

}  // namespace ntsim::registry
