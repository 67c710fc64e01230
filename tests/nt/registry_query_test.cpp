// RtlQueryRegistryValues against the registry store: query routines and
// direct queries, the relative roots, missing keys and values, injected read
// failures, the access log and the level it may be called at.
#include <wdm.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel_fixture.h"
#include "nt_test_util.h"
#include "simregistry.h"

namespace {

namespace reg = ntsim::registry;
using testsupport::KernelTest;

// The store's functions take this narrow spelling and the queries the wide one below. Both must
// name the same key, or the absolute queries would look somewhere the tests never wrote.
const std::string kKey = "\\Registry\\Machine\\Software\\Tactra";
PCWSTR const kKeyW = L"\\Registry\\Machine\\Software\\Tactra";

// The table's Name field is a non-const PWSTR, so literals need this cast. Nothing may write
// through the result.
PWSTR W(PCWSTR s) { return const_cast<PWSTR>(s); }

// What one call of the query routine was handed, copied out so that a test can inspect it after
// the query has returned.
struct Got {
  ULONG Type;
  std::vector<UCHAR> Data;
  std::string Text;  // string types: up to the first zero
};

// The context argument is the fourth parameter of RtlQueryRegistryValues, here the vector given to
// Query, so a routine table must not be used with a null `got`. Returning success lets the query
// go on to later entries.
NTSTATUS NTAPI Collect(PWSTR, ULONG type, PVOID data, ULONG length, PVOID context, PVOID) {
  auto *out = static_cast<std::vector<Got> *>(context);
  Got g{type, {}, {}};
  auto *bytes = static_cast<UCHAR *>(data);
  g.Data.assign(bytes, bytes + length);
  // The scan stops at a zero and ignores `length`. For "abc" stored in 6 bytes it reads a fourth
  // character at offset 6, just past the reported data, so it depends on the query supplying a
  // zero there. Other types are not scanned, since their bytes need not contain one.
  if (type == REG_SZ || type == REG_EXPAND_SZ)
    for (auto *w = static_cast<PCWSTR>(data); *w; ++w) g.Text.push_back(char(*w));
  out->push_back(std::move(g));
  return STATUS_SUCCESS;
}

// A one-entry query table with its terminating entry.
struct Table {
  // Room for two queries and the end mark, which is an entry whose QueryRoutine and Name are both
  // null. Entries[2] must therefore stay zeroed.
  RTL_QUERY_REGISTRY_TABLE Entries[3];
  // Zeroing first gives the fields that the builders leave alone a meaning: no routine, no flags,
  // and a DefaultType of REG_NONE, which means no default.
  Table() { std::memset(Entries, 0, sizeof Entries); }
  static Table Routine(PCWSTR name, ULONG flags = 0) {
    Table t;
    t.Entries[0].QueryRoutine = Collect;
    t.Entries[0].Flags = flags;
    t.Entries[0].Name = W(name);
    return t;
  }
  // QueryRoutine stays null because the value is written straight to `into`. That target must
  // outlive the query, and its layout depends on the value's type: a ULONG, a UNICODE_STRING or a
  // sized buffer in these tests.
  static Table Direct(PCWSTR name, PVOID into) {
    Table t;
    t.Entries[0].Flags = RTL_QUERY_REGISTRY_DIRECT;
    t.Entries[0].Name = W(name);
    t.Entries[0].EntryContext = into;
    return t;
  }
  // Always fills the second slot, so a table holds at most two queries and calling this twice
  // would replace the earlier addition. Entries are processed in order, which the read failure
  // tests rely on.
  Table &Then(PCWSTR name, PVOID into) {
    Entries[1].Flags = RTL_QUERY_REGISTRY_DIRECT;
    Entries[1].Name = W(name);
    Entries[1].EntryContext = into;
    return *this;
  }
};

// `got` reaches Collect as its context. Direct queries store through EntryContext instead and can
// leave it null.
NTSTATUS Query(ULONG relativeTo, PCWSTR path, Table &t, std::vector<Got> *got = nullptr) {
  return RtlQueryRegistryValues(relativeTo, path, t.Entries, got, nullptr);
}

using RegistryTest = KernelTest;

// ---- Query routines ---------------------------------------------------------------------------

struct RoutineCase {
  const char *Name;
  PCWSTR Value;
  ULONG Type;
  std::vector<UCHAR> Data;  // exactly as stored
  std::string Text;
};

class QueryRoutineTest : public RegistryTest, public ::testing::WithParamInterface<RoutineCase> {
 protected:
  // "Text" is stored as 8 bytes and "Unterminated" as 6, the difference being the final zero
  // character. Having all five values in one key also shows that a named entry reports just its
  // own value.
  void SetUp() override {
    RegistryTest::SetUp();
    reg::SetDword(kKey, "Dword", 0x12345678);
    reg::SetString(kKey, "Text", "abc");
    reg::SetString(kKey, "Unterminated", "abc", /*terminated=*/false);
    reg::SetString(kKey, "Empty", "");
    reg::SetBinary(kKey, "Blob", {1, 2, 3, 4, 5});
  }
};

TEST_P(QueryRoutineTest, RoutineGetsTheValuesTypeAndExactLength) {
  const RoutineCase &c = GetParam();
  std::vector<Got> got;
  Table t = Table::Routine(c.Value);
  ASSERT_EQ(Query(RTL_REGISTRY_ABSOLUTE, kKeyW, t, &got), STATUS_SUCCESS);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Type, c.Type);
  EXPECT_EQ(got[0].Data, c.Data);
  // A string stored without its zero still reads as a terminated string.
  EXPECT_EQ(got[0].Text, c.Text);
}

// Data is compared byte for byte, so the DWORD 0x12345678 appears in little-endian order as 78 56
// 34 12, and the empty string is still two bytes long, its lone zero character. The last case asks
// for "DWORD" and must find the value stored as "Dword".
INSTANTIATE_TEST_SUITE_P(
    Values, QueryRoutineTest,
    ::testing::Values(
        RoutineCase{"Dword", L"Dword", REG_DWORD, {0x78, 0x56, 0x34, 0x12}, ""},
        RoutineCase{"TerminatedString", L"Text", REG_SZ, {'a', 0, 'b', 0, 'c', 0, 0, 0}, "abc"},
        RoutineCase{"UnterminatedString", L"Unterminated", REG_SZ, {'a', 0, 'b', 0, 'c', 0},
                    "abc"},
        RoutineCase{"EmptyString", L"Empty", REG_SZ, {0, 0}, ""},
        RoutineCase{"Binary", L"Blob", REG_BINARY, {1, 2, 3, 4, 5}, ""},
        RoutineCase{"NameInAnotherCase", L"DWORD", REG_DWORD, {0x78, 0x56, 0x34, 0x12}, ""}),
    [](const auto &info) { return std::string(info.param.Name); });

// Without a flag or a default a missing value is passed over silently. The required flag turns it
// into an error, and a default makes the routine run as if the value had been found.
struct MissingCase {
  const char *Name;
  ULONG Flags;
  bool WithDefault;
  NTSTATUS Status;
  size_t RoutineCalls;
};

class MissingValueTest : public RegistryTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingValueTest, MissingValueIsSkippedRequiredOrDefaulted) {
  const MissingCase &c = GetParam();
  // Makes the key itself exist, so that the not-found status of the required case comes from the
  // value and not from the key.
  reg::SetDword(kKey, "Present", 1);
  ULONG fallback = 250;
  Table t = Table::Routine(L"Absent", c.Flags);
  if (c.WithDefault) {
    // A DefaultType other than REG_NONE is what switches the default on. DefaultData points at the
    // local variable, which has to stay alive until the query returns.
    t.Entries[0].DefaultType = REG_DWORD;
    t.Entries[0].DefaultData = &fallback;
    t.Entries[0].DefaultLength = sizeof fallback;
  }
  std::vector<Got> got;
  EXPECT_EQ(Query(RTL_REGISTRY_ABSOLUTE, kKeyW, t, &got), c.Status);
  // Has to be an assertion, because got[0] is read below when a call was expected.
  ASSERT_EQ(got.size(), c.RoutineCalls);
  if (c.RoutineCalls) {
    EXPECT_EQ(got[0].Type, ULONG(REG_DWORD));
    EXPECT_EQ(got[0].Data, (std::vector<UCHAR>{250, 0, 0, 0}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Flags, MissingValueTest,
    ::testing::Values(MissingCase{"Skipped", 0, false, STATUS_SUCCESS, 0},
                      MissingCase{"Required", RTL_QUERY_REGISTRY_REQUIRED, false,
                                  STATUS_OBJECT_NAME_NOT_FOUND, 0},
                      MissingCase{"Defaulted", 0, true, STATUS_SUCCESS, 1}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(RegistryTest, MissingKeyIsNotFoundAndKeyNamesIgnoreCase) {
  reg::SetDword(kKey, "Rate", 40);
  std::vector<Got> got;
  Table t = Table::Routine(L"Rate");
  EXPECT_EQ(Query(RTL_REGISTRY_ABSOLUTE, L"\\Registry\\Machine\\Software\\Nowhere", t, &got),
            STATUS_OBJECT_NAME_NOT_FOUND);
  // The same vector serves both queries, so it must still be empty here for the later count of one
  // to belong to the second query alone.
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(Query(RTL_REGISTRY_ABSOLUTE, L"\\REGISTRY\\machine\\SOFTWARE\\tactra", t, &got),
            STATUS_SUCCESS);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Data, (std::vector<UCHAR>{40, 0, 0, 0}));
}

// ---- Direct queries ----------------------------------------------------------------------------

TEST_F(RegistryTest, DirectUlongIsStoredAndAMissingOneKeepsTheCallersDefault) {
  reg::SetDword(kKey, "Rate", 40);
  // The starting values differ from the stored 40, so the test can tell a written variable from an
  // untouched one. The absent value is not marked required, so the query as a whole still
  // succeeds.
  ULONG rate = 7, absent = 9;
  Table t = Table::Direct(L"Rate", &rate);
  t.Then(L"Absent", &absent);
  EXPECT_EQ(Query(RTL_REGISTRY_ABSOLUTE, kKeyW, t), STATUS_SUCCESS);
  EXPECT_EQ(rate, 40u);
  EXPECT_EQ(absent, 9u);
}

struct DirectStringCase {
  const char *Name;
  bool Terminated;
  USHORT CallerBufferBytes;  // 0: Buffer NULL, the kernel allocates
  NTSTATUS Status;
};

class DirectStringTest : public RegistryTest,
                         public ::testing::WithParamInterface<DirectStringCase> {};

TEST_P(DirectStringTest, DirectStringFillsACountedTerminatedString) {
  const DirectStringCase &c = GetParam();
  reg::SetString(kKey, "Name", "touch", c.Terminated);
  // One character more than the query is told about, so the vector is never empty. The '#' filling
  // proves that the terminating zero was written by the query and was not there beforehand.
  std::vector<WCHAR> own(c.CallerBufferBytes / sizeof(WCHAR) + 1, WCHAR('#'));
  // Sizes are in bytes. Length starts at 0, and MaximumLength tells the query how much it may
  // write when Buffer is not null.
  UNICODE_STRING u{0, c.CallerBufferBytes, c.CallerBufferBytes ? own.data() : nullptr};
  Table t = Table::Direct(L"Name", &u);
  ASSERT_EQ(Query(RTL_REGISTRY_ABSOLUTE, kKeyW, t), c.Status);
  if (!NT_SUCCESS(c.Status)) return;
  ASSERT_NE(u.Buffer, nullptr);
  // Length leaves out the zero and MaximumLength has to cover it: "touch" gives 10 and at least
  // 12.
  EXPECT_EQ(u.Length, 5 * sizeof(WCHAR));
  EXPECT_GE(u.MaximumLength, 6 * sizeof(WCHAR));
  EXPECT_EQ(std::vector<WCHAR>(u.Buffer, u.Buffer + 6),
            (std::vector<WCHAR>{'t', 'o', 'u', 'c', 'h', 0}));
  // A supplied buffer must be filled in place. An allocated one belongs to the caller afterwards
  // and is returned to the pool here.
  if (c.CallerBufferBytes) {
    EXPECT_EQ(u.Buffer, own.data());
  } else {
    ExFreePool(u.Buffer);
  }
}

// The exact fit stores 10 bytes without a zero and still needs 12, since the query adds one. With
// 10 bytes the text would fit but its zero would not, so the query fails.
INSTANTIATE_TEST_SUITE_P(
    Buffers, DirectStringTest,
    ::testing::Values(DirectStringCase{"Allocated", true, 0, STATUS_SUCCESS},
                      DirectStringCase{"AllocatedFromUnterminated", false, 0, STATUS_SUCCESS},
                      DirectStringCase{"CallersBuffer", true, 32, STATUS_SUCCESS},
                      DirectStringCase{"CallersBufferExactFit", false, 12, STATUS_SUCCESS},
                      DirectStringCase{"CallersBufferNoRoomForZero", true, 10,
                                       STATUS_BUFFER_TOO_SMALL}),
    [](const auto &info) { return std::string(info.param.Name); });

struct DirectBinaryCase {
  const char *Name;
  size_t Stored;
  LONG Header;  // the first LONG of the caller's buffer
  NTSTATUS Status;
  std::vector<ULONG> Expected;  // the caller's buffer after the query, as ULONGs
};

class DirectBinaryTest : public RegistryTest,
                         public ::testing::WithParamInterface<DirectBinaryCase> {};

// Data longer than a ULONG goes into a buffer whose first LONG gives its
// size: negative for the data alone, positive for length, type and data.
TEST_P(DirectBinaryTest, BufferSizeSignSelectsTheLayout) {
  const DirectBinaryCase &c = GetParam();
  std::vector<UCHAR> bytes;
  // Counting up from 0xB0 makes every byte's position recognisable: the first four read back as
  // the little-endian ULONG 0xB3B2B1B0.
  for (size_t i = 0; i < c.Stored; ++i) bytes.push_back(UCHAR(0xB0 + i));
  reg::SetBinary(kKey, "Blob", bytes);
  ULONG buffer[6];
  // The marker shows which bytes the query left alone. The size header then replaces the first
  // element, so it must be set after this loop.
  for (auto &b : buffer) b = 0xEEEEEEEE;
  buffer[0] = ULONG(c.Header);
  Table t = Table::Direct(L"Blob", buffer);
  EXPECT_EQ(Query(RTL_REGISTRY_ABSOLUTE, kKeyW, t), c.Status);
  EXPECT_EQ(std::vector<ULONG>(buffer, buffer + 6), c.Expected);
}

constexpr ULONG kE = 0xEEEEEEEE;
// Four bytes fit a ULONG, so they are stored directly and the -24 is simply overwritten. Six bytes
// end inside the second ULONG, leaving its upper half as 0xEEEE. The positive layout needs 4 for
// the length, 4 for the type and 8 of data, so 16 just fits and 12 fails. In both failing cases
// the header must survive unchanged.
INSTANTIATE_TEST_SUITE_P(
    Layouts, DirectBinaryTest,
    ::testing::Values(
        DirectBinaryCase{"FourBytesGoStraightIn", 4, -24, STATUS_SUCCESS,
                         {0xB3B2B1B0, kE, kE, kE, kE, kE}},
        DirectBinaryCase{"NegativeDataOnly", 8, -8, STATUS_SUCCESS,
                         {0xB3B2B1B0, 0xB7B6B5B4, kE, kE, kE, kE}},
        DirectBinaryCase{"NegativeRoomToSpare", 6, -24, STATUS_SUCCESS,
                         {0xB3B2B1B0, 0xEEEEB5B4, kE, kE, kE, kE}},
        DirectBinaryCase{"NegativeTooSmall", 8, -6, STATUS_BUFFER_TOO_SMALL,
                         {ULONG(-6), kE, kE, kE, kE, kE}},
        DirectBinaryCase{"PositiveLengthTypeData", 8, 16, STATUS_SUCCESS,
                         {8, REG_BINARY, 0xB3B2B1B0, 0xB7B6B5B4, kE, kE}},
        DirectBinaryCase{"PositiveTooSmall", 8, 12, STATUS_BUFFER_TOO_SMALL,
                         {12, kE, kE, kE, kE, kE}}),
    [](const auto &info) { return std::string(info.param.Name); });

// ---- Relative roots ----------------------------------------------------------------------------

TEST_F(RegistryTest, ServicesRootIsTheServicesKey) {
  reg::SetDword(reg::ServicesKey() + "\\testdrv\\Parameters", "Rate", 60);
  ULONG rate = 0;
  Table t = Table::Direct(L"Rate", &rate);
  EXPECT_EQ(Query(RTL_REGISTRY_SERVICES, L"testdrv\\Parameters", t), STATUS_SUCCESS);
  EXPECT_EQ(rate, 60u);
  EXPECT_EQ(Query(RTL_REGISTRY_SERVICES, L"otherdrv\\Parameters", t),
            STATUS_OBJECT_NAME_NOT_FOUND);
}

struct UserCase {
  const char *Name;
  const char *Sid;
  bool HiveLoaded;
  ULONG Expected;
  const char *KeyRead;
};

class UserRootTest : public RegistryTest, public ::testing::WithParamInterface<UserCase> {};

// The hives hold different numbers, so the result names the one that was read: 2 for the caller's
// own, 1 for the default, and 3 if another user's hive were wrongly chosen.
TEST_P(UserRootTest, UserRootIsTheCallersHiveOrDefault) {
  const UserCase &c = GetParam();
  reg::SetDword(reg::UserHive(".Default") + "\\Software\\Tactra", "Speed", 1);
  if (c.HiveLoaded) reg::SetDword(reg::UserHive(c.Sid) + "\\Software\\Tactra", "Speed", 2);
  reg::SetDword(reg::UserHive("S-1-5-21-9999") + "\\Software\\Tactra", "Speed", 3);  // another user
  PEPROCESS process = ntsim::CreateProcess("client.exe", c.Sid);
  // Cleared after the setup, so the one entry expected below is the query's own.
  reg::ClearAccessLog();
  ULONG speed = 0;
  {
    // The query must run inside this scope, because the current process's SID selects the hive.
    ntsim::ScopedProcess as(process);
    Table t = Table::Direct(L"Speed", &speed);
    EXPECT_EQ(Query(RTL_REGISTRY_USER, L"Software\\Tactra", t), STATUS_SUCCESS);
  }
  EXPECT_EQ(speed, c.Expected);
  auto log = reg::AccessLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].Key, std::string("\\Registry\\User\\") + c.KeyRead + "\\Software\\Tactra");
  EXPECT_EQ(log[0].Value, "Speed");
  // The log names the calling user even when the default hive was read. The thread is compared
  // after the scope has ended, so switching process must not change the current thread.
  EXPECT_EQ(log[0].User, c.Sid);
  EXPECT_EQ(log[0].Thread, ntsim::ThreadId(ntsim::CurrentThread()));
  EXPECT_TRUE(log[0].Kernel);
}

INSTANTIATE_TEST_SUITE_P(
    Hives, UserRootTest,
    ::testing::Values(UserCase{"OwnHive", "S-1-5-21-1000", true, 2, "S-1-5-21-1000"},
                      UserCase{"NoHiveFallsBackToDefault", "S-1-5-21-1000", false, 1, ".Default"}),
    [](const auto &info) { return std::string(info.param.Name); });

// ---- Failures and levels -------------------------------------------------------------------------

struct FailureCase {
  const char *Name;
  const char *FailingValue;  // "" for every value of the key
  ULONG FirstAfter, SecondAfter;
};

class ReadFailureTest : public RegistryTest, public ::testing::WithParamInterface<FailureCase> {};

// Entries are read in order and the first failure stops the query. Failing "Second" leaves the 1
// already stored in `first`, while failing the whole key leaves both variables at 0. The case list
// spells the name "second", so injection has to match without regard to case.
TEST_P(ReadFailureTest, InjectedReadFailureEndsTheQueryWithItsStatus) {
  const FailureCase &c = GetParam();
  reg::SetDword(kKey, "First", 1);
  reg::SetDword(kKey, "Second", 2);
  reg::InjectReadFailure(kKey, c.FailingValue, STATUS_INSUFFICIENT_RESOURCES);
  ULONG first = 0, second = 0;
  Table t = Table::Direct(L"First", &first);
  t.Then(L"Second", &second);
  EXPECT_EQ(Query(RTL_REGISTRY_ABSOLUTE, kKeyW, t), STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(first, c.FirstAfter);
  EXPECT_EQ(second, c.SecondAfter);
}

INSTANTIATE_TEST_SUITE_P(Targets, ReadFailureTest,
                         ::testing::Values(FailureCase{"OneValue", "second", 1, 0},
                                           FailureCase{"WholeKey", "", 0, 0}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(RegistryTest, QueryAbovePassiveLevelIsReported) {
  reg::SetDword(kKey, "Rate", 40);
  ULONG rate = 0;
  Table t = Table::Direct(L"Rate", &rate);
  KIRQL old;
  // APC_LEVEL is the lowest level above passive, so it is the tightest test of the rule. The
  // query's status is ignored because the recorded violation is what counts, and the level is
  // lowered again before that is checked.
  KeRaiseIrql(APC_LEVEL, &old);
  Query(RTL_REGISTRY_ABSOLUTE, kKeyW, t);
  KeLowerIrql(old);
  ExpectViolation(ntsim::rule::kPassiveOnly);
}

}  // namespace
