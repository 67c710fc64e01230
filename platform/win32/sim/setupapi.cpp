// The Setup API's device-installation calls over the registry's Enum tree:
// device information sets, registry properties, install parameters, class
// driver lists read from one INF file, new devices and a class installer
// that installs the selected driver.
//
// The class installer does what a setup class's default installer leaves
// behind in the registry (the device's "Mfg", "Service" and "Driver", the
// driver key's description, provider and INF); it copies no files.
#include <windows.h>
#include <setupapi.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "devicesim.h"
#include "filesim.h"
#include "internal.h"
#include "kernel32.h"
#include "simregistry.h"

using namespace win32sim;
using namespace win32sim::impl;
namespace registry = ntsim::registry;

namespace {

// Device sets compare classes by Guid, while the registry's "Class" value and an INF's Class entry
// are matched against Name.
struct SetupClass {
  const char *Name;
  GUID Guid;
  const char *Description;
};

const SetupClass kClasses[] = {
    {"Mouse", {0x4D36E96F, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}},
     "Mice and other pointing devices"},
    {"Keyboard", {0x4D36E96B, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}},
     "Keyboards"},
    {"Ports", {0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}},
     "Ports (COM & LPT)"},
    {"System", {0x4D36E97D, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}},
     "System devices"},
};

// Ignores case, as "mouse" and "Mouse" name the same class. Null stands for a class outside the
// table, and callers must allow for it.
const SetupClass *ClassNamed(const std::string &name) {
  for (auto &c : kClasses)
    if (lstrcmpiA(c.Name, name.c_str()) == 0) return &c;
  return nullptr;
}

const SetupClass *ClassOf(const GUID &guid) {
  for (auto &c : kClasses)
    if (IsEqualGUID(c.Guid, guid)) return &c;
  return nullptr;
}

// The text has 36 characters of digits and dashes, two braces and a terminator, 39 bytes in all,
// so the buffer of 40 holds it.
std::string GuidText(const GUID &g) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
                g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

// A device's "Driver" value is relative to this key: "{guid}\0000" stands for this path, a
// backslash and that text.
const std::string kControlClass = "\\Registry\\Machine\\System\\CurrentControlSet\\Control\\Class";

std::string DeviceKeyOf(const std::string &instanceId) { return EnumKey() + "\\" + instanceId; }

// ---- The INF's driver list --------------------------------------------------------------------

struct DriverNode {
  DWORD Type;
  // Section is the INF's install section, from which ServiceOf derives the name of the services
  // section. HardwareId is empty when the model line gives none.
  std::string Description, Manufacturer, Provider, InfPath, Section, HardwareId;
};

std::string Trim(std::string s) {
  // For "  ab " b is 2 and e is 3, so two characters are taken. A blank string gives npos for both
  // and returns empty. The carriage return is in the list because ParseInf splits at the line feed
  // alone.
  size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Blanks outside the quotes go and blanks inside them stay, since trimming happens before the
// quotes are removed.
std::string Unquote(std::string s) {
  s = Trim(s);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

// Sections by upper-cased name: their lines as (key, fields).
using Section = std::vector<std::pair<std::string, std::vector<std::string>>>;
using Inf = std::map<std::string, Section>;

// Works line by line, with `current` pointing at the section being filled. The line "AddService =
// svc, 2, inst" becomes the key "AddService" with the fields "svc", "2" and "inst". A section that
// appears twice is merged, because the map returns the existing entry.
Inf ParseInf(const std::string &text) {
  Inf inf;
  Section *current = nullptr;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // Moving past text.size() ends the loop after the last line, so a file without a final line
    // feed still has its last line read.
    at = end == std::string::npos ? text.size() + 1 : end + 1;
    if (size_t semi = line.find(';'); semi != std::string::npos) line.resize(semi);
    line = Trim(line);
    if (line.empty()) continue;
    if (line.front() == '[') {
      size_t close = line.find(']');
      // In "[Version]" the bracket closes at 8, so seven characters from 1 are taken and stored as
      // "VERSION". Without a closing bracket the rest of the line is the name. The pointer stays
      // valid as sections are added, since std::map does not move its elements.
      current = &inf[UpperCase(Trim(line.substr(1, close == std::string::npos ? line.size() - 1
                                                                             : close - 1)))];
      continue;
    }
    // Lines ahead of the first section header belong to nothing and are dropped.
    if (current == nullptr) continue;
    // A line without "=" keeps an empty key and is split into fields as a whole.
    std::string key, rest = line;
    if (size_t eq = line.find('='); eq != std::string::npos) {
      key = Unquote(line.substr(0, eq));
      rest = line.substr(eq + 1);
    }
    std::vector<std::string> fields;
    size_t from = 0;
    while (true) {
      size_t comma = rest.find(',', from);
      // At least one field is pushed for each line, even when nothing follows the "=". Empty
      // fields keep their place: "a,,b" gives three, so later fields can be read by position.
      fields.push_back(Unquote(rest.substr(from, comma == std::string::npos ? std::string::npos
                                                                            : comma - from)));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    current->push_back({key, fields});
  }
  return inf;
}

// "%name%" from the [Strings] section.
std::string Expand(const Inf &inf, const std::string &s) {
  // Only a string that is one token from end to end is replaced; three characters is the shortest
  // that has a name between the signs. An unknown name is returned with its percent signs.
  if (s.size() < 3 || s.front() != '%' || s.back() != '%') return s;
  auto strings = inf.find("STRINGS");
  if (strings != inf.end())
    for (auto &[key, fields] : strings->second)
      if (lstrcmpiA(key.c_str(), s.substr(1, s.size() - 2).c_str()) == 0 && !fields.empty())
        return fields[0];
  return s;
}

// Gives the first field of the entry, with its string token replaced, or an empty string when the
// section or the entry is absent.
std::string VersionEntry(const Inf &inf, const char *name) {
  auto version = inf.find("VERSION");
  if (version == inf.end()) return "";
  for (auto &[key, fields] : version->second)
    if (lstrcmpiA(key.c_str(), name) == 0 && !fields.empty()) return Expand(inf, fields[0]);
  return "";
}

// The class drivers an INF offers for `cls`; false when the INF cannot be read.
bool ReadClassDrivers(const std::string &infPath, const SetupClass *cls,
                      std::vector<DriverNode> *out) {
  std::optional<std::string> text = FileData(infPath);
  if (!text) return false;
  Inf inf = ParseInf(*text);
  // An INF for another class is a successful read that adds no drivers, so the caller sees an
  // empty list and not an error. A null cls takes drivers of whatever class the INF declares.
  if (cls && lstrcmpiA(VersionEntry(inf, "Class").c_str(), cls->Name) != 0) return true;
  std::string provider = VersionEntry(inf, "Provider");
  auto makers = inf.find("MANUFACTURER");
  if (makers == inf.end()) return true;
  for (auto &[maker, fields] : makers->second) {
    // The manufacturer line names the section that lists its models: "%Mfg%=Models" leads to
    // MODELS. The name is upper-cased because ParseInf stores section names that way.
    auto models = inf.find(UpperCase(fields.empty() ? maker : fields[0]));
    if (models == inf.end()) continue;
    for (auto &[description, model] : models->second) {
      // A model line "%Desc%=Inst,HWID" gives the description, the install section "Inst" and the
      // hardware id "HWID". Missing fields become empty strings.
      DriverNode node{SPDIT_CLASSDRIVER, Expand(inf, description), Expand(inf, maker), provider,
                      infPath, model.empty() ? "" : model[0], model.size() > 1 ? model[1] : ""};
      out->push_back(node);
    }
  }
  return true;
}

// The service an install section's ".Services" section adds first.
std::string ServiceOf(const DriverNode &driver) {
  // The INF is read again at installation, so the service comes from the file as it is then and
  // not as it was when the driver list was built.
  std::optional<std::string> text = FileData(driver.InfPath);
  if (!text) return "";
  Inf inf = ParseInf(*text);
  // For the section "Inst" the lookup is for "INST.SERVICES". A driver without such a section
  // yields an empty name, and Install then leaves "Service" alone.
  auto services = inf.find(UpperCase(driver.Section + ".Services"));
  if (services == inf.end()) return "";
  for (auto &[key, fields] : services->second)
    if (lstrcmpiA(key.c_str(), "AddService") == 0 && !fields.empty()) return fields[0];
  return "";
}

// ---- Sets ------------------------------------------------------------------------------------

struct Member {
  std::string InstanceId;
  GUID ClassGuid;
  // True while the device is taken to have a key in the Enum tree: false between
  // SetupDiCreateDeviceInfoA and SetupDiRegisterDeviceInfo, and again after removal.
  bool Registered;
  std::string Description;  // until registered
  std::vector<DriverNode> ClassDrivers;
  // A copy of the list entry and not an index, so rebuilding ClassDrivers does not disturb the
  // choice.
  std::optional<DriverNode> Selected;
  SP_DEVINSTALL_PARAMS_A Params;
};

// The set's own Params, ClassDrivers and Selected serve calls that name no device. A new member
// inherits them on request, and Install falls back on Selected.
struct DeviceSet {
  // Without a value the set accepts devices of different classes; with one, devices of another
  // class are left out or refused.
  std::optional<GUID> ClassGuid;
  // Adding a member may move the others, so a Member pointer must not be used after a push_back on
  // this vector.
  std::vector<Member> Members;
  SP_DEVINSTALL_PARAMS_A Params;
  std::vector<DriverNode> ClassDrivers;
  std::optional<DriverNode> Selected;
};

struct Fault {
  SetupCall Point;
  // Calls still to come at this point, counting the one that is to fail.
  int Remaining;
  DWORD Error;
};

struct SetupState {
  std::string Mark;
  std::map<ULONG, DeviceSet> Sets;
  ULONG NextSet = 0;
  std::vector<std::string> DevNodes;  // DevInst n names DevNodes[n - 1]
  std::vector<ClassInstallerCall> Calls;
  std::vector<Fault> Faults;
};

// Works by the same rule as the token state: a change of S().Mark drops all sets, faults and
// recorded calls at the next access, and with them the pointers that SetOf returned.
SetupState &T() {
  static SetupState *state = nullptr;
  if (state == nullptr || state->Mark != S().Mark) {
    delete state;
    state = new SetupState;
    state->Mark = S().Mark;
  }
  return *state;
}

constexpr ULONG kSetHandleBase = 0x60000000u;

// Counts down each pending fault for this point until one fires, which sets the last error and
// removes the fault. With nth 2 the first call leaves 1 and passes, and the second reaches 0 and
// fails. Callers that reject their arguments before they get here use up no count, so moving a
// call to Fails changes which call is the nth.
bool Fails(SetupCall point) {
  for (auto it = T().Faults.begin(); it != T().Faults.end(); ++it) {
    if (it->Point != point || --it->Remaining > 0) continue;
    DWORD error = it->Error;
    T().Faults.erase(it);
    SetLastError(error);
    return true;
  }
  return false;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Null means the last error is already set, so callers simply return their failure value. The
// pointer is good until the set is destroyed, even if other sets are created meanwhile.
DeviceSet *SetOf(HDEVINFO h) {
  auto it = T().Sets.find(ULONG(ULONG_PTR(h)));
  if (it == T().Sets.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return &it->second;
}

// Gives a device the same number in each set and for the whole life of the state, also after its
// removal, since entries are not taken out. Case is ignored. Numbering starts at 1, so 0 is never
// handed out.
DWORD DevInstOf(const std::string &instanceId) {
  auto &nodes = T().DevNodes;
  for (size_t i = 0; i < nodes.size(); ++i)
    if (UpperCase(nodes[i]) == UpperCase(instanceId)) return DWORD(i + 1);
  nodes.push_back(instanceId);
  return DWORD(nodes.size());
}

// Leaves cbSize alone; callers check it beforehand, as the caller of the API has to fill it in.
void Describe(const Member &m, PSP_DEVINFO_DATA data) {
  data->ClassGuid = m.ClassGuid;
  data->DevInst = DevInstOf(m.InstanceId);
  data->Reserved = 0;
}

// The member `data` names, or null with the last error set.
Member *MemberOf(DeviceSet &set, PSP_DEVINFO_DATA data) {
  if (data == nullptr || data->cbSize != sizeof(SP_DEVINFO_DATA)) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return nullptr;
  }
  // DevInst alone decides the match; the ClassGuid in the caller's record is not looked at.
  for (auto &m : set.Members)
    if (DevInstOf(m.InstanceId) == data->DevInst) return &m;
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

// Goes by the name in "Class", not by the "ClassGUID" value. A device without that value, or with
// a class outside kClasses, has no GUID here.
std::optional<GUID> ClassGuidOfDevice(const std::string &instanceId) {
  std::optional<std::string> cls = registry::GetString(DeviceKeyOf(instanceId), "Class");
  if (const SetupClass *c = cls ? ClassNamed(*cls) : nullptr) return c->Guid;
  return std::nullopt;
}

SP_DEVINSTALL_PARAMS_A EmptyParams() {
  SP_DEVINSTALL_PARAMS_A p;
  std::memset(&p, 0, sizeof p);
  // The size has to be set because SetupDiGetDeviceInstallParamsA copies the whole record over the
  // caller's, cbSize included.
  p.cbSize = sizeof p;
  return p;
}

// Every instance id of the Enum tree, three levels down.
std::vector<std::string> AllInstances() {
  std::vector<std::string> out;
  // The three levels are enumerator, device and instance, joined as in "ROOT\MOUSE\0000".
  for (auto &enumerator : registry::SubKeys(EnumKey()))
    for (auto &device : registry::SubKeys(EnumKey() + "\\" + enumerator))
      for (auto &instance : registry::SubKeys(EnumKey() + "\\" + enumerator + "\\" + device))
        out.push_back(enumerator + "\\" + device + "\\" + instance);
  return out;
}

// Null marks a property that is not supported, which both the reading and the writing call report
// as ERROR_INVALID_REG_PROPERTY.
const char *PropertyValueName(DWORD property) {
  switch (property) {
    case SPDRP_DEVICEDESC: return "DeviceDesc";
    case SPDRP_HARDWAREID: return "HardwareID";
    case SPDRP_COMPATIBLEIDS: return "CompatibleIDs";
    case SPDRP_SERVICE: return "Service";
    case SPDRP_CLASS: return "Class";
    case SPDRP_CLASSGUID: return "ClassGUID";
    case SPDRP_DRIVER: return "Driver";
    case SPDRP_MFG: return "Mfg";
    case SPDRP_FRIENDLYNAME: return "FriendlyName";
    case SPDRP_UPPERFILTERS: return "UpperFilters";
    case SPDRP_LOWERFILTERS: return "LowerFilters";
    default: return nullptr;
  }
}

// A registry value as the caller's ANSI bytes (UTF-16 strings narrowed).
std::vector<BYTE> Narrow(const registry::Value &v) {
  bool text = v.Type == REG_SZ || v.Type == REG_EXPAND_SZ || v.Type == REG_MULTI_SZ;
  std::vector<BYTE> out;
  if (!text) return std::vector<BYTE>(v.Data.begin(), v.Data.end());
  // Keeps the low byte of each two-byte unit, so 41 00 42 00 00 00 becomes 41 42 00. The
  // terminators are narrowed like the rest, and the size reported to callers therefore includes
  // them.
  for (size_t i = 0; i + 1 < v.Data.size(); i += 2) out.push_back(v.Data[i]);
  return out;
}

void SetText(const std::string &key, const std::string &name, const std::string &text) {
  registry::SetString(key, name, text);
}

// An empty string means that the device has no "Driver" value yet. A path returned here does not
// prove that the key exists, as the value alone is read.
std::string DriverKeyFor(const Member &m) {
  std::optional<std::string> driver = registry::GetString(DeviceKeyOf(m.InstanceId), "Driver");
  return driver ? kControlClass + "\\" + *driver : std::string();
}

// Takes a kernel path that starts with the machine prefix and cuts the prefix off, since the key
// is opened relative to HKEY_LOCAL_MACHINE. Failure is INVALID_HANDLE_VALUE, not null, as
// SetupDiCreateDevRegKeyA has to return it.
HKEY OpenForCaller(const std::string &kernelPath) {
  const std::string machine = "\\Registry\\Machine\\";
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kernelPath.substr(machine.size()).c_str(), 0,
                    KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE);
  return key;
}

DWORD Install(DeviceSet &set, Member &m) {
  if (!m.Registered) return ERROR_DEVINFO_NOT_REGISTERED;
  // The device's own selection goes before the one made for the whole set.
  const std::optional<DriverNode> &driver = m.Selected ? m.Selected : set.Selected;
  if (!driver) return ERROR_NO_DRIVER_SELECTED;
  // All the checks come before the first write, so an installation refused here leaves the
  // registry unchanged.
  if (!FileExists(driver->InfPath)) return ERROR_FILE_NOT_FOUND;
  std::string device = DeviceKeyOf(m.InstanceId);
  SetText(device, "Mfg", driver->Manufacturer);
  if (std::string service = ServiceOf(*driver); !service.empty()) SetText(device, "Service", service);
  // A device that already has a driver key keeps it, and only the values in it are written anew.
  if (!registry::GetString(device, "Driver")) {
    std::string classKey = kControlClass + "\\" + GuidText(m.ClassGuid);
    int n = 0;
    char name[16];
    // Takes the lowest free number: with 0000 and 0001 present the loop stops at 0002. Creating
    // the key right after it claims the number for this device.
    do std::snprintf(name, sizeof name, "%04d", n++);
    while (registry::KeyExists(classKey + "\\" + name));
    registry::CreateKey(classKey + "\\" + name);
    SetText(device, "Driver", GuidText(m.ClassGuid) + "\\" + name);
  }
  // Read back from the registry, so a number chosen just above and one from an earlier
  // installation take the same way.
  std::string driverKey = DriverKeyFor(m);
  SetText(driverKey, "DriverDesc", driver->Description);
  SetText(driverKey, "ProviderName", driver->Provider);
  // The file name alone is stored, without the folder it was read from.
  SetText(driverKey, "InfPath", FileNameOf(driver->InfPath));
  SetText(driverKey, "InfSection", driver->Section);
  SetText(driverKey, "MatchingDeviceId", driver->HardwareId);
  return ERROR_SUCCESS;
}

}  // namespace

namespace win32sim {

std::string EnumKey() { return "\\Registry\\Machine\\System\\CurrentControlSet\\Enum"; }

// Puts a device straight into the registry, with no set involved. Sets already open do not gain
// it, because SetupDiGetClassDevsA fills its list once. A class outside kClasses is stored by name
// and gets no "ClassGUID".
void AddDevice(const std::string &instanceId, const std::string &className,
               const std::string &description, const std::string &manufacturer) {
  std::string key = DeviceKeyOf(instanceId);
  registry::CreateKey(key);
  SetText(key, "Class", className);
  if (const SetupClass *c = ClassNamed(className)) SetText(key, "ClassGUID", GuidText(c->Guid));
  SetText(key, "DeviceDesc", description);
  if (!manufacturer.empty()) SetText(key, "Mfg", manufacturer);
}

bool DeviceExists(const std::string &instanceId) {
  return registry::KeyExists(DeviceKeyOf(instanceId));
}

std::vector<std::string> Devices() { return AllInstances(); }

// A missing value and an empty one both give an empty string; DeviceExists tells whether the
// device itself is there.
std::string DeviceValue(const std::string &instanceId, const std::string &name) {
  return registry::GetString(DeviceKeyOf(instanceId), name).value_or("");
}

std::vector<ClassInstallerCall> ClassInstallerCalls() { return T().Calls; }

// With nth 1 the next call that reaches this point fails. Each fault fires once, so several
// failures need several entries.
void FailSetupCall(SetupCall point, int nth, DWORD error) {
  T().Faults.push_back({point, nth, error});
}

void ClearSetupFaults() { T().Faults.clear(); }

int OpenDeviceInfoSets() { return int(T().Sets.size()); }

}  // namespace win32sim

extern "C" {

BOOL WINAPI SetupDiClassGuidsFromNameA(PCSTR ClassName, LPGUID ClassGuidList,
                                       DWORD ClassGuidListSize, PDWORD RequiredSize) {
  if (ClassName == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (Fails(SetupCall::ClassGuidsFromName)) return FALSE;
  const SetupClass *c = ClassNamed(ClassName);
  // An unknown class is no error: the call returns TRUE with a count of 0, and the caller has to
  // look at RequiredSize. A known class with a list size of 0 fails with
  // ERROR_INSUFFICIENT_BUFFER, but the count has been reported by then.
  DWORD count = c ? 1 : 0;
  if (RequiredSize) *RequiredSize = count;
  if (count > ClassGuidListSize) return Fail(ERROR_INSUFFICIENT_BUFFER);
  if (c && ClassGuidList) ClassGuidList[0] = c->Guid;
  return TRUE;
}

BOOL WINAPI SetupDiGetClassDescriptionA(const GUID *ClassGuid, PSTR ClassDescription,
                                        DWORD ClassDescriptionSize, PDWORD RequiredSize) {
  const SetupClass *c = ClassGuid ? ClassOf(*ClassGuid) : nullptr;
  if (c == nullptr) return Fail(ERROR_INVALID_CLASS);
  // Counts the terminator, so "Keyboards" needs 10. The size is stored before the buffer is
  // tested, which lets a caller ask for it with a null buffer.
  DWORD size = DWORD(std::strlen(c->Description) + 1);
  if (RequiredSize) *RequiredSize = size;
  if (ClassDescription == nullptr || ClassDescriptionSize < size)
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(ClassDescription, c->Description, size);
  return TRUE;
}

HDEVINFO WINAPI SetupDiCreateDeviceInfoList(const GUID *ClassGuid, HWND hwndParent) {
  UNREFERENCED_PARAMETER(hwndParent);
  if (Fails(SetupCall::CreateDeviceInfoList)) return INVALID_HANDLE_VALUE;
  // The counter goes up before use and does not go back, so the first handle is 0x60000004, the
  // next 0x60000008, and a destroyed set's handle is not given out again.
  ULONG handle = kSetHandleBase + 4 * (++T().NextSet);
  DeviceSet &set = T().Sets[handle];
  if (ClassGuid) set.ClassGuid = *ClassGuid;
  set.Params = EmptyParams();
  return reinterpret_cast<HDEVINFO>(ULONG_PTR(handle));
}

HDEVINFO WINAPI SetupDiGetClassDevsA(const GUID *ClassGuid, PCSTR Enumerator, HWND hwndParent,
                                     DWORD Flags) {
  if (ClassGuid == nullptr && !(Flags & DIGCF_ALLCLASSES)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (Fails(SetupCall::GetClassDevs)) return INVALID_HANDLE_VALUE;
  // DIGCF_ALLCLASSES overrides a class GUID passed along with it, and the new set then has no
  // class to filter by.
  HDEVINFO h = SetupDiCreateDeviceInfoList(Flags & DIGCF_ALLCLASSES ? nullptr : ClassGuid,
                                           hwndParent);
  DeviceSet &set = *SetOf(h);
  for (auto &id : AllInstances()) {
    // The enumerator is the part ahead of the first backslash, "ROOT" in "ROOT\MOUSE\0000".
    std::string enumerator = id.substr(0, id.find('\\'));
    if (Enumerator && lstrcmpiA(enumerator.c_str(), Enumerator) != 0) continue;
    std::optional<GUID> guid = ClassGuidOfDevice(id);
    // A device of unknown class gets a zero GUID, so a set for one of the known classes leaves it
    // out while a set for all classes lists it.
    GUID classGuid = guid.value_or(GUID{});
    if (set.ClassGuid && !IsEqualGUID(*set.ClassGuid, classGuid)) continue;
    set.Members.push_back({id, classGuid, true, "", {}, std::nullopt, EmptyParams()});
  }
  return h;
}

BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
  // The members go with the set and the registry is not touched, so a device that was created but
  // not registered leaves no trace.
  if (T().Sets.erase(ULONG(ULONG_PTR(DeviceInfoSet))) == 0) return Fail(ERROR_INVALID_HANDLE);
  return TRUE;
}

BOOL WINAPI SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex,
                                  PSP_DEVINFO_DATA DeviceInfoData) {
  DeviceSet *set = SetOf(DeviceInfoSet);
  if (set == nullptr) return FALSE;
  if (DeviceInfoData == nullptr || DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA))
    return Fail(ERROR_INVALID_USER_BUFFER);
  // Callers count up from 0 until this error tells them that the list is finished. Removed devices
  // still count, since they keep their place in the set.
  if (MemberIndex >= set->Members.size()) return Fail(ERROR_NO_MORE_ITEMS);
  Describe(set->Members[MemberIndex], DeviceInfoData);
  return TRUE;
}

BOOL WINAPI SetupDiOpenDeviceInfoA(HDEVINFO DeviceInfoSet, PCSTR DeviceInstanceId,
                                   HWND hwndParent, DWORD OpenFlags,
                                   PSP_DEVINFO_DATA DeviceInfoData) {
  UNREFERENCED_PARAMETER(hwndParent);
  UNREFERENCED_PARAMETER(OpenFlags);
  DeviceSet *set = SetOf(DeviceInfoSet);
  if (set == nullptr) return FALSE;
  if (DeviceInstanceId == nullptr) return Fail(ERROR_INVALID_DEVINST_NAME);
  if (DeviceInfoData && DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA))
    return Fail(ERROR_INVALID_USER_BUFFER);
  if (Fails(SetupCall::OpenDeviceInfo)) return FALSE;
  if (!DeviceExists(DeviceInstanceId)) return Fail(ERROR_NO_SUCH_DEVINST);
  GUID classGuid = ClassGuidOfDevice(DeviceInstanceId).value_or(GUID{});
  if (set->ClassGuid && !IsEqualGUID(*set->ClassGuid, classGuid)) return Fail(ERROR_CLASS_MISMATCH);
  Member *found = nullptr;
  // A device already in the set is reused, which keeps its driver list, selection and parameters.
  for (auto &m : set->Members)
    if (UpperCase(m.InstanceId) == UpperCase(DeviceInstanceId)) found = &m;
  if (found == nullptr) {
    set->Members.push_back({DeviceInstanceId, classGuid, true, "", {}, std::nullopt, EmptyParams()});
    // Taken after the push, since adding a member may have moved the vector's storage.
    found = &set->Members.back();
  }
  if (DeviceInfoData) Describe(*found, DeviceInfoData);
  return TRUE;
}

BOOL WINAPI SetupDiRemoveDevice(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData) {
  DeviceSet *set = SetOf(DeviceInfoSet);
  if (set == nullptr) return FALSE;
  Member *m = MemberOf(*set, DeviceInfoData);
  if (m == nullptr) return FALSE;
  if (Fails(SetupCall::RemoveDevice)) return FALSE;
  // A member that is not registered has no keys to delete, and the call still succeeds.
  if (m->Registered) {
    // The path of the driver key comes from the device's own key, so it has to be read before that
    // key is deleted.
    std::string driverKey = DriverKeyFor(*m);
    if (!driverKey.empty()) registry::DeleteKey(driverKey);
    registry::DeleteKey(DeviceKeyOf(m->InstanceId));
  }
  // The member stays in the set, as a device that is no longer there.
  m->Registered = false;
  return TRUE;
}

BOOL WINAPI SetupDiGetDeviceRegistryPropertyA(HDEVINFO DeviceInfoSet,
                                              PSP_DEVINFO_DATA DeviceInfoData, DWORD Property,
                                              PDWORD PropertyRegDataType, PBYTE PropertyBuffer,
                                              DWORD PropertyBufferSize, PDWORD RequiredSize) {
  DeviceSet *set = SetOf(DeviceInfoSet);
  if (set == nullptr) return FALSE;
  Member *m = MemberOf(*set, DeviceInfoData);
  if (m == nullptr) return FALSE;
  const char *name = PropertyValueName(Property);
  if (name == nullptr) return Fail(ERROR_INVALID_REG_PROPERTY);
  // An unregistered member is treated as having no values, and the caller gets the same
  // ERROR_INVALID_DATA as for a value that is absent.
  std::optional<registry::Value> v =
      m->Registered ? registry::GetValue(DeviceKeyOf(m->InstanceId), name) : std::nullopt;
  if (!v) return Fail(ERROR_INVALID_DATA);
  std::vector<BYTE> data = Narrow(*v);
  // Size and type are stored before the buffer is tested, so a first call with a null buffer fails
  // with ERROR_INSUFFICIENT_BUFFER but tells how much to allocate.
  if (RequiredSize) *RequiredSize = DWORD(data.size());
  if (PropertyRegDataType) *PropertyRegDataType = v->Type;
  if (PropertyBuffer == nullptr || PropertyBufferSize < data.size())
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(PropertyBuffer, data.data(), data.size());
  return TRUE;
}

BOOL WINAPI SetupDiSetDeviceRegistryPropertyA(HDEVINFO DeviceInfoSet,
                                              PSP_DEVINFO_DATA DeviceInfoData, DWORD Property,
                                              const BYTE *PropertyBuffer,
                                              DWORD PropertyBufferSize) {
  DeviceSet *set = SetOf(DeviceInfoSet);
  if (set == nullptr) return FALSE;
  Member *m = MemberOf(*set, DeviceInfoData);
  if (m == nullptr) return FALSE;
  const char *name = PropertyValueName(Property);
  // Only the properties a program may write.
  if (name == nullptr || Property == SPDRP_CLASS || Property == SPDRP_CLASSGUID ||
      Property == SPDRP_DRIVER || Property == SPDRP_SERVICE)
    return Fail(ERROR_INVALID_REG_PROPERTY);
  if (Fails(SetupCall::SetDeviceRegistryProperty)) return FALSE;
  if (!m->Registered) return Fail(ERROR_NO_SUCH_DEVINST);
  std::string key = DeviceKeyOf(m->InstanceId);
  // A null buffer means deletion, whatever size is passed with it.
  if (PropertyBuffer == nullptr) {
    registry::DeleteValue(key, name);
    return TRUE;
  }
  // These four properties are lists of strings, each terminated, with one more terminator at the
  // end; the others handled here are single strings.
  bool multi = Property == SPDRP_HARDWAREID || Property == SPDRP_COMPATIBLEIDS ||
               Property == SPDRP_UPPERFILTERS || Property == SPDRP_LOWERFILTERS;
  std::vector<UCHAR> wide;
  // The reverse of Narrow: each byte becomes a two-byte unit with a zero high byte, so 41 00 is
  // stored as 41 00 00 00. Terminators are not added, so PropertyBufferSize has to count the
  // caller's own.
  for (DWORD i = 0; i < PropertyBufferSize; ++i) {
    wide.push_back(PropertyBuffer[i]);
    wide.push_back(0);
  }
  registry::SetValue(key, name, multi ? REG_MULTI_SZ : REG_SZ, wide.data(), wide.size());
  return TRUE;
}

BOOL WINAPI SetupDiGetDeviceInstallParamsA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                           PSP_DEVINSTALL_PARAMS_A DeviceInstallParams) {
  DeviceSet *set = SetOf(DeviceInfoSet);
  if (set == nullptr) return FALSE;
  if (DeviceInstallParams == nullptr || DeviceInstallParams->cbSize != sizeof(SP_DEVINSTALL_PARAMS_A))
    return Fail(ERROR_INVALID_USER_BUFFER);
  // Without a device the call is about the parameters of the set itself.
  if (DeviceInfoData == nullptr) {
    *DeviceInstallParams = set->Params;
    return TRUE;
  }
  Member *m = MemberOf(*set, DeviceInfoData);
  if (m == nullptr) return FALSE;
  *DeviceInstallParams = m->Params;
  return TRUE;
}

BOOL WINAPI SetupDiSetDeviceInstallParamsA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                           PSP_DEVINSTALL_PARAMS_A DeviceInstallParams) {
  DeviceSet *set = SetOf(DeviceInfoSet);
  if (set == nullptr) return FALSE;
  if (DeviceInstallParams == nullptr || DeviceInstallParams->cbSize != sizeof(SP_DEVINSTALL_PARAMS_A))
    return Fail(ERROR_INVALID_USER_BUFFER);
  // strnlen gives MAX_PATH when no terminator is found. Such a path is refused because
  // SetupDiBuildDriverInfoList later reads it as a C string.
  if (strnlen(DeviceInstallParams->DriverPath, MAX_PATH) == MAX_PATH)
    return Fail(ERROR_INVALID_PARAMETER);
  // DI_ENUMSINGLEINF says that DriverPath names the one INF to read, so it cannot go with an empty
  // path.
  if ((DeviceInstallParams->Flags & DI_ENUMSINGLEINF) && DeviceInstallParams->DriverPath[0] == 0)
    return Fail(ERROR_DI_BAD_PATH);
  if (Fails(SetupCall::SetDeviceInstallParams)) return FALSE;
  if (DeviceInfoData == nullptr) {
    // The whole record is replaced, flags included. A caller that wants to change one field has to
    // get the current parameters first and alter those.
    set->Params = *DeviceInstallParams;
    return TRUE;
  }
  Member *m = MemberOf(*set, DeviceInfoData);
  if (m == nullptr) return FALSE;
  m->Params = *DeviceInstallParams;
  return TRUE;
}

BOOL WINAPI SetupDiBuildDriverInfoList(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                       DWORD DriverType) {
  DeviceSet *set = SetOf(DeviceInfoSet);
  if (set == nullptr) return FALSE;
  // Compatible lists need a device's hardware ids, which no caller here has.
  if (DriverType != SPDIT_CLASSDRIVER) return Fail(ERROR_INVALID_PARAMETER);
  Member *m = DeviceInfoData ? MemberOf(*set, DeviceInfoData) : nullptr;
  if (DeviceInfoData && m == nullptr) return FALSE;
  // A reference, so that the flag set at the end lands in the stored parameters and not in a copy.
  SP_DEVINSTALL_PARAMS_A &params = m ? m->Params : set->Params;
  // When neither a device nor the set supplies a known class, cls is null and ReadClassDrivers
  // does not filter by class.
  std::optional<GUID> guid = m ? std::optional<GUID>(m->ClassGuid) : set->ClassGuid;
  const SetupClass *cls = guid ? ClassOf(*guid) : nullptr;
  std::vector<DriverNode> drivers;
  // Without one INF named, the system's INF folder is searched; no INF there serves a class here.
  if ((params.Flags & DI_ENUMSINGLEINF) && !ReadClassDrivers(params.DriverPath, cls, &drivers))
    return Fail(ERROR_FILE_NOT_FOUND);
  (m ? m->ClassDrivers : set->ClassDrivers) = drivers;
  // Tells callers that read the parameters back that the list has been built. The list was
  // replaced and not extended, so building twice does not double the entries.
  params.FlagsEx |= DI_FLAGSEX_DIDINFOLIST;
  return TRUE;
}

BOOL WINAPI SetupDiSetSelectedDriverA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                      PSP_DRVINFO_DATA_A DriverInfoData) {
  DeviceSet *set = SetOf(DeviceInfoSet);
  if (set == nullptr) return FALSE;
  Member *m = DeviceInfoData ? MemberOf(*set, DeviceInfoData) : nullptr;
  if (DeviceInfoData && m == nullptr) return FALSE;
  std::optional<DriverNode> &selected = m ? m->Selected : set->Selected;
  // A null record withdraws the selection; for a device, Install then goes back to the set's
  // choice.
  if (DriverInfoData == nullptr) {
    selected.reset();
    return TRUE;
  }
  // Two record sizes are accepted, the V1 record and one 16 bytes longer. The search below reads
  // V1 fields only, so both are handled alike.
  if (DriverInfoData->cbSize != sizeof(SP_DRVINFO_DATA_V1_A) &&
      DriverInfoData->cbSize != sizeof(SP_DRVINFO_DATA_V1_A) + 16)
    return Fail(ERROR_INVALID_USER_BUFFER);
  if (Fails(SetupCall::SetSelectedDriver)) return FALSE;
  // A record the caller filled in itself is looked up in the driver list by
  // its type, description, manufacturer and provider.
  const std::vector<DriverNode> &list = m ? m->ClassDrivers : set->ClassDrivers;
  for (size_t i = 0; i < list.size(); ++i) {
    const DriverNode &d = list[i];
    if (d.Type == DriverInfoData->DriverType &&
        lstrcmpiA(d.Description.c_str(), DriverInfoData->Description) == 0 &&
        lstrcmpiA(d.Manufacturer.c_str(), DriverInfoData->MfgName) == 0 &&
        lstrcmpiA(d.Provider.c_str(), DriverInfoData->ProviderName) == 0) {
      // The first match wins. It is copied into the selection, and Reserved receives its position
      // counted from 1, so a matched record never carries 0.
      selected = d;
      DriverInfoData->Reserved = ULONG_PTR(i + 1);
      return TRUE;
    }
  }
  // An unmatched record leaves the earlier selection in place. This is also the result when no
  // driver list was built beforehand.
  return Fail(ERROR_INVALID_PARAMETER);
}

BOOL WINAPI SetupDiCreateDeviceInfoA(HDEVINFO DeviceInfoSet, PCSTR DeviceName,
                                     const GUID *ClassGuid, PCSTR DeviceDescription,
                                     HWND hwndParent, DWORD CreationFlags,
                                     PSP_DEVINFO_DATA DeviceInfoData) {
  UNREFERENCED_PARAMETER(hwndParent);
  DeviceSet *set = SetOf(DeviceInfoSet);
  if (set == nullptr) return FALSE;
  if (DeviceName == nullptr || ClassGuid == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (DeviceInfoData && DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA))
    return Fail(ERROR_INVALID_USER_BUFFER);
  if (set->ClassGuid && !IsEqualGUID(*set->ClassGuid, *ClassGuid)) return Fail(ERROR_CLASS_MISMATCH);
  if (Fails(SetupCall::CreateDeviceInfo)) return FALSE;
  std::string id = DeviceName;
  // With DICD_GENERATE_ID the name is only the middle part: "MOUSE" becomes "ROOT\MOUSE\0000", or
  // "ROOT\MOUSE\0001" when 0000 is in the registry. Otherwise the name must be a full instance id.
  if (CreationFlags & DICD_GENERATE_ID) {
    int n = 0;
    char instance[16];
    do std::snprintf(instance, sizeof instance, "%04d", n++);
    while (DeviceExists("ROOT\\" + std::string(DeviceName) + "\\" + instance));
    id = "ROOT\\" + std::string(DeviceName) + "\\" + instance;
  }
  // Two backslashes make three parts, which are the three levels AllInstances walks. A generated
  // id is tested too, so a device name with a backslash of its own is refused.
  if (std::count(id.begin(), id.end(), '\\') != 2) return Fail(ERROR_INVALID_DEVINST_NAME);
  if (DeviceExists(id)) return Fail(ERROR_DEVINST_ALREADY_EXISTS);
  // The device exists only in this set for now; its description waits in the member until
  // SetupDiRegisterDeviceInfo writes it.
  Member m{id, *ClassGuid, false, DeviceDescription ? DeviceDescription : "", {}, std::nullopt,
           EmptyParams()};
  // The set's driver data is copied, so later changes to the set do not reach this device. To be
  // inherited, the list and the selection have to be made on the set before the device is created.
  if (CreationFlags & DICD_INHERIT_CLASSDRVS) {
    m.ClassDrivers = set->ClassDrivers;
    m.Selected = set->Selected;
    m.Params = set->Params;
  }
  set->Members.push_back(m);
  if (DeviceInfoData) Describe(set->Members.back(), DeviceInfoData);
  return TRUE;
}

BOOL WINAPI SetupDiRegisterDeviceInfo(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                      DWORD Flags, PSP_DETSIG_CMPPROC CompareProc,
                                      PVOID CompareContext, PSP_DEVINFO_DATA DupDeviceInfoData) {
  UNREFERENCED_PARAMETER(Flags);
  UNREFERENCED_PARAMETER(CompareProc);
  UNREFERENCED_PARAMETER(CompareContext);
  UNREFERENCED_PARAMETER(DupDeviceInfoData);
  DeviceSet *set = SetOf(DeviceInfoSet);
  if (set == nullptr) return FALSE;
  Member *m = MemberOf(*set, DeviceInfoData);
  if (m == nullptr) return FALSE;
  if (Fails(SetupCall::RegisterDeviceInfo)) return FALSE;
  // Registering again succeeds and writes nothing, so values changed since the first time are
  // kept.
  if (m->Registered) return TRUE;
  const SetupClass *cls = ClassOf(m->ClassGuid);
  std::string key = DeviceKeyOf(m->InstanceId);
  registry::CreateKey(key);
  // A class outside kClasses has no name to store, and the device then gets its "ClassGUID" alone.
  if (cls) SetText(key, "Class", cls->Name);
  SetText(key, "ClassGUID", GuidText(m->ClassGuid));
  if (!m->Description.empty()) SetText(key, "DeviceDesc", m->Description);
  // From here on the property calls, the registry key calls and Install accept the device.
  m->Registered = true;
  return TRUE;
}

HKEY WINAPI SetupDiCreateDevRegKeyA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                    DWORD Scope, DWORD HwProfile, DWORD KeyType, HINF InfHandle,
                                    PCSTR InfSectionName) {
  UNREFERENCED_PARAMETER(HwProfile);
  UNREFERENCED_PARAMETER(InfHandle);
  UNREFERENCED_PARAMETER(InfSectionName);
  // Failure is INVALID_HANDLE_VALUE here and not null, so a caller has to compare with that.
  HKEY invalid = reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE);
  DeviceSet *set = SetOf(DeviceInfoSet);
  if (set == nullptr) return invalid;
  Member *m = MemberOf(*set, DeviceInfoData);
  if (m == nullptr) return invalid;
  if (Scope != DICS_FLAG_GLOBAL && Scope != DICS_FLAG_CONFIGSPECIFIC) {
    SetLastError(ERROR_INVALID_FLAGS);
    return invalid;
  }
  if (Fails(SetupCall::CreateDevRegKey)) return invalid;
  if (!m->Registered) {
    SetLastError(ERROR_DEVINFO_NOT_REGISTERED);
    return invalid;
  }
  // DIREG_DEV is the device's own key, below its Enum entry; DIREG_DRV is the driver key below the
  // class, which may have to be given a number first.
  if (KeyType == DIREG_DEV) {
    std::string key = DeviceKeyOf(m->InstanceId) + "\\Device Parameters";
    registry::CreateKey(key);
    return OpenForCaller(key);
  }
  if (KeyType != DIREG_DRV) {
    SetLastError(ERROR_INVALID_FLAGS);
    return invalid;
  }
  // Numbers are chosen as in Install. Whichever of the two runs first writes "Driver", and the
  // other then finds the value and keeps the same key.
  if (DriverKeyFor(*m).empty()) {
    std::string classKey = kControlClass + "\\" + GuidText(m->ClassGuid);
    int n = 0;
    char name[16];
    do std::snprintf(name, sizeof name, "%04d", n++);
    while (registry::KeyExists(classKey + "\\" + name));
    SetText(DeviceKeyOf(m->InstanceId), "Driver", GuidText(m->ClassGuid) + "\\" + name);
  }
  // Runs even when "Driver" was already there, as the value may name a key that does not exist.
  // The path is read again because the value may have been written just above.
  registry::CreateKey(DriverKeyFor(*m));
  return OpenForCaller(DriverKeyFor(*m));
}

BOOL WINAPI SetupDiCallClassInstaller(DI_FUNCTION InstallFunction, HDEVINFO DeviceInfoSet,
                                      PSP_DEVINFO_DATA DeviceInfoData) {
  DeviceSet *set = SetOf(DeviceInfoSet);
  if (set == nullptr) return FALSE;
  Member *m = DeviceInfoData ? MemberOf(*set, DeviceInfoData) : nullptr;
  if (DeviceInfoData && m == nullptr) return FALSE;
  // The error starts as success, so a function code other than DIF_INSTALLDEVICE and DIF_REMOVE is
  // recorded and succeeds without doing anything.
  ClassInstallerCall call{InstallFunction, m ? m->InstanceId : "", "", "", ERROR_SUCCESS};
  if (Fails(SetupCall::CallClassInstaller)) {
    // Fails has just set the last error, and it is copied at once, before another call can change
    // it.
    call.Error = GetLastError();
  } else if (InstallFunction == DIF_INSTALLDEVICE) {
    // Makes the same choice as Install, so the record names the driver that Install will use. It
    // is filled in before the attempt and so is there for a failed installation too.
    const std::optional<DriverNode> &driver = m && m->Selected ? m->Selected : set->Selected;
    if (driver) {
      call.InfPath = driver->InfPath;
      call.Driver = driver->Description;
    }
    call.Error = m ? Install(*set, *m) : DWORD(ERROR_NO_DEVICE_SELECTED);
  } else if (InstallFunction == DIF_REMOVE) {
    // Goes through the public call, so a fault set for SetupCall::RemoveDevice takes effect here
    // as well.
    call.Error = m && SetupDiRemoveDevice(DeviceInfoSet, DeviceInfoData) ? ERROR_SUCCESS
                                                                          : GetLastError();
  }
  // Recorded after the work, so that the entry carries the outcome, failures included. Calls
  // turned away above for a bad set or device are not recorded.
  T().Calls.push_back(call);
  if (call.Error != ERROR_SUCCESS) return Fail(call.Error);
  return TRUE;
}

}  // extern "C"
