// What the loader, program start, the environment, debug output, file-open
// faults and the 9x virtual devices share: their state for the kernel now
// booted, kept per simulated process.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "internal.h"

namespace win32sim::impl {

// SW_SHOWDEFAULT: what a program gets when its starter says nothing.
constexpr UINT kShowDefault = 10;

// What the loader reads of an image file, once per boot.
struct ImageFile {
  std::string HostPath;
  std::string FileName;              // as in the image folder
  bool Program = false;              // it has a WinMain
  std::vector<std::string> Exports;  // sorted: Exports[i] has ordinal i + 1
  ULONG ResourceAddress = 0;         // of the ".rsrc" section, from the image's base; 0 if none
  ULONG ResourceDirectory = 0;       // of the ".rsrcdir" section (dialogs, bitmaps); 0 if none
  ULONG LanguageStrings = 0;         // of the ".rsrclang" section (strings per language); 0 if none
  // The ".shared" section, one region for every mapping of the image (as a
  // Windows image's section marked shared is): from the image's base, its
  // size (0 if none) and the file's contents of it.
  ULONG SharedAddress = 0;
  ULONG SharedSize = 0;
  std::vector<char> SharedInitial;
};

using DllEntry = BOOL(WINAPI *)(HINSTANCE, DWORD, LPVOID);

// A module of one process: a mapped image, or a program that has no image
// (a process the control surface made, or a built-in program).
struct Module {
  std::string FileName;  // as the caller named it
  std::string Path;      // as GetModuleFileNameA reports it
  HMODULE Handle = nullptr;
  int Refs = 1;
  bool IsProgram = false;
  const ImageFile *Image = nullptr;
  void *Dl = nullptr;  // the mapping
  int CopyFd = -1;     // a private copy's file, or -1 when the image file itself is mapped
  DllEntry Entry = nullptr;
  bool Attached = false;  // DllMain has had DLL_PROCESS_ATTACH
  bool MapsShared = false;  // its ".shared" section is the image's shared region
};

struct OpenFault {
  PEPROCESS Process;
  std::string Name;  // upper case
  int Remaining;
  DWORD Error;
};

struct ProcessData {
  // Program start.
  bool Started = false;  // by WinExec or CreateProcessA
  std::string CommandLine;
  DWORD StartFlags = 0;
  UINT Show = kShowDefault;
  // The environment, made on first use unless inherited.
  bool HasEnvironment = false;
  Environment Variables;
  std::vector<std::string> DebugLog;
  std::vector<FileOpen> Opens;
  // The loader. Modules in load order, the program first once it is known.
  std::vector<std::unique_ptr<Module>> Modules;
  bool Detached = false;  // the process's exit has told its libraries
  PETHREAD LoaderOwner = nullptr;
  int LoaderDepth = 0;
  KEVENT LoaderFree;
};

struct VxdSession {
  ULONG Id;
  std::string Device;  // upper case, without ".VXD"
};
struct VxdPending {
  PIRP Irp;
  VxdRequest Request;
  std::string Device;
};

struct Kernel32State {
  std::string Mark;
  std::map<PEPROCESS, ProcessData> Processes;
  // Images, by upper-case file name; null when the folder has none of that name.
  std::map<std::string, std::unique_ptr<ImageFile>> Images;
  std::map<std::string, int> MappedFiles;  // host paths mapped as themselves, by mappings
  // Each image's shared region while any process maps the image, by host path.
  struct SharedRegion {
    int Fd = -1;
    int Mappings = 0;
  };
  std::map<std::string, SharedRegion> SharedRegions;
  std::map<std::string, std::string> InstallFolders;  // upper-case file name -> folder
  std::map<std::string, std::map<UINT, std::string>> ModuleStrings;
  std::map<std::string, DWORD> LoadFaults;
  std::map<std::string, std::set<std::string>> RemovedExports;
  // Program start, by upper-case file name.
  std::map<std::string, LaunchResult> LaunchResults;
  std::map<std::string, ProgramMain> BuiltInPrograms;
  std::vector<Launch> Launches;
  std::vector<OpenFault> OpenFaults;
  // The 9x virtual devices.
  PDRIVER_OBJECT VxdDriver = nullptr;
  std::map<std::string, VxdDevice> Vxds;
  std::map<PDEVICE_OBJECT, std::string> VxdDevices;
  std::map<PFILE_OBJECT, VxdSession> VxdSessions;
  std::map<ULONG, VxdPending> VxdRequests;
  ULONG NextVxdSession = 1;
  ULONG NextVxdRequest = 1;
};
Kernel32State &K();
ProcessData &DataOf(PEPROCESS process);

std::string UpperCase(std::string s);
// The file name of a path ("C:\x\a.exe" -> "a.exe") and its folder ("C:\x"; empty for none).
std::string FileNameOf(const std::string &path);
std::string FolderOf(const std::string &path);
bool HasExtension(const std::string &fileName);

// loader.cpp
const ImageFile *FindImage(const std::string &fileName);
std::string InstallFolderOf(const std::string &fileName);
// The program module of a process, made for a process that has none yet.
Module *ProgramModule(PEPROCESS process);
// The module of a program that has no image.
Module *AddProgramModule(PEPROCESS process, const std::string &fileName, const std::string &path);
// Maps a program's image as the module of the calling thread's process.
Module *MapProgram(const ImageFile &image, const std::string &fileName, const std::string &path,
                   DWORD *error);
void *ModuleSymbol(const Module &module, const char *name);
// A resource of a module of the calling process (null: its program) from
// the image's resource directory; null when there is none.
const RESOURCEENTRY *FindModuleResource(HINSTANCE instance, LPCSTR type, LPCSTR name);
// ExitProcess: the process's other threads end, then its libraries hear of it.
void DetachAtExit(PEPROCESS process);
void UnloadModules(PEPROCESS process);

// environment.cpp
void InheritEnvironment(PEPROCESS child, const Environment &variables);
Environment &VariablesOf(PEPROCESS process);

// vxd.cpp
// A 9x process's "\\.\NAME": the NT path of the virtual device, or empty.
std::string VxdPathOf(const std::string &name);
bool IsVxdHandle(HANDLE handle);
// CTL_CODE(FILE_DEVICE_UNKNOWN, 0xFF0, METHOD_NEITHER, FILE_ANY_ACCESS): the caller's
// buffers reach the device untouched, as the 9x system passes them.
constexpr ULONG kVxdCallCode = (0x22u << 16) | (0xFF0u << 2) | 3u;
// What a 9x DeviceIoControl hands to the device, in its own frame.
struct VxdCall {
  DWORD Service;
  LPVOID In;
  DWORD InSize;
  LPVOID Out;
  DWORD OutSize;
  BOOL Overlapped;
};

}  // namespace win32sim::impl
