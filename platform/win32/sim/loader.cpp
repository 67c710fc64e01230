// The user-mode loader: the system's libraries and programs are shared
// objects named like their Windows files in the kernel's image folder, and
// the layer serves KERNEL32.DLL, USER32.DLL and ADVAPI32.DLL itself.
//
// Each simulated process maps its own copy of an image: the first mapping of
// a file is the file itself, any other one a private copy of it (a memory
// file), so a library's or program's data is per process as on Windows, and
// every copy links the one Win32 layer and kernel. (A link namespace of its
// own per process, as dlmopen makes, loads a second layer and kernel beside
// the ones the tests drive, and AddressSanitizer refuses to run in one.)
//
// Exports are what an image's dynamic symbol table shows, numbered 1..N in
// the ASCII order of their names as a library built without a module
// definition file numbers them; the entry points stay out of the table.
// DllMain hears of the first load and the last free, and of the process's
// exit with a non-null lpReserved; thread notifications are not sent.
#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include <shlobj.h>

#include "kernel32.h"

namespace win32sim::impl {
// shell32's DllGetVersion, as the simulated shell reports it (shell_browse.cpp).
HRESULT CALLBACK ShellDllGetVersion(DLLVERSIONINFO *info);
}  // namespace win32sim::impl

using namespace win32sim;
using namespace win32sim::impl;

namespace {

// Where a process without an image of its own has its program.
const HMODULE kProgramBase = reinterpret_cast<HMODULE>(ULONG_PTR(0x00400000));
// Used for a file SetInstallFolder was not told about. It has no trailing backslash, because
// whoever joins it to a file name adds one.
const std::string kDefaultInstallFolder = "C:\\Program Files\\Tactra";

// ---- The layer's own modules ----------------------------------------------------------------

template <typename F>
FARPROC Proc(F *f) {
  // The step through a plain function type keeps compilers from warning about a cast between
  // unlike signatures. The result must be cast back to the true type before it is called.
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(f));
}

using ExportList = std::vector<std::pair<std::string, FARPROC>>;  // sorted by name

// Plain byte order of the names. The binary searches further down assume this same order, so the
// two must change together.
bool ByName(const std::pair<std::string, FARPROC> &a, const std::pair<std::string, FARPROC> &b) {
  return a.first < b.first;
}

// A module the layer answers for by itself, with no image and no entry in a process's module list.
// Handle is a fixed number, the same for every process, and not the address of a mapping, so a
// handle has to be tried with BuiltInAt before it is looked up as a Module.
struct BuiltInModule {
  const char *FileName;
  HMODULE Handle;
  ExportList Exports;  // besides the desktop's, for USER32.DLL
};

// The handles must differ from one another and from kProgramBase, since BuiltInAt goes by the
// handle alone and is asked before the process's own modules.
std::vector<BuiltInModule> MakeBuiltIns() {
  std::vector<BuiltInModule> modules = {
      {"KERNEL32.DLL",
       reinterpret_cast<HMODULE>(ULONG_PTR(0x7C000000)),
       {{"CancelIo", Proc(CancelIo)},
        {"CloseHandle", Proc(CloseHandle)},
        {"CreateEventA", Proc(CreateEventA)},
        {"CreateFileA", Proc(CreateFileA)},
        {"CreateMutexA", Proc(CreateMutexA)},
        {"CreateProcessA", Proc(CreateProcessA)},
        {"CreateThread", Proc(CreateThread)},
        {"DeviceIoControl", Proc(DeviceIoControl)},
        {"DisableThreadLibraryCalls", Proc(DisableThreadLibraryCalls)},
        {"ExitProcess", Proc(ExitProcess)},
        {"ExitThread", Proc(ExitThread)},
        {"ExpandEnvironmentStringsA", Proc(ExpandEnvironmentStringsA)},
        {"FreeLibrary", Proc(FreeLibrary)},
        {"GetCommandLineA", Proc(GetCommandLineA)},
        {"GetCurrentProcessId", Proc(GetCurrentProcessId)},
        {"GetCurrentThreadId", Proc(GetCurrentThreadId)},
        {"GetEnvironmentVariableA", Proc(GetEnvironmentVariableA)},
        {"GetExitCodeProcess", Proc(GetExitCodeProcess)},
        {"GetExitCodeThread", Proc(GetExitCodeThread)},
        {"GetLastError", Proc(GetLastError)},
        {"GetModuleFileNameA", Proc(GetModuleFileNameA)},
        {"GetModuleHandleA", Proc(GetModuleHandleA)},
        {"GetOverlappedResult", Proc(GetOverlappedResult)},
        {"GetProcAddress", Proc(GetProcAddress)},
        {"GetStartupInfoA", Proc(GetStartupInfoA)},
        {"GetVersionExA", Proc(GetVersionExA)},
        {"LoadLibraryA", Proc(LoadLibraryA)},
        {"OpenEventA", Proc(OpenEventA)},
        {"OpenMutexA", Proc(OpenMutexA)},
        {"OutputDebugStringA", Proc(OutputDebugStringA)},
        {"ReleaseMutex", Proc(ReleaseMutex)},
        {"ResetEvent", Proc(ResetEvent)},
        {"SetEnvironmentVariableA", Proc(SetEnvironmentVariableA)},
        {"SetEvent", Proc(SetEvent)},
        {"SetLastError", Proc(SetLastError)},
        {"Sleep", Proc(Sleep)},
        {"TerminateProcess", Proc(TerminateProcess)},
        {"WaitForMultipleObjects", Proc(WaitForMultipleObjects)},
        {"WaitForSingleObject", Proc(WaitForSingleObject)},
        {"WinExec", Proc(WinExec)}}},
      // The desktop's calls, and those of user32's that are this part's.
      {"USER32.DLL",
       reinterpret_cast<HMODULE>(ULONG_PTR(0x7C100000)),
       {{"LoadStringA", Proc(LoadStringA)}}},
      // The shell library's version (shell_browse.cpp).
      {"SHELL32.DLL",
       reinterpret_cast<HMODULE>(ULONG_PTR(0x7C300000)),
       {{"DllGetVersion", Proc(win32sim::impl::ShellDllGetVersion)}}},
      {"ADVAPI32.DLL",
       reinterpret_cast<HMODULE>(ULONG_PTR(0x7C200000)),
       {{"RegCloseKey", Proc(RegCloseKey)},
        {"RegCreateKeyExA", Proc(RegCreateKeyExA)},
        {"RegDeleteKeyA", Proc(RegDeleteKeyA)},
        {"RegDeleteValueA", Proc(RegDeleteValueA)},
        {"RegEnumKeyExA", Proc(RegEnumKeyExA)},
        {"RegEnumValueA", Proc(RegEnumValueA)},
        {"RegOpenKeyExA", Proc(RegOpenKeyExA)},
        {"RegQueryValueExA", Proc(RegQueryValueExA)},
        {"RegSetValueExA", Proc(RegSetValueExA)}}},
  };
  // An export's place in the sorted list is its ordinal, so CancelIo is 1 and CloseHandle 2 in
  // KERNEL32.DLL. Adding a name shifts the ordinals of those after it. Sorting here means an entry
  // typed out of place does no harm.
  for (auto &m : modules) std::sort(m.Exports.begin(), m.Exports.end(), ByName);
  return modules;
}

// Built at the first call and kept, so the pointers BuiltInNamed and BuiltInAt return stay valid.
const std::vector<BuiltInModule> &BuiltIns() {
  static const std::vector<BuiltInModule> modules = MakeBuiltIns();
  return modules;
}

// Only the argument is put in upper case, so the names in the table must be written in capitals to
// be found.
const BuiltInModule *BuiltInNamed(const std::string &fileName) {
  for (auto &m : BuiltIns())
    if (UpperCase(fileName) == m.FileName) return &m;
  return nullptr;
}

// Null matches none of the fixed handles, so a caller's null handle goes on to OwnModule, where it
// means the program.
const BuiltInModule *BuiltInAt(HMODULE handle) {
  for (auto &m : BuiltIns())
    if (m.Handle == handle) return &m;
  return nullptr;
}

// Returns a fresh list by value, because USER32.DLL's exports are put together from two sources at
// each call.
ExportList ExportsOf(const BuiltInModule &m) {
  ExportList exports = m.Exports;
  if (std::string(m.FileName) == "USER32.DLL") {
    for (auto &[name, address] : User32Exports())
      exports.emplace_back(name, reinterpret_cast<FARPROC>(address));
    // The desktop's names were appended behind the module's own, so the whole list needs its order
    // back before it is numbered or searched.
    std::sort(exports.begin(), exports.end(), ByName);
  }
  return exports;
}

// Keeps the order of the list: the name at index i is the export with ordinal i + 1.
std::vector<std::string> NamesOf(const ExportList &exports) {
  std::vector<std::string> names;
  for (auto &e : exports) names.push_back(e.first);
  return names;
}

std::string SystemFolder(PEPROCESS process) {
  return IsWindows9x(process) ? "C:\\WINDOWS\\SYSTEM" : "C:\\WINNT\\system32";
}

// ---- Image files ------------------------------------------------------------------------------

bool ReadFile(const std::string &path, std::vector<char> *data) {
  // Fails only when the file cannot be opened. An empty file gives true and no data, and ReadImage
  // then refuses it for want of a header.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Subtracts instead of adding, so a huge offset cannot wrap round and pass. In 100 bytes of data a
// 52-byte header can be read at offset 48, where 52 bytes are left, but not at 49. The copy is
// made with memcpy because the offset need not suit the type's alignment.
template <typename T>
bool ReadAt(const std::vector<char> &data, size_t offset, T *out) {
  if (offset > data.size() || data.size() - offset < sizeof(T)) return false;
  std::memcpy(out, data.data() + offset, sizeof(T));
  return true;
}

// An index outside the table or the file gives an empty name. A name without a terminator is cut
// where the table or the file ends, whichever comes first: for a 20-byte table at offset 100 of a
// 110-byte file, index 5 reads at most min(15, 5) = 5 bytes.
std::string StringAt(const std::vector<char> &data, const Elf32_Shdr &table, Elf32_Word index) {
  if (index >= table.sh_size || table.sh_offset + index >= data.size()) return "";
  const char *s = data.data() + table.sh_offset + index;
  size_t limit = std::min<size_t>(table.sh_size - index, data.size() - table.sh_offset - index);
  return std::string(s, strnlen(s, limit));
}

// Entry points, and what the tool chain adds (the sanitizers' ODR indicators
// and the like), are not exports.
bool IsExportName(const std::string &name) {
  // Leaving the entry points out keeps GetProcAddress from finding them and keeps them from taking
  // an ordinal. The loader still reaches them, since ModuleSymbol asks the mapping and not this
  // list.
  if (name.empty() || name == "DllMain" || name == "WinMain" || name == "_init" || name == "_fini")
    return false;
  // rfind from position 0 can match only at the very start, which makes this a test for a prefix.
  for (const char *prefix : {"__odr_asan", "__asan_", "__ubsan_", "__lsan_", "__sanitizer_"})
    if (name.rfind(prefix, 0) == 0) return false;
  return true;
}

// The parts of a 32-bit x86 shared object the loader uses; null when it is not one.
std::unique_ptr<ImageFile> ReadImage(const std::string &hostPath, const std::string &fileName) {
  std::vector<char> data;
  Elf32_Ehdr eh;
  if (!ReadFile(hostPath, &data) || !ReadAt(data, 0, &eh)) return nullptr;
  // ET_DYN is the kind of object dlopen can map. The header size has to match because the table
  // below is read in steps of sizeof(Elf32_Shdr).
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS32 ||
      eh.e_type != ET_DYN || eh.e_machine != EM_386 || eh.e_shentsize != sizeof(Elf32_Shdr))
    return nullptr;
  std::vector<Elf32_Shdr> sections(eh.e_shnum);
  for (size_t i = 0; i < sections.size(); ++i)
    if (!ReadAt(data, eh.e_shoff + i * sizeof(Elf32_Shdr), &sections[i])) return nullptr;
  // This also turns away an image without section headers: with no sections, any index is out of
  // range.
  if (eh.e_shstrndx >= sections.size()) return nullptr;

  auto image = std::make_unique<ImageFile>();
  image->HostPath = hostPath;
  image->FileName = fileName;
  for (const Elf32_Shdr &section : sections) {
    // Sections are found by name, and their addresses are relative to where the image gets mapped.
    // Whoever uses one adds the module's Handle first.
    if (StringAt(data, sections[eh.e_shstrndx], section.sh_name) == ".rsrc")
      image->ResourceAddress = section.sh_addr;
    if (StringAt(data, sections[eh.e_shstrndx], section.sh_name) == ".rsrcdir")
      image->ResourceDirectory = section.sh_addr;
    if (StringAt(data, sections[eh.e_shstrndx], section.sh_name) == ".rsrclang")
      image->LanguageStrings = section.sh_addr;
    // Only a section with bytes in the file counts, as the shared region is filled from them. A
    // .shared section of another type is passed over, and its data stays private to each mapping.
    if (StringAt(data, sections[eh.e_shstrndx], section.sh_name) == ".shared" &&
        section.sh_type == SHT_PROGBITS && section.sh_size > 0) {
      image->SharedAddress = section.sh_addr;
      image->SharedSize = section.sh_size;
      if (section.sh_offset > data.size() || data.size() - section.sh_offset < section.sh_size)
        return nullptr;
      image->SharedInitial.assign(data.begin() + section.sh_offset,
                                  data.begin() + section.sh_offset + section.sh_size);
    }
    // A dynamic symbol table's sh_link is the index of the string table that holds its names.
    if (section.sh_type != SHT_DYNSYM || section.sh_link >= sections.size()) continue;
    const Elf32_Shdr &names = sections[section.sh_link];
    // Starts at 1 because entry 0 of an ELF symbol table is a reserved empty one.
    for (size_t i = 1; i < section.sh_size / sizeof(Elf32_Sym); ++i) {
      Elf32_Sym sym;
      if (!ReadAt(data, section.sh_offset + i * sizeof(Elf32_Sym), &sym)) return nullptr;
      int bind = ELF32_ST_BIND(sym.st_info), type = ELF32_ST_TYPE(sym.st_info);
      // Keeps what the image itself defines and shows to others. A function it merely imports is
      // SHN_UNDEF and is dropped here, or it would take up an ordinal.
      if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK) ||
          (type != STT_FUNC && type != STT_OBJECT) ||
          ELF32_ST_VISIBILITY(sym.st_other) != STV_DEFAULT)
        continue;
      std::string name = StringAt(data, names, sym.st_name);
      // Looked at before the export filter, which drops WinMain. This flag is what makes an image
      // startable, and it keeps LoadLibraryA from looking for a DllMain.
      if (name == "WinMain") image->Program = true;
      if (IsExportName(name)) image->Exports.push_back(name);
    }
  }
  // Sorted and without repeats, as ordinals and the binary search in ExportName need it: the
  // symbols Stop, Init, Init become Init with ordinal 1 and Stop with ordinal 2.
  std::sort(image->Exports.begin(), image->Exports.end());
  image->Exports.erase(std::unique(image->Exports.begin(), image->Exports.end()),
                       image->Exports.end());
  return image;
}

// ---- Mappings -------------------------------------------------------------------------------

link_map *LinkMapOf(void *dl) {
  link_map *map = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0) return nullptr;
  return map;
}

// A private copy of the file, for a second mapping with data of its own.
void *MapCopy(const std::string &hostPath, const std::string &fileName, int *fd) {
  // dlopen knows a file it has already mapped and would return the same mapping again, data
  // included. A memory file is a different file to it, so the same bytes get mapped anew.
  std::vector<char> data;
  if (!ReadFile(hostPath, &data)) return nullptr;
  *fd = memfd_create(fileName.c_str(), MFD_CLOEXEC);
  if (*fd < 0) return nullptr;
  size_t done = 0;
  // write may take fewer bytes than it was given, so it is repeated until all are in. If it stops
  // early, done falls short and the incomplete copy is not opened.
  while (done < data.size()) {
    ssize_t n = write(*fd, data.data() + done, data.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  void *dl = nullptr;
  if (done == data.size())
    dl = dlopen(("/proc/self/fd/" + std::to_string(*fd)).c_str(), RTLD_NOW | RTLD_LOCAL);
  // On success the descriptor stays open for Unmap to close. dlopen also recognises an object by
  // its path, so if the number were reused while this copy is mapped, the same /proc path would
  // bring back the old copy.
  if (dl == nullptr) {
    close(*fd);
    *fd = -1;
  }
  return dl;
}

bool MapShared(Module &m);
void Unmap(Module &m);

// On success Dl and Handle are set, and CopyFd too if a copy was made. The caller adds the module
// to the process's list; error is written only when the result is false.
bool Map(Module &m, DWORD *error) {
  const std::string &path = m.Image->HostPath;
  Kernel32State &k = K();
  // Counts just the mapping made from the file itself, not the copies. If process A has the file
  // and B a copy, the count is 1; once A unloads it is 0, and the next process to load the image
  // may take the file itself again.
  bool taken = k.MappedFiles[path] > 0;
  if (!taken) {
    // Mapped by someone else (an earlier boot's parked thread, say): not ours to share.
    if (void *probe = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
      // With RTLD_NOLOAD dlopen maps nothing new, but a handle it returns still holds a reference.
      // Without this dlclose the other owner's mapping could not go away.
      dlclose(probe);
      taken = true;
    }
  }
  if (taken) {
    m.Dl = MapCopy(path, m.Image->FileName, &m.CopyFd);
  } else {
    m.Dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m.Dl) k.MappedFiles[path]++;
  }
  link_map *map = m.Dl ? LinkMapOf(m.Dl) : nullptr;
  if (map == nullptr) {
    // dlerror forgets its message once it has returned it, so the text is kept for both the log
    // and the choice of error. Without a message the error is ERROR_BAD_EXE_FORMAT.
    const char *why = dlerror();
    ntsim::AppendDebugOutput(std::string("win32 loader: ") + m.Image->FileName + ": " +
                             (why ? why : "cannot map"));
    *error =
        why && std::strstr(why, "undefined symbol") ? ERROR_PROC_NOT_FOUND : ERROR_BAD_EXE_FORMAT;
    return false;
  }
  // l_addr is what must be added to an address in the file to get the one in memory. MapShared
  // counts from Handle, so it has to be set before that call.
  m.Handle = reinterpret_cast<HMODULE>(map->l_addr);
  if (!MapShared(m)) {
    // Gives back the mapping together with its copy's descriptor or its count in MappedFiles, so
    // the failed load leaves the file free for the next one.
    Unmap(m);
    *error = ERROR_BAD_EXE_FORMAT;
    return false;
  }
  return true;
}

// Puts the image's one shared region over this mapping's ".shared" pages;
// the region starts from the file's contents when no process maps the image.
// The section must be whole pages of its own, or sharing it would share its
// neighbours too: such an image does not load.
bool MapShared(Module &m) {
  const ImageFile &image = *m.Image;
  // Most of the work is skipped for an image with nothing to share. MapsShared is left alone, so
  // UnmapShared will not count this module.
  if (image.SharedSize == 0) return true;
  ULONG page = ULONG(sysconf(_SC_PAGESIZE));
  // With 4096-byte pages, a section at 0x3000 of size 0x1000 passes, while one of size 0xF00 is
  // refused.
  if (image.SharedAddress % page != 0 || image.SharedSize % page != 0) {
    ntsim::AppendDebugOutput("win32 loader: " + image.FileName +
                             ": its .shared section is not whole pages of its own");
    return false;
  }
  // Found by the image's host path, so the file's own mapping and all its private copies meet in
  // one region. A negative Fd marks a region that has no memory behind it yet.
  Kernel32State::SharedRegion &region = K().SharedRegions[image.HostPath];
  if (region.Fd < 0) {
    region.Fd = memfd_create((image.FileName + " shared").c_str(), MFD_CLOEXEC);
    if (region.Fd < 0 || ftruncate(region.Fd, off_t(image.SharedSize)) != 0 ||
        pwrite(region.Fd, image.SharedInitial.data(), image.SharedInitial.size(), 0) !=
            ssize_t(image.SharedInitial.size())) {
      // The entry is dropped so that the next load starts afresh and does not find a half-filled
      // region. The reference is dead after the erase, hence the immediate return.
      if (region.Fd >= 0) close(region.Fd);
      K().SharedRegions.erase(image.HostPath);
      return false;
    }
  }
  void *at = reinterpret_cast<char *>(m.Handle) + image.SharedAddress;
  // MAP_FIXED replaces the pages dlopen put there, and MAP_SHARED lets each process see the
  // others' writes. Relocations dlopen made in those pages are replaced as well, so a shared
  // variable cannot count on an initial value that is an address.
  if (mmap(at, image.SharedSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, region.Fd, 0) !=
      at) {
    // A region no one has mapped is removed again; one that other processes use must stay.
    if (region.Mappings == 0) {
      close(region.Fd);
      K().SharedRegions.erase(image.HostPath);
    }
    return false;
  }
  region.Mappings++;
  m.MapsShared = true;
  return true;
}

void UnmapShared(Module &m) {
  // The flag is cleared at once, so a module gives up its share of the region one time however
  // often this is called.
  if (!m.MapsShared) return;
  m.MapsShared = false;
  auto it = K().SharedRegions.find(m.Image->HostPath);
  if (it == K().SharedRegions.end() || --it->second.Mappings > 0) return;
  // The last mapping is going, so the region's contents go too. The next process to load the image
  // begins with the values in the file.
  close(it->second.Fd);
  K().SharedRegions.erase(it);
}

// Does nothing for a module that is not mapped, such as a program without an image, or when called
// again. The caller must have finished with the image's code and data, as pointers into them die
// here.
void Unmap(Module &m) {
  if (m.Dl == nullptr) return;
  UnmapShared(m);
  dlclose(m.Dl);
  m.Dl = nullptr;
  // CopyFd tells the two kinds of mapping apart: a copy closes its memory file, while the file's
  // own mapping lowers the count Map raised. The close comes after dlclose, so the number is not
  // reused while the copy is mapped.
  if (m.CopyFd >= 0) {
    close(m.CopyFd);
    m.CopyFd = -1;
  } else {
    K().MappedFiles[m.Image->HostPath]--;
  }
}

// ---- Modules of a process -------------------------------------------------------------------

// Held while the loader changes a process's modules and while DllMain runs,
// as Windows holds its loader lock. A thread that ended holding it loses it.
class LoaderLock {
 public:
  // The thread that holds the lock may take it again, as when a DllMain calls LoadLibraryA;
  // LoaderDepth counts how often.
  explicit LoaderLock(ProcessData &d) : d_(d) {
    PETHREAD self = ntsim::CurrentThread();
    // The owner is checked again after each wait, because another thread may have taken the lock
    // first. An owner that has ended no longer counts.
    while (d_.LoaderOwner && d_.LoaderOwner != self && !ntsim::ThreadEnded(d_.LoaderOwner))
      KeWaitForSingleObject(&d_.LoaderFree, UserRequest, UserMode, FALSE, nullptr);
    if (d_.LoaderOwner != self) {
      d_.LoaderOwner = self;
      // Drops the depth an ended owner may have left behind; otherwise the new owner's last
      // release would not free the lock.
      d_.LoaderDepth = 0;
    }
    d_.LoaderDepth++;
  }
  ~LoaderLock() {
    // An inner release leaves the lock held. Only the outermost one clears the owner and wakes the
    // threads waiting above.
    if (--d_.LoaderDepth > 0) return;
    d_.LoaderOwner = nullptr;
    KeSetEvent(&d_.LoaderFree, IO_NO_INCREMENT, FALSE);
  }
  LoaderLock(const LoaderLock &) = delete;
  LoaderLock &operator=(const LoaderLock &) = delete;

 private:
  ProcessData &d_;
};

// The list owns the module, so the pointer is good until Remove or UnloadModules. The layer's own
// modules are not in the list.
Module *ModuleAt(ProcessData &d, HMODULE handle) {
  for (auto &m : d.Modules)
    if (m->Handle == handle) return m.get();
  return nullptr;
}

// Compares file names without regard to case or folder, so D:\a\x.dll and D:\b\x.dll are one
// module: whichever was loaded first.
Module *ModuleNamed(ProcessData &d, const std::string &fileName) {
  for (auto &m : d.Modules)
    if (UpperCase(m->FileName) == UpperCase(fileName)) return m.get();
  return nullptr;
}

// Destroys the module, so m must not be used afterwards. Unmap has to come first, as it needs the
// handles kept in m.
void Remove(ProcessData &d, Module *m) {
  auto &v = d.Modules;
  v.erase(std::remove_if(v.begin(), v.end(), [m](auto &owned) { return owned.get() == m; }),
          v.end());
}

// A library's name as LoadLibraryA takes it: ".dll" unless it has an
// extension; a trailing dot says it has none.
std::string LibraryFileName(const std::string &name) {
  // So "foo" becomes foo.dll, "foo.drv" stays as it is, and "foo." becomes foo. Loading and
  // GetModuleHandleA both use this, so they agree on what a name means.
  std::string file = FileNameOf(name);
  if (!file.empty() && file.back() == '.')
    file.pop_back();
  else if (!HasExtension(file))
    file += ".dll";
  return file;
}

// Only the path that is reported. The image itself comes from the kernel's image folder whatever
// folder was asked for.
std::string PathFor(const std::string &asked, const std::string &fileName) {
  std::string folder = FolderOf(asked);
  return (folder.empty() ? InstallFolderOf(fileName) : folder) + "\\" + fileName;
}

// The file name may be in any case; the export's name must match exactly.
bool Removed(const std::string &fileName, const std::string &exportName) {
  auto &removed = K().RemovedExports;
  auto it = removed.find(UpperCase(fileName));
  return it != removed.end() && it->second.count(exportName) != 0;
}

// An ordinal, or a name: the name it stands for, or empty.
std::string ExportName(const std::vector<std::string> &names, LPCSTR proc) {
  // Tested before anything reads proc as text, since a small value is a number and not an address.
  // With the names Init and Stop, ordinal 2 gives Stop, while 0 and 3 give an empty name.
  if (ULONG_PTR(proc) < 0x10000) {
    ULONG_PTR ordinal = ULONG_PTR(proc);
    return ordinal >= 1 && ordinal <= names.size() ? names[ordinal - 1] : "";
  }
  return std::binary_search(names.begin(), names.end(), std::string(proc)) ? std::string(proc) : "";
}

// The module behind a handle of the current process: one of its own, else null.
Module *OwnModule(HMODULE handle) {
  // Null stands for the program, as in the Win32 calls. The result may still be null for a started
  // program whose image is not mapped yet.
  PEPROCESS process = PsGetCurrentProcess();
  if (handle == nullptr) return ProgramModule(process);
  return ModuleAt(DataOf(process), handle);
}

// For an 8-character path, a size of 9 copies it with its terminator and returns 8. A size of 8
// copies the 8 characters alone and also returns 8, so a result equal to the size means the text
// was cut or just failed to fit.
DWORD CopyOut(const std::string &text, LPSTR buffer, DWORD size) {
  if (size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (text.size() >= size) {
    // Windows 2000 truncates without a terminator and returns the size.
    std::memcpy(buffer, text.data(), size);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return DWORD(text.size());
}

// A string of the image's per-language tables, in the order FindResource
// tries languages: the user's (here the system's), its primary language,
// neutral, then US English.
const char *LanguageStringOf(const Module &m, UINT id) {
  if (m.Image == nullptr || m.Image->LanguageStrings == 0 || m.Dl == nullptr) return nullptr;
  auto *table = reinterpret_cast<const RESOURCESTRINGLANG *>(
      reinterpret_cast<const char *>(m.Handle) + m.Image->LanguageStrings);
  WORD user = GetSystemDefaultLangID();
  // Each call goes through the whole table, so the better language wins wherever it stands. For a
  // user language of 0x0407 and a table with 0x0409 and 0x0807, the first search finds nothing and
  // the second takes 0x0807, whose primary language is the same.
  auto find = [&](auto matches) -> const char * {
    for (auto *r = table; r->lpszText; ++r)
      if (r->uID == id && matches(r->wLanguage)) return r->lpszText;
    return nullptr;
  };
  if (const char *s = find([&](WORD l) { return l == user; })) return s;
  if (const char *s = find([&](WORD l) { return PRIMARYLANGID(l) == PRIMARYLANGID(user); })) return s;
  if (const char *s = find([](WORD l) { return l == LANG_NEUTRAL; })) return s;
  return find([](WORD l) { return l == 0x0409; });
}

// The start of the strings that carry no language; the entry whose text is null ends them. The
// pointer leads into the mapping and dies with it.
const RESOURCESTRING *StringTableOf(const Module &m) {
  if (m.Image == nullptr || m.Image->ResourceAddress == 0 || m.Dl == nullptr) return nullptr;
  return reinterpret_cast<const RESOURCESTRING *>(reinterpret_cast<const char *>(m.Handle) +
                                                  m.Image->ResourceAddress);
}

}  // namespace

namespace win32sim::impl {

const RESOURCEENTRY *FindModuleResource(HINSTANCE instance, LPCSTR type, LPCSTR name) {
  Module *m = BuiltInAt(instance) ? nullptr : OwnModule(instance);
  if (m == nullptr || m->Image == nullptr || m->Image->ResourceDirectory == 0 || m->Dl == nullptr)
    return nullptr;
  // An integer id is a small number in a pointer's place, so it is compared as a value and not
  // read as text. An id therefore does not match a string.
  auto same = [](LPCSTR a, LPCSTR b) {
    if (IS_INTRESOURCE(a) || IS_INTRESOURCE(b)) return a == b;
    return lstrcmpiA(a, b) == 0;
  };
  for (auto *r = reinterpret_cast<const RESOURCEENTRY *>(reinterpret_cast<const char *>(m->Handle) +
                                                         m->Image->ResourceDirectory);
       r->lpType != nullptr; ++r)
    if (same(r->lpType, type) && same(r->lpName, name)) return r;
  return nullptr;
}

// The result is kept, a miss as well: a file put in the folder after a failed search is not seen
// while that entry stays. The cache holds pointers to the images, so those in Module::Image stay
// good as it grows.
const ImageFile *FindImage(const std::string &fileName) {
  Kernel32State &k = K();
  std::string key = UpperCase(fileName);
  auto cached = k.Images.find(key);
  if (cached != k.Images.end()) return cached->second.get();
  std::unique_ptr<ImageFile> image;
  const std::string &folder = ntsim::detail::g->ImageDir;
  if (DIR *dir = opendir(folder.c_str())) {
    while (dirent *entry = readdir(dir)) {
      // The folder may tell upper from lower case where Windows does not, so its entries are
      // compared in upper case and the file is opened by the name it really has.
      if (UpperCase(entry->d_name) != key) continue;
      image = ReadImage(folder + "/" + entry->d_name, entry->d_name);
      break;
    }
    closedir(dir);
  }
  return (k.Images[key] = std::move(image)).get();
}

std::string InstallFolderOf(const std::string &fileName) {
  auto &folders = K().InstallFolders;
  auto it = folders.find(UpperCase(fileName));
  return it == folders.end() ? kDefaultInstallFolder : it->second;
}

Module *ProgramModule(PEPROCESS process) {
  ProcessData &d = DataOf(process);
  // The program is the first module whenever there is one, because both AddProgramModule and
  // MapProgram insert at the front.
  if (!d.Modules.empty() && d.Modules.front()->IsProgram) return d.Modules.front().get();
  // A started program gets its module as it starts.
  if (d.Started) return nullptr;
  return AddProgramModule(process, process->ImageName,
                          InstallFolderOf(process->ImageName) + "\\" + process->ImageName);
}

// Makes a module without an image. It has a handle and a path, but looking for exports or
// resources in it finds nothing, and Unmap leaves it alone.
Module *AddProgramModule(PEPROCESS process, const std::string &fileName, const std::string &path) {
  ProcessData &d = DataOf(process);
  auto m = std::make_unique<Module>();
  m->FileName = fileName;
  m->Path = path;
  m->Handle = kProgramBase;
  m->IsProgram = true;
  d.Modules.insert(d.Modules.begin(), std::move(m));
  return d.Modules.front().get();
}

// Works on the current process, so it must be called from a thread of the new process. The module
// keeps a pointer to image, which has to outlive it.
Module *MapProgram(const ImageFile &image, const std::string &fileName, const std::string &path,
                   DWORD *error) {
  ProcessData &d = DataOf(PsGetCurrentProcess());
  LoaderLock lock(d);
  auto m = std::make_unique<Module>();
  m->FileName = fileName;
  m->Path = path;
  m->IsProgram = true;
  m->Image = &image;
  // The module joins the list only once it is mapped, so a failure leaves the process without a
  // program module.
  if (!Map(*m, error)) return nullptr;
  d.Modules.insert(d.Modules.begin(), std::move(m));
  return d.Modules.front().get();
}

// dlsym also searches the libraries an image links. For a library without a DllMain it could
// return that of another one, which would then be called with the wrong handle; comparing the
// owners' link maps prevents this.
void *ModuleSymbol(const Module &module, const char *name) {
  if (module.Dl == nullptr) return nullptr;
  void *p = dlsym(module.Dl, name);
  // Only the image's own symbol, not one of a library it links.
  Dl_info info;
  link_map *owner = nullptr;
  if (p == nullptr || dladdr1(p, &info, reinterpret_cast<void **>(&owner), RTLD_DL_LINKMAP) == 0 ||
      owner != LinkMapOf(module.Dl))
    return nullptr;
  return p;
}

void DetachAtExit(PEPROCESS process) {
  ProcessData &d = DataOf(process);
  // The flag makes a second call return at once, even one that comes from a DllMain run below.
  if (d.Detached || ntsim::ProcessEnding(process)) return;
  d.Detached = true;
  PETHREAD self = ntsim::CurrentThread();
  // The other threads end before the lock is taken: if one of them held it, LoaderLock passes over
  // the ended owner and does not wait for it. The loop uses a copy of the list, so it does not
  // depend on the process's list while threads end.
  std::vector<PETHREAD> threads = process->Threads;
  for (PETHREAD t : threads)
    if (t != self && !ntsim::ThreadEnded(t)) ntsim::TerminateThreadOf(t);
  LoaderLock lock(d);
  std::vector<Module *> modules;
  for (auto &m : d.Modules) modules.push_back(m.get());
  // Goes backwards, so a library hears of the exit before those loaded ahead of it, which it may
  // still use.
  for (auto it = modules.rbegin(); it != modules.rend(); ++it) {
    Module *m = *it;
    if (ModuleAt(d, m->Handle) != m || !m->Attached) continue;
    m->Attached = false;
    m->Entry(m->Handle, DLL_PROCESS_DETACH, reinterpret_cast<LPVOID>(1));
  }
}

// Unmaps without calling any DllMain, so notifications must have been sent before. The list is
// emptied first, and a process without loader data is left as it is.
void UnloadModules(PEPROCESS process) {
  auto it = K().Processes.find(process);
  if (it == K().Processes.end()) return;
  std::vector<std::unique_ptr<Module>> modules = std::move(it->second.Modules);
  it->second.Modules.clear();
  for (auto m = modules.rbegin(); m != modules.rend(); ++m) Unmap(**m);
}

}  // namespace win32sim::impl

namespace win32sim {

void SetInstallFolder(const std::string &fileName, const std::string &folder) {
  std::string f = folder;
  while (!f.empty() && (f.back() == '\\' || f.back() == '/')) f.pop_back();
  K().InstallFolders[UpperCase(fileName)] = f;
}

// Replaces the file's whole earlier set. The name is taken as given, so it needs its extension.
void SetModuleStrings(const std::string &fileName, const std::map<UINT, std::string> &strings) {
  K().ModuleStrings[UpperCase(fileName)] = strings;
}

// The name is completed as LoadLibraryA does it, so "foo" and "FOO.DLL" set the same fault. It is
// looked up before anything else, so it also stops modules that are loaded already.
void FailLoadLibrary(const std::string &fileName, DWORD error) {
  K().LoadFaults[UpperCase(LibraryFileName(fileName))] = error;
}

// Hides the export from GetProcAddress, by name and by ordinal. The table itself is unchanged, so
// the other exports keep their ordinals.
void RemoveExport(const std::string &fileName, const std::string &exportName) {
  K().RemovedExports[UpperCase(fileName)].insert(exportName);
}

void ClearLoaderFaults() {
  K().LoadFaults.clear();
  K().RemovedExports.clear();
}

// Lists removed exports too, so an index plus one is still the ordinal GetProcAddress takes.
std::vector<std::string> ExportTable(const std::string &fileName) {
  if (const BuiltInModule *b = BuiltInNamed(fileName)) return NamesOf(ExportsOf(*b));
  const ImageFile *image = FindImage(fileName);
  return image ? image->Exports : std::vector<std::string>{};
}

std::vector<LoadedModule> LoadedModules(PEPROCESS process) {
  // Asking for the program's module creates it for a process that was not started as a program. An
  // ended process is left out, so that it does not gain a module again.
  if (!ntsim::ProcessEnded(process)) ProgramModule(process);
  std::vector<LoadedModule> out;
  for (auto &m : DataOf(process).Modules) out.push_back({m->FileName, m->Path, m->Handle, m->Refs});
  return out;
}

}  // namespace win32sim

extern "C" {

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
  if (lpLibFileName == nullptr || *lpLibFileName == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string fileName = LibraryFileName(lpLibFileName);
  auto fault = K().LoadFaults.find(UpperCase(fileName));
  if (fault != K().LoadFaults.end()) {
    SetLastError(fault->second);
    return nullptr;
  }
  // These need no mapping, lock or count, and FreeLibrary accepts their handles without doing
  // anything.
  if (const BuiltInModule *b = BuiltInNamed(fileName)) return b->Handle;

  ProcessData &d = DataOf(PsGetCurrentProcess());
  LoaderLock lock(d);
  if (Module *loaded = ModuleNamed(d, fileName)) {
    // The program is not counted, matching FreeLibrary, which does not release it.
    if (!loaded->IsProgram) loaded->Refs++;
    return loaded->Handle;
  }
  const ImageFile *image = FindImage(fileName);
  if (image == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  auto owned = std::make_unique<Module>();
  Module *m = owned.get();
  m->FileName = fileName;
  m->Path = PathFor(lpLibFileName, fileName);
  m->Image = image;
  DWORD error = ERROR_SUCCESS;
  if (!Map(*m, &error)) {
    SetLastError(error);
    return nullptr;
  }
  // Listed before DllMain runs, so the library can already use its own handle there, and a nested
  // load of the same name finds this module and does not map a second one.
  d.Modules.push_back(std::move(owned));
  // A program mapped as a library is not started: its entry stays unused.
  if (!image->Program) m->Entry = reinterpret_cast<DllEntry>(ModuleSymbol(*m, "DllMain"));
  if (m->Entry) {
    // Set before the call, so that if the process exits from within DllMain, DetachAtExit still
    // tells the library.
    m->Attached = true;
    if (!m->Entry(m->Handle, DLL_PROCESS_ATTACH, nullptr)) {
      // As Windows does when attach fails: it is told of the detach, then unmapped.
      m->Attached = false;
      m->Entry(m->Handle, DLL_PROCESS_DETACH, nullptr);
      Unmap(*m);
      Remove(d, m);
      SetLastError(ERROR_DLL_INIT_FAILED);
      return nullptr;
    }
  }
  return m->Handle;
}

HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
  // A flag other than these two is refused, so a caller learns that it has no effect here.
  if (hFile != nullptr || (dwFlags & ~DWORD(DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Without flags this is an ordinary load, DllMain included.
  if (dwFlags == 0) return LoadLibraryA(lpLibFileName);
  if (lpLibFileName == nullptr || *lpLibFileName == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string fileName = LibraryFileName(lpLibFileName);
  auto fault = K().LoadFaults.find(UpperCase(fileName));
  if (fault != K().LoadFaults.end()) {
    SetLastError(fault->second);
    return nullptr;
  }
  ProcessData &d = DataOf(PsGetCurrentProcess());
  LoaderLock lock(d);
  if (Module *loaded = ModuleNamed(d, fileName)) {
    if (!loaded->IsProgram) loaded->Refs++;
    return loaded->Handle;
  }
  const ImageFile *image = FindImage(fileName);
  if (image == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // Mapped for its resources: no entry, so FreeLibrary tells it nothing.
  auto owned = std::make_unique<Module>();
  Module *m = owned.get();
  m->FileName = fileName;
  m->Path = PathFor(lpLibFileName, fileName);
  m->Image = image;
  DWORD error = ERROR_SUCCESS;
  if (!Map(*m, &error)) {
    SetLastError(error);
    return nullptr;
  }
  d.Modules.push_back(std::move(owned));
  return m->Handle;
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  if (BuiltInAt(hLibModule)) return TRUE;
  ProcessData &d = DataOf(PsGetCurrentProcess());
  LoaderLock lock(d);
  // Null is refused here, although OwnModule would take it for the program.
  Module *m = hLibModule ? ModuleAt(d, hLibModule) : nullptr;
  if (m == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  // The program is tested first, so its count is not touched. With Refs at 2, the first call
  // leaves 1 and returns; the second reaches 0 and goes on to detach and unmap.
  if (m->IsProgram || --m->Refs > 0) return TRUE;
  if (m->Attached) {
    // Cleared before the call, so that a process exit from within DllMain does not send a second
    // detach.
    m->Attached = false;
    m->Entry(m->Handle, DLL_PROCESS_DETACH, nullptr);
  }
  // Comes after the entry has run, since its code lies in the mapping that goes away here.
  Unmap(*m);
  Remove(d, m);
  return TRUE;
}

// Does not raise the count, so the handle lasts only as long as someone else keeps the module
// loaded.
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  if (lpModuleName == nullptr) {
    Module *program = ProgramModule(PsGetCurrentProcess());
    return program ? program->Handle : nullptr;
  }
  std::string fileName = LibraryFileName(lpModuleName);
  if (const BuiltInModule *b = BuiltInNamed(fileName)) return b->Handle;
  if (Module *m = ModuleNamed(DataOf(PsGetCurrentProcess()), fileName)) return m->Handle;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  std::string path;
  if (const BuiltInModule *b = BuiltInAt(hModule)) {
    // The layer's own modules have no path of their own, so it is made from the caller's Windows
    // version: C:\WINDOWS\SYSTEM\KERNEL32.DLL on Windows 9x.
    path = SystemFolder(PsGetCurrentProcess()) + "\\" + b->FileName;
  } else if (Module *m = OwnModule(hModule)) {
    path = m->Path;
  } else {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  return CopyOut(path, lpFilename, nSize);
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  if (lpProcName == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (const BuiltInModule *b = BuiltInAt(hModule)) {
    ExportList exports = ExportsOf(*b);
    // An ordinal is turned into its name first, so a removed export is gone by number as well.
    std::string name = ExportName(NamesOf(exports), lpProcName);
    if (!name.empty() && !Removed(b->FileName, name)) {
      // The name came from this very list, so the search lands on its entry and needs no check for
      // the end.
      auto it = std::lower_bound(exports.begin(), exports.end(), name,
                                 [](const auto &e, const std::string &n) { return e.first < n; });
      return it->second;
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  Module *m = OwnModule(hModule);
  if (m == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // Only names in the export list get as far as the mapping, so asking for DllMain fails even
  // though the image has one. A program without an image exports nothing.
  std::string name = m->Image ? ExportName(m->Image->Exports, lpProcName) : "";
  void *p = name.empty() || Removed(m->FileName, name) ? nullptr : ModuleSymbol(*m, name.c_str());
  if (p == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(p);
}

BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule) {
  // No thread notifications are sent; a library of this process may ask all the same.
  if (BuiltInAt(hLibModule) || (hLibModule && OwnModule(hLibModule))) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
  if (lpBuffer == nullptr || cchBufferMax <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The layer's own modules carry no strings, so they fail like an unknown handle. A null instance
  // means the program.
  Module *m = BuiltInAt(hInstance) ? nullptr : OwnModule(hInstance);
  if (m == nullptr) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  const std::string *text = nullptr;
  std::string own;
  auto set = K().ModuleStrings.find(UpperCase(m->FileName));
  // Strings given by SetModuleStrings win over the image's. One set to an empty text still hides
  // the image's string, and the call then ends as not found.
  if (set != K().ModuleStrings.end()) {
    auto s = set->second.find(uID);
    if (s != set->second.end()) text = &s->second;
  }
  if (text == nullptr) {
    if (const char *s = LanguageStringOf(*m, uID)) {
      own = s;
      text = &own;
    }
  }
  if (text == nullptr) {
    // The table without languages comes last, after the per-language ones had nothing for this id.
    for (const RESOURCESTRING *r = StringTableOf(*m); r && r->lpszText; ++r) {
      if (r->uID != uID) continue;
      own = r->lpszText;
      text = &own;
      break;
    }
  }
  // An empty string is no string, as in a resource file.
  if (text == nullptr || text->empty()) {
    lpBuffer[0] = 0;
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // One place is kept for the terminator: a buffer of 5 takes "Hell" of "Hello!" and the result is
  // 4. Cutting the text sets no error.
  size_t n = std::min(text->size(), size_t(cchBufferMax - 1));
  std::memcpy(lpBuffer, text->data(), n);
  lpBuffer[n] = 0;
  return int(n);
}

}  // extern "C"
