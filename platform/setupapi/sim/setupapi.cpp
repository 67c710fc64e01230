// SETUPAPI.DLL: the Setup API calls the system's setup libraries make,
// against the devices and INF files a test describes. Every call is
// recorded; any of them can be made to fail (setupsim::FailCall).
#define WINSETUPAPI __attribute__((visibility("default")))
#include <setupapi.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "devinstall.h"
#include "filesim.h"
#include "internal.h"

using namespace setupsim;
using namespace setupsim::impl;

namespace {

// The map keeps ownership, so the pointer is good only until SetupCloseInfFile erases the entry. A
// closed handle finds nothing and gives null.
Inf *InfOf(HINF h) {
  auto it = St().Infs.find(ULONG_PTR(h));
  return it == St().Infs.end() ? nullptr : it->second.get();
}

// The set's member for a device record, with its device; null with the error set.
SetMember *MemberOf(HDEVINFO set, PSP_DEVINFO_DATA data, Machine **device) {
  DeviceSet *s = SetOf(set);
  // Fail returns a BOOL, so the comma sets the last error first and then yields the null pointer
  // this function returns.
  if (s == nullptr) return Fail(ERROR_INVALID_HANDLE), nullptr;
  if (data == nullptr || data->cbSize != sizeof(SP_DEVINFO_DATA))
    return Fail(ERROR_INVALID_USER_BUFFER), nullptr;
  SetMember *m = s->Member(data->DevInst);
  *device = DeviceAt(data->DevInst);
  // *device is written before this test and may be null, so callers use it only after a non-null
  // return. A device must be both a member of the set and known to the machine.
  if (m == nullptr || *device == nullptr) return Fail(ERROR_NO_SUCH_DEVINST), nullptr;
  return m;
}

// With a null guid the set's Class stays all zero from its initializer, which is how a set of
// mixed classes starts.
HDEVINFO NewSet(const GUID *guid) {
  auto set = std::make_unique<DeviceSet>();
  if (guid) set->Class = *guid;
  // Sets, INFs and file queues draw from the same counter, so a handle of one kind is not found
  // among the others. From the start value 0x00A00000 the first handle given is 0x00A00004, the
  // next 0x00A00008.
  ULONG_PTR h = (St().NextHandle += 4);
  St().Sets[h] = std::move(set);
  return reinterpret_cast<HDEVINFO>(h);
}

// Adding a device that is already a member changes nothing, so its install parameters, driver list
// and class install parameters survive a second open. A real addition may move the vector's
// storage, so a SetMember pointer taken earlier must not be used afterwards.
void AddMember(DeviceSet &set, const Machine &device) {
  if (set.Member(device.State.DevInst)) return;
  SetMember m{};
  m.DevInst = device.State.DevInst;
  // SetupDiGetDeviceInstallParamsA copies this whole record to the caller, cbSize included, so the
  // size has to be right from the start.
  m.Params.cbSize = sizeof m.Params;
  set.Members.push_back(m);
}

// Only the device's class name is uppercased for the comparison, so St().Classes must hold
// uppercase names. A class not listed there leaves the GUID all zero, and of two entries with one
// name the later wins. cbSize is not touched; callers that take a record from outside check it
// first.
void FillDevice(const Machine &device, PSP_DEVINFO_DATA data) {
  data->ClassGuid = {};
  for (auto &[name, guid] : St().Classes)
    if (name == Upper(device.Description.ClassName)) data->ClassGuid = guid;
  data->DevInst = device.State.DevInst;
  data->Reserved = 0;
}

// The required size counts the NUL and is written before the buffer is looked at, so a first call
// with a null buffer learns it while failing with ERROR_INSUFFICIENT_BUFFER. For "ACPI" it is 5: a
// size of 4 fails because 4 <= 4, a size of 5 passes.
BOOL CopyString(const std::string &s, PSTR buffer, DWORD size, PDWORD required) {
  if (required) *required = DWORD(s.size() + 1);
  if (buffer == nullptr || size <= s.size()) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(buffer, s.c_str(), s.size() + 1);
  return Succeed();
}

// Each string keeps its own NUL and one more ends the list: "A" and "BC" become A, NUL, B, C, NUL,
// NUL, six bytes. The NULs are part of the string's size, so size() is the byte count to report.
std::string MultiSz(const std::vector<std::string> &list) {
  std::string out;
  for (auto &s : list) out += s + '\0';
  return out + '\0';
}

// These texts are the detail SetupDiCallClassInstaller passes to Enter, so changing one changes
// what the record of calls holds. Functions without a case share DIF_OTHER and cannot be told
// apart there.
const char *DifName(DI_FUNCTION f) {
  switch (f) {
    case DIF_SELECTDEVICE: return "DIF_SELECTDEVICE";
    case DIF_INSTALLDEVICE: return "DIF_INSTALLDEVICE";
    case DIF_REMOVE: return "DIF_REMOVE";
    case DIF_PROPERTYCHANGE: return "DIF_PROPERTYCHANGE";
    case DIF_SELECTBESTCOMPATDRV: return "DIF_SELECTBESTCOMPATDRV";
    case DIF_INSTALLINTERFACES: return "DIF_INSTALLINTERFACES";
    default: return "DIF_OTHER";
  }
}

// The folder an INF's DestinationDirs gives a file list: 10 the Windows
// folder, 11 the system folder, 12 the drivers folder.
std::string DestinationOf(const Inf &inf, const std::string &fileList) {
  // The list's own entry goes before DefaultDestDir. Any id other than 10 and 12, or none at all,
  // falls through to the system folder. The caller adds the backslash before the file name.
  std::string id = inf.Value("DestinationDirs", fileList);
  if (id.empty()) id = inf.Value("DestinationDirs", "DefaultDestDir");
  char windows[MAX_PATH], system[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  GetSystemDirectoryA(system, MAX_PATH);
  if (id == "10") return windows;
  if (id == "12") return std::string(system) + "\\drivers";
  return system;
}

}  // namespace

extern "C" {

// ---- INF files --------------------------------------------------------------------------------

HINF WINAPI SetupOpenInfFileA(PCSTR FileName, PCSTR InfClass, DWORD InfStyle, PUINT ErrorLine) {
  // Set before anything can fail, so the caller reads 0 on every path; a parse error is told
  // through the last error alone.
  if (ErrorLine) *ErrorLine = 0;
  if (!Enter("SetupOpenInfFileA", FileName ? FileName : "")) return INVALID_HANDLE_VALUE;
  DWORD error = ERROR_SUCCESS;
  std::unique_ptr<Inf> inf = FileName ? ReadInf(FileName, &error) : nullptr;
  // A null name skips ReadInf and leaves error at ERROR_SUCCESS, so FileName is asked again to
  // pick the code. Failure is INVALID_HANDLE_VALUE here, not null.
  if (inf == nullptr) return Fail(FileName ? error : ERROR_INVALID_PARAMETER), INVALID_HANDLE_VALUE;
  // The signature's text is not compared: any non-empty value passes, and without INF_STYLE_WIN4
  // it is not asked for.
  if ((InfStyle & INF_STYLE_WIN4) && inf->Value("Version", "Signature").empty())
    return Fail(ERROR_WRONG_INF_STYLE), INVALID_HANDLE_VALUE;
  // A null InfClass accepts any class. Otherwise the names must agree apart from case, so an INF
  // without a Class entry fails against a named class.
  if (InfClass && Upper(inf->Value("Version", "Class")) != Upper(InfClass))
    return Fail(ERROR_CLASS_MISMATCH), INVALID_HANDLE_VALUE;
  ULONG_PTR h = (St().NextHandle += 4);
  // The parsed INF now belongs to the map and lives until SetupCloseInfFile. The other calls reach
  // it through InfOf.
  St().Infs[h] = std::move(inf);
  Succeed();
  return reinterpret_cast<HINF>(h);
}

VOID WINAPI SetupCloseInfFile(HINF InfHandle) {
  // The result of Enter is dropped because this call has no way to report failure, so the INF is
  // closed even when one was injected. An unknown handle erases nothing. A context found earlier
  // holds the handle, not a pointer, so using it later fails in InfOf.
  Enter("SetupCloseInfFile");
  St().Infs.erase(ULONG_PTR(InfHandle));
}

BOOL WINAPI SetupFindFirstLineA(HINF InfHandle, PCSTR Section, PCSTR Key, PINFCONTEXT Context) {
  if (!Enter("SetupFindFirstLineA", Section ? Section : "")) return FALSE;
  Inf *inf = InfOf(InfHandle);
  if (inf == nullptr || Section == nullptr || Context == nullptr) return Fail(ERROR_INVALID_HANDLE);
  // The search ends with the first section of the name: if the key is not in it, the answer is
  // ERROR_LINE_NOT_FOUND and a later section of the same name is not tried. The context keeps the
  // section and line as indexes, which the other calls use to reach the line again.
  for (UINT s = 0; s < inf->Sections.size(); ++s) {
    if (Upper(inf->Sections[s].Name) != Upper(Section)) continue;
    auto &lines = inf->Sections[s].Lines;
    // A null Key takes the section's first line, whatever its key. An empty section has none and
    // ends in ERROR_LINE_NOT_FOUND.
    for (UINT l = 0; l < lines.size(); ++l)
      if (Key == nullptr || Upper(lines[l].Key) == Upper(Key)) {
        *Context = {InfHandle, InfHandle, s, l};
        return Succeed();
      }
    return Fail(ERROR_LINE_NOT_FOUND);
  }
  return Fail(ERROR_SECTION_NOT_FOUND);
}

BOOL WINAPI SetupFindNextLine(PINFCONTEXT ContextIn, PINFCONTEXT ContextOut) {
  if (!Enter("SetupFindNextLine")) return FALSE;
  Inf *inf = ContextIn ? InfOf(ContextIn->Inf) : nullptr;
  if (inf == nullptr || ContextIn->Section >= inf->Sections.size())
    return Fail(ERROR_INVALID_PARAMETER);
  if (ContextIn->Line + 1 >= inf->Sections[ContextIn->Section].Lines.size())
    return Fail(ERROR_LINE_NOT_FOUND);
  *ContextOut = *ContextIn;
  // Only the output is advanced, after the copy, so the caller may pass one context for both
  // arguments and step through a section with it.
  ContextOut->Line++;
  return Succeed();
}

BOOL WINAPI SetupGetLineTextA(PINFCONTEXT Context, HINF InfHandle, PCSTR Section, PCSTR Key,
                              PSTR ReturnBuffer, DWORD ReturnBufferSize, PDWORD RequiredSize) {
  if (!Enter("SetupGetLineTextA", Key ? Key : "")) return FALSE;
  INFCONTEXT found;
  // Without a context the line is found through the exported call, so SetupFindFirstLineA appears
  // in the record too, and a failure injected for it surfaces here with its error. found lives on
  // this frame, which is long enough as the context is not handed out.
  if (Context == nullptr) {
    if (!SetupFindFirstLineA(InfHandle, Section, Key, &found)) return FALSE;
    Context = &found;
  }
  Inf *inf = InfOf(Context->Inf);
  if (inf == nullptr) return Fail(ERROR_INVALID_HANDLE);
  const InfLine &line = inf->Sections[Context->Section].Lines[Context->Line];
  std::string text;
  // The fields are joined again without the key: "a" and "b" give "a,b", and a line without fields
  // gives an empty text.
  for (size_t i = 0; i < line.Fields.size(); ++i) text += (i ? "," : "") + line.Fields[i];
  return CopyString(text, ReturnBuffer, ReturnBufferSize, RequiredSize);
}

BOOL WINAPI SetupGetStringFieldA(PINFCONTEXT Context, DWORD FieldIndex, PSTR ReturnBuffer,
                                 DWORD ReturnBufferSize, PDWORD RequiredSize) {
  if (!Enter("SetupGetStringFieldA", std::to_string(FieldIndex))) return FALSE;
  Inf *inf = Context ? InfOf(Context->Inf) : nullptr;
  if (inf == nullptr) return Fail(ERROR_INVALID_HANDLE);
  const InfLine &line = inf->Sections[Context->Section].Lines[Context->Line];
  // Index 0 is the key and the fields count from 1. For key k with fields x and y, 0 gives k, 2
  // gives y from Fields[1], and 3 is past the size of 2 and fails.
  if (FieldIndex == 0) return CopyString(line.Key, ReturnBuffer, ReturnBufferSize, RequiredSize);
  if (FieldIndex > line.Fields.size()) return Fail(ERROR_INVALID_PARAMETER);
  return CopyString(line.Fields[FieldIndex - 1], ReturnBuffer, ReturnBufferSize, RequiredSize);
}

// The version data is the [Version] section's keys and values, in order,
// each NUL-terminated, with an empty string at the end.
BOOL WINAPI SetupGetInfInformationA(LPCVOID InfSpec, DWORD SearchControl,
                                    PSP_INF_INFORMATION ReturnBuffer, DWORD ReturnBufferSize,
                                    PDWORD RequiredSize) {
  if (!Enter("SetupGetInfInformationA")) return FALSE;
  // Owns an INF parsed just for this call. It is declared out here because inf points into it
  // until the data is built; an INF behind a handle stays with the map.
  std::unique_ptr<Inf> read;
  const Inf *inf = nullptr;
  if (SearchControl == INFINFO_INF_SPEC_IS_HINF) {
    inf = InfOf(const_cast<HINF>(InfSpec));
  } else if (SearchControl == INFINFO_INF_NAME_IS_ABSOLUTE && InfSpec) {
    DWORD error = ERROR_SUCCESS;
    read = ReadInf(static_cast<const char *>(InfSpec), &error);
    if (read == nullptr) return Fail(error);
    inf = read.get();
  } else {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  if (inf == nullptr) return Fail(ERROR_INVALID_HANDLE);
  std::string data;
  if (const InfSection *version = inf->Find("Version"))
    for (auto &line : version->Lines) {
      // An empty key would read as the end of the list to SetupQueryInfVersionInformationA, so
      // lines without "=" must be left out.
      if (line.Key.empty()) continue;
      std::string value;
      for (size_t i = 0; i < line.Fields.size(); ++i) value += (i ? "," : "") + line.Fields[i];
      // A line Class=Mouse adds "Class" and "Mouse" with a NUL each, 6 + 6 bytes; with the closing
      // NUL below the block is 13 bytes. Without a [Version] section it is that one NUL.
      data += line.Key + '\0' + value + '\0';
    }
  data += '\0';
  // Counted from the offset of VersionData, because sizeof would also count the placeholder array
  // at the struct's end and its padding.
  DWORD size = DWORD(offsetof(SP_INF_INFORMATION, VersionData) + data.size());
  if (RequiredSize) *RequiredSize = size;
  // Asking for the size is a success here, unlike in CopyString: a null buffer with size 0 returns
  // TRUE with *RequiredSize filled. A null buffer with any other size is a wrong parameter.
  if (ReturnBuffer == nullptr) return ReturnBufferSize == 0 ? Succeed() : Fail(ERROR_INVALID_PARAMETER);
  if (ReturnBufferSize < size) return Fail(ERROR_INSUFFICIENT_BUFFER);
  ReturnBuffer->InfStyle = INF_STYLE_WIN4;
  ReturnBuffer->InfCount = 1;
  std::memcpy(ReturnBuffer->VersionData, data.data(), data.size());
  return Succeed();
}

BOOL WINAPI SetupQueryInfVersionInformationA(PSP_INF_INFORMATION InfInformation, UINT InfIndex,
                                             PCSTR Key, PSTR ReturnBuffer, DWORD ReturnBufferSize,
                                             PDWORD RequiredSize) {
  if (!Enter("SetupQueryInfVersionInformationA", Key ? Key : "")) return FALSE;
  // SetupGetInfInformationA writes an InfCount of 1, so for its records 0 is the only index that
  // passes.
  if (InfInformation == nullptr || InfIndex >= InfInformation->InfCount)
    return Fail(ERROR_INVALID_PARAMETER);
  const char *p = reinterpret_cast<const char *>(InfInformation->VersionData);
  std::string out;
  if (Key == nullptr) {
    // Without a key the whole list is returned. q hops from string to string and stops on the
    // closing NUL; the + 1 below keeps that NUL in the copy. For the 13-byte Class=Mouse block q
    // stops at offset 12 and 13 bytes are copied.
    const char *q = p;
    while (*q) q += std::strlen(q) + 1;
    out.assign(p, size_t(q - p) + 1);
  } else {
    bool found = false;
    // Keys and values alternate, so each round steps over two strings. The first key that matches
    // apart from case wins, and an empty key ends the search.
    while (*p && !found) {
      const char *value = p + std::strlen(p) + 1;
      if (Upper(p) == Upper(Key)) {
        // The NUL is appended explicitly so that out.size() counts it: "Mouse" needs 6 bytes, and
        // both the reported size and the copy include the end.
        out = std::string(value) + '\0';
        found = true;
      }
      p = value + std::strlen(value) + 1;
    }
    if (!found) return Fail(ERROR_LINE_NOT_FOUND);
  }
  if (RequiredSize) *RequiredSize = DWORD(out.size());
  if (ReturnBuffer == nullptr) return ReturnBufferSize == 0 ? Succeed() : Fail(ERROR_INVALID_PARAMETER);
  if (ReturnBufferSize < out.size()) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(ReturnBuffer, out.data(), out.size());
  return Succeed();
}

BOOL WINAPI SetupInstallFromInfSectionA(HWND, HINF, PCSTR SectionName, UINT, HKEY, PCSTR, UINT,
                                        PSP_FILE_CALLBACK_A, PVOID, HDEVINFO, PSP_DEVINFO_DATA) {
  // The result of Enter can be dropped since the call fails either way. Fail comes last, so the
  // caller sees ERROR_CALL_NOT_IMPLEMENTED even when another error was injected.
  Enter("SetupInstallFromInfSectionA", SectionName ? SectionName : "");
  return Fail(ERROR_CALL_NOT_IMPLEMENTED);
}

// The copy goes to the INF folder as "oem<n>.inf"; a copy with the same
// contents already there is that INF's copy.
BOOL WINAPI SetupCopyOEMInfA(PCSTR SourceInfFileName, PCSTR OEMSourceMediaLocation,
                             DWORD OEMSourceMediaType, DWORD CopyStyle,
                             PSTR DestinationInfFileName, DWORD DestinationInfFileNameSize,
                             PDWORD RequiredSize, PSTR *DestinationInfFileNameComponent) {
  (void)OEMSourceMediaLocation;
  (void)OEMSourceMediaType;
  (void)DestinationInfFileName;
  (void)DestinationInfFileNameSize;
  (void)RequiredSize;
  (void)DestinationInfFileNameComponent;
  // The style becomes part of the recorded detail, after the name and a blank, so a test can tell
  // which flags were passed. The longest text, "0x" with eight digits and the NUL, takes 11 of the
  // 16 bytes.
  char style[16];
  std::snprintf(style, sizeof style, "0x%X", unsigned(CopyStyle));
  if (!Enter("SetupCopyOEMInfA", std::string(SourceInfFileName ? SourceInfFileName : "") + " " + style))
    return FALSE;
  // A null name and a file that cannot be read both end as an empty optional, and so as
  // ERROR_FILE_NOT_FOUND.
  std::optional<std::string> data =
      SourceInfFileName ? win32sim::FileData(SourceInfFileName) : std::nullopt;
  if (!data) return Fail(ERROR_FILE_NOT_FOUND);
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  std::string folder = std::string(windows) + "\\INF\\";
  std::string existing;
  // The whole contents are compared, and only for names that begin with OEM in any case. If
  // several copies are equal, the last one listed is taken.
  for (auto &name : win32sim::FolderEntries(folder))
    if (Upper(name).rfind("OEM", 0) == 0 && win32sim::FileData(folder + name) == data)
      existing = folder + name;
  if (!existing.empty()) {
    if (CopyStyle & SP_COPY_NOOVERWRITE) return Fail(ERROR_FILE_EXISTS);
    // Copying over the equal file keeps its name instead of using up a new number. When CopyFileA
    // fails, a bare FALSE is returned so that its last error stays for the caller.
    return CopyFileA(SourceInfFileName, existing.c_str(), FALSE) ? Succeed() : FALSE;
  }
  // No equal copy exists at this point, so a caller that allows only a replacement has nothing to
  // replace.
  if (CopyStyle & SP_COPY_REPLACEONLY) return Fail(ERROR_FILE_NOT_FOUND);
  // Takes the lowest free number: with oem0.inf and oem2.inf in the folder the copy becomes
  // oem1.inf. TRUE makes CopyFileA refuse an existing target.
  for (int n = 0;; ++n) {
    std::string target = folder + "oem" + std::to_string(n) + ".inf";
    if (win32sim::FileExists(target)) continue;
    return CopyFileA(SourceInfFileName, target.c_str(), TRUE) ? Succeed() : FALSE;
  }
}

// ---- File queues ------------------------------------------------------------------------------

HSPFILEQ WINAPI SetupOpenFileQueue(VOID) {
  if (!Enter("SetupOpenFileQueue")) return INVALID_HANDLE_VALUE;
  ULONG_PTR h = (St().NextHandle += 4);
  // Indexing the map is what creates the empty queue. Without this entry the handle would be
  // unknown to the calls that add, commit or close.
  St().Queues[h];
  Succeed();
  return reinterpret_cast<HSPFILEQ>(h);
}

BOOL WINAPI SetupCloseFileQueue(HSPFILEQ QueueHandle) {
  // An injected failure is recorded but does not keep the queue open; the result tells only
  // whether the handle was known. Files not yet committed are dropped without being copied.
  Enter("SetupCloseFileQueue");
  return St().Queues.erase(ULONG_PTR(QueueHandle)) ? Succeed() : Fail(ERROR_INVALID_HANDLE);
}

// Queues the files of the section's CopyFiles lists from the source root.
BOOL WINAPI SetupInstallFilesFromInfSectionA(HINF InfHandle, HINF LayoutInfHandle,
                                             HSPFILEQ FileQueue, PCSTR SectionName,
                                             PCSTR SourceRootPath, UINT CopyFlags) {
  (void)LayoutInfHandle;
  (void)CopyFlags;
  if (!Enter("SetupInstallFilesFromInfSectionA", SectionName ? SectionName : "")) return FALSE;
  Inf *inf = InfOf(InfHandle);
  auto queue = St().Queues.find(ULONG_PTR(FileQueue));
  // An unknown INF, an unknown queue and a null section name all share the one error.
  if (inf == nullptr || queue == St().Queues.end() || SectionName == nullptr)
    return Fail(ERROR_INVALID_HANDLE);
  const InfSection *section = inf->Find(SectionName);
  if (section == nullptr) return Fail(ERROR_SECTION_NOT_FOUND);
  std::string root = SourceRootPath ? SourceRootPath : "";
  // Makes "D:\drv" and "D:\drv\" give the same source paths. An empty root stays empty, so the
  // names from the INF are then used as they stand.
  if (!root.empty() && root.back() != '\\') root += '\\';
  for (auto &line : section->Lines) {
    if (Upper(line.Key) != "COPYFILES") continue;
    // Each field of a CopyFiles line names a section that lists files, and every such section has
    // its own destination folder. Several CopyFiles lines add up.
    for (auto &list : line.Fields) {
      const InfSection *files = inf->Find(list);
      // Entries queued from the lists before this one stay in the queue.
      if (files == nullptr) return Fail(ERROR_SECTION_NOT_FOUND);
      std::string target = DestinationOf(*inf, list);
      // The first field serves as both source and target name: with root "D:\drv" and a list bound
      // for the drivers folder, a.sys is queued from "D:\drv\a.sys" to "a.sys" in that folder.
      // Nothing is copied until SetupCommitFileQueue.
      for (auto &f : files->Lines)
        if (!f.Fields.empty() && !f.Fields[0].empty())
          queue->second.emplace_back(root + f.Fields[0], target + "\\" + f.Fields[0]);
    }
  }
  return Succeed();
}

BOOL WINAPI SetupCommitFileQueue(HWND Owner, HSPFILEQ QueueHandle, PSP_FILE_CALLBACK_A MsgHandler,
                                 PVOID Context) {
  (void)Owner;
  (void)MsgHandler;
  (void)Context;
  if (!Enter("SetupCommitFileQueue")) return FALSE;
  auto queue = St().Queues.find(ULONG_PTR(QueueHandle));
  if (queue == St().Queues.end()) return Fail(ERROR_INVALID_HANDLE);
  // Files are copied in the order they were queued, and the first failure ends the commit with
  // CopyFileA's last error. The pairs copied so far remain in Committed and the queue is not
  // cleared, so another commit begins with the first file again.
  for (auto &[from, to] : queue->second) {
    // CopyFileA does not create missing folders, so the target's folder, everything before its
    // last backslash, is made first.
    win32sim::MakeFolder(to.substr(0, to.rfind('\\')));
    if (!CopyFileA(from.c_str(), to.c_str(), FALSE)) return FALSE;
    St().Committed.emplace_back(from, to);
  }
  // The queue stays open and empty: it can be filled again, and a second commit copies nothing.
  queue->second.clear();
  return Succeed();
}

PVOID WINAPI SetupInitDefaultQueueCallbackEx(HWND, HWND, UINT, DWORD, PVOID) {
  if (!Enter("SetupInitDefaultQueueCallbackEx")) return nullptr;
  Succeed();
  // The callback keeps no state, but the caller needs a non-null pointer to tell success from
  // failure. The caller owns it until SetupTermDefaultQueueCallback, which deletes it as an int,
  // so the two types must stay the same.
  return new int(0);
}

VOID WINAPI SetupTermDefaultQueueCallback(PVOID Context) {
  Enter("SetupTermDefaultQueueCallback");
  // Deleting null does nothing, so the null from a failed init may be passed here.
  delete static_cast<int *>(Context);
}

UINT WINAPI SetupDefaultQueueCallback(PVOID, UINT, UINT_PTR, UINT_PTR) {
  // SetupCommitFileQueue does not call its handler, so a commit adds no record of this call.
  Enter("SetupDefaultQueueCallback");
  return 1;  // FILEOP_DOIT
}

// ---- Device information sets -----------------------------------------------------------------

HDEVINFO WINAPI SetupDiCreateDeviceInfoList(CONST GUID *ClassGuid, HWND) {
  // The detail says only that a class was given, not which one.
  if (!Enter("SetupDiCreateDeviceInfoList", ClassGuid ? "guid" : "")) return INVALID_HANDLE_VALUE;
  Succeed();
  return NewSet(ClassGuid);
}

// The enumerator is a bus name ("ACPI") or the start of instance ids
// ("ACPI\PNP0F13"); a name no present device is enumerated under is invalid.
HDEVINFO WINAPI SetupDiGetClassDevsA(CONST GUID *ClassGuid, PCSTR Enumerator, HWND, DWORD Flags) {
  if (!Enter("SetupDiGetClassDevsA", Enumerator ? Enumerator : "")) return INVALID_HANDLE_VALUE;
  std::string wanted = Enumerator ? Upper(Enumerator) : "";
  // An enumerator with a backslash is accepted unchecked, so one that fits no device gives an
  // empty set. A bare bus name has to be found among the devices below or the call fails.
  bool known = wanted.empty() || wanted.find('\\') != std::string::npos;
  // All described devices count here, even absent, removed or unregistered ones; those are sorted
  // out when the set is filled. Of "ACPI\PNP0F13\4" the part before the first backslash is
  // compared.
  for (auto &m : St().Devices) {
    std::string id = Upper(m.Description.InstanceId);
    if (id.substr(0, id.find('\\')) == wanted) known = true;
  }
  if (!known) return Fail(ERROR_INVALID_DATA), INVALID_HANDLE_VALUE;
  // With DIGCF_ALLCLASSES the class argument is ignored, both for the set's own Class and in the
  // filter below.
  HDEVINFO h = NewSet((Flags & DIGCF_ALLCLASSES) ? nullptr : ClassGuid);
  DeviceSet &set = *SetOf(h);
  for (auto &m : St().Devices) {
    std::string id = Upper(m.Description.InstanceId);
    // The added backslash makes the match end at a whole part of the id: "ACPI\PNP0F13" takes
    // "ACPI\PNP0F13\4" but not "ACPI\PNP0F130\4".
    if (!wanted.empty() && id.rfind(wanted + "\\", 0) != 0) continue;
    // Without DIGCF_PRESENT absent and removed devices are listed too.
    if ((Flags & DIGCF_PRESENT) && (!m.Description.Present || m.State.Removed)) continue;
    // An unregistered device is left out whatever the flags.
    if (!m.State.Registered) continue;
    if (!(Flags & DIGCF_ALLCLASSES) && ClassGuid) {
      // A scratch record, so that the filter compares the very GUID FillDevice would report to the
      // caller. A device of an unlisted class has a zero GUID there and drops out for any real
      // class.
      SP_DEVINFO_DATA d{};
      FillDevice(m, &d);
      if (std::memcmp(&d.ClassGuid, ClassGuid, sizeof(GUID)) != 0) continue;
    }
    AddMember(set, m);
  }
  Succeed();
  return h;
}

BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
  // An injected failure leaves the set alive, unlike in SetupCloseFileQueue. Otherwise the set
  // goes with its members and their driver lists.
  if (!Enter("SetupDiDestroyDeviceInfoList")) return FALSE;
  return St().Sets.erase(ULONG_PTR(DeviceInfoSet)) ? Succeed() : Fail(ERROR_INVALID_HANDLE);
}

BOOL WINAPI SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex,
                                  PSP_DEVINFO_DATA DeviceInfoData) {
  if (!Enter("SetupDiEnumDeviceInfo", std::to_string(MemberIndex))) return FALSE;
  DeviceSet *set = SetOf(DeviceInfoSet);
  if (set == nullptr) return Fail(ERROR_INVALID_HANDLE);
  if (DeviceInfoData == nullptr || DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA))
    return Fail(ERROR_INVALID_USER_BUFFER);
  // Callers count up from 0 until this error, so it marks the normal end of the list.
  if (MemberIndex >= set->Members.size()) return Fail(ERROR_NO_MORE_ITEMS);
  FillDevice(*DeviceAt(set->Members[MemberIndex].DevInst), DeviceInfoData);
  return Succeed();
}

BOOL WINAPI SetupDiOpenDeviceInfoA(HDEVINFO DeviceInfoSet, PCSTR DeviceInstanceId, HWND, DWORD,
                                   PSP_DEVINFO_DATA DeviceInfoData) {
  if (!Enter("SetupDiOpenDeviceInfoA", DeviceInstanceId ? DeviceInstanceId : "")) return FALSE;
  DeviceSet *set = SetOf(DeviceInfoSet);
  if (set == nullptr) return Fail(ERROR_INVALID_HANDLE);
  Machine *m = DeviceInstanceId ? DeviceNamed(DeviceInstanceId) : nullptr;
  // A removed device is treated like an unknown name. A device that is merely not present can
  // still be opened.
  if (m == nullptr || m->State.Removed) return Fail(ERROR_NO_SUCH_DEVINST);
  // The device joins the set even when no record is asked for; the device calls that go through
  // MemberOf depend on this membership.
  AddMember(*set, *m);
  if (DeviceInfoData) {
    if (DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA)) return Fail(ERROR_INVALID_USER_BUFFER);
    FillDevice(*m, DeviceInfoData);
  }
  return Succeed();
}

// SetupDiCreateDeviceInfoA: devinstall.cpp.

BOOL WINAPI SetupDiGetDeviceInstanceIdA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                        PSTR DeviceInstanceId, DWORD DeviceInstanceIdSize,
                                        PDWORD RequiredSize) {
  Machine *device = nullptr;
  // Read before any check so that the call is recorded against its device; a null record counts as
  // device 0. The device calls below begin the same way: note the device, pass Enter, then let
  // MemberOf judge the handle and the record.
  DWORD devInst = DeviceInfoData ? DeviceInfoData->DevInst : 0;
  if (!Enter("SetupDiGetDeviceInstanceIdA", "", devInst)) return FALSE;
  if (MemberOf(DeviceInfoSet, DeviceInfoData, &device) == nullptr) return FALSE;
  return CopyString(device->Description.InstanceId, DeviceInstanceId, DeviceInstanceIdSize,
                    RequiredSize);
}

BOOL WINAPI SetupDiGetDeviceRegistryPropertyA(HDEVINFO DeviceInfoSet,
                                              PSP_DEVINFO_DATA DeviceInfoData, DWORD Property,
                                              PDWORD PropertyRegDataType, PBYTE PropertyBuffer,
                                              DWORD PropertyBufferSize, PDWORD RequiredSize) {
  Machine *device = nullptr;
  DWORD devInst = DeviceInfoData ? DeviceInfoData->DevInst : 0;
  // The property goes into the record as a decimal number: SPDRP_HARDWAREID is "1".
  if (!Enter("SetupDiGetDeviceRegistryPropertyA", std::to_string(Property), devInst)) return FALSE;
  if (MemberOf(DeviceInfoSet, DeviceInfoData, &device) == nullptr) return FALSE;
  const Device &d = device->Description;
  // Right for the two id lists; the other properties replace it.
  DWORD type = REG_MULTI_SZ;
  std::string data;
  switch (Property) {
    case SPDRP_HARDWAREID:
      // A property the device lacks gives the same error as one not handled here, so a caller
      // cannot tell the two apart.
      if (d.HardwareIds.empty()) return Fail(ERROR_INVALID_DATA);
      data = MultiSz(d.HardwareIds);
      break;
    case SPDRP_COMPATIBLEIDS:
      if (d.CompatibleIds.empty()) return Fail(ERROR_INVALID_DATA);
      data = MultiSz(d.CompatibleIds);
      break;
    case SPDRP_LOWERFILTERS:
    case SPDRP_UPPERFILTERS: {
      // Filters are described as a registry type with raw data, so both go out unchanged and no
      // NUL is added.
      auto &f = Property == SPDRP_LOWERFILTERS ? d.LowerFilters : d.UpperFilters;
      if (!f) return Fail(ERROR_INVALID_DATA);
      type = f->first;
      data = f->second;
      break;
    }
    case SPDRP_DEVICEDESC:
    case SPDRP_MFG: {
      const std::string &text = Property == SPDRP_MFG ? d.Manufacturer : d.Description;
      if (text.empty()) return Fail(ERROR_INVALID_DATA);
      type = REG_SZ;
      // The end NUL must be in the data, as the size reported and copied below is data.size().
      data = text + '\0';
      break;
    }
    default:
      return Fail(ERROR_INVALID_DATA);
  }
  // Type and size are written before the buffer is tested, so a call with a null buffer fails but
  // learns both.
  if (PropertyRegDataType) *PropertyRegDataType = type;
  if (RequiredSize) *RequiredSize = DWORD(data.size());
  if (PropertyBuffer == nullptr || PropertyBufferSize < data.size())
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(PropertyBuffer, data.data(), data.size());
  return Succeed();
}

// SetupDiSetDeviceRegistryPropertyA: devinstall.cpp.

BOOL WINAPI SetupDiGetDeviceInstallParamsA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                           PSP_DEVINSTALL_PARAMS_A DeviceInstallParams) {
  Machine *device = nullptr;
  DWORD devInst = DeviceInfoData ? DeviceInfoData->DevInst : 0;
  if (!Enter("SetupDiGetDeviceInstallParamsA", "", devInst)) return FALSE;
  SetMember *m = MemberOf(DeviceInfoSet, DeviceInfoData, &device);
  if (m == nullptr) return FALSE;
  // The caller's cbSize has to match because the whole record is copied over, including flags such
  // as the DI_NEEDREBOOT that DIF_INSTALLDEVICE may have set.
  if (DeviceInstallParams == nullptr || DeviceInstallParams->cbSize != sizeof(SP_DEVINSTALL_PARAMS_A))
    return Fail(ERROR_INVALID_USER_BUFFER);
  *DeviceInstallParams = m->Params;
  return Succeed();
}

BOOL WINAPI SetupDiSetDeviceInstallParamsA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                           PSP_DEVINSTALL_PARAMS_A DeviceInstallParams) {
  Machine *device = nullptr;
  DWORD devInst = DeviceInfoData ? DeviceInfoData->DevInst : 0;
  char flags[16];
  // The flags are the recorded detail, in eight hex digits; null parameters read as 0x00000000.
  std::snprintf(flags, sizeof flags, "0x%08X",
                unsigned(DeviceInstallParams ? DeviceInstallParams->Flags : 0));
  if (!Enter("SetupDiSetDeviceInstallParamsA", flags, devInst)) return FALSE;
  // A null device means the set as a whole. This has to come before MemberOf, which refuses a null
  // record.
  if (DeviceInfoData == nullptr) return SetListInstallParams(DeviceInfoSet, DeviceInstallParams);
  SetMember *m = MemberOf(DeviceInfoSet, DeviceInfoData, &device);
  if (m == nullptr) return FALSE;
  if (DeviceInstallParams == nullptr || DeviceInstallParams->cbSize != sizeof(SP_DEVINSTALL_PARAMS_A))
    return Fail(ERROR_INVALID_USER_BUFFER);
  // Replaces the whole record, not just the flags, so a caller that wants to keep the rest reads
  // it first, changes it and writes it back. DI_ENUMSINGLEINF and DriverPath set here steer
  // SetupDiBuildDriverInfoList.
  m->Params = *DeviceInstallParams;
  return Succeed();
}

BOOL WINAPI SetupDiGetClassInstallParamsA(HDEVINFO, PSP_DEVINFO_DATA DeviceInfoData,
                                          PSP_CLASSINSTALL_HEADER, DWORD, PDWORD) {
  // Recorded and then refused; as Fail comes after Enter, an injected error does not show.
  Enter("SetupDiGetClassInstallParamsA", "", DeviceInfoData ? DeviceInfoData->DevInst : 0);
  return Fail(ERROR_CALL_NOT_IMPLEMENTED);
}

BOOL WINAPI SetupDiSetClassInstallParamsA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                          PSP_CLASSINSTALL_HEADER ClassInstallParams,
                                          DWORD ClassInstallParamsSize) {
  Machine *device = nullptr;
  DWORD devInst = DeviceInfoData ? DeviceInfoData->DevInst : 0;
  if (!Enter("SetupDiSetClassInstallParamsA", "", devInst)) return FALSE;
  SetMember *m = MemberOf(DeviceInfoSet, DeviceInfoData, &device);
  if (m == nullptr) return FALSE;
  // cbSize is the size of the header alone; the length of the whole block comes in
  // ClassInstallParamsSize.
  if (ClassInstallParams == nullptr || ClassInstallParams->cbSize != sizeof(SP_CLASSINSTALL_HEADER))
    return Fail(ERROR_INVALID_USER_BUFFER);
  auto *bytes = reinterpret_cast<const BYTE *>(ClassInstallParams);
  // Kept as plain bytes because the layout depends on the install function.
  // SetupDiCallClassInstaller gives them a type when it uses them, and a later call replaces them
  // entirely.
  m->ClassInstallParams.assign(bytes, bytes + ClassInstallParamsSize);
  return Succeed();
}

BOOL WINAPI SetupDiCallClassInstaller(DI_FUNCTION InstallFunction, HDEVINFO DeviceInfoSet,
                                      PSP_DEVINFO_DATA DeviceInfoData) {
  Machine *device = nullptr;
  DWORD devInst = DeviceInfoData ? DeviceInfoData->DevInst : 0;
  if (!Enter("SetupDiCallClassInstaller", DifName(InstallFunction), devInst)) return FALSE;
  SetMember *m = MemberOf(DeviceInfoSet, DeviceInfoData, &device);
  if (m == nullptr) return FALSE;
  switch (InstallFunction) {
    case DIF_REMOVE:
      device->State.Removed = true;
      break;
    case DIF_PROPERTYCHANGE: {
      // The stored block must be long enough before it is copied into the struct below. Parameters
      // that were set for another install function count as none.
      if (m->ClassInstallParams.size() < sizeof(SP_PROPCHANGE_PARAMS))
        return Fail(ERROR_NO_CLASSINSTALL_PARAMS);
      SP_PROPCHANGE_PARAMS p;
      std::memcpy(&p, m->ClassInstallParams.data(), sizeof p);
      if (p.ClassInstallHeader.InstallFunction != DIF_PROPERTYCHANGE)
        return Fail(ERROR_NO_CLASSINSTALL_PARAMS);
      // Other state changes succeed and leave Enabled as it is.
      if (p.StateChange == DICS_ENABLE) device->State.Enabled = true;
      if (p.StateChange == DICS_DISABLE) device->State.Enabled = false;
      break;
    }
    case DIF_SELECTBESTCOMPATDRV:
      // Only checks that a list was built and is not empty. No choice is stored: DIF_INSTALLDEVICE
      // takes the first driver by itself.
      if (m->Drivers.empty()) return Fail(ERROR_NO_COMPAT_DRIVERS);
      break;
    case DIF_INSTALLDEVICE:
      // SetupDiBuildDriverInfoList must have filled this member's list first, in this same set;
      // each set keeps its own.
      if (m->Drivers.empty()) return Fail(ERROR_NO_DRIVER_SELECTED);
      device->State.InstalledInf = m->Drivers.front().InfPath;
      device->State.InstalledSection = m->Drivers.front().Section;
      // The device takes its driver's description and maker.
      device->Description.Description = m->Drivers.front().Description;
      device->Description.Manufacturer = m->Drivers.front().Manufacturer;
      // The need to reboot is told through the install parameters, so the caller has to read them
      // with SetupDiGetDeviceInstallParamsA after the install.
      if (device->Description.NeedsReboot) m->Params.Flags |= DI_NEEDREBOOT;
      break;
    // Functions without a case, DIF_SELECTDEVICE and DIF_INSTALLINTERFACES among them, succeed and
    // change nothing.
    default:
      break;
  }
  return Succeed();
}

BOOL WINAPI SetupDiRemoveDevice(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData) {
  Machine *device = nullptr;
  DWORD devInst = DeviceInfoData ? DeviceInfoData->DevInst : 0;
  if (!Enter("SetupDiRemoveDevice", "", devInst)) return FALSE;
  if (MemberOf(DeviceInfoSet, DeviceInfoData, &device) == nullptr) return FALSE;
  // The same effect as DIF_REMOVE, recorded under its own name. The device is only marked: it
  // stays a member of the set, while SetupDiOpenDeviceInfoA refuses it from now on.
  device->State.Removed = true;
  return Succeed();
}

// The hardware key is the instance's "Device Parameters" key, the driver key
// the class key's instance under the device's class.
HKEY WINAPI SetupDiOpenDevRegKey(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                 DWORD Scope, DWORD HwProfile, DWORD KeyType, REGSAM samDesired) {
  (void)Scope;
  (void)HwProfile;
  Machine *device = nullptr;
  DWORD devInst = DeviceInfoData ? DeviceInfoData->DevInst : 0;
  if (!Enter("SetupDiOpenDevRegKey", KeyType == DIREG_DEV ? "DIREG_DEV" : "DIREG_DRV", devInst))
    return reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE);
  if (MemberOf(DeviceInfoSet, DeviceInfoData, &device) == nullptr)
    return reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE);
  // Any KeyType but DIREG_DEV means the driver key. Its last part is the DevInst, so device 5 of
  // class Mouse gets the key "Mouse\5" under Class.
  std::string path = KeyType == DIREG_DEV
                         ? "SYSTEM\\CurrentControlSet\\Enum\\" + device->Description.InstanceId +
                               "\\Device Parameters"
                         : "SYSTEM\\CurrentControlSet\\Control\\Class\\" +
                               device->Description.ClassName + "\\" +
                               std::to_string(device->State.DevInst);
  HKEY key = nullptr;
  // Creates the key if it is not there, so the first open of a device's key succeeds as well. The
  // caller owns the key and closes it.
  LONG r = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, samDesired, nullptr,
                           &key, nullptr);
  // RegCreateKeyExA returns its error instead of setting the last error, so it is passed on here.
  // Failure is INVALID_HANDLE_VALUE, not null.
  if (r != ERROR_SUCCESS) return Fail(DWORD(r)), reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE);
  Succeed();
  return key;
}

BOOL WINAPI SetupDiDeleteDevRegKey(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                   DWORD Scope, DWORD HwProfile, DWORD KeyType) {
  (void)Scope;
  (void)HwProfile;
  Machine *device = nullptr;
  DWORD devInst = DeviceInfoData ? DeviceInfoData->DevInst : 0;
  if (!Enter("SetupDiDeleteDevRegKey", KeyType == DIREG_DEV ? "DIREG_DEV" : "DIREG_DRV", devInst))
    return FALSE;
  if (MemberOf(DeviceInfoSet, DeviceInfoData, &device) == nullptr) return FALSE;
  return Succeed();
}

// ---- Driver lists -----------------------------------------------------------------------------

// The compatible drivers of the INF the install parameters name
// (DI_ENUMSINGLEINF), else of every INF in the INF folder.
BOOL WINAPI SetupDiBuildDriverInfoList(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                       DWORD DriverType) {
  Machine *device = nullptr;
  DWORD devInst = DeviceInfoData ? DeviceInfoData->DevInst : 0;
  if (!Enter("SetupDiBuildDriverInfoList", "", devInst)) return FALSE;
  // Branches off before MemberOf, so a null device record reaches the class driver code instead of
  // being refused.
  if (DriverType == SPDIT_CLASSDRIVER) return BuildClassDriverList(DeviceInfoSet, DeviceInfoData);
  SetMember *m = MemberOf(DeviceInfoSet, DeviceInfoData, &device);
  if (m == nullptr) return FALSE;
  if (DriverType != SPDIT_COMPATDRIVER) return Fail(ERROR_INVALID_PARAMETER);
  std::vector<std::string> infs;
  if (m->Params.Flags & DI_ENUMSINGLEINF) {
    infs.push_back(m->Params.DriverPath);
  } else {
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    std::string folder = std::string(windows) + "\\INF\\";
    for (auto &name : win32sim::FolderEntries(folder)) infs.push_back(folder + name);
  }
  // Emptied first, so that building twice does not list each driver twice. If the single INF then
  // cannot be read, the list stays empty.
  m->Drivers.clear();
  for (auto &path : infs) {
    DWORD error;
    std::unique_ptr<Inf> inf = ReadInf(path, &error);
    if (inf == nullptr) {
      // An INF the caller named must be readable, while an unreadable file in the INF folder is
      // passed over. Finding no driver is still a success here and shows up later, as
      // ERROR_NO_COMPAT_DRIVERS or ERROR_NO_DRIVER_SELECTED.
      if (m->Params.Flags & DI_ENUMSINGLEINF) return Fail(error);
      continue;
    }
    // Drivers are appended in the order of the INFs without ranking across them, and the first in
    // the list is the one DIF_INSTALLDEVICE uses.
    for (auto &d : DriversFor(*inf, device->Description)) m->Drivers.push_back(d);
  }
  return Succeed();
}

BOOL WINAPI SetupDiEnumDriverInfoA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                   DWORD DriverType, DWORD MemberIndex,
                                   PSP_DRVINFO_DATA_A DriverInfoData) {
  (void)DriverType;
  Machine *device = nullptr;
  DWORD devInst = DeviceInfoData ? DeviceInfoData->DevInst : 0;
  if (!Enter("SetupDiEnumDriverInfoA", std::to_string(MemberIndex), devInst)) return FALSE;
  SetMember *m = MemberOf(DeviceInfoSet, DeviceInfoData, &device);
  if (m == nullptr) return FALSE;
  // Only the first version of the record is taken; a caller that passes the size of a longer one
  // is refused.
  if (DriverInfoData == nullptr || DriverInfoData->cbSize != sizeof(SP_DRVINFO_DATA_V1_A))
    return Fail(ERROR_INVALID_USER_BUFFER);
  if (MemberIndex >= m->Drivers.size()) return Fail(ERROR_NO_MORE_ITEMS);
  const Driver &d = m->Drivers[MemberIndex];
  DriverInfoData->DriverType = d.Type;
  // The list index travels in Reserved, and SetupDiGetDriverInfoDetailA finds the driver by it.
  // The caller must hand the record back unchanged, and a rebuilt list may have another driver at
  // that index.
  DriverInfoData->Reserved = MemberIndex;
  // snprintf cuts a long text to LINE_LEN - 1 characters and still ends it with a NUL.
  std::snprintf(DriverInfoData->Description, LINE_LEN, "%s", d.Description.c_str());
  std::snprintf(DriverInfoData->MfgName, LINE_LEN, "%s", d.Manufacturer.c_str());
  std::snprintf(DriverInfoData->ProviderName, LINE_LEN, "%s", d.Provider.c_str());
  return Succeed();
}

// The fixed part is filled even when the buffer is too small for the
// hardware id list that ends the record.
BOOL WINAPI SetupDiGetDriverInfoDetailA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                        PSP_DRVINFO_DATA_A DriverInfoData,
                                        PSP_DRVINFO_DETAIL_DATA_A DriverInfoDetailData,
                                        DWORD DriverInfoDetailDataSize, PDWORD RequiredSize) {
  Machine *device = nullptr;
  DWORD devInst = DeviceInfoData ? DeviceInfoData->DevInst : 0;
  if (!Enter("SetupDiGetDriverInfoDetailA", "", devInst)) return FALSE;
  SetMember *m = MemberOf(DeviceInfoSet, DeviceInfoData, &device);
  if (m == nullptr) return FALSE;
  // Also catches a record from a list that has since been cleared or become shorter.
  if (DriverInfoData == nullptr || DriverInfoData->Reserved >= m->Drivers.size())
    return Fail(ERROR_INVALID_PARAMETER);
  // cbSize is the size of the fixed struct, while DriverInfoDetailDataSize covers the whole buffer
  // with the ids after it, so the two are checked separately.
  if (DriverInfoDetailData == nullptr ||
      DriverInfoDetailData->cbSize != sizeof(SP_DRVINFO_DETAIL_DATA_A) ||
      DriverInfoDetailDataSize < sizeof(SP_DRVINFO_DETAIL_DATA_A))
    return Fail(ERROR_INVALID_USER_BUFFER);
  const Driver &d = m->Drivers[DriverInfoData->Reserved];
  SP_DRVINFO_DETAIL_DATA_A &out = *DriverInfoDetailData;
  out.InfDate = {};
  out.CompatIDsOffset = 0;
  out.CompatIDsLength = 0;
  out.Reserved = 0;
  std::snprintf(out.SectionName, LINE_LEN, "%s", d.Section.c_str());
  std::snprintf(out.InfFileName, MAX_PATH, "%s", d.InfPath.c_str());
  std::snprintf(out.DrvDescription, LINE_LEN, "%s", d.Description.c_str());
  // The 2 is one NUL for the id and one for the list: "ACPI\PNP0F13" has 12 characters and needs
  // 14 bytes past the offset.
  DWORD need = DWORD(offsetof(SP_DRVINFO_DETAIL_DATA_A, HardwareID) + d.HardwareId.size() + 2);
  if (RequiredSize) *RequiredSize = need;
  // Leaves an empty id in the record when the test below fails, so the caller does not read old
  // buffer contents.
  out.HardwareID[0] = 0;
  if (DriverInfoDetailDataSize < need) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(out.HardwareID, d.HardwareId.c_str(), d.HardwareId.size() + 1);
  out.HardwareID[d.HardwareId.size() + 1] = 0;
  return Succeed();
}

BOOL WINAPI SetupDiDestroyDriverInfoList(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                         DWORD DriverType) {
  (void)DriverType;
  Machine *device = nullptr;
  DWORD devInst = DeviceInfoData ? DeviceInfoData->DevInst : 0;
  if (!Enter("SetupDiDestroyDriverInfoList", "", devInst)) return FALSE;
  SetMember *m = MemberOf(DeviceInfoSet, DeviceInfoData, &device);
  if (m == nullptr) return FALSE;
  // After this a driver record from the old list is refused by its index, and DIF_INSTALLDEVICE
  // fails until a list is built again.
  m->Drivers.clear();
  return Succeed();
}

// ---- Classes ----------------------------------------------------------------------------------

BOOL WINAPI SetupDiGetINFClassA(PCSTR InfName, LPGUID ClassGuid, PSTR ClassName,
                                DWORD ClassNameSize, PDWORD RequiredSize) {
  if (!Enter("SetupDiGetINFClassA", InfName ? InfName : "")) return FALSE;
  DWORD error = ERROR_SUCCESS;
  std::unique_ptr<Inf> inf = InfName ? ReadInf(InfName, &error) : nullptr;
  if (inf == nullptr) return Fail(InfName ? error : ERROR_INVALID_PARAMETER);
  if (inf->Value("Version", "Signature").empty()) return Fail(ERROR_WRONG_INF_STYLE);
  std::string name = inf->Value("Version", "Class");
  std::string guid = inf->Value("Version", "ClassGUID");
  // Either entry is enough. An INF with just a GUID succeeds with an empty class name.
  if (name.empty() && guid.empty()) return Fail(ERROR_NO_ASSOCIATED_CLASS);
  if (ClassGuid) {
    *ClassGuid = {};
    unsigned long d1;
    unsigned d2, d3, b[8];
    // All 11 numbers must be read, three and then eight bytes, or the GUID stays zero. sscanf
    // writes whole ints, so the parts are read into wide variables and narrowed after.
    // "{00000001-0002-0003-0405-060708090A0B}" gives 1, 2, 3 and the bytes 4 to 11.
    if (std::sscanf(guid.c_str(), "{%8lx-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &d1, &d2, &d3, &b[0],
                    &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7]) == 11) {
      ClassGuid->Data1 = d1;
      ClassGuid->Data2 = WORD(d2);
      ClassGuid->Data3 = WORD(d3);
      for (int i = 0; i < 8; ++i) ClassGuid->Data4[i] = BYTE(b[i]);
    }
  }
  // The GUID is already written by now, so a caller whose name buffer is too small still has it.
  return CopyString(name, ClassName, ClassNameSize, RequiredSize);
}

BOOL WINAPI SetupDiClassGuidsFromNameA(PCSTR ClassName, LPGUID ClassGuidList,
                                       DWORD ClassGuidListSize, PDWORD RequiredSize) {
  if (!Enter("SetupDiClassGuidsFromNameA", ClassName ? ClassName : "")) return FALSE;
  if (ClassName == nullptr || RequiredSize == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  DWORD n = 0;
  for (auto &[name, guid] : St().Classes)
    if (name == Upper(ClassName)) {
      // Counting goes on when the list is full so that *RequiredSize gets the total. With two
      // GUIDs for the name and room for one, the first is stored, 2 is reported and the call
      // fails. An unknown name succeeds with 0.
      if (n < ClassGuidListSize && ClassGuidList) ClassGuidList[n] = guid;
      ++n;
    }
  *RequiredSize = n;
  if (n > ClassGuidListSize) return Fail(ERROR_INSUFFICIENT_BUFFER);
  return Succeed();
}

}  // extern "C"
