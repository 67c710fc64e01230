// The control surface of the simulated disk: drive C: with the Windows,
// system, temporary and INF folders of both families, files and folders a
// test puts there and reads back, file version resources, and failures a
// test injects. Paths are case-insensitive; names keep the case they were
// made with.
#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace win32sim {

// Folders that exist at boot: "C:\", the 9x family's "C:\WINDOWS" with
// "SYSTEM", "INF" and "TEMP", and the NT family's "C:\WINNT" with
// "system32", "system32\drivers", "INF" and "TEMP".

// Puts a file (its folders made as needed), replacing one of that path.
void PutFile(const std::string &path, const std::string &data,
             DWORD attributes = FILE_ATTRIBUTE_ARCHIVE);
void MakeFolder(const std::string &path);
// The file's data; none when there is no such file.
std::optional<std::string> FileData(const std::string &path);
bool FileExists(const std::string &path);
bool FolderExists(const std::string &path);
std::optional<DWORD> FileAttributes(const std::string &path);
// The names in a folder, in the order a search returns them (the order they
// were made in), folders included.
std::vector<std::string> FolderEntries(const std::string &path);
void RemoveFromDisk(const std::string &path);

// The file's last-write time; files get the virtual clock's time when written.
void SetFileTime(const std::string &path, const FILETIME &written);

// A file's version resource: its translations (language, code page) and,
// per translation, its string values by name ("FileVersion").
struct FileVersionInfo {
  std::vector<std::pair<WORD, WORD>> Translations;
  std::map<std::pair<WORD, WORD>, std::map<std::string, std::string>> Strings;
};
void SetFileVersion(const std::string &path, const FileVersionInfo &info);
// A version block with one translation, 0x0409 and code page 0x04B0.
FileVersionInfo EnglishVersion(const std::map<std::string, std::string> &strings);

// Injected failures: the `nth` call at `point` on `path` (any case; empty:
// any path) from now on fails with `error`.
enum class FileFault { Open, CopyFile, DeleteFile, CreateDirectory, RemoveDirectory,
                       SetAttributes, FindFirst, Write, TempPath };
void FailFileCall(FileFault point, const std::string &path, int nth = 1,
                  DWORD error = ERROR_ACCESS_DENIED);
void ClearFileFaults();

// Every copy and deletion, in order: {"copy", from, to} or {"delete", path, ""}.
struct FileChange {
  std::string What;
  std::string Path;
  std::string To;
};
std::vector<FileChange> FileChanges();

// ---- The machine ------------------------------------------------------------------------

// GetComputerNameA's name ("TESTPC" unless set).
void SetComputerName(const std::string &name);
// GetSystemInfo's processor: architecture, type, level, revision and count
// (an Intel Pentium II, one processor, unless set).
struct ProcessorInfo {
  WORD Architecture = 0;
  DWORD Type = 586;
  WORD Level = 6;
  WORD Revision = 0x0305;
  DWORD Count = 1;
};
void SetProcessor(const ProcessorInfo &info);
// GetSystemDefaultLangID's language (0x0409 unless set).
void SetSystemLanguage(WORD langId);
// Whether FormatMessageA has English texts for system errors (yes unless set).
void SetEnglishMessages(bool present);

}  // namespace win32sim
