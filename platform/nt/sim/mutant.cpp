// Mutants (the kernel's side of Win32 mutexes) and the directory of named
// objects that events and mutants share, "\BaseNamedObjects".
//
// Names are case-sensitive unless the caller asks otherwise, as kernel32's
// callers get them. A named object leaves the directory with its last handle.
#include <algorithm>

#include "core.h"
#include "ntnative.h"

using namespace ntsim;
using namespace ntsim::detail;

namespace {

using Kind = _EPROCESS::HandleEntry::Kind;

const std::string kDirectory = "\\BaseNamedObjects\\";

// Clears both sides of the ownership link: the mutant's Owner and the thread's list. SignalState
// is left to the caller, and the callers hold Mtx.
void Disown(MutantObject *m) {
  if (m->Owner == nullptr) return;
  auto &owned = m->Owner->OwnedMutants;
  owned.erase(std::remove(owned.begin(), owned.end(), m), owned.end());
  m->Owner = nullptr;
}

// Gives null both for an unknown handle and for a handle to another kind of object.
MutantObject *MutantOfHandle(HANDLE h) {
  _EPROCESS::HandleEntry entry;
  if (!LookupHandle(HandleTableFor(h), h, &entry) || entry.Type != Kind::Mutant) return nullptr;
  return static_cast<MutantObject *>(entry.Object);
}

bool Named(POBJECT_ATTRIBUTES attributes) {
  return attributes != nullptr && attributes->ObjectName != nullptr &&
         attributes->ObjectName->Length != 0;
}

}  // namespace

namespace ntsim::detail {

// SignalState is 1 when free, 0 when held once, and one lower for each further take. The owner
// passes whatever the count, so it never blocks on its own mutant.
bool MutantSignalled(MutantObject *m, PETHREAD waiter) {
  return m->Header.SignalState > 0 || m->Owner == waiter;
}

// Call only when MutantSignalled holds. A first take moves the state from 1 to 0, a second by the
// same thread to -1. The result tells whether the last owner ended without releasing; that mark is
// cleared here, so just one taker sees it.
bool TakeMutant(MutantObject *m, PETHREAD taker) {
  if (m->Owner == taker) {
    m->Header.SignalState--;
    return false;
  }
  m->Owner = taker;
  m->Header.SignalState = 0;
  taker->OwnedMutants.push_back(m);
  bool abandoned = m->Abandoned;
  m->Abandoned = false;
  return abandoned;
}

// The list is moved out first, because signalling may change who owns what. However many times the
// thread held a mutant, its state goes straight to 1.
void AbandonMutants(PETHREAD thread) {
  std::vector<MutantObject *> owned = std::move(thread->OwnedMutants);
  thread->OwnedMutants.clear();
  for (MutantObject *m : owned) {
    m->Owner = nullptr;
    m->Abandoned = true;
    m->Header.SignalState = 1;
    // Owner, Abandoned and SignalState must be set before this, so that a waiter finds a free
    // mutant that is marked as abandoned.
    SignalObject(&m->Header);
  }
}

// Works only when the last reference goes. The name leaves the directory before the delete, so no
// lookup can return a dangling pointer, and Disown removes the pointer from the owner's list for
// the same reason.
void ReleaseMutantHandle(MutantObject *m) {
  if (--m->Refs > 0) return;
  if (!m->Name.empty()) RemoveNamedObject(m->Name, m);
  {
    std::lock_guard<std::mutex> lock(g->Mtx);
    Disown(m);
  }
  delete m;
}

// The directory part is matched without regard to case, the leaf exactly unless
// OBJ_CASE_INSENSITIVE is set. On STATUS_OBJECT_NAME_NOT_FOUND, *name already holds the full name
// with the directory in its standard spelling, and NtCreateMutant inserts under that.
NTSTATUS FindNamedObject(POBJECT_ATTRIBUTES attributes, Kind kind, void **object,
                         std::string *name) {
  std::string full = Narrow(attributes->ObjectName);
  // A name shorter than the directory fails this comparison too, so the substr below stays in
  // range.
  if (Upper(full.substr(0, kDirectory.size())) != Upper(kDirectory))
    return STATUS_OBJECT_PATH_NOT_FOUND;
  std::string leaf = full.substr(kDirectory.size());
  if (leaf.empty()) return STATUS_OBJECT_NAME_INVALID;
  if (leaf.find('\\') != std::string::npos) return STATUS_OBJECT_PATH_NOT_FOUND;
  *name = kDirectory + leaf;
  // The exact spelling is tried first, so it wins over another entry that differs only in case.
  auto found = g->NamedObjects.find(*name);
  if (found == g->NamedObjects.end() && (attributes->Attributes & OBJ_CASE_INSENSITIVE)) {
    found = std::find_if(g->NamedObjects.begin(), g->NamedObjects.end(),
                         [&](const auto &entry) { return Upper(entry.first) == Upper(*name); });
  }
  if (found == g->NamedObjects.end()) return STATUS_OBJECT_NAME_NOT_FOUND;
  // Events and mutants share one set of names, so a name can exist but belong to the other kind.
  if (found->second.Type != kind) return STATUS_OBJECT_TYPE_MISMATCH;
  *object = found->second.Object;
  return STATUS_SUCCESS;
}

// Replaces an entry of the same name without notice, so look the name up first, as NtCreateMutant
// does.
void InsertNamedObject(const std::string &name, Kind kind, void *object) {
  g->NamedObjects[name] = {kind, object};
}

// Also compares the object, so that an entry since taken over by another object stays.
void RemoveNamedObject(const std::string &name, void *object) {
  auto it = g->NamedObjects.find(name);
  if (it != g->NamedObjects.end() && it->second.Object == object) g->NamedObjects.erase(it);
}

}  // namespace ntsim::detail

extern "C" {

NTSTATUS NTAPI NtCreateMutant(PHANDLE MutantHandle, ACCESS_MASK DesiredAccess,
                              POBJECT_ATTRIBUTES ObjectAttributes, BOOLEAN InitialOwner) {
  UNREFERENCED_PARAMETER(DesiredAccess);
  std::string name;
  if (Named(ObjectAttributes)) {
    void *existing = nullptr;
    NTSTATUS status = FindNamedObject(ObjectAttributes, Kind::Mutant, &existing, &name);
    if (NT_SUCCESS(status)) {
      // Opening an existing one: the caller does not become its owner.
      auto *m = static_cast<MutantObject *>(existing);
      // Each handle counts as one reference, which ReleaseMutantHandle gives back.
      m->Refs++;
      *MutantHandle = InsertHandle(Current()->Process, Kind::Mutant, m);
      return STATUS_OBJECT_NAME_EXISTS;
    }
    // Only "not found" leads on to creating a mutant; a bad path or a name of the wrong kind goes
    // back to the caller.
    if (status != STATUS_OBJECT_NAME_NOT_FOUND) return status;
  }
  auto *m = new MutantObject;
  m->Header.Type = kMutantObject;
  m->Header.SignalState = 1;
  m->Name = name;
  if (InitialOwner) {
    std::lock_guard<std::mutex> lock(g->Mtx);
    TakeMutant(m, Current());
  }
  if (!name.empty()) InsertNamedObject(name, Kind::Mutant, m);
  *MutantHandle = InsertHandle(Current()->Process, Kind::Mutant, m);
  return STATUS_SUCCESS;
}

NTSTATUS NTAPI NtOpenMutant(PHANDLE MutantHandle, ACCESS_MASK DesiredAccess,
                            POBJECT_ATTRIBUTES ObjectAttributes) {
  UNREFERENCED_PARAMETER(DesiredAccess);
  if (!Named(ObjectAttributes)) return STATUS_OBJECT_NAME_INVALID;
  void *object = nullptr;
  std::string name;
  NTSTATUS status = FindNamedObject(ObjectAttributes, Kind::Mutant, &object, &name);
  if (!NT_SUCCESS(status)) return status;
  static_cast<MutantObject *>(object)->Refs++;
  *MutantHandle = InsertHandle(Current()->Process, Kind::Mutant, object);
  return STATUS_SUCCESS;
}

// Undoes one take. For a mutant held twice, the first release moves the state from -1 to 0 and the
// caller still owns it; the second reaches 1 and frees it. PreviousCount receives the state before
// the increment.
NTSTATUS NTAPI NtReleaseMutant(HANDLE MutantHandle, PLONG PreviousCount) {
  MutantObject *m = MutantOfHandle(MutantHandle);
  if (m == nullptr) return STATUS_INVALID_HANDLE;
  std::lock_guard<std::mutex> lock(g->Mtx);
  if (m->Owner != Current()) return STATUS_MUTANT_NOT_OWNED;
  if (PreviousCount) *PreviousCount = m->Header.SignalState;
  if (++m->Header.SignalState == 1) {
    // The owner must be cleared before signalling, or a waiter could not become the new one.
    Disown(m);
    SignalObject(&m->Header);
  }
  return STATUS_SUCCESS;
}

}  // extern "C"
