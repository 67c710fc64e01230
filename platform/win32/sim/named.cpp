// Events and mutexes, named or not. A name is one of the kernel's
// "\BaseNamedObjects", shared by every process and every kind of object;
// names are case-sensitive, and "Global\" and "Local\" name the same place.
#include <vector>

#include "internal.h"

using namespace win32sim::impl;

namespace {

// Turns the ANSI event and mutex calls into native NT calls and their statuses into last errors. A
// create or open call wraps its name in an ObjectName, passes the resulting attributes to the Nt
// function, and sends status and handle through Created or Opened. An ObjectName must outlive the
// call that uses it, since the attributes point into its own members.
class ObjectName {
 public:
  explicit ObjectName(LPCSTR name) {
    // A null or empty name leaves named_ false, so Attributes() returns null and a create makes an
    // unnamed object.
    if (name == nullptr || *name == 0) return;
    std::string leaf = name;
    // "Global\Ready" and "Ready" both end up as "\BaseNamedObjects\Ready".
    for (const char *prefix : {"Global\\", "Local\\"})
      if (leaf.rfind(prefix, 0) == 0) leaf = leaf.substr(std::char_traits<char>::length(prefix));
    std::string path = "\\BaseNamedObjects\\" + leaf;
    wide_.assign(path.begin(), path.end());
    // The terminator has to be in place first: RtlInitUnicodeString measures up to it and keeps a
    // pointer into the buffer, which a later push_back could move.
    wide_.push_back(0);
    RtlInitUnicodeString(&string_, wide_.data());
    InitializeObjectAttributes(&attributes_, &string_, 0, nullptr, nullptr);
    named_ = true;
  }
  // A copy's attributes_ would still point at the string_ of the object it was copied from.
  ObjectName(const ObjectName &) = delete;
  ObjectName &operator=(const ObjectName &) = delete;
  POBJECT_ATTRIBUTES Attributes() { return named_ ? &attributes_ : nullptr; }

 private:
  bool named_ = false;
  std::vector<WCHAR> wide_;
  UNICODE_STRING string_{};
  OBJECT_ATTRIBUTES attributes_{};
};

// A create that found the name taken hands out the existing object and says so.
HANDLE Created(NTSTATUS status, HANDLE handle) {
  if (!NT_SUCCESS(status)) {
    SetLastErrorFromStatus(status);
    return nullptr;
  }
  // STATUS_OBJECT_NAME_EXISTS passes NT_SUCCESS, so it is told apart here. A fresh object resets
  // the last error, letting the caller rely on GetLastError after a successful create.
  SetLastError(status == STATUS_OBJECT_NAME_EXISTS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

// Unlike Created, success leaves the last error as it was.
HANDLE Opened(NTSTATUS status, HANDLE handle) {
  if (!NT_SUCCESS(status)) {
    SetLastErrorFromStatus(status);
    return nullptr;
  }
  return handle;
}

}  // namespace

extern "C" {

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset,
                           BOOL bInitialState, LPCSTR lpName) {
  UNREFERENCED_PARAMETER(lpEventAttributes);
  DWORD injected = ERROR_SUCCESS;
  // An injected failure returns before any object or name exists.
  if (TakeCallFault(win32sim::CallFault::CreateEvent, &injected)) {
    SetLastError(injected);
    return nullptr;
  }
  ObjectName name(lpName);
  HANDLE event = nullptr;
  // A manual-reset event stays signalled until reset; the other kind releases one waiter and
  // resets itself.
  NTSTATUS status = NtCreateEvent(&event, EVENT_ALL_ACCESS, name.Attributes(),
                                  bManualReset ? NotificationEvent : SynchronizationEvent,
                                  bInitialState ? TRUE : FALSE);
  return Created(status, event);
}

HANDLE WINAPI OpenEventA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName) {
  UNREFERENCED_PARAMETER(bInheritHandle);
  if (lpName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ObjectName name(lpName);
  HANDLE event = nullptr;
  NTSTATUS status = NtOpenEvent(&event, dwDesiredAccess, name.Attributes());
  return Opened(status, event);
}

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner,
                           LPCSTR lpName) {
  UNREFERENCED_PARAMETER(lpMutexAttributes);
  ObjectName name(lpName);
  HANDLE mutex = nullptr;
  NTSTATUS status =
      NtCreateMutant(&mutex, MUTANT_ALL_ACCESS, name.Attributes(), bInitialOwner ? TRUE : FALSE);
  return Created(status, mutex);
}

HANDLE WINAPI OpenMutexA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName) {
  UNREFERENCED_PARAMETER(bInheritHandle);
  if (lpName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ObjectName name(lpName);
  HANDLE mutex = nullptr;
  NTSTATUS status = NtOpenMutant(&mutex, dwDesiredAccess, name.Attributes());
  return Opened(status, mutex);
}

BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
  NTSTATUS status = NtReleaseMutant(hMutex, nullptr);
  if (NT_SUCCESS(status)) return TRUE;
  SetLastErrorFromStatus(status);
  return FALSE;
}

}  // extern "C"
