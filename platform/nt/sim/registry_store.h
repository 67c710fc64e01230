// The registry store's own interface, for the kernel's and the user-mode
// registry calls.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core.h"
#include "simregistry.h"

namespace ntsim::detail::reg {

struct Key {
  std::string Name;
  Key *Parent = nullptr;
  std::map<std::string, std::unique_ptr<Key>> Children;  // by upper-cased name
  std::vector<std::string> ChildOrder;                   // upper-cased, in creation order
  std::map<std::string, std::pair<std::string, registry::Value>> Values;  // by upper-cased name
  std::vector<std::string> ValueOrder;
  std::string Class;      // as RegCreateKeyExA made it
  bool Volatile = false;  // gone at the next restart
  std::string Path() const;
};

std::string Normalize(const std::string &path);  // the full kernel path
Key *Open(const std::string &path, bool create);
Key *Child(Key *key, const std::string &name, bool create);
const registry::Value *Find(Key *key, const std::string &name, std::string *storedName = nullptr);
void Set(Key *key, const std::string &name, registry::Value value);
bool Remove(Key *key, const std::string &name);
bool RemoveKey(Key *key);
// Logs a read and answers whether an injected failure applies.
bool ReadFails(Key *key, const std::string &value, bool kernel, NTSTATUS *status);
std::string CurrentUserHive();  // of the current thread, or .Default when not loaded

}  // namespace ntsim::detail::reg
