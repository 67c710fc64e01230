// The library's life in a program: its exports as the loader numbers them,
// the driver opened at load on either family (or not, for a missing driver
// or one of another interface version, with nothing left open), opened
// again later, by two threads at once, and closed at unload, also with
// pads still held.
#include <gmock/gmock.h>

#include "fake_control.h"
#include "tacto9x.h"
#include "touchpad_fixture.h"

namespace tptest {
namespace {

const std::vector<std::string> kExports = {
#define TOUCHPAD_NAME(name) #name,
    TOUCHPAD_EXPORT_LIST(TOUCHPAD_NAME)
#undef TOUCHPAD_NAME
};

LPCSTR Ordinal(ULONG_PTR n) { return reinterpret_cast<LPCSTR>(n); }

// The library's first request of each kind on either family: the NT code,
// or the 9x service number.
struct Family {
  const char *Name;
  win32sim::Version Version;
  const char *Path;
  DWORD Access;
  DWORD Flags;
};
const Family kNt{"Nt", win32sim::kWindows2000, "\\\\.\\TACTRA", GENERIC_READ | GENERIC_WRITE, 0};
const Family k9x{"Win9x", win32sim::kWindows98, "\\\\.\\TACTO.VXD", GENERIC_READ,
                 FILE_ATTRIBUTE_NORMAL};

std::vector<win32sim::FileOpen> OpensOf(PEPROCESS process, const char *path) {
  std::vector<win32sim::FileOpen> out;
  for (auto &open : win32sim::FileOpens(process))
    if (open.Name == path) out.push_back(open);
  return out;
}

BOOL WINAPI CountCall(const DeviceEnumRecord *, DWORD data) {
  ++*reinterpret_cast<int *>(data);
  return TRUE;
}

class LifecycleTest : public TouchpadTest {};

TEST_F(LifecycleTest, ExportsAreNumberedInTheAsciiOrderOfTheirNames) {
  EXPECT_EQ(win32sim::ExportTable("touchpad.dll"), kExports);
  ASSERT_EQ(kExports.size(), 60u);
  PEPROCESS p = Client();
  Library lib(p);
  ASSERT_TRUE(lib.Loaded());
  ntsim::ScopedProcess as(p);
  for (size_t i = 0; i < kExports.size(); ++i) {
    FARPROC byName = GetProcAddress(lib.Module(), kExports[i].c_str());
    ASSERT_NE(byName, nullptr) << kExports[i];
    EXPECT_EQ(GetProcAddress(lib.Module(), Ordinal(i + 1)), byName) << "ordinal " << i + 1;
  }
  EXPECT_EQ(GetProcAddress(lib.Module(), Ordinal(61)), nullptr);
}

// ---- Opening at load -------------------------------------------------------------------------

class FamilyTest : public LifecycleTest, public ::testing::WithParamInterface<Family> {};

TEST_P(FamilyTest, LoadOpensTheFamilysDeviceAndAsksTheVersionThenTheTable) {
  const Family &f = GetParam();
  testsupport::DriverSpy spy;
  PEPROCESS p = Client(f.Version);
  Library lib(p);
  ASSERT_TRUE(lib.Loaded());
  EXPECT_TRUE(lib.IsDriverPresent());
  auto opens = OpensOf(p, f.Path);
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].Access, f.Access);
  EXPECT_EQ(opens[0].Share, DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE));
  EXPECT_EQ(opens[0].Disposition, DWORD(OPEN_EXISTING));
  EXPECT_EQ(opens[0].Flags, f.Flags);
  EXPECT_EQ(win32sim::FileOpens(p).size(), 1u) << "nothing else is opened";
  // Either way the driver gets the control codes; on 9x they pass the 9x device.
  ASSERT_EQ(spy.All().size(), 2u);
  EXPECT_EQ(spy.All()[0].Code, IOCTL_PAD_GET_VERSION);
  EXPECT_EQ(spy.All()[1].Code, IOCTL_PAD_GET_DEVICE_INFO);
  if (f.Version.PlatformId != VER_PLATFORM_WIN32_NT) {
    std::vector<DWORD> services;
    for (auto &c : tacto9x::Calls())
      if (c.Caller == p) services.push_back(c.Service);
    EXPECT_THAT(services, ::testing::ElementsAre(1u, 2u));
  }

  // Opened, it opens nothing again.
  spy.Clear();
  {
    ntsim::ScopedProcess as(p);
    EXPECT_EQ(lib.InitTouchpadAPI(), TRUE);
  }
  EXPECT_TRUE(spy.All().empty());
  EXPECT_EQ(OpensOf(p, f.Path).size(), 1u);

  size_t held = ntsim::HandleCount(p);
  EXPECT_TRUE(lib.Free());
  EXPECT_LT(ntsim::HandleCount(p), held) << "unload closes the device";
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyTest, ::testing::Values(kNt, k9x),
                         [](const auto &info) { return std::string(info.param.Name); });

// A driver that is not there or not the one the library speaks to: the
// load succeeds, the open fails, and nothing stays open.
struct OpenCase {
  const char *Name;
  bool Fake;  // a control device of the test's, else no driver at all
  testsupport::FakeControlScript Script;
  bool Opens;
};

class OpenTest : public LifecycleTest,
                 public ::testing::WithParamInterface<std::tuple<Family, OpenCase>> {
 public:
  OpenTest() { options_.LoadPadfilter = false; }
};

TEST_P(OpenTest, OnlyVersionTwoZeroWithATableOpens) {
  const auto &[f, c] = GetParam();
  if (c.Fake) testsupport::LoadFakeControl(c.Script);
  PEPROCESS p = Client(f.Version);
  size_t before = ntsim::HandleCount(p);
  Library lib(p);
  ASSERT_TRUE(lib.Loaded()) << "the library loads either way";
  ntsim::ScopedProcess as(p);
  EXPECT_EQ(lib.IsDriverPresent(), c.Opens ? TRUE : FALSE);
  if (c.Opens) {
    EXPECT_GT(ntsim::HandleCount(p), before);
    return;
  }
  EXPECT_EQ(ntsim::HandleCount(p), before) << "the device is closed again";
  // Every export says so.
  int calls = 0;
  EXPECT_EQ(lib.EnumDevices(CountCall, DWORD(reinterpret_cast<ULONG_PTR>(&calls))), 0);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(lib.GetActiveDevice(), DEVICEID_NONE);
  EXPECT_EQ(lib.GetDeviceType(DEVICEID_FIRST_TOUCHPAD), DWORD(DEVTYPE_NONE));
  EXPECT_EQ(lib.GetPad(DEVICEID_FIRST_TOUCHPAD), nullptr);
  // And it tries again when asked.
  EXPECT_EQ(lib.InitTouchpadAPI(), FALSE);
  EXPECT_EQ(ntsim::HandleCount(p), before);
}

testsupport::FakeControlScript Answer(UCHAR major, UCHAR minor) {
  testsupport::FakeControlScript s;
  s.Major = major;
  s.Minor = minor;
  return s;
}

// Version 2.0 in an answer cut short: only its major byte arrives.
testsupport::FakeControlScript Short() {
  testsupport::FakeControlScript s = Answer(2, 0);
  s.VersionBytes = 1;
  return s;
}

testsupport::FakeControlScript Failing(bool version, bool table) {
  testsupport::FakeControlScript s;
  s.VersionFails = version;
  s.DeviceInfoFails = table;
  return s;
}

const OpenCase kOpenCases[] = {
    {"NoDriver", false, {}, false},
    {"Version20", true, Answer(2, 0), true},
    {"Version21", true, Answer(2, 1), false},
    {"Version10", true, Answer(1, 0), false},
    {"Version30", true, Answer(3, 0), false},
    {"VersionCutShort", true, Short(), false},
    {"VersionFails", true, Failing(true, false), false},
    {"TableFails", true, Failing(false, true), false},
};

INSTANTIATE_TEST_SUITE_P(Drivers, OpenTest,
                         ::testing::Combine(::testing::Values(kNt, k9x),
                                            ::testing::ValuesIn(kOpenCases)),
                         [](const auto &info) {
                           return std::string(std::get<0>(info.param).Name) +
                                  std::get<1>(info.param).Name;
                         });

// ---- Opening later, and from two threads at once -----------------------------------------------

TEST_F(LifecycleTest, ADriverThatCouldNotBeOpenedAtLoadOpensLater) {
  PEPROCESS p = Client();
  win32sim::FailOpen(p, "\\\\.\\TACTRA", 1);
  Library lib(p);
  ntsim::ScopedProcess as(p);
  EXPECT_FALSE(lib.IsDriverPresent());
  EXPECT_TRUE(lib.InitTouchpadAPI());
  EXPECT_TRUE(lib.IsDriverPresent());
  EXPECT_EQ(lib.GetActiveDevice(), DeviceId(0x00020000));
}

TEST_F(LifecycleTest, TwoThreadsOpeningAtOnceMakeOneDriverLink) {
  PEPROCESS p = Client();
  win32sim::FailOpen(p, "\\\\.\\TACTRA", 1);
  Library lib(p);
  ASSERT_FALSE(lib.IsDriverPresent());
  testsupport::DriverSpy spy;
  // The first thread's version request waits at the driver's door, so the
  // second comes while the first is half way.
  spy.HoldNext([](const auto &s) { return s.Code == IOCTL_PAD_GET_VERSION; });
  BOOL first = -1, second = -1;
  PETHREAD a = Thread(p, [&] { first = lib.InitTouchpadAPI(); }, "first");
  ASSERT_TRUE(RunUntil([&] { return spy.Holding(); }));
  PETHREAD b = Thread(p, [&] { second = lib.InitTouchpadAPI(); }, "second");
  ntsim::RunUntilIdle();
  EXPECT_FALSE(Ended(b)) << "the second waits for the first";
  spy.Release();
  ASSERT_TRUE(RunUntil([&] { return Ended(a) && Ended(b); }));
  EXPECT_EQ(first, TRUE);
  EXPECT_EQ(second, TRUE);
  EXPECT_EQ(OpensOf(p, "\\\\.\\TACTRA").size(), 2u) << "the one that failed at load, and one";
  EXPECT_EQ(Requests(spy, IOCTL_PAD_GET_VERSION), 1u);
  size_t held = ntsim::HandleCount(p);
  lib.Free();
  EXPECT_EQ(ntsim::HandleCount(p), held - 1) << "one driver handle, closed at unload";
}

// ---- Unloading -------------------------------------------------------------------------------

TEST_F(LifecycleTest, UnloadWithPadsStillHeldClosesTheDriverAndForgetsThePads) {
  ASSERT_TRUE(Plug(SLOT_USB1, Kind::Pad));
  PEPROCESS p = Client();
  size_t before = ntsim::HandleCount(p);
  HPAD kept = nullptr;
  {
    Library lib(p);
    ntsim::ScopedProcess as(p);
    kept = lib.GetPad(DEVICEID_FIRST_TOUCHPAD);
    ASSERT_NE(kept, nullptr);
    HPAD another = lib.GetPad(0x00040005);
    ASSERT_NE(another, nullptr);
    KeptAtUnload(kept);
    KeptAtUnload(another);
  }
  // The driver's handle goes; each pad, never destroyed, keeps its own event.
  EXPECT_EQ(ntsim::HandleCount(p), before + 2);

  // Loaded again, the library knows nothing of them.
  Library again(p);
  testsupport::DriverSpy spy;
  ntsim::ScopedProcess as(p);
  EXPECT_EQ(again.ReleasePad(kept), FALSE);
  EXPECT_EQ(again.GetRotation(kept), 0);
  EXPECT_TRUE(spy.All().empty());
  HPAD fresh = again.GetPad(DEVICEID_FIRST_TOUCHPAD);
  EXPECT_NE(fresh, nullptr);
  EXPECT_TRUE(again.ReleasePad(fresh));
}

// A program that ends with the library loaded and a pad held: its end
// reaches the library's entry point, which closes the driver on the way out.
TEST_F(LifecycleTest, AProgramEndingWithTheLibraryLoadedClosesTheDriver) {
  ASSERT_TRUE(Plug(SLOT_USB1, Kind::Pad));
  PEPROCESS p = Client();
  HPAD kept = nullptr;
  win32sim::StartMain(p, [&kept] {
    HMODULE library = LoadLibraryA("touchpad.dll");
    auto getPad = reinterpret_cast<decltype(&::GetPad)>(GetProcAddress(library, "GetPad"));
    kept = getPad ? getPad(DEVICEID_FIRST_TOUCHPAD) : nullptr;
    return kept ? 0 : 1;
  });
  ASSERT_TRUE(RunUntil([&] { return win32sim::ProcessEnded(p); }));
  EXPECT_EQ(win32sim::ProcessExitCode(p), 0u);
  KeptAtUnload(kept);
}

}  // namespace
}  // namespace tptest
