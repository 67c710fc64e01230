/*
 * Keeps a property table for each install session and a log of the calls made through the msi.dll
 * image. Tests fill and read the tables through msisim, while the image's calls reach the same
 * tables through msisim::internal and are logged with their result, failures included. One
 * non-recursive lock guards the tables, the handle counter and the log; the functions of both
 * namespaces take it on entry, and Record relies on its caller holding it.
 */
#include "msisim.h"

#include <cstring>
#include <mutex>

#include "msisim_internal.h"

namespace {

std::mutex g_lock;
std::map<MSIHANDLE, std::map<std::string, std::string>> g_sessions;
MSIHANDLE g_next = 0x100;
std::vector<msisim::Call> g_calls;

void Record(int ordinal, const std::string &name, const std::string &value, UINT result) {
  g_calls.push_back({ordinal, name, value, result});
}

}  // namespace

namespace msisim {

MSIHANDLE NewSession(const std::map<std::string, std::string> &properties) {
  std::lock_guard<std::mutex> hold(g_lock);
  // The counter never steps back, so the handle of an ended session is not given to a new one.
  MSIHANDLE h = g_next++;
  g_sessions[h] = properties;
  return h;
}

void EndSession(MSIHANDLE session) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_sessions.erase(session);
}

void SetProperty(MSIHANDLE session, const std::string &name, const std::string &value) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_sessions[session][name] = value;
}

std::optional<std::string> Property(MSIHANDLE session, const std::string &name) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto s = g_sessions.find(session);
  if (s == g_sessions.end()) return std::nullopt;
  auto p = s->second.find(name);
  if (p == s->second.end() || p->second.empty()) return std::nullopt;
  return p->second;
}

std::vector<Call> Calls() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_calls;
}

void ClearCalls() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_calls.clear();
}

}  // namespace msisim

namespace msisim::internal {

// Property names are case-sensitive, as the installer keeps them.
UINT GetProperty(MSIHANDLE session, LPCSTR name, LPSTR buffer, DWORD *size) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto s = g_sessions.find(session);
  std::string key = name ? name : "";
  UINT result;
  std::string value;
  if (s == g_sessions.end()) {
    result = ERROR_INVALID_HANDLE;
  } else if (name == nullptr || (buffer != nullptr && size == nullptr)) {
    result = ERROR_INVALID_PARAMETER;
  } else {
    auto p = s->second.find(key);
    // A property that is not set reads as empty text with ERROR_SUCCESS.
    value = p == s->second.end() ? "" : p->second;
    result = ERROR_SUCCESS;
    if (buffer != nullptr) {
      // The size passed in includes room for the terminator. "abc" needs 4; with 3 the buffer gets
      // "ab" and its terminator, and the result is ERROR_MORE_DATA.
      if (*size > value.size()) {
        std::memcpy(buffer, value.c_str(), value.size() + 1);
      } else {
        if (*size > 0) {
          std::memcpy(buffer, value.data(), *size - 1);
          buffer[*size - 1] = 0;
        }
        result = ERROR_MORE_DATA;
      }
    }
    // The length goes back without the terminator, also for a null buffer, so a caller adds 1
    // before it allocates.
    if (size) *size = DWORD(value.size());
  }
  Record(73, key, value, result);
  return result;
}

UINT SetProperty(MSIHANDLE session, LPCSTR name, LPCSTR value) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto s = g_sessions.find(session);
  UINT result = ERROR_SUCCESS;
  if (s == g_sessions.end())
    result = ERROR_INVALID_HANDLE;
  else if (name == nullptr)
    result = ERROR_INVALID_PARAMETER;
  else if (*name == 0)
    result = ERROR_FUNCTION_FAILED;
  else if (value == nullptr || *value == 0)
    s->second.erase(name);
  else
    s->second[name] = value;
  Record(144, name ? name : "", value ? value : "", result);
  return result;
}

UINT Unserved(const char *which) {
  std::lock_guard<std::mutex> hold(g_lock);
  Record(0, which, "", ERROR_CALL_NOT_IMPLEMENTED);
  return ERROR_CALL_NOT_IMPLEMENTED;
}

}  // namespace msisim::internal
