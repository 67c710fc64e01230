// The stand-ins' shared state, found anew after every boot, the INF parser
// and the match of an INF's models against a device.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "filesim.h"
#include "internal.h"
#include "ntsim.h"

namespace setupsim {

// Keeps one state object per boot, which the lookups, the call log and the exported test functions
// reach through St(). AddDevice, AddClass and FailCall fill that state. Enter logs a call and then
// decides from the queued faults whether it fails. Separately, ReadInf turns a file's text into
// sections, lines and fields, and DriversFor follows those from manufacturer to models to device
// ids, yielding the drivers that fit a device.
const GUID kMouseClassGuid = {0x4D36E96F, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

}  // namespace setupsim

namespace setupsim::impl {

namespace {

constexpr const char *kBootMarkAttribute = "SetupSim.Boot";
// Nonzero, because a fault whose DevInst is 0 applies to any device.
constexpr DWORD kFirstDevInst = 0x00000101;

std::string Trim(const std::string &s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// "%name%" from [Strings]; "%%" is a percent sign.
std::string Substitute(const std::string &text, const Inf &inf) {
  std::string out;
  // A '%' with no partner is copied as it stands, and an unknown or empty-valued name keeps its
  // percent signs, so "50% %X%" first looks up the name between the first two signs. Inserted text
  // is not scanned again.
  for (size_t i = 0; i < text.size(); ++i) {
    size_t end = text[i] == '%' ? text.find('%', i + 1) : std::string::npos;
    if (end == std::string::npos) {
      out += text[i];
      continue;
    }
    std::string name = text.substr(i + 1, end - i - 1);
    std::string value = name.empty() ? "%" : inf.Value("Strings", name);
    out += value.empty() && !name.empty() ? text.substr(i, end - i + 1) : value;
    i = end;
  }
  return out;
}

// Splits at `sep` outside double quotes; quotes are dropped.
std::vector<std::string> Split(const std::string &s, char sep) {
  // Starting with one part means even empty text yields one empty field, and "a,,b" yields three.
  std::vector<std::string> parts(1);
  bool quoted = false;
  for (char c : s) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == sep && !quoted) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  // Trimming comes after the quotes are gone, so blanks at the ends of a quoted field are dropped
  // too.
  for (auto &p : parts) p = Trim(p);
  return parts;
}

}  // namespace

State &St() {
  static State *state = nullptr;
  PEPROCESS system = ntsim::SystemProcess();
  static unsigned long boots = 0;
  // The mark is kept on the system process as well as in the state. When the two differ, the state
  // belongs to an earlier boot and is replaced, so references and pointers taken from it must not
  // be held across a boot.
  if (state == nullptr || ntsim::GetProcessAttribute(system, kBootMarkAttribute) != state->Mark) {
    delete state;
    state = new State;
    // The counter outlives the state, so a new mark never equals an earlier one.
    state->Mark = "setup" + std::to_string(++boots);
    ntsim::SetProcessAttribute(system, kBootMarkAttribute, state->Mark);
    state->Classes.emplace_back("MOUSE", kMouseClassGuid);
  }
  return *state;
}

std::string Upper(std::string s) {
  // The cast keeps bytes above 127 from reaching toupper as negative values, for which its
  // behaviour is undefined.
  for (char &c : s) c = char(toupper(UCHAR(c)));
  return s;
}

// Returns false, with the last error set, when a fault falls due. The call is logged first, so
// failed calls show up in Calls() too.
bool Enter(const std::string &function, const std::string &detail, DWORD devInst) {
  State &s = St();
  s.Calls.push_back({function, detail, devInst});
  for (auto it = s.Faults.begin(); it != s.Faults.end(); ++it) {
    if (it->Function != function || (!it->Detail.empty() && Upper(it->Detail) != Upper(detail)) ||
        (it->DevInst != 0 && it->DevInst != devInst))
      continue;
    // Each matching call counts a fault down: with Remaining at 2, the first match leaves 1 and
    // passes, the second reaches 0 and fails. A fault fires once, and those queued behind it are
    // not counted down by that call.
    if (--it->Remaining > 0) continue;
    SetLastError(it->Error);
    s.Faults.erase(it);
    return false;
  }
  return true;
}

Machine *DeviceAt(DWORD devInst) {
  for (auto &m : St().Devices)
    if (m.State.DevInst == devInst) return &m;
  return nullptr;
}

Machine *DeviceNamed(const std::string &instanceId) {
  for (auto &m : St().Devices)
    if (Upper(m.Description.InstanceId) == Upper(instanceId)) return &m;
  return nullptr;
}

const InfSection *Inf::Find(const std::string &name) const {
  for (auto &s : Sections)
    if (Upper(s.Name) == Upper(name)) return &s;
  return nullptr;
}

// Returns only the first field of the first matching line; a missing section, a missing key and an
// empty value all give "".
std::string Inf::Value(const std::string &section, const std::string &key) const {
  const InfSection *s = Find(section);
  if (s)
    for (auto &l : s->Lines)
      if (Upper(l.Key) == Upper(key) && !l.Fields.empty()) return l.Fields[0];
  return "";
}

// Null means failure, and only then is *error written. An empty file gives an Inf without
// sections.
std::unique_ptr<Inf> ReadInf(const std::string &path, DWORD *error) {
  std::optional<std::string> data = win32sim::FileData(path);
  if (!data) {
    *error = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  auto inf = std::make_unique<Inf>();
  inf->Path = path;
  std::vector<std::pair<size_t, std::string>> raw;  // section index, line
  size_t at = 0;
  while (at <= data->size()) {
    size_t end = data->find('\n', at);
    if (end == std::string::npos) end = data->size();
    std::string line = data->substr(at, end - at);
    at = end + 1;
    // A semicolon starts a comment only outside quotes: "a;b" in quotes stays whole.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '"') quoted = !quoted;
      if (line[i] == ';' && !quoted) {
        line.resize(i);
        break;
      }
    }
    line = Trim(line);
    if (line.empty()) continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      inf->Sections.push_back({Trim(line.substr(1, close == std::string::npos ? std::string::npos
                                                                              : close - 1)),
                               {}});
      continue;
    }
    if (inf->Sections.empty()) {
      *error = ERROR_EXPECTED_SECTION_NAME;
      return nullptr;
    }
    // Holds an index, not a pointer, because Sections may reallocate as later headers are added.
    raw.emplace_back(inf->Sections.size() - 1, line);
  }
  // [Strings] first, so that every other line can use it.
  for (int pass = 0; pass < 2; ++pass)
    for (auto &[index, line] : raw) {
      InfSection &section = inf->Sections[index];
      // Pass 0 takes only [Strings] lines and pass 1 the rest, so a string may be defined below
      // its use.
      if ((Upper(section.Name) == "STRINGS") != (pass == 0)) continue;
      InfLine l;
      bool quoted = false;
      size_t eq = std::string::npos;
      // Stops at the first '=' outside quotes; later ones belong to the values. Without one, the
      // key stays empty and the whole line becomes fields.
      for (size_t i = 0; i < line.size() && eq == std::string::npos; ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == '=' && !quoted) eq = i;
      }
      std::string values = line;
      if (eq != std::string::npos) {
        l.Key = Substitute(Trim(line.substr(0, eq)), *inf);
        values = line.substr(eq + 1);
      }
      // Splitting before substituting keeps a comma inside a string's value from making a second
      // field.
      for (auto &f : Split(values, ',')) l.Fields.push_back(pass == 0 ? f : Substitute(f, *inf));
      section.Lines.push_back(l);
    }
  return inf;
}

bool IdMatches(const Device &device, const std::string &id) {
  for (auto *list : {&device.HardwareIds, &device.CompatibleIds})
    for (auto &h : *list)
      if (Upper(h) == Upper(id)) return true;
  return false;
}

std::vector<Driver> DriversFor(const Inf &inf, const Device &device) {
  std::vector<Driver> drivers;
  const InfSection *manufacturers = inf.Find("Manufacturer");
  if (manufacturers == nullptr) return drivers;
  std::string provider = inf.Value("Version", "Provider");
  for (auto &m : manufacturers->Lines) {
    if (m.Fields.empty()) continue;
    const InfSection *models = inf.Find(m.Fields[0]);
    if (models == nullptr) continue;
    for (auto &model : models->Lines) {
      // Field 0 is the install section, so ids start at 1. The break gives at most one driver per
      // model line, carrying the first listed id that matches.
      for (size_t i = 1; i < model.Fields.size(); ++i) {
        if (!IdMatches(device, model.Fields[i])) continue;
        // A manufacturer line without '=' has no key, so its section name serves as the
        // manufacturer.
        drivers.push_back({SPDIT_COMPATDRIVER, model.Key, m.Key.empty() ? m.Fields[0] : m.Key,
                           provider, model.Fields[0], inf.Path, model.Fields[i]});
        break;
      }
    }
  }
  return drivers;
}

SetMember *DeviceSet::Member(DWORD devInst) {
  for (auto &m : Members)
    if (m.DevInst == devInst) return &m;
  return nullptr;
}

}  // namespace setupsim::impl

namespace setupsim {

using namespace setupsim::impl;

SETUPSIM_SHARED DWORD AddDevice(const Device &device) {
  Machine m;
  m.Description = device;
  // Numbers follow the count of devices: the first gets 0x101, the third 0x103.
  m.State.DevInst = kFirstDevInst + DWORD(St().Devices.size());
  St().Devices.push_back(m);
  return m.State.DevInst;
}

SETUPSIM_SHARED std::optional<DeviceState> StateOf(const std::string &instanceId) {
  Machine *m = DeviceNamed(instanceId);
  if (m == nullptr) return std::nullopt;
  return m->State;
}

SETUPSIM_SHARED std::optional<Device> DeviceOf(const std::string &instanceId) {
  Machine *m = DeviceNamed(instanceId);
  if (m == nullptr) return std::nullopt;
  return m->Description;
}

SETUPSIM_SHARED void AddClass(const std::string &name, const GUID &guid) {
  St().Classes.emplace_back(Upper(name), guid);
}

SETUPSIM_SHARED std::vector<Call> Calls() { return St().Calls; }

SETUPSIM_SHARED std::vector<Call> CallsOf(const std::string &function) {
  std::vector<Call> out;
  for (auto &c : St().Calls)
    if (c.Function == function) out.push_back(c);
  return out;
}

SETUPSIM_SHARED void ClearCalls() { St().Calls.clear(); }

// `nth` counts matching calls from now, 1 being the next. An empty `detail` or a zero `devInst`
// matches any; `function` must match in case, `detail` need not.
SETUPSIM_SHARED void FailCall(const std::string &function, DWORD error, int nth,
                              const std::string &detail, DWORD devInst) {
  St().Faults.push_back({function, detail, devInst, nth, error});
}

SETUPSIM_SHARED std::vector<std::pair<std::string, std::string>> CommittedCopies() {
  return St().Committed;
}

}  // namespace setupsim
