// The object manager: processes, handle tables, symbolic links and system threads.
#include <algorithm>

#include "core.h"

using namespace ntsim;
using namespace ntsim::detail;

namespace {

std::string LinkKey(const std::string &name) {
  std::string n = Upper(name);
  const std::string dos = "\\DOSDEVICES\\";
  if (n.rfind(dos, 0) == 0) n = "\\??\\" + n.substr(dos.size());
  return n;
}

}  // namespace

namespace ntsim::detail {

// Kernel handles live in the System process and carry the top bit, so a
// user's handle value can never name a kernel object.
constexpr ULONG kKernelHandleBit = 0x80000000u;

// The top bit alone picks the table, so a kernel handle works from whichever process is current.
_EPROCESS *HandleTableFor(HANDLE h) {
  return (ULONG(ULONG_PTR(h)) & kKernelHandleBit) ? g->System : Current()->Process;
}

// Values go up by 4 and are not reused, so a stale handle does not come to name a newer object.
// For the System process a value of 8 is stored and returned as 0x80000008. No reference is taken
// here; a counted object must be counted by the caller.
HANDLE InsertHandle(_EPROCESS *process, _EPROCESS::HandleEntry::Kind kind, void *object) {
  ULONG value = process->NextHandle;
  process->NextHandle += 4;
  if (process == g->System) value |= kKernelHandleBit;
  process->Handles[value] = {kind, object};
  return reinterpret_cast<HANDLE>(ULONG_PTR(value));
}

// Copies the entry out, so the caller's data does not depend on the table staying unchanged.
bool LookupHandle(_EPROCESS *process, HANDLE h, _EPROCESS::HandleEntry *entry) {
  auto it = process->Handles.find(ULONG(ULONG_PTR(h)));
  if (it == process->Handles.end()) return false;
  *entry = it->second;
  return true;
}

// The copy comes before the erase, since the caller still needs the kind and the object to release
// them.
bool RemoveHandle(_EPROCESS *process, HANDLE h, _EPROCESS::HandleEntry *entry) {
  auto it = process->Handles.find(ULONG(ULONG_PTR(h)));
  if (it == process->Handles.end()) return false;
  *entry = it->second;
  process->Handles.erase(it);
  return true;
}

// AllProcesses owns the process through a unique_ptr, so the raw pointer returned stays valid when
// the container grows. Process ids go up by 4.
_EPROCESS *NewProcess(const std::string &image, const std::string &sid) {
  auto owned = std::make_unique<_EPROCESS>();
  _EPROCESS *p = owned.get();
  p->Header.Type = kProcessObject;
  p->Id = g->NextProcessId;
  g->NextProcessId += 4;
  p->ImageName = image;
  p->UserSid = sid;
  g->AllProcesses.push_back(std::move(owned));
  return p;
}

}  // namespace ntsim::detail

extern "C" {

NTSTATUS NTAPI IoCreateSymbolicLink(PUNICODE_STRING SymbolicLinkName, PUNICODE_STRING DeviceName) {
  RequireIrqlAtMost(PASSIVE_LEVEL, rule::kPassiveOnly);
  // The status to fail with unless TakeFault stores another one. The check comes before any
  // change, so an injected failure leaves no link behind.
  NTSTATUS injected = STATUS_INSUFFICIENT_RESOURCES;
  if (TakeFault(Fault::CreateSymbolicLink, 0, &injected)) return injected;
  std::string key = LinkKey(Narrow(SymbolicLinkName));
  // Tested before the assignment below, which would otherwise silently redirect an existing link.
  if (g->SymbolicLinks.count(key)) return STATUS_OBJECT_NAME_COLLISION;
  g->SymbolicLinks[key] = Narrow(DeviceName);
  return STATUS_SUCCESS;
}

// Uses the same key as creation, so a link made under one spelling can be deleted under the other.
NTSTATUS NTAPI IoDeleteSymbolicLink(PUNICODE_STRING SymbolicLinkName) {
  if (g->SymbolicLinks.erase(LinkKey(Narrow(SymbolicLinkName))) == 0)
    return STATUS_OBJECT_NAME_NOT_FOUND;
  return STATUS_SUCCESS;
}

PETHREAD NTAPI PsGetCurrentThread(void) { return Current(); }
PEPROCESS NTAPI PsGetCurrentProcess(void) { return Current()->Process; }
HANDLE NTAPI PsGetCurrentProcessId(void) {
  return reinterpret_cast<HANDLE>(ULONG_PTR(Current()->Process->Id));
}
HANDLE NTAPI PsGetCurrentThreadId(void) { return reinterpret_cast<HANDLE>(ULONG_PTR(Current()->Id)); }

// The thread always belongs to the System process, whatever ProcessHandle says, and its handle
// goes in that process's table, so it carries the kernel bit.
NTSTATUS NTAPI PsCreateSystemThread(PHANDLE ThreadHandle, ULONG DesiredAccess,
                                    POBJECT_ATTRIBUTES ObjectAttributes, HANDLE ProcessHandle,
                                    PCLIENT_ID ClientId, PKSTART_ROUTINE StartRoutine,
                                    PVOID StartContext) {
  UNREFERENCED_PARAMETER(DesiredAccess);
  UNREFERENCED_PARAMETER(ObjectAttributes);
  UNREFERENCED_PARAMETER(ProcessHandle);
  RequireIrqlAtMost(PASSIVE_LEVEL, rule::kPassiveOnly);
  // The lambda captures the routine and its context by value, because the thread may run after
  // this call has returned and its parameters are gone.
  PETHREAD t = CreateThreadObject(
      g->System, [StartRoutine, StartContext] { StartRoutine(StartContext); }, "system thread");
  *ThreadHandle = InsertHandle(g->System, _EPROCESS::HandleEntry::Kind::Thread, t);
  // ClientId is optional; ThreadHandle is not.
  if (ClientId) {
    ClientId->UniqueProcess = reinterpret_cast<HANDLE>(ULONG_PTR(g->System->Id));
    ClientId->UniqueThread = reinterpret_cast<HANDLE>(ULONG_PTR(t->Id));
  }
  return STATUS_SUCCESS;
}

// Refused for adopted threads. For the others ExitCurrentThread does not come back, which is why
// no return follows it.
NTSTATUS NTAPI PsTerminateSystemThread(NTSTATUS ExitStatus) {
  if (Current()->Adopted) return STATUS_INVALID_PARAMETER;
  ExitCurrentThread(ExitStatus);
}

NTSTATUS NTAPI ObReferenceObjectByHandle(HANDLE Handle, ACCESS_MASK DesiredAccess,
                                         PVOID ObjectType, KPROCESSOR_MODE AccessMode,
                                         PVOID *Object, PVOID HandleInformation) {
  UNREFERENCED_PARAMETER(DesiredAccess);
  UNREFERENCED_PARAMETER(ObjectType);
  UNREFERENCED_PARAMETER(HandleInformation);
  _EPROCESS::HandleEntry entry;
  _EPROCESS *table = HandleTableFor(Handle);
  // A user-mode caller is refused before the lookup, so it learns nothing about which kernel
  // handles exist.
  if (AccessMode == UserMode && table == g->System) return STATUS_INVALID_HANDLE;
  if (!LookupHandle(table, Handle, &entry)) return STATUS_INVALID_HANDLE;
  *Object = entry.Object;
  // Only file objects gain a reference here; for other kinds the caller gets the plain pointer
  // from the table.
  if (entry.Type == _EPROCESS::HandleEntry::Kind::File) ObReferenceObject(entry.Object);
  return STATUS_SUCCESS;
}

// The entry leaves the table before the file is closed, so a second close of the same value gives
// STATUS_INVALID_HANDLE.
NTSTATUS NTAPI ZwClose(HANDLE Handle) {
  _EPROCESS::HandleEntry entry;
  _EPROCESS *table = HandleTableFor(Handle);
  if (!RemoveHandle(table, Handle, &entry)) return STATUS_INVALID_HANDLE;
  if (entry.Type == _EPROCESS::HandleEntry::Kind::File) CloseFileHandle(static_cast<PFILE_OBJECT>(entry.Object));
  return STATUS_SUCCESS;
}

}  // extern "C"

namespace ntsim {

PEPROCESS SystemProcess() { return g->System; }

// A snapshot of raw pointers; the processes stay owned by g->AllProcesses, and later ones do not
// appear in it.
std::vector<PEPROCESS> Processes() {
  std::vector<PEPROCESS> all;
  for (auto &p : g->AllProcesses) all.push_back(p.get());
  return all;
}

PEPROCESS CreateProcess(const std::string &imageName, const std::string &userSid) {
  return NewProcess(imageName, userSid);
}

std::string UserOf(PEPROCESS process) { return process->UserSid; }
ULONG ProcessId(PEPROCESS process) { return process->Id; }

void SetProcessAttribute(PEPROCESS process, const std::string &name, const std::string &value) {
  process->Attributes[name] = value;
}

// An attribute that was never set and one set to an empty string look the same to the caller.
std::string GetProcessAttribute(PEPROCESS process, const std::string &name) {
  auto it = process->Attributes.find(name);
  return it == process->Attributes.end() ? std::string() : it->second;
}

// Takes either spelling of the link name and returns the target just as IoCreateSymbolicLink
// stored it, with its case kept; nullopt means there is no such link.
std::optional<std::string> FindSymbolicLink(const std::string &link) {
  auto it = g->SymbolicLinks.find(LinkKey(link));
  if (it == g->SymbolicLinks.end()) return std::nullopt;
  return it->second;
}

}  // namespace ntsim
