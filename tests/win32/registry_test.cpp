// advapi32's registry calls on the kernel's registry store: keys and their
// handles, values read and written in ANSI over the store's UTF-16, the
// predefined keys per process, and what the kernel reads back.
#include <cstring>
#include <string>
#include <vector>

#include "simregistry.h"
#include "win32_fixture.h"

namespace w32test {
namespace {

namespace registry = ntsim::registry;

// N counts the literal's closing zero, so the length comes from the array type and not from a
// search for a zero. B("abc") gives 3 bytes, B("abc\0") gives 4, and zeros in the middle, as in
// "a\0b\0\0", are kept.
template <size_t N>
std::vector<BYTE> B(const char (&text)[N]) {  // the literal's bytes, without the compiler's zero
  return std::vector<BYTE>(text, text + N - 1);
}

// Widens a byte to a 16-bit unit with the low byte first, so 3 bytes become 6. This matches UTF-16
// for Latin-1 text, where the byte and the code point have the same value; a character beyond
// Latin-1 has to be spelled out in bytes by the case.
std::vector<UCHAR> W(const std::vector<BYTE> &ansi) {
  std::vector<UCHAR> out;
  for (BYTE c : ansi) {
    out.push_back(c);
    out.push_back(0);
  }
  return out;
}

// The store's own path of the key that the API calls reach as HKEY_LOCAL_MACHINE and
// "Software\\Tactra". Tests prepare and inspect through this path and act through the other one.
constexpr const char *kTactra = "\\Registry\\Machine\\Software\\Tactra";

// Makes p_ the current process for the length of a test, so the registry calls in a test body are
// that program's unless an inner ScopedProcess takes over.
class RegistryTest : public Win32Test {
 protected:
  void SetUp() override {
    Win32Test::SetUp();
    p_ = Program();
    as_ = std::make_unique<ntsim::ScopedProcess>(p_);
  }
  void TearDown() override {
    // The scope is ended by hand before the base class tears down. Left to the member's
    // destructor, it would end only after Win32Test::TearDown had run.
    as_.reset();
    Win32Test::TearDown();
  }
  // Opens without creating, so the key must already be in the store; the tests put a value or a
  // subkey there first. A failed open is recorded but does not stop the test, and the caller
  // closes the handle.
  HKEY OpenTactra(REGSAM access = KEY_READ) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tactra", 0, access, &key), ERROR_SUCCESS);
    return key;
  }

  PEPROCESS p_ = nullptr;
  std::unique_ptr<ntsim::ScopedProcess> as_;
};

// ---- Reading values ----------------------------------------------------------------------------

struct QueryCase {
  const char *Name;
  // Differs from Ask where the lookup itself is under test: another case, another name, or the
  // empty name that a null Ask reads.
  const char *StoredName;
  ULONG Type;
  std::vector<UCHAR> Stored;  // as the store keeps it
  const char *Ask;            // null: the default value
  bool SizeOnly;              // a null data pointer
  // The size announced to the call, in bytes. The real buffer is four bytes longer.
  DWORD Buffer;
  LONG Result;
  // On success and on ERROR_MORE_DATA this is the size of the ANSI form, not of the stored bytes.
  // For a missing value it stays what the caller passed in.
  DWORD Size;              // what *lpcbData says afterwards
  std::vector<BYTE> Data;  // what reached the buffer
};

class QueryTest : public RegistryTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(QueryTest, ReadsTheValueAsAnAnsiCallerSeesIt) {
  const QueryCase &c = GetParam();
  // The value goes straight into the store, so a mistake in RegSetValueExA cannot hide one in the
  // read.
  registry::SetValue(kTactra, c.StoredName, c.Type, c.Stored.data(), c.Stored.size());
  HKEY key = OpenTactra();
  // Cleared after the open, so that what the log holds at the end comes from the query alone.
  registry::ClearAccessLog();
  // The four extra bytes are a guard. The whole buffer is compared later, so a write past the
  // announced size shows up, as does a partial copy on failure: BufferTooSmall announces 3 and
  // expects 7 bytes of fill.
  std::vector<BYTE> buffer(c.Buffer + 4, kCallerFill);
  DWORD type = kUntouched, size = c.Buffer;
  LONG rc = RegQueryValueExA(key, c.Ask, nullptr, &type, c.SizeOnly ? nullptr : buffer.data(), &size);
  EXPECT_EQ(rc, c.Result);
  // The type is reported even when the data does not fit; only a missing value leaves the variable
  // alone.
  EXPECT_EQ(type, rc == ERROR_FILE_NOT_FOUND ? kUntouched : c.Type);
  EXPECT_EQ(size, c.Size);
  std::vector<BYTE> expected(c.Buffer + 4, kCallerFill);
  // Lays the expected data over the fill. Where Data is empty, the buffer must come back without a
  // single byte changed.
  std::copy(c.Data.begin(), c.Data.end(), expected.begin());
  EXPECT_EQ(buffer, expected);
  // Every read is the user program's, in the store's log.
  auto log = registry::AccessLog();
  // A fatal check, because log[0] is read next. It also shows that one API call makes one logged
  // read, with no separate read for the size.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_FALSE(log[0].Kernel);
  EXPECT_EQ(log[0].User, kUser);
  EXPECT_EQ(log[0].Thread, GetCurrentThreadId());
  EXPECT_EQ(log[0].Key, kTactra);
  // The log holds the name as the caller spelled it, so NameIgnoresCase expects "iTEM" and not the
  // stored "Item". A null name is logged as the empty one.
  EXPECT_EQ(log[0].Value, c.Ask ? c.Ask : "");
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

// Text sizes count ANSI bytes: "abc\0" is 8 bytes in the store and reads as 4, while the
// unterminated "abc" reads as 3 with no zero added. In CharacterBeyondLatin1 the bytes 0x2D, 0x4E
// form one unit, 0x4E2D, which becomes a single "?", so 6 stored bytes give 3. REG_DWORD and
// REG_BINARY data pass through unconverted, and an empty value succeeds with size 0.
INSTANTIATE_TEST_SUITE_P(
    Values, QueryTest,
    ::testing::Values(
        QueryCase{"TerminatedString", "Item", REG_SZ, W(B("abc\0")), "Item", false, 16,
                  ERROR_SUCCESS, 4, B("abc\0")},
        QueryCase{"UnterminatedString", "Item", REG_SZ, W(B("abc")), "Item", false, 16,
                  ERROR_SUCCESS, 3, B("abc")},
        QueryCase{"SizeQuery", "Item", REG_SZ, W(B("abc\0")), "Item", true, 0, ERROR_SUCCESS, 4, {}},
        QueryCase{"BufferTooSmall", "Item", REG_SZ, W(B("abc\0")), "Item", false, 3,
                  ERROR_MORE_DATA, 4, {}},
        QueryCase{"ExactBuffer", "Item", REG_SZ, W(B("abc\0")), "Item", false, 4, ERROR_SUCCESS, 4,
                  B("abc\0")},
        QueryCase{"NameIgnoresCase", "Item", REG_SZ, W(B("abc\0")), "iTEM", false, 16,
                  ERROR_SUCCESS, 4, B("abc\0")},
        QueryCase{"MultiString", "Item", REG_MULTI_SZ, W(B("a\0b\0\0")), "Item", false, 16,
                  ERROR_SUCCESS, 5, B("a\0b\0\0")},
        QueryCase{"Latin1Character", "Item", REG_SZ, {0xE9, 0, 0, 0}, "Item", false, 16,
                  ERROR_SUCCESS, 2, {0xE9, 0}},
        QueryCase{"CharacterBeyondLatin1", "Item", REG_SZ, {0x2D, 0x4E, 'A', 0, 0, 0}, "Item",
                  false, 16, ERROR_SUCCESS, 3, B("?A\0")},
        QueryCase{"Dword", "Item", REG_DWORD, {1, 2, 0, 0}, "Item", false, 16, ERROR_SUCCESS, 4,
                  {1, 2, 0, 0}},
        QueryCase{"Binary", "Item", REG_BINARY, {0, 0xFF, 0x10}, "Item", false, 16,
                  ERROR_SUCCESS, 3, {0, 0xFF, 0x10}},
        QueryCase{"EmptyBinary", "Item", REG_BINARY, {}, "Item", false, 16, ERROR_SUCCESS, 0, {}},
        QueryCase{"DefaultValue", "", REG_SZ, W(B("d\0")), nullptr, false, 16, ERROR_SUCCESS, 2,
                  B("d\0")},
        QueryCase{"MissingValue", "Item", REG_DWORD, {1, 0, 0, 0}, "Other", false, 16,
                  ERROR_FILE_NOT_FOUND, 16, {}}),
    [](const auto &info) { return std::string(info.param.Name); });

// ---- Writing values, and the kernel reading them back -------------------------------------------

struct SetCase {
  const char *Name;
  DWORD Type;
  // Passed to RegSetValueExA, and also what the ANSI read must give back.
  std::vector<BYTE> Given;
  // What both the store and the kernel's query must show: widened for the string types, unchanged
  // for the others.
  std::vector<UCHAR> Stored;
};

// Filled by CaptureValue through the table entry's EntryContext. The initial values stand for a
// routine that was not called.
struct KernelRead {
  ULONG Type = REG_NONE;
  std::vector<UCHAR> Data;
  int Calls = 0;
};

// The last parameter is the EntryContext of the table entry, here a KernelRead. The data is copied
// because the test looks at it after the query has returned. A failure status from a query routine
// would end RtlQueryRegistryValues and become its result, hence the plain success.
NTSTATUS NTAPI CaptureValue(PWSTR, ULONG type, PVOID data, ULONG length, PVOID, PVOID entry) {
  auto *read = static_cast<KernelRead *>(entry);
  read->Type = type;
  auto *bytes = static_cast<UCHAR *>(data);
  // A length of 0 gives an empty range, which is what the EmptyString case needs.
  read->Data.assign(bytes, bytes + length);
  read->Calls++;
  return STATUS_SUCCESS;
}

class SetTest : public RegistryTest, public ::testing::WithParamInterface<SetCase> {};

// Writes once through the API and reads the value back three ways: directly from the store,
// through RegQueryValueExA, and through the kernel's RtlQueryRegistryValues. Store and kernel must
// agree on the wide form, while the caller gets its own bytes again.
TEST_P(SetTest, StoresExactlyWhatWasGivenForCallerAndKernelAlike) {
  const SetCase &c = GetParam();
  // The same key is named three ways in this test: by this store path, by the CurrentControlSet
  // path below, and relative to RTL_REGISTRY_SERVICES. The checks hold only if they meet in one
  // place.
  const std::string path = registry::ServicesKey() + "\\w32test\\Parameters";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\w32test\\Parameters",
                            0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(key, "Item", 0, c.Type, c.Given.data(), DWORD(c.Given.size())),
            ERROR_SUCCESS);

  auto stored = registry::GetValue(path, "Item");
  // Must stop the test on failure, since the optional is dereferenced next.
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->Type, c.Type);
  EXPECT_EQ(stored->Data, c.Stored);

  // Longer than the longest case, "%SystemRoot%\0" with 13 bytes, so ERROR_MORE_DATA cannot arise
  // here.
  std::vector<BYTE> back(32, kCallerFill);
  DWORD type = kUntouched, size = DWORD(back.size());
  EXPECT_EQ(RegQueryValueExA(key, "Item", nullptr, &type, back.data(), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, c.Type);
  // Cutting the buffer to the returned size lets one comparison check both length and content; a
  // size that is too large would leave fill bytes at the end.
  back.resize(size);
  EXPECT_EQ(back, c.Given);

  KernelRead read;
  // The second, zeroed entry ends the table: RtlQueryRegistryValues stops at an entry with neither
  // a routine nor a name.
  RTL_QUERY_REGISTRY_TABLE table[2] = {};
  table[0].QueryRoutine = CaptureValue;
  table[0].Name = const_cast<PWSTR>(L"Item");
  table[0].EntryContext = &read;
  EXPECT_EQ(RtlQueryRegistryValues(RTL_REGISTRY_SERVICES, L"w32test\\Parameters", table, nullptr,
                                   nullptr),
            STATUS_SUCCESS);
  EXPECT_EQ(read.Calls, 1);
  EXPECT_EQ(read.Type, c.Type);
  EXPECT_EQ(read.Data, c.Stored);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

// The byte count is taken as given and no terminator is supplied: "abc" is stored as 6 bytes and
// "abc\0" as 8, and EmptyString, with no bytes at all, stays empty. Latin1String widens {0xE9, 0}
// to {0xE9, 0, 0, 0}. Dword and Binary are stored byte for byte, including the zeros inside.
INSTANTIATE_TEST_SUITE_P(
    Values, SetTest,
    ::testing::Values(SetCase{"TerminatedString", REG_SZ, B("abc\0"), W(B("abc\0"))},
                      SetCase{"UnterminatedString", REG_SZ, B("abc"), W(B("abc"))},
                      SetCase{"EmptyString", REG_SZ, {}, {}},
                      SetCase{"ExpandString", REG_EXPAND_SZ, B("%SystemRoot%\0"),
                              W(B("%SystemRoot%\0"))},
                      SetCase{"MultiString", REG_MULTI_SZ, B("a\0bc\0\0"), W(B("a\0bc\0\0"))},
                      SetCase{"Latin1String", REG_SZ, {0xE9, 0}, {0xE9, 0, 0, 0}},
                      SetCase{"Dword", REG_DWORD, {7, 0, 0, 0}, {7, 0, 0, 0}},
                      SetCase{"Binary", REG_BINARY, {0, 'a', 0, 0xFF}, {0, 'a', 0, 0xFF}}),
    [](const auto &info) { return std::string(info.param.Name); });

// ---- Keys --------------------------------------------------------------------------------------------

enum class Call { Open, Create };

struct KeyCase {
  const char *Name;
  Call How;
  HKEY Base;
  const char *SubKey;
  LONG Result;
  // Null where the call is to fail; the test returns before using it.
  const char *Path;   // the kernel's path of the key opened
  // Compared after a successful create only, so the open cases and the failing ones carry a 0 that
  // nobody reads.
  DWORD Disposition;  // for a create
};

// The hive name has to be that of the user p_ runs as, since the HKEY_CURRENT_USER cases expect to
// land here.
const char *const kUserSoftware = "\\Registry\\User\\S-1-5-21-1000\\Software";

class KeyTest : public RegistryTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTest, OpensOrCreatesTheKeyTheNameLeadsTo) {
  const KeyCase &c = GetParam();
  // These keys give the open cases something to find. Tactra\Pen and the user's Software\Tactra
  // are left out on purpose: one must be missing for OpenMissing, and both must be new for the
  // create cases.
  registry::CreateKey(std::string(kTactra) + "\\Pad");
  registry::CreateKey("\\Registry\\Machine\\Software\\Classes\\CLSID");
  registry::CreateKey(kUserSoftware);
  // The two calls ask for different rights, so the check of open[0].Access below shows that the
  // handle carries the mask that was requested and not a fixed one.
  const REGSAM access = c.How == Call::Open ? KEY_READ : KEY_WRITE | KEY_QUERY_VALUE;
  // Starts as a value other than null, so a null after a failure must have been written by the
  // call.
  HKEY key = reinterpret_cast<HKEY>(ULONG_PTR(kUntouched));
  DWORD disposition = kUntouched;
  LONG rc = c.How == Call::Open
                ? RegOpenKeyExA(c.Base, c.SubKey, 0, access, &key)
                : RegCreateKeyExA(c.Base, c.SubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                  nullptr, &key, &disposition);
  EXPECT_EQ(rc, c.Result);
  if (rc != ERROR_SUCCESS) {
    EXPECT_EQ(key, nullptr);
    // A failed call must not leave a handle behind in the process.
    EXPECT_TRUE(win32sim::OpenKeys(p_).empty());
    return;
  }
  if (c.How == Call::Create) {
    EXPECT_EQ(disposition, c.Disposition);
  }
  EXPECT_TRUE(registry::KeyExists(c.Path));
  auto open = win32sim::OpenKeys(p_);
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].Handle, key);
  // The path is the stored spelling, not the caller's: "SOFTWARE\\tactra\\PAD" must appear as
  // "\\Registry\\Machine\\Software\\Tactra\\Pad".
  EXPECT_EQ(open[0].Path, c.Path);
  EXPECT_EQ(open[0].Access, access);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_TRUE(win32sim::OpenKeys(p_).empty());
  // The first close has removed the handle, so the same value is refused the second time.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

// A malformed name gives ERROR_BAD_PATHNAME rather than "not found": a leading backslash, or the
// empty component in "Software\\\\Tactra". A null subkey means the base itself for an open but is
// an invalid parameter for a create. CreateNewWithItsParents makes Pen on the way to Buttons, and
// CreateExisting finds Pad despite the different case and reports it as opened.
INSTANTIATE_TEST_SUITE_P(
    Names, KeyTest,
    ::testing::Values(
        KeyCase{"OpenExisting", Call::Open, HKEY_LOCAL_MACHINE, "Software\\Tactra\\Pad",
                ERROR_SUCCESS, "\\Registry\\Machine\\Software\\Tactra\\Pad", 0},
        KeyCase{"OpenIgnoresCaseAndKeepsTheStoredName", Call::Open, HKEY_LOCAL_MACHINE,
                "SOFTWARE\\tactra\\PAD", ERROR_SUCCESS, "\\Registry\\Machine\\Software\\Tactra\\Pad", 0},
        KeyCase{"OpenWithoutSubKeyOpensTheBase", Call::Open, HKEY_LOCAL_MACHINE, nullptr,
                ERROR_SUCCESS, "\\Registry\\Machine", 0},
        KeyCase{"OpenMissing", Call::Open, HKEY_LOCAL_MACHINE, "Software\\Tactra\\Pen",
                ERROR_FILE_NOT_FOUND, nullptr, 0},
        KeyCase{"OpenWithLeadingBackslash", Call::Open, HKEY_LOCAL_MACHINE, "\\Software",
                ERROR_BAD_PATHNAME, nullptr, 0},
        KeyCase{"OpenWithEmptyName", Call::Open, HKEY_LOCAL_MACHINE, "Software\\\\Tactra",
                ERROR_BAD_PATHNAME, nullptr, 0},
        KeyCase{"ClassesRootIsMachineClasses", Call::Open, HKEY_CLASSES_ROOT, "CLSID",
                ERROR_SUCCESS, "\\Registry\\Machine\\Software\\Classes\\CLSID", 0},
        KeyCase{"CurrentUserIsTheUsersHive", Call::Open, HKEY_CURRENT_USER, "Software",
                ERROR_SUCCESS, kUserSoftware, 0},
        KeyCase{"UsersHoldsTheHives", Call::Open, HKEY_USERS, "S-1-5-21-1000\\Software",
                ERROR_SUCCESS, kUserSoftware, 0},
        KeyCase{"UnsupportedPredefinedKey", Call::Open, HKEY_PERFORMANCE_DATA, "Counters",
                ERROR_INVALID_HANDLE, nullptr, 0},
        KeyCase{"CreateNewWithItsParents", Call::Create, HKEY_LOCAL_MACHINE,
                "Software\\Tactra\\Pen\\Buttons", ERROR_SUCCESS,
                "\\Registry\\Machine\\Software\\Tactra\\Pen\\Buttons", REG_CREATED_NEW_KEY},
        KeyCase{"CreateExisting", Call::Create, HKEY_LOCAL_MACHINE, "software\\TACTRA\\pad",
                ERROR_SUCCESS, "\\Registry\\Machine\\Software\\Tactra\\Pad", REG_OPENED_EXISTING_KEY},
        KeyCase{"CreateUnderCurrentUser", Call::Create, HKEY_CURRENT_USER, "Software\\Tactra",
                ERROR_SUCCESS, "\\Registry\\User\\S-1-5-21-1000\\Software\\Tactra",
                REG_CREATED_NEW_KEY},
        KeyCase{"CreateWithLeadingBackslash", Call::Create, HKEY_LOCAL_MACHINE, "\\Software\\X",
                ERROR_BAD_PATHNAME, nullptr, 0},
        KeyCase{"CreateWithoutSubKey", Call::Create, HKEY_LOCAL_MACHINE, nullptr,
                ERROR_INVALID_PARAMETER, nullptr, 0}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(RegistryTest, KeyOpenedThroughAKeyHandleIsRelativeToIt) {
  // Writing the value also brings the Pad key into being, and Tactra above it, which OpenTactra
  // needs.
  registry::SetDword(std::string(kTactra) + "\\Pad", "Speed", 3);
  HKEY tactra = OpenTactra(), pad = nullptr;
  // "pad" has no path in front of it, so it can be found only by starting from the handle's own
  // key.
  ASSERT_EQ(RegOpenKeyExA(tactra, "pad", 0, KEY_READ, &pad), ERROR_SUCCESS);
  DWORD speed = 0, size = sizeof speed;
  EXPECT_EQ(RegQueryValueExA(pad, "Speed", nullptr, nullptr, reinterpret_cast<LPBYTE>(&speed), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(speed, 3u);
  EXPECT_EQ(RegCloseKey(pad), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(tactra), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS) << "predefined keys close quietly";
}

TEST_F(RegistryTest, ValueAndSubkeyOfTheSameNameAreApart) {
  // The value and the subkey share the name "Mode" but lead to different numbers, 1 and 5, so a
  // mix-up would show in what is read.
  registry::SetDword(kTactra, "Mode", 1);
  registry::SetDword(std::string(kTactra) + "\\Mode", "Speed", 5);
  HKEY tactra = OpenTactra(KEY_ALL_ACCESS), mode = nullptr;
  // Both variables serve the second query as well. The first one leaves size at 4, which is again
  // the right buffer size for a DWORD.
  DWORD value = 0, size = sizeof value;
  EXPECT_EQ(RegQueryValueExA(tactra, "Mode", nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 1u);
  ASSERT_EQ(RegOpenKeyExA(tactra, "Mode", 0, KEY_READ, &mode), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(mode, "Speed", nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 5u);
  // Speed lives in the subkey, and a query on the parent does not look down into it.
  EXPECT_EQ(RegQueryValueExA(tactra, "Speed", nullptr, nullptr, nullptr, nullptr),
            ERROR_FILE_NOT_FOUND);
  char name[16];
  // In and out: room including the zero on the way in, length without it on the way out. After
  // "Mode" it holds 4, too little for the same name and its zero, hence the reset before the calls
  // that follow.
  DWORD chars = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(tactra, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Mode");
  chars = sizeof name;
  // Index 1 is already past the end, so the value of the same name is not listed as a second
  // subkey. The value enumeration below makes the opposite check.
  EXPECT_EQ(RegEnumKeyExA(tactra, 1, name, &chars, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  chars = sizeof name;
  EXPECT_EQ(RegEnumValueA(tactra, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Mode");
  chars = sizeof name;
  EXPECT_EQ(RegEnumValueA(tactra, 1, name, &chars, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);

  // Each goes without the other.
  EXPECT_EQ(RegCloseKey(mode), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(tactra, "Mode"), ERROR_SUCCESS);
  EXPECT_EQ(registry::GetValue(kTactra, "Mode")->Data, (std::vector<UCHAR>{1, 0, 0, 0}));
  // Put back so that deleting the value can be shown to spare the subkey, as deleting the subkey
  // spared the value.
  registry::CreateKey(std::string(kTactra) + "\\Mode");
  // The lower-case name must match the stored "Mode"; the second delete then finds nothing left.
  EXPECT_EQ(RegDeleteValueA(tactra, "mode"), ERROR_SUCCESS);
  EXPECT_TRUE(registry::KeyExists(std::string(kTactra) + "\\Mode"));
  EXPECT_EQ(RegDeleteValueA(tactra, "Mode"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(tactra), ERROR_SUCCESS);
}

TEST_F(RegistryTest, EnumerationGivesKeysInNameOrderAndValuesInWrittenOrder) {
  // Created in the order b, A, c and expected back as A, b, c, so the order of creation cannot
  // pass for the name order.
  for (const char *sub : {"b", "A", "c"}) registry::CreateKey(std::string(kTactra) + "\\" + sub);
  HKEY tactra = OpenTactra(KEY_ALL_ACCESS);
  std::vector<std::string> keys;
  char name[8];
  DWORD chars = sizeof name;
  // The room is reset in the loop's step because a successful call leaves the name's length in
  // chars: after "A" it would be 1, too small for "b" and its zero, and the loop would end early
  // with ERROR_MORE_DATA.
  for (DWORD i = 0; RegEnumKeyExA(tactra, i, name, &chars, nullptr, nullptr, nullptr, nullptr) ==
                    ERROR_SUCCESS;
       ++i, chars = sizeof name) {
    EXPECT_EQ(chars, std::strlen(name));
    keys.push_back(name);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"A", "b", "c"}));
  chars = 1;  // no room for "A" and its zero
  EXPECT_EQ(RegEnumKeyExA(tactra, 0, name, &chars, nullptr, nullptr, nullptr, nullptr),
            ERROR_MORE_DATA);

  DWORD one = 1;
  // Written with 3 bytes here and again below as "ZETA" with 4. The list must then show one entry,
  // still first, still spelled "zeta", with size 4.
  EXPECT_EQ(RegSetValueExA(tactra, "zeta", 0, REG_SZ, B("zz\0").data(), 3), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(tactra, "Alpha", 0, REG_DWORD, reinterpret_cast<BYTE *>(&one), 4),
            ERROR_SUCCESS);
  // Writing a value again keeps its place.
  EXPECT_EQ(RegSetValueExA(tactra, "ZETA", 0, REG_SZ, B("zzz\0").data(), 4), ERROR_SUCCESS);
  struct Entry {
    std::string Name;
    DWORD Type, Size;
  };
  std::vector<Entry> values;
  for (DWORD i = 0;; ++i) {
    chars = sizeof name;
    DWORD type = 0, size = 0;
    // With a null data pointer the call reports the size of the data without copying it.
    LONG rc = RegEnumValueA(tactra, i, name, &chars, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS) {
      // The loop must end by running out of values; another error would otherwise look like a
      // short list.
      EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
      break;
    }
    values.push_back({name, type, size});
  }
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].Name, "zeta");
  EXPECT_EQ(values[0].Type, DWORD(REG_SZ));
  EXPECT_EQ(values[0].Size, 4u);
  EXPECT_EQ(values[1].Name, "Alpha");
  EXPECT_EQ(values[1].Size, 4u);
  // Too small for the data: the size it needs.
  BYTE data[2];
  DWORD size = sizeof data;
  chars = sizeof name;
  // The name has room enough, so the two-byte data buffer is the sole cause of ERROR_MORE_DATA.
  EXPECT_EQ(RegEnumValueA(tactra, 0, name, &chars, nullptr, nullptr, data, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  chars = 4;  // no room for "zeta" and its zero
  EXPECT_EQ(RegEnumValueA(tactra, 0, name, &chars, nullptr, nullptr, nullptr, nullptr),
            ERROR_MORE_DATA);
  EXPECT_EQ(RegCloseKey(tactra), ERROR_SUCCESS);
}

// ---- Deleting keys -------------------------------------------------------------------------------

struct DeleteCase {
  const char *Name;
  // The version given to the process before the delete, which decides how a key with subkeys is
  // treated.
  win32sim::Version System;
  const char *SubKey;
  LONG Result;
  std::vector<const char *> Left;  // which of Pad and Pad\Buttons stay
};

class DeleteKeyTest : public RegistryTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteKeyTest, DeletesAsTheProcesssWindowsDoes) {
  const DeleteCase &c = GetParam();
  win32sim::SetVersion(p_, c.System);
  const std::string pad = std::string(kTactra) + "\\Pad";
  // One call sets up both keys, because writing the value creates Buttons together with its
  // missing parent Pad.
  registry::SetDword(pad + "\\Buttons", "Count", 2);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, c.SubKey), c.Result);
  // Survivors are gathered in a fixed order, Pad before Buttons, and the cases list them the same
  // way.
  std::vector<const char *> left;
  if (registry::KeyExists(pad)) left.push_back("Pad");
  if (registry::KeyExists(pad + "\\Buttons")) left.push_back("Buttons");
  // Compared as strings, since comparing const char pointers would compare addresses.
  EXPECT_EQ(std::vector<std::string>(left.begin(), left.end()),
            std::vector<std::string>(c.Left.begin(), c.Left.end()));
  EXPECT_TRUE(registry::KeyExists("\\Registry\\Machine\\Software"));
}

// The same delete of Pad is refused with ERROR_ACCESS_DENIED for a Windows 2000 process and takes
// Buttons along for a Windows 98 one. HiveStays uses Windows 98 so that the refusal cannot come
// from the subkey rule: Software itself is what may not go.
INSTANTIATE_TEST_SUITE_P(
    Systems, DeleteKeyTest,
    ::testing::Values(
        DeleteCase{"NtKeepsAKeyWithSubkeys", win32sim::kWindows2000, "Software\\Tactra\\Pad",
                   ERROR_ACCESS_DENIED, {"Pad", "Buttons"}},
        DeleteCase{"NtDeletesALeaf", win32sim::kWindows2000, "Software\\Tactra\\Pad\\Buttons",
                   ERROR_SUCCESS, {"Pad"}},
        DeleteCase{"Windows98DeletesTheTree", win32sim::kWindows98, "Software\\Tactra\\Pad",
                   ERROR_SUCCESS, {}},
        DeleteCase{"Missing", win32sim::kWindows2000, "Software\\Tactra\\Pen",
                   ERROR_FILE_NOT_FOUND, {"Pad", "Buttons"}},
        DeleteCase{"HiveStays", win32sim::kWindows98, "Software", ERROR_ACCESS_DENIED,
                   {"Pad", "Buttons"}}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(RegistryTest, HandleToADeletedKeyReportsKeyDeleted) {
  registry::SetDword(std::string(kTactra) + "\\Pad", "Speed", 3);
  HKEY pad = nullptr, below = nullptr;
  // Opened with full access before the delete, so the errors below come from the deleted key and
  // not from missing rights.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tactra\\Pad", 0, KEY_ALL_ACCESS, &pad),
            ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Tactra\\Pad"), ERROR_SUCCESS);
  DWORD one = 1;
  EXPECT_EQ(RegQueryValueExA(pad, "Speed", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  EXPECT_EQ(RegSetValueExA(pad, "Speed", 0, REG_DWORD, reinterpret_cast<BYTE *>(&one), 4),
            ERROR_KEY_DELETED);
  // Creating below a deleted key must not bring it back, even though a create normally makes
  // missing parents; the KeyExists check that follows confirms it.
  EXPECT_EQ(RegCreateKeyExA(pad, "Below", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &below, nullptr),
            ERROR_KEY_DELETED);
  EXPECT_FALSE(registry::KeyExists(std::string(kTactra) + "\\Pad"));
  // The handle outlives its key and still has to be closed, which succeeds.
  EXPECT_EQ(RegCloseKey(pad), ERROR_SUCCESS);
}

// ---- Per process -------------------------------------------------------------------------------------

TEST_F(RegistryTest, CurrentUserIsEachProcesssOwnUser) {
  PEPROCESS other = Program("other.exe", "S-1-5-21-2000");
  HKEY mine = nullptr;
  // Both processes run the same calls with the same names, so the two different results can come
  // only from who is calling.
  for (auto [process, owner] : {std::pair{p_, "first"}, std::pair{other, "second"}}) {
    // Covers one turn of the loop. After it p_ is current again, which the kernel's read of the
    // current user below relies on.
    ntsim::ScopedProcess as(process);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Tactra", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The count includes the zero, so "first" is written as 6 bytes.
    EXPECT_EQ(RegSetValueExA(key, "Owner", 0, REG_SZ, reinterpret_cast<const BYTE *>(owner),
                             DWORD(std::strlen(owner) + 1)),
              ERROR_SUCCESS);
    if (process == p_) {
      // Kept open, to be tried from the other process at the end.
      mine = key;
    } else {
      EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }
  }
  EXPECT_EQ(registry::GetString(registry::UserHive(kUser) + "\\Software\\Tactra", "Owner"), "first");
  EXPECT_EQ(registry::GetString(registry::UserHive("S-1-5-21-2000") + "\\Software\\Tactra", "Owner"),
            "second");
  // The kernel's idea of the current user is the same one.
  std::vector<WCHAR> text(16, 0);
  // Starts with Length 0 and a MaximumLength in bytes, room for 16 characters. The direct query
  // copies into this buffer and sets Length.
  UNICODE_STRING read{0, USHORT(text.size() * sizeof(WCHAR)), text.data()};
  RTL_QUERY_REGISTRY_TABLE table[2] = {};
  // With RTL_QUERY_REGISTRY_DIRECT no routine is called; EntryContext is the destination itself.
  table[0].Flags = RTL_QUERY_REGISTRY_DIRECT;
  table[0].Name = const_cast<PWSTR>(L"Owner");
  table[0].EntryContext = &read;
  EXPECT_EQ(RtlQueryRegistryValues(RTL_REGISTRY_USER, L"Software\\Tactra", table, nullptr, nullptr),
            STATUS_SUCCESS);
  // Length counts bytes, so it is divided by the character size: 10 bytes for "first" give 5
  // characters.
  EXPECT_EQ(std::string(text.begin(), text.begin() + read.Length / sizeof(WCHAR)), "first");
  // A key handle is the process's own.
  {
    ntsim::ScopedProcess as(other);
    EXPECT_EQ(RegQueryValueExA(mine, "Owner", nullptr, nullptr, nullptr, nullptr),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(mine), ERROR_INVALID_HANDLE);
  }
  // Succeeds because the refused close in the other process left this handle alone.
  EXPECT_EQ(RegCloseKey(mine), ERROR_SUCCESS);
}

TEST_F(RegistryTest, WritesAreNotLoggedAndInjectedReadFailuresMapToErrors) {
  HKEY tactra = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tactra", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &tactra, nullptr),
            ERROR_SUCCESS);
  // The log must be empty before the write for the check after it to mean anything.
  registry::ClearAccessLog();
  DWORD one = 1;
  EXPECT_EQ(RegSetValueExA(tactra, "Item", 0, REG_DWORD, reinterpret_cast<BYTE *>(&one), 4),
            ERROR_SUCCESS);
  EXPECT_TRUE(registry::AccessLog().empty());
  // Set after the write, and tied to one value of one key. Both the query by name and the
  // enumeration that reaches Item at index 0 must turn the status into the same Win32 error.
  registry::InjectReadFailure(kTactra, "Item", STATUS_INSUFFICIENT_RESOURCES);
  DWORD size = 4;
  EXPECT_EQ(RegQueryValueExA(tactra, "Item", nullptr, nullptr, reinterpret_cast<BYTE *>(&one), &size),
            LONG(ERROR_NO_SYSTEM_RESOURCES));
  char name[8];
  DWORD chars = sizeof name;
  EXPECT_EQ(RegEnumValueA(tactra, 0, name, &chars, nullptr, nullptr, nullptr, nullptr),
            LONG(ERROR_NO_SYSTEM_RESOURCES));
  // The two failed reads are logged as well; a read counts when it is tried, not when it succeeds.
  EXPECT_EQ(registry::AccessLog().size(), 2u);
  EXPECT_EQ(RegCloseKey(tactra), ERROR_SUCCESS);
}

}  // namespace
}  // namespace w32test
