// kernel32's device I/O: opening a device by its Win32 name (on 9x, a
// virtual device), device control on synchronous and overlapped handles, and
// their results; the record of every open and the opens a test makes fail.
#include <cstddef>
#include <string>
#include <vector>

#include "kernel32.h"

using namespace win32sim::impl;

namespace {

// The dispositions NtCreateFile takes, beside the FILE_OPEN of the native header.
constexpr ULONG kFileCreate = 0x00000002;
constexpr ULONG kFileOpenIf = 0x00000003;
constexpr ULONG kFileOverwrite = 0x00000004;
constexpr ULONG kFileOverwriteIf = 0x00000005;
constexpr ULONG kFileAttributeValidFlags = 0x00007FB7;

// OVERLAPPED's first two fields are the request's status block.
static_assert(offsetof(OVERLAPPED, Internal) == offsetof(IO_STATUS_BLOCK, Status) &&
                  offsetof(OVERLAPPED, InternalHigh) == offsetof(IO_STATUS_BLOCK, Information) &&
                  sizeof(IO_STATUS_BLOCK) == 2 * sizeof(ULONG_PTR),
              "OVERLAPPED begins with an IO_STATUS_BLOCK");

// "\\.\NAME" and "\\?\NAME" are the kernel's "\??\NAME". Any other name is a
// file's, under a drive or a share (the current directory taken as C:\),
// and is not found: there is no file system.
std::string NtPathOf(const std::string &name) {
  if (name.rfind("\\\\.\\", 0) == 0 || name.rfind("\\\\?\\", 0) == 0) return "\\??\\" + name.substr(4);
  if (name.rfind("\\\\", 0) == 0) return "\\??\\UNC\\" + name.substr(2);
  if (name.size() >= 2 && name[1] == ':') return "\\??\\" + name;
  if (!name.empty() && name[0] == '\\') return "\\??\\C:" + name;
  return "\\??\\C:\\" + name;
}

bool NtDisposition(DWORD disposition, ULONG *out) {
  switch (disposition) {
    case CREATE_NEW: *out = kFileCreate; return true;
    case CREATE_ALWAYS: *out = kFileOverwriteIf; return true;
    case OPEN_EXISTING: *out = FILE_OPEN; return true;
    case OPEN_ALWAYS: *out = kFileOpenIf; return true;
    case TRUNCATE_EXISTING: *out = kFileOverwrite; return true;
    default: return false;
  }
}

// The event of an OVERLAPPED; its low bit only keeps a completion port away.
HANDLE EventOf(const OVERLAPPED *overlapped) {
  return reinterpret_cast<HANDLE>(ULONG_PTR(overlapped->hEvent) & ~ULONG_PTR(1));
}

// Nothing reaches the caller's buffer on an error, and the count says so.
DWORD BytesOf(NTSTATUS status, ULONG_PTR information) {
  return NT_ERROR(status) ? 0 : DWORD(information);
}

bool TakeOpenFault(PEPROCESS process, const std::string &name, DWORD *error) {
  bool hit = false;
  auto &faults = K().OpenFaults;
  for (auto it = faults.begin(); it != faults.end();) {
    bool counts = (it->Process == nullptr || it->Process == process) && it->Name == UpperCase(name);
    if (!counts || --it->Remaining > 0) {
      ++it;
      continue;
    }
    if (!hit) *error = it->Error;
    hit = true;
    it = faults.erase(it);
  }
  return hit;
}

HANDLE Open(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
            DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes) {
  ULONG disposition = 0;
  std::string asked = lpFileName ? lpFileName : "";
  std::string path;
  // Windows 9x has virtual devices where NT has its device namespace; VWIN32
  // looks at no disposition.
  bool nineX = win32sim::IsWindows9x(PsGetCurrentProcess());
  if (lpFileName && nineX && asked.rfind("\\\\.\\", 0) == 0) {
    path = VxdPathOf(asked.substr(4));
    if (path.empty()) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    disposition = FILE_OPEN;
  } else if (lpFileName == nullptr || !NtDisposition(dwCreationDisposition, &disposition)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  } else {
    path = NtPathOf(asked);
  }
  std::vector<WCHAR> wide(path.begin(), path.end());
  wide.push_back(0);
  UNICODE_STRING name;
  RtlInitUnicodeString(&name, wide.data());
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
  ULONG options = FILE_NON_DIRECTORY_FILE;
  ACCESS_MASK access = dwDesiredAccess;
  if (!(dwFlagsAndAttributes & FILE_FLAG_OVERLAPPED)) {
    options |= FILE_SYNCHRONOUS_IO_NONALERT;
    access |= SYNCHRONIZE;
  }
  HANDLE handle = nullptr;
  IO_STATUS_BLOCK iosb{};
  NTSTATUS status = NtCreateFile(&handle, access, &attributes, &iosb, nullptr,
                                 dwFlagsAndAttributes & kFileAttributeValidFlags, dwShareMode,
                                 disposition, options, nullptr, 0);
  if (!NT_SUCCESS(status)) {
    SetLastErrorFromStatus(status);
    return INVALID_HANDLE_VALUE;
  }
  bool existed = iosb.Information == FILE_OPENED;
  SetLastError((dwCreationDisposition == OPEN_ALWAYS || dwCreationDisposition == CREATE_ALWAYS) &&
                       existed
                   ? ERROR_ALREADY_EXISTS
                   : ERROR_SUCCESS);
  return handle;
}

}  // namespace

namespace win32sim {

std::vector<FileOpen> FileOpens(PEPROCESS process) { return DataOf(process).Opens; }

void FailOpen(PEPROCESS process, const std::string &fileName, int nth, DWORD error) {
  K().OpenFaults.push_back({process, UpperCase(fileName), nth, error});
}

void ClearOpenFaults() { K().OpenFaults.clear(); }

}  // namespace win32sim

extern "C" {

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  UNREFERENCED_PARAMETER(lpSecurityAttributes);
  UNREFERENCED_PARAMETER(hTemplateFile);
  PEPROCESS process = PsGetCurrentProcess();
  std::string name = lpFileName ? lpFileName : "";
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD injected = ERROR_SUCCESS;
  if (lpFileName && TakeOpenFault(process, name, &injected))
    SetLastError(injected);
  else if (lpFileName && IsDiskPath(name))
    handle = OpenDiskFile(lpFileName, dwDesiredAccess, dwCreationDisposition);
  else
    handle = Open(lpFileName, dwDesiredAccess, dwShareMode, dwCreationDisposition,
                  dwFlagsAndAttributes);
  DWORD error = handle == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  DataOf(process).Opens.push_back(
      {name, dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes, error});
  return handle;
}

BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer,
                            DWORD nInBufferSize, LPVOID lpOutBuffer, DWORD nOutBufferSize,
                            LPDWORD lpBytesReturned, LPOVERLAPPED lpOverlapped) {
  // A virtual device gets the service number and the caller's buffers as they are.
  VxdCall vxd{dwIoControlCode, lpInBuffer, nInBufferSize, lpOutBuffer, nOutBufferSize,
              lpOverlapped != nullptr};
  if (IsVxdHandle(hDevice)) {
    dwIoControlCode = kVxdCallCode;
    lpInBuffer = &vxd;
    nInBufferSize = sizeof vxd;
  }
  if (lpOverlapped != nullptr) {
    // The status block is the OVERLAPPED itself, which shows the request
    // pending until it completes.
    lpOverlapped->Internal = ULONG_PTR(STATUS_PENDING);
    auto *iosb = reinterpret_cast<PIO_STATUS_BLOCK>(&lpOverlapped->Internal);
    NTSTATUS status = NtDeviceIoControlFile(hDevice, EventOf(lpOverlapped), nullptr, nullptr, iosb,
                                            dwIoControlCode, lpInBuffer, nInBufferSize,
                                            lpOutBuffer, nOutBufferSize);
    if (NT_SUCCESS(status) && status != STATUS_PENDING) {
      if (lpBytesReturned) *lpBytesReturned = DWORD(lpOverlapped->InternalHigh);
      return TRUE;
    }
    // A pending request's count comes from GetOverlappedResult.
    if (status != STATUS_PENDING && lpBytesReturned)
      *lpBytesReturned = BytesOf(status, lpOverlapped->InternalHigh);
    SetLastErrorFromStatus(status);
    return FALSE;
  }
  IO_STATUS_BLOCK iosb{};
  NTSTATUS status = NtDeviceIoControlFile(hDevice, nullptr, nullptr, nullptr, &iosb,
                                          dwIoControlCode, lpInBuffer, nInBufferSize, lpOutBuffer,
                                          nOutBufferSize);
  // An overlapped handle used without an OVERLAPPED: wait on the file itself.
  if (status == STATUS_PENDING) {
    status = NtWaitForSingleObject(hDevice, FALSE, nullptr);
    if (NT_SUCCESS(status)) status = iosb.Status;
  }
  if (lpBytesReturned) *lpBytesReturned = BytesOf(status, iosb.Information);
  if (NT_SUCCESS(status)) return TRUE;
  SetLastErrorFromStatus(status);
  return FALSE;
}

BOOL WINAPI GetOverlappedResult(HANDLE hFile, LPOVERLAPPED lpOverlapped,
                                LPDWORD lpNumberOfBytesTransferred, BOOL bWait) {
  if (NTSTATUS(lpOverlapped->Internal) == STATUS_PENDING) {
    if (!bWait) {
      SetLastError(ERROR_IO_INCOMPLETE);
      return FALSE;
    }
    HANDLE event = EventOf(lpOverlapped);
    if (WaitForSingleObject(event ? event : hFile, INFINITE) != WAIT_OBJECT_0) return FALSE;
  }
  NTSTATUS status = NTSTATUS(lpOverlapped->Internal);
  if (lpNumberOfBytesTransferred)
    *lpNumberOfBytesTransferred = BytesOf(status, lpOverlapped->InternalHigh);
  if (NT_SUCCESS(status)) return TRUE;
  SetLastErrorFromStatus(status);
  return FALSE;
}

BOOL WINAPI CancelIo(HANDLE hFile) {
  IO_STATUS_BLOCK iosb{};
  NTSTATUS status = NtCancelIoFile(hFile, &iosb);
  if (NT_SUCCESS(status)) return TRUE;
  SetLastErrorFromStatus(status);
  return FALSE;
}

}  // extern "C"
