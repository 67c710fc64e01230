// The numbered log and the error logger, the system report, and the
// run-time bindings of the three platform libraries.
#include "setuplog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

HMODULE g_module = nullptr;

namespace {

// The line counter lives as long as the library stays loaded.
int g_lineNumber = 0;

// Appends as a text-mode stream writes: each "\n" becomes "\r\n".
void Append(const char *path, const std::string &text) {
  HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  SetFilePointer(h, 0, nullptr, FILE_END);
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  DWORD written = 0;
  WriteFile(h, out.data(), DWORD(out.size()), &written, nullptr);
  CloseHandle(h);
}

bool CanOpen(const char *path) {
  HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

std::string Format(const char *format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n < 0) return "";
  std::string s(size_t(n) + 1, '\0');
  std::vsnprintf(s.data(), s.size(), format, args);
  s.resize(size_t(n));
  return s;
}

void WriteLine(const CLogHead *object, const std::string &message) {
  if (object->LogPath[0] != 0 && CanOpen(object->LogPath)) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d: ", g_lineNumber++);
    Append(object->LogPath, number + message + "\n");
  }
  SetLastError(ERROR_SUCCESS);
}

struct ErrorName {
  WORD Key;
  const char *Name;
};

// The Setup API's error names by the low 16 bits of their codes.
std::vector<ErrorName> SetupApiErrorNames() {
  std::vector<ErrorName> table = {{0x000, "EXPECTED_SECTION_NAME"}, {0x001, "BAD_SECTION_NAME_LINE"},
                                  {0x002, "SECTION_NAME_TOO_LONG"}, {0x003, "GENERAL_SYNTAX"},
                                  {0x100, "WRONG_INF_STYLE"},       {0x101, "SECTION_NOT_FOUND"},
                                  {0x102, "LINE_NOT_FOUND"},        {0x103, "NO_BACKUP"}};
  static const char *const k200[] = {
      "NO_ASSOCIATED_CLASS", "CLASS_MISMATCH", "DUPLICATE_FOUND", "NO_DRIVER_SELECTED",
      "KEY_DOES_NOT_EXIST", "INVALID_DEVINST_NAME", "INVALID_CLASS", "DEVINST_ALREADY_EXISTS",
      "DEVINFO_NOT_REGISTERED", "INVALID_REG_PROPERTY", "NO_INF", "NO_SUCH_DEVINST",
      "CANT_LOAD_CLASS_ICON", "INVALID_CLASS_INSTALLER", "DI_DO_DEFAULT", "DI_NOFILECOPY",
      "INVALID_HWPROFILE", "NO_DEVICE_SELECTED", "DEVINFO_LIST_LOCKED", "DEVINFO_DATA_LOCKED",
      "DI_BAD_PATH", "NO_CLASSINSTALL_PARAMS", "FILEQUEUE_LOCKED", "BAD_SERVICE_INSTALLSECT",
      "NO_CLASS_DRIVER_LIST", "NO_ASSOCIATED_SERVICE", "NO_DEFAULT_DEVICE_INTERFACE",
      "DEVICE_INTERFACE_ACTIVE", "DEVICE_INTERFACE_REMOVED", "BAD_INTERFACE_INSTALLSECT",
      "NO_SUCH_INTERFACE_CLASS", "INVALID_REFERENCE_STRING", "INVALID_MACHINENAME",
      "REMOTE_COMM_FAILURE", "MACHINE_UNAVAILABLE", "NO_CONFIGMGR_SERVICES",
      "INVALID_PROPPAGE_PROVIDER", "NO_SUCH_DEVICE_INTERFACE", "DI_POSTPROCESSING_REQUIRED",
      "INVALID_COINSTALLER", "NO_COMPAT_DRIVERS", "NO_DEVICE_ICON", "INVALID_INF_LOGCONFIG",
      "DI_DONT_INSTALL", "INVALID_FILTER_DRIVER", "NON_WINDOWS_NT_DRIVER", "NON_WINDOWS_DRIVER",
      "NO_CATALOG_FOR_OEM_INF", "DEVINSTALL_QUEUE_NONNATIVE", "NOT_DISABLEABLE",
      "CANT_REMOVE_DEVINST"};
  static_assert(sizeof k200 / sizeof k200[0] == 0x33, "0x200 to 0x232");
  for (WORD i = 0; i < 0x33; ++i) table.push_back({WORD(0x200 + i), k200[i]});
  table.push_back({0x1000, "NOT_INSTALLED"});
  return table;
}

struct LanguageName {
  WORD Id;
  const char *Name;
};

std::vector<LanguageName> LanguageNames() {
  return {{0x0000, "Language Neutral"}, {0x0400, "Process Default Language"},
          {0x0436, "Afrikaans"}, {0x041C, "Albanian"}, {0x0401, "Arabic (Saudi Arabia)"},
          {0x0801, "Arabic (Iraq)"}, {0x0C01, "Arabic (Egypt)"}, {0x1001, "Arabic (Libya)"},
          {0x1401, "Arabic (Algeria)"}, {0x1801, "Arabic (Morocco)"}, {0x1C01, "Arabic (Tunisia)"},
          {0x2001, "Arabic (Oman)"}, {0x2401, "Arabic (Yemen)"}, {0x2801, "Arabic (Syria)"},
          {0x2C01, "Arabic (Jordan)"}, {0x3001, "Arabic (Lebanon)"}, {0x3401, "Arabic (Kuwait)"},
          {0x3801, "Arabic (U.A.E.)"}, {0x3C01, "Arabic (Bahrain)"}, {0x4001, "Arabic (Qatar)"},
          {0x042B, "Armenian"}, {0x044D, "Assamese"}, {0x042C, "Azeri (Latin)"},
          {0x082C, "Azeri (Cyrillic)"}, {0x042D, "Basque"}, {0x0423, "Belarussian"},
          {0x0445, "Bengali"}, {0x0402, "Bulgarian"}, {0x0455, "Burmese"}, {0x0403, "Catalan"},
          {0x0404, "Chinese (Taiwan)"}, {0x0804, "Chinese (PRC)"},
          {0x0C04, "Chinese (Hong Kong SAR, PRC)"}, {0x1004, "Chinese (Singapore)"},
          {0x1404, "Chinese (Macau SAR)"}, {0x041A, "Croatian"}, {0x0405, "Czech"},
          {0x0406, "Danish"}, {0x0413, "Dutch (Netherlands)"}, {0x0813, "Dutch (Belgium)"},
          {0x0409, "English (United States)"}, {0x0809, "English (United Kingdom)"},
          {0x0C09, "English (Australian)"}, {0x1009, "English (Canadian)"},
          {0x1409, "English (New Zealand)"}, {0x1809, "English (Ireland)"},
          {0x1C09, "English (South Africa)"}, {0x2009, "English (Jamaica)"},
          {0x2409, "English (Caribbean)"}, {0x2809, "English (Belize)"},
          {0x2C09, "English (Trinidad)"}, {0x3009, "English (Zimbabwe)"},
          {0x3409, "English (Philippines)"}, {0x0425, "Estonian"}, {0x0438, "Faeroese"},
          {0x0429, "Farsi"}, {0x040B, "Finnish"}, {0x040C, "French (Standard)"},
          {0x080C, "French (Belgian)"}, {0x0C0C, "French (Canadian)"},
          {0x100C, "French (Switzerland)"}, {0x140C, "French (Luxembourg)"},
          {0x180C, "French (Monaco)"}, {0x0437, "Georgian"}, {0x0407, "German (Standard)"},
          {0x0807, "German (Switzerland)"}, {0x0C07, "German (Austria)"},
          {0x1007, "German (Luxembourg)"}, {0x1407, "German (Liechtenstein)"}, {0x0408, "Greek"},
          {0x0447, "Gujarati"}, {0x040D, "Hebrew"}, {0x0439, "Hindi"}, {0x040E, "Hungarian"},
          {0x040F, "Icelandic"}, {0x0421, "Indonesian"}, {0x0410, "Italian (Standard)"},
          {0x0810, "Italian (Switzerland)"}, {0x0411, "Japanese"}, {0x044B, "Kannada"},
          {0x0860, "Kashmiri (India)"}, {0x043F, "Kazakh"}, {0x0457, "Konkani"},
          {0x0412, "Korean"}, {0x0812, "Korean (Johab)"}, {0x0426, "Latvian"},
          {0x0427, "Lithuanian"}, {0x0827, "Lithuanian (Classic)"}, {0x042F, "Macedonian"},
          {0x043E, "Malay (Malaysian)"}, {0x083E, "Malay (Brunei Darussalam)"},
          {0x044C, "Malayalam"}, {0x0458, "Manipuri"}, {0x044E, "Marathi"},
          {0x0861, "Nepali (India)"}, {0x0414, "Norwegian (Bokmal)"},
          {0x0814, "Norwegian (Nynorsk)"}, {0x0448, "Oriya"}, {0x0415, "Polish"},
          {0x0416, "Portuguese (Brazil)"}, {0x0816, "Portuguese (Standard)"}, {0x0446, "Punjabi"},
          {0x0418, "Romanian"}, {0x0419, "Russian"}, {0x044F, "Sanskrit"},
          {0x0C1A, "Serbian (Cyrillic)"}, {0x081A, "Serbian (Latin)"}, {0x0459, "Sindhi"},
          {0x041B, "Slovak"}, {0x0424, "Slovenian"}, {0x040A, "Spanish (Traditional Sort)"},
          {0x080A, "Spanish (Mexican)"}, {0x0C0A, "Spanish (Modern Sort)"},
          {0x100A, "Spanish (Guatemala)"}, {0x140A, "Spanish (Costa Rica)"},
          {0x180A, "Spanish (Panama)"}, {0x1C0A, "Spanish (Dominican Republic)"},
          {0x200A, "Spanish (Venezuela)"}, {0x240A, "Spanish (Colombia)"},
          {0x280A, "Spanish (Peru)"}, {0x2C0A, "Spanish (Argentina)"},
          {0x300A, "Spanish (Ecuador)"}, {0x340A, "Spanish (Chile)"},
          {0x380A, "Spanish (Uruguay)"}, {0x3C0A, "Spanish (Paraguay)"},
          {0x400A, "Spanish (Bolivia)"}, {0x440A, "Spanish (El Salvador)"},
          {0x480A, "Spanish (Honduras)"}, {0x4C0A, "Spanish (Nicaragua)"},
          {0x500A, "Spanish (Puerto Rico)"}, {0x0430, "Sutu"}, {0x0441, "Swahili (Kenya)"},
          {0x041D, "Swedish"}, {0x081D, "Swedish (Finland)"}, {0x0449, "Tamil"},
          {0x0444, "Tatar (Tatarstan)"}, {0x044A, "Telugu"}, {0x041E, "Thai"},
          {0x041F, "Turkish"}, {0x0422, "Ukrainian"}, {0x0420, "Urdu (Pakistan)"},
          {0x0820, "Urdu (India)"}, {0x0443, "Uzbek (Latin)"}, {0x0843, "Uzbek (Cyrillic)"},
          {0x042A, "Vietnamese"}};
}

// The version strings of a file for `name`, one per translation.
std::vector<std::string> VersionStrings(const char *path, const char *name) {
  std::vector<std::string> values;
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(path, &handle);
  if (size == 0) return values;
  std::vector<char> data(size, 0);
  if (!GetFileVersionInfoA(path, handle, size, data.data())) return values;
  LPVOID translations = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", &translations, &length))
    return values;
  auto *entries = static_cast<const WORD *>(translations);
  for (UINT i = 0; i + 1 < length / sizeof(WORD); i += 2) {
    char query[64];
    std::snprintf(query, sizeof query, "\\StringFileInfo\\%04X%04X\\%s", entries[i],
                  entries[i + 1], name);
    LPVOID value = nullptr;
    UINT valueLength = 0;
    if (VerQueryValueA(data.data(), query, &value, &valueLength) && valueLength > 0)
      values.emplace_back(static_cast<const char *>(value));
  }
  return values;
}

}  // namespace

void SetLogPath(CLogHead *object, const char *path) {
  std::snprintf(object->LogPath, sizeof object->LogPath, "%s", path ? path : "");
}

void LogLine(const CLogHead *object, const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = object->LogPath[0] ? Format(format, args) : "";
  va_end(args);
  WriteLine(object, message);
}

BOOL LogError(const CLogHead *object, const char *format, ...) {
  DWORD error = GetLastError();
  char message[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  WriteLine(object, message);
  if (object->LogPath[0] != 0 && error != 0) {
    LPSTR text = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, error, 0x0409, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    if (n > 0 && text != nullptr) {
      char line[640];
      std::snprintf(line, sizeof line, "ERR: 0x%X - %s", unsigned(error), text);
      if (CanOpen(object->LogPath)) Append(object->LogPath, line);
      LocalFree(text);
    } else {
      LogSetupApiErrorName(object, error);
    }
  }
  SetLastError(ERROR_SUCCESS);
  return FALSE;
}

void LogSetupApiErrorName(const CLogHead *object, DWORD error) {
  if (object->LogPath[0] == 0) return;
  WORD key = WORD(error & 0xFFFF);
  const char *name = "(null)";
  for (auto &row : SetupApiErrorNames())
    if (row.Key == key) name = row.Name;
  char line[128];
  std::snprintf(line, sizeof line, "ERR: 0x%X - %s\n", unsigned(key), name);
  if (CanOpen(object->LogPath)) Append(object->LogPath, line);
}

void LogModuleFile(const CLogHead *object, const char *fileName) {
  std::string name = fileName, base = name, extension;
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) {
    base = name.substr(0, dot);
    extension = name.substr(dot);
  }
  char path[MAX_PATH];
  DWORD n = SearchPathA(nullptr, base.c_str(), extension.empty() ? nullptr : extension.c_str(),
                        MAX_PATH, path, nullptr);
  if (n == 0 || n >= MAX_PATH) return;
  LogLine(object, "       Path: %s", path);
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    FILETIME written, local;
    SYSTEMTIME t;
    if (GetFileTime(h, nullptr, nullptr, &written) && FileTimeToLocalFileTime(&written, &local) &&
        FileTimeToSystemTime(&local, &t))
      LogLine(object, "       Date: %d/%d/%d,%02d:%02d:%02d", t.wMonth, t.wDay, t.wYear, t.wHour,
              t.wMinute, t.wSecond);
    DWORD size = GetFileSize(h, nullptr);
    if (size != INVALID_FILE_SIZE) LogLine(object, "       Size: %d", int(size));
    CloseHandle(h);
  }
  for (const char *key : {"ProductVersion", "FileVersion"})
    for (auto &value : VersionStrings(path, key))
      LogLine(object, "         %-16s %s", key, value.c_str());
}

void LogBuild(const CLogHead *object, HMODULE module) {
  if (module == nullptr) return;
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  for (auto &value : VersionStrings(path, "FileVersion")) LogLine(object, "BUILD: %s", value.c_str());
}

void LogCpuAndUptime(const CLogHead *object) {
  SYSTEM_INFO info;
  std::memset(&info, 0, sizeof info);
  GetSystemInfo(&info);
  if (info.wProcessorArchitecture != PROCESSOR_ARCHITECTURE_INTEL)
    LogLine(object, "CPU:   %d, 0x%X (%d,0x%X)", int(info.dwNumberOfProcessors),
            unsigned(info.wProcessorArchitecture),
            info.wProcessorLevel ? int(info.wProcessorLevel) : int(info.dwProcessorType),
            unsigned(info.wProcessorRevision));
  else if (info.wProcessorLevel != 0)
    LogLine(object, "CPU:   %d, 80%d86 (0x%X)", int(info.dwNumberOfProcessors),
            int(info.wProcessorLevel), unsigned(info.wProcessorRevision));
  else
    LogLine(object, "CPU:   %d, %d (0x%X)", int(info.dwNumberOfProcessors),
            int(info.dwProcessorType), unsigned(info.wProcessorRevision));
  DWORD s = GetTickCount() / 1000;
  LogLine(object, "UP:    %d day(s) %d h %d min %d sec", int(s / 86400), int((s % 86400) / 3600),
          int((s % 3600) / 60), int(s % 60));
}

namespace {

// The extended version record: the plain one, then the service pack numbers,
// suite mask, product type and a reserved byte.
struct OsVersionEx {
  OSVERSIONINFOA Base;
  WORD ServicePackMajor;
  WORD ServicePackMinor;
  WORD SuiteMask;
  BYTE ProductType;
  BYTE Reserved;
};
static_assert(sizeof(OsVersionEx) == 156, "OSVERSIONINFOEXA is 156 bytes");

}  // namespace

bool LogOperatingSystem(CLogHead *updater) {
  OsVersionEx v;
  std::memset(&v, 0, sizeof v);
  v.Base.dwOSVersionInfoSize = sizeof v;
  bool extended = GetVersionExA(&v.Base) != FALSE;
  if (!extended) {
    std::memset(&v, 0, sizeof v);
    v.Base.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    if (!GetVersionExA(&v.Base)) return false;
  }
  DWORD major = v.Base.dwMajorVersion, minor = v.Base.dwMinorVersion;
  switch (v.Base.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
      LogLine(updater, "OS:    Microsoft Win32s");
      break;
    case VER_PLATFORM_WIN32_WINDOWS:
      if (major > 4) {
        LogLine(updater, "OS:    Microsoft Windows 9X");
      } else if (major == 4) {
        if (minor == 90) {
          LogLine(updater, "OS:    Microsoft Windows ME");
        } else if (minor == 10) {
          LogLine(updater, "OS:    Microsoft Windows 98");
        } else if (minor > 10) {
          LogLine(updater, "OS:    Microsoft Windows 9x");
        } else {
          LogLine(updater, "OS:    Microsoft Windows 95");
          updater->Flag = 1;
        }
      } else {
        LogLine(updater, "OS:    Microsoft Windows 9x");
      }
      break;
    case VER_PLATFORM_WIN32_NT:
      if (major <= 4)
        LogLine(updater, "OS:    Microsoft Windows NT");
      else if (major == 5)
        LogLine(updater, "OS:    Microsoft Windows 2000");
      if (extended) {
        if (v.ProductType == 1)
          LogLine(updater, major == 5 ? "         Professional" : "         Workstation");
        else if (v.ProductType == 3)
          LogLine(updater, "         Server");
      } else {
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions",
                          0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
          char type[80] = {};
          DWORD size = sizeof type - 1, kind = 0;
          if (RegQueryValueExA(key, "ProductType", nullptr, &kind, reinterpret_cast<LPBYTE>(type),
                               &size) == ERROR_SUCCESS &&
              kind == REG_SZ) {
            if (lstrcmpiA(type, "WINNT") == 0)
              LogLine(updater, "         Workstation");
            else if (lstrcmpiA(type, "SERVERNT") == 0)
              LogLine(updater, "         Server");
          }
          RegCloseKey(key);
        }
      }
      break;
    default:
      break;
  }
  LogLine(updater, "         Version %d.%d %s (Build %d)", int(major), int(minor),
          v.Base.szCSDVersion, int(v.Base.dwBuildNumber & 0xFFFF));
  return true;
}

void LogLanguage(const CLogHead *object) {
  LANGID id = GetSystemDefaultLangID();
  const char *name = "(null)";
  for (auto &row : LanguageNames())
    if (row.Id == id) name = row.Name;
  LogLine(object, "         %s (0x%x)", name, unsigned(id));
}

void LogDate(const CLogHead *object) {
  static const char *const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  SYSTEMTIME t;
  GetLocalTime(&t);
  char text[128];
  std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %04d", kDays[t.wDayOfWeek % 7],
                kMonths[(t.wMonth + 11) % 12], t.wDay, t.wHour, t.wMinute, t.wSecond, t.wYear);
  LogLine(object, "%s %s", "DATE: ", text);
}

// ---- Bindings ---------------------------------------------------------------------------------

namespace {

template <typename T>
void BindEntry(CLogHead *binding, HMODULE module, const char *name, T *entry) {
  FARPROC address = GetProcAddress(module, name);
  if (address == nullptr) LogError(binding, "[FAILED] 0x%08X: %s", 0u, name);
  *entry = reinterpret_cast<T>(address);
}

}  // namespace

CSetupApiLib::CSetupApiLib(const char *logPath) {
  SetLogPath(this, logPath);
  Module = LoadLibraryA("SETUPAPI.DLL");
  if (Module == nullptr) {
    LogLine(this, "[FAILED] SETUPAPI.DLL");
    return;
  }
  LogLine(this, "[OK] SETUPAPI.DLL (0x%X)", unsigned(ULONG_PTR(Module)));
  LogModuleFile(this, "SETUPAPI.DLL");
  FARPROC copy = GetProcAddress(Module, "SetupCopyOEMInfA");
  if (copy != nullptr) {
    HasCopyOemInf = 1;
    SetupCopyOEMInfA = reinterpret_cast<decltype(SetupCopyOEMInfA)>(copy);
    LogLine(this, "[OK]   0x%08X: SetupCopyOEMInf", unsigned(ULONG_PTR(copy)));
  } else {
    LogLine(this, "[NA]   0x%08X: SetupCopyOEMInf", 0u);
  }
  bool all = true;
#define BIND(name)                            \
  BindEntry(this, Module, #name, &this->name); \
  all = all && this->name != nullptr;
  SETUPAPI_ENTRIES(BIND)
  Ready = all ? 1 : 0;
}

CSetupApiLib::~CSetupApiLib() {
  if (Module) FreeLibrary(Module);
}

CNewDevLib::CNewDevLib(const char *logPath) {
  SetLogPath(this, logPath);
  Module = LoadLibraryA("NEWDEV.DLL");
  if (Module) {
    LogLine(this, "[OK] NEWDEV.DLL (0x%X)", unsigned(ULONG_PTR(Module)));
    LogModuleFile(this, "NEWDEV.DLL");
  } else {
    LogLine(this, "[NA] NEWDEV.DLL");
  }
  FARPROC update = Module ? GetProcAddress(Module, "UpdateDriverForPlugAndPlayDevicesA") : nullptr;
  if (update) {
    UpdateDriverForPlugAndPlayDevicesA =
        reinterpret_cast<decltype(UpdateDriverForPlugAndPlayDevicesA)>(update);
    LogLine(this, "[OK]   0x%08X: UpdateDriverForPlugAndPlayDevices", unsigned(ULONG_PTR(update)));
    Ready = 1;
  } else {
    LogLine(this, "[NA]   0x%08X: UpdateDriverForPlugAndPlayDevices", 0u);
  }
}

CNewDevLib::~CNewDevLib() {
  if (Module) FreeLibrary(Module);
}

CCfgMgrLib::CCfgMgrLib(const char *logPath) {
  SetLogPath(this, logPath);
  Module = LoadLibraryA("CFGMGR32.DLL");
  if (Module == nullptr) {
    LogLine(this, "[FAILED] CFGMGR32.DLL");
    return;
  }
  LogLine(this, "[OK] CFGMGR32.DLL (0x%X)", unsigned(ULONG_PTR(Module)));
  LogModuleFile(this, "CFGMGR32.DLL");
  bool all = true;
  CFGMGR32_ENTRIES(BIND)
  Ready = all ? 1 : 0;
}
#undef BIND

CCfgMgrLib::~CCfgMgrLib() {
  if (Module) FreeLibrary(Module);
}
