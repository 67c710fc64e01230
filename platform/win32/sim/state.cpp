// The layer's state, found anew after every boot of the kernel, and the
// mapping of kernel status to Win32 errors.
#include <cstdio>
#include <cstdlib>

#include "internal.h"

namespace win32sim::impl {

namespace {

// Set on the System process of the boot the state belongs to: a fresh
// kernel has none, so the first call after a boot starts a new state.
constexpr const char *kBootMarkAttribute = "Win32.Boot";

State *g_state = nullptr;
unsigned long g_boots = 0;

// Status values of drivers that the kernel's header does not name.
constexpr NTSTATUS kStatusDeviceBusy = NTSTATUS(0x80000011L);
constexpr NTSTATUS kStatusNoMoreFiles = NTSTATUS(0x80000006L);
constexpr NTSTATUS kStatusAccessViolation = NTSTATUS(0xC0000005L);
constexpr NTSTATUS kStatusNoSuchFile = NTSTATUS(0xC000000FL);
constexpr NTSTATUS kStatusPrivilegeNotHeld = NTSTATUS(0xC0000061L);
constexpr NTSTATUS kStatusDeviceNotConnected = NTSTATUS(0xC000009DL);
constexpr NTSTATUS kStatusIoTimeout = NTSTATUS(0xC00000B5L);
constexpr NTSTATUS kStatusDeviceDoesNotExist = NTSTATUS(0xC00000C0L);
constexpr NTSTATUS kStatusProcessIsTerminating = NTSTATUS(0xC000010AL);
constexpr NTSTATUS kStatusKeyDeleted = NTSTATUS(0xC000017CL);
constexpr NTSTATUS kStatusInvalidBufferSize = NTSTATUS(0xC0000206L);
constexpr NTSTATUS kStatusNotFound = NTSTATUS(0xC0000225L);
constexpr ULONG kStatusFromWin32 = 0xC0070000u;

}  // namespace

State &S() {
  PEPROCESS system = ntsim::SystemProcess();
  if (g_state == nullptr || ntsim::GetProcessAttribute(system, kBootMarkAttribute) != g_state->Mark) {
    delete g_state;
    g_state = new State;
    g_state->Mark = std::to_string(++g_boots);
    ntsim::SetProcessAttribute(system, kBootMarkAttribute, g_state->Mark);
  }
  return *g_state;
}

DWORD ErrorFromStatus(NTSTATUS status) {
  // A Win32 error carried as a status, as the 9x devices complete their requests.
  if ((ULONG(status) & 0xFFFF0000u) == kStatusFromWin32) return DWORD(status) & 0xFFFFu;
  switch (status) {
    case STATUS_SUCCESS: return ERROR_SUCCESS;
    case STATUS_PENDING: return ERROR_IO_PENDING;
    case STATUS_BUFFER_OVERFLOW: return ERROR_MORE_DATA;
    case STATUS_NO_MORE_ENTRIES: return ERROR_NO_MORE_ITEMS;
    case kStatusNoMoreFiles: return ERROR_NO_MORE_FILES;
    case kStatusDeviceBusy: return ERROR_BUSY;
    case STATUS_UNSUCCESSFUL: return ERROR_GEN_FAILURE;
    case STATUS_NOT_IMPLEMENTED: return ERROR_INVALID_FUNCTION;
    case STATUS_INVALID_DEVICE_REQUEST: return ERROR_INVALID_FUNCTION;
    case kStatusAccessViolation: return ERROR_NOACCESS;
    case STATUS_INVALID_HANDLE: return ERROR_INVALID_HANDLE;
    case STATUS_OBJECT_TYPE_MISMATCH: return ERROR_INVALID_HANDLE;
    case STATUS_INVALID_PARAMETER: return ERROR_INVALID_PARAMETER;
    case STATUS_NO_SUCH_DEVICE: return ERROR_FILE_NOT_FOUND;
    case kStatusNoSuchFile: return ERROR_FILE_NOT_FOUND;
    case STATUS_OBJECT_NAME_NOT_FOUND: return ERROR_FILE_NOT_FOUND;
    case STATUS_OBJECT_PATH_NOT_FOUND: return ERROR_PATH_NOT_FOUND;
    case STATUS_OBJECT_NAME_INVALID: return ERROR_INVALID_NAME;
    case STATUS_OBJECT_NAME_COLLISION: return ERROR_ALREADY_EXISTS;
    case STATUS_NO_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
    case STATUS_ACCESS_DENIED: return ERROR_ACCESS_DENIED;
    case STATUS_DELETE_PENDING: return ERROR_ACCESS_DENIED;
    case kStatusProcessIsTerminating: return ERROR_ACCESS_DENIED;
    case kStatusPrivilegeNotHeld: return ERROR_PRIVILEGE_NOT_HELD;
    case STATUS_BUFFER_TOO_SMALL: return ERROR_INSUFFICIENT_BUFFER;
    case kStatusInvalidBufferSize: return ERROR_INVALID_USER_BUFFER;
    case STATUS_INSUFFICIENT_RESOURCES: return ERROR_NO_SYSTEM_RESOURCES;
    case STATUS_DEVICE_NOT_READY: return ERROR_NOT_READY;
    case kStatusDeviceNotConnected: return ERROR_NOT_READY;
    case kStatusDeviceDoesNotExist: return ERROR_DEV_NOT_EXIST;
    case kStatusIoTimeout: return ERROR_SEM_TIMEOUT;
    case STATUS_NOT_SUPPORTED: return ERROR_NOT_SUPPORTED;
    case STATUS_INTERNAL_ERROR: return ERROR_INTERNAL_ERROR;
    case STATUS_CANCELLED: return ERROR_OPERATION_ABORTED;
    case STATUS_INVALID_DEVICE_STATE: return ERROR_BAD_COMMAND;
    case kStatusKeyDeleted: return ERROR_KEY_DELETED;
    case kStatusNotFound: return ERROR_NOT_FOUND;
    case STATUS_MUTANT_NOT_OWNED: return ERROR_NOT_OWNER;
    default:
      // What Windows answers for a status it has no error for.
      return ERROR_MR_MID_NOT_FOUND;
  }
}

void SetLastErrorFromStatus(NTSTATUS status) { SetLastError(ErrorFromStatus(status)); }

void Fatal(const char *call, const char *why) {
  std::fprintf(stderr, "win32: %s: %s\n", call, why);
  std::fflush(stderr);
  std::abort();
}

}  // namespace win32sim::impl

extern "C" {

DWORD WINAPI GetLastError(VOID) {
  auto &errors = win32sim::impl::S().LastError;
  auto it = errors.find(ntsim::CurrentThread());
  return it == errors.end() ? ERROR_SUCCESS : it->second;
}

VOID WINAPI SetLastError(DWORD dwErrCode) {
  win32sim::impl::S().LastError[ntsim::CurrentThread()] = dwErrCode;
}

}  // extern "C"
