// Pads: handles for devices, their release and retargeting; every export
// given a handle that is not a live pad of its own library; and a pad in
// use on one thread while another releases it.
#include <gmock/gmock.h>

#include <functional>

#include "control_client.h"
#include "desktopsim.h"
#include "touchpad_fixture.h"

namespace tptest {
namespace {

using testsupport::DriverSpy;
using testsupport::ControlClient;

class PadsTest : public TouchpadTest {
 protected:
  void SetUp() override {
    TouchpadTest::SetUp();
    client_ = Client();
    lib_ = std::make_unique<Library>(client_);
  }
  void TearDown() override {
    lib_.reset();
    TouchpadTest::TearDown();
  }
  Library &Lib() { return *lib_; }

  PEPROCESS client_ = nullptr;
  std::unique_ptr<Library> lib_;
};

// ---- Getting, releasing, selecting -------------------------------------------------------------

TEST_F(PadsTest, EachGetPadMakesANewPadForAPresentDevice) {
  ASSERT_TRUE(Plug(5, Kind::Pad, PAD_MODEL_ROVERHERON, 0x0505));
  ASSERT_TRUE(Plug(7, Kind::Pad, PAD_MODEL_CALMHERON, 0x0507));
  ASSERT_TRUE(Plug(2, Kind::Mouse));
  ntsim::ScopedProcess as(client_);
  struct Case {
    const char *Name;
    DeviceId Asked;
    DWORD Firmware;  // of the device the pad addresses; 0: no pad
  };
  for (const Case &c : {Case{"first touchpad", DEVICEID_FIRST_TOUCHPAD, 0x0505},
                        Case{"by id", 0x00040007, 0x0507},
                        Case{"by slot alone", 0x00000007, 0x0507},
                        Case{"a mouse", 0x00010002, 0},
                        Case{"an empty slot", 0x00040006, 0},
                        Case{"no slot", 0x0000000D, 0},
                        Case{"none", DEVICEID_NONE, 0}}) {
    SCOPED_TRACE(c.Name);
    DriverSpy spy;
    HPAD pad = Lib().GetPad(c.Asked);
    if (c.Asked == 0x00010002) {
      ASSERT_NE(pad, nullptr) << "a mouse has pads too";
      EXPECT_EQ(Lib().GetPadType(pad), DWORD(DEVTYPE_MOUSE));
      EXPECT_TRUE(Lib().ReleasePad(pad));
      continue;
    }
    if (c.Firmware == 0) {
      EXPECT_EQ(pad, nullptr);
      continue;
    }
    ASSERT_NE(pad, nullptr);
    if (c.Asked != DEVICEID_FIRST_TOUCHPAD) {
      EXPECT_EQ(Requests(spy, IOCTL_PAD_GET_SETTINGS), 1u) << "resolved once";
    }
    EXPECT_EQ(Lib().GetFirmwareRev(pad), c.Firmware);
    HPAD other = Lib().GetPad(c.Asked);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, pad) << "a pad of its own";
    EXPECT_EQ(Lib().GetFirmwareRev(other), c.Firmware);
    EXPECT_TRUE(Lib().ReleasePad(pad));
    EXPECT_FALSE(Lib().ReleasePad(pad)) << "released once";
    EXPECT_EQ(Lib().GetFirmwareRev(other), c.Firmware) << "the other lives on";
    EXPECT_TRUE(Lib().ReleasePad(other));
  }
}

TEST_F(PadsTest, SelectDeviceMovesThePadOnlyToAPresentDevice) {
  ASSERT_TRUE(Plug(1, Kind::Pad, PAD_MODEL_SIMPLEHERON, 0x0501));
  ASSERT_TRUE(Plug(6, Kind::Pad, PAD_MODEL_ROVERHERON, 0x0506));
  ntsim::ScopedProcess as(client_);
  HPAD pad = Lib().GetPad(0x00040006);
  ASSERT_NE(pad, nullptr);
  struct Case {
    const char *Name;
    DeviceId Asked;
    DeviceId Result;
    DWORD Firmware;  // the pad's device afterwards
  };
  for (const Case &c : {Case{"an empty slot", 0x00040009, DEVICEID_NONE, 0x0506},
                        Case{"no slot", 0x0000000E, DEVICEID_NONE, 0x0506},
                        Case{"another pad", 0x00010001, 0x00010001, 0x0501},
                        // The id is taken as it is: its bus class is not filled in.
                        Case{"by slot alone", 0x00000006, 0x00000006, 0x0506},
                        Case{"first touchpad", DEVICEID_FIRST_TOUCHPAD, 0x00010001, 0x0501},
                        Case{"none", DEVICEID_NONE, DEVICEID_NONE, 0x0501}}) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Lib().SelectDevice(pad, c.Asked), c.Result);
    EXPECT_EQ(Lib().GetFirmwareRev(pad), c.Firmware);
  }
  int notAPad = 0;
  EXPECT_EQ(Lib().SelectDevice(reinterpret_cast<HPAD>(&notAPad), 0x00010001), DEVICEID_NONE);
  EXPECT_TRUE(Lib().ReleasePad(pad));
}

// The device may go while SelectDevice makes sure of it: the pad then
// keeps its old one.
TEST_F(PadsTest, ADeviceGoneWhileSelectingLeavesThePadWhereItWas) {
  ASSERT_TRUE(Plug(3, Kind::Pad, PAD_MODEL_STRONGHERON, 0x0503));
  ASSERT_TRUE(Plug(10, Kind::Pad, PAD_MODEL_ROVERHERON, 0x0510));
  HPAD pad = nullptr;
  {
    ntsim::ScopedProcess as(client_);
    pad = Lib().GetPad(0x00010003);
  }
  ASSERT_NE(pad, nullptr);
  DriverSpy spy;
  spy.HoldNext([count = 0](const DriverSpy::Seen &s) mutable {
    return s.Code == IOCTL_PAD_GET_SETTINGS && s.Word0 == 10 && ++count == 2;
  });
  DeviceId result = 0;
  PETHREAD caller = Thread(client_, [&] { result = Lib().SelectDevice(pad, 0x0004000A); });
  ASSERT_TRUE(RunUntil([&] { return spy.Holding(); }));
  Remove(10);
  spy.Release();
  ASSERT_TRUE(RunUntil([&] { return Ended(caller); }));
  EXPECT_EQ(result, DEVICEID_NONE);
  ntsim::ScopedProcess as(client_);
  EXPECT_EQ(Lib().GetFirmwareRev(pad), 0x0503u);
  EXPECT_TRUE(Lib().ReleasePad(pad));
}

// ---- Handles that are not live pads of this library --------------------------------------------

void WINAPI NoFeed(HPAD, const FeedRecord *, DWORD) {}

// Every export that takes a pad, with the value it answers for a handle
// that is not one.
struct PadCall {
  const char *Name;
  std::function<DWORD(Library &, HPAD)> Call;
  DWORD Failure;
};

std::vector<PadCall> EveryPadExport(HWND window) {
  return {
      {"CreateCallback", [](Library &l, HPAD p) { return DWORD(l.CreateCallback(p, NoFeed, FEED_RAW, 0)); }, 0},
      {"CreateFeed", [window](Library &l, HPAD p) { return DWORD(l.CreateFeed(p, window, WM_APP, FEED_RAW)); }, 0},
      {"CreateNotify", [](Library &l, HPAD p) { return DWORD(l.CreateNotify(p, 1, 2)); }, 0},
      {"DestroyFeed", [](Library &l, HPAD p) { return DWORD(l.DestroyFeed(p)); }, 0},
      {"DestroyNotify", [](Library &l, HPAD p) { return DWORD(l.DestroyNotify(p)); }, 0},
      {"EnableWindowsCursor", [](Library &l, HPAD p) { return DWORD(l.EnableWindowsCursor(p, TRUE)); }, 0},
      {"GetAcceleration", [](Library &l, HPAD p) { return DWORD(l.GetAcceleration(p)); }, 0},
      {"GetData", [](Library &l, HPAD p) {
         BYTE buffer[28];
         DWORD size = sizeof buffer;
         return DWORD(l.GetData(p, buffer, &size));
       }, 0},
      {"GetDoubleTapDuration", [](Library &l, HPAD p) { return l.GetDoubleTapDuration(p); }, 0},
      {"GetEdgeMaxX", [](Library &l, HPAD p) { return DWORD(l.GetEdgeMaxX(p)); }, 0},
      {"GetEdgeMaxY", [](Library &l, HPAD p) { return DWORD(l.GetEdgeMaxY(p)); }, 0},
      {"GetEdgeMinX", [](Library &l, HPAD p) { return DWORD(l.GetEdgeMinX(p)); }, 0},
      {"GetEdgeMinY", [](Library &l, HPAD p) { return DWORD(l.GetEdgeMinY(p)); }, 0},
      {"GetFirmwareRev", [](Library &l, HPAD p) { return l.GetFirmwareRev(p); }, 0},
      {"GetMaxX", [](Library &l, HPAD p) { return DWORD(l.GetMaxX(p)); }, 0},
      {"GetMaxY", [](Library &l, HPAD p) { return DWORD(l.GetMaxY(p)); }, 0},
      {"GetMinX", [](Library &l, HPAD p) { return DWORD(l.GetMinX(p)); }, 0},
      {"GetMinY", [](Library &l, HPAD p) { return DWORD(l.GetMinY(p)); }, 0},
      {"GetPadMaxX", [](Library &l, HPAD p) { return DWORD(l.GetPadMaxX(p)); }, 0},
      {"GetPadMaxY", [](Library &l, HPAD p) { return DWORD(l.GetPadMaxY(p)); }, 0},
      {"GetPadMinX", [](Library &l, HPAD p) { return DWORD(l.GetPadMinX(p)); }, 0},
      {"GetPadMinY", [](Library &l, HPAD p) { return DWORD(l.GetPadMinY(p)); }, 0},
      {"GetPadType", [](Library &l, HPAD p) { return l.GetPadType(p); }, 0},
      {"GetPressureMax", [](Library &l, HPAD p) { return DWORD(l.GetPressureMax(p)); }, 0},
      {"GetPressureTouch", [](Library &l, HPAD p) { return DWORD(l.GetPressureTouch(p)); }, 0},
      {"GetProcessedBufferSize", [](Library &l, HPAD p) { return l.GetProcessedBufferSize(p); }, 0xFFFFFFFF},
      {"GetRawBufferSize", [](Library &l, HPAD p) { return l.GetRawBufferSize(p); }, 0xFFFFFFFF},
      {"GetRotation", [](Library &l, HPAD p) { return DWORD(l.GetRotation(p)); }, 0},
      {"GetSampleRate", [](Library &l, HPAD p) { return DWORD(l.GetSampleRate(p)); }, 0},
      {"GetScrollLines", [](Library &l, HPAD p) { return DWORD(l.GetScrollLines(p)); }, 0},
      {"GetScrollType", [](Library &l, HPAD p) { return l.GetScrollType(p); }, 0},
      {"GetSensitivity", [](Library &l, HPAD p) { return DWORD(l.GetSensitivity(p)); }, 0},
      {"GetSingleTapDuration", [](Library &l, HPAD p) { return l.GetSingleTapDuration(p); }, 0},
      {"IsDataZoomScrollEnabled", [](Library &l, HPAD p) { return DWORD(l.IsDataZoomScrollEnabled(p)); }, 0},
      {"IsDragLockEnabled", [](Library &l, HPAD p) { return DWORD(l.IsDragLockEnabled(p)); }, 0},
      {"IsDragSndEnabled", [](Library &l, HPAD p) { return DWORD(l.IsDragSndEnabled(p)); }, 0},
      {"IsExtRgnSndEnabled", [](Library &l, HPAD p) { return DWORD(l.IsExtRgnSndEnabled(p)); }, 0},
      {"IsHScrollEnabled", [](Library &l, HPAD p) { return DWORD(l.IsHScrollEnabled(p)); }, 0},
      {"IsLTapSndEnabled", [](Library &l, HPAD p) { return DWORD(l.IsLTapSndEnabled(p)); }, 0},
      {"IsPenEnabled", [](Library &l, HPAD p) { return DWORD(l.IsPenEnabled(p)); }, 0},
      {"IsRTapSndEnabled", [](Library &l, HPAD p) { return DWORD(l.IsRTapSndEnabled(p)); }, 0},
      {"IsTactoExtEnabled", [](Library &l, HPAD p) { return DWORD(l.IsTactoExtEnabled(p)); }, 0},
      {"IsTapEnabled", [](Library &l, HPAD p) { return DWORD(l.IsTapEnabled(p)); }, 0},
      {"IsTouchpad", [](Library &l, HPAD p) { return DWORD(l.IsTouchpad(p)); }, 0},
      {"IsVScrollEnabled", [](Library &l, HPAD p) { return DWORD(l.IsVScrollEnabled(p)); }, 0},
      {"IsZoomScrollEnabled", [](Library &l, HPAD p) { return DWORD(l.IsZoomScrollEnabled(p)); }, 0},
      {"ReleasePad", [](Library &l, HPAD p) { return DWORD(l.ReleasePad(p)); }, 0},
      {"SelectDevice", [](Library &l, HPAD p) { return DWORD(l.SelectDevice(p, DEVICEID_FIRST_TOUCHPAD)); }, DWORD(DEVICEID_NONE)},
      {"SetFeedResolution", [](Library &l, HPAD p) { return DWORD(l.SetFeedResolution(p, FEED_FILTER_A, TRUE)); }, 0},
      {"SetProcessedBufferSize", [](Library &l, HPAD p) { return DWORD(l.SetProcessedBufferSize(p, 5)); }, 0},
      {"SetRawBufferSize", [](Library &l, HPAD p) { return DWORD(l.SetRawBufferSize(p, 5)); }, 0},
      {"SetSampleRate", [](Library &l, HPAD p) { return l.SetSampleRate(p, 100); }, 0},
      {"StartFeed", [](Library &l, HPAD p) { return DWORD(l.StartFeed(p)); }, 0},
      {"StopFeed", [](Library &l, HPAD p) { return DWORD(l.StopFeed(p)); }, 0},
  };
}

TEST_F(PadsTest, EveryExportRefusesAHandleThatIsNotALivePadOfItsLibrary) {
  ASSERT_TRUE(Plug(5, Kind::Pad));
  auto window = std::make_unique<win32sim::TestWindow>(client_);
  auto calls = EveryPadExport(window->Handle());
  ASSERT_EQ(calls.size(), 54u) << "every export but the six that take no pad";

  // A pad of the same library loaded in another program.
  PEPROCESS other = Client(win32sim::kWindows2000, "other.exe");
  Library elsewhere(other);
  HPAD foreign = nullptr;
  {
    ntsim::ScopedProcess as(other);
    foreign = elsewhere.GetPad(0x00040005);
  }
  ASSERT_NE(foreign, nullptr);
  ntsim::ScopedProcess as(client_);
  // The live pad first: a pad made after a release may be given the
  // released one's handle again.
  HPAD live = Lib().GetPad(0x00040005);
  ASSERT_NE(live, nullptr);
  HPAD released = Lib().GetPad(0x00040005);
  ASSERT_NE(released, nullptr);
  ASSERT_TRUE(Lib().ReleasePad(released));
  int local = 0;

  struct Handle {
    const char *Name;
    HPAD Value;
  };
  for (const Handle &h : {Handle{"null", nullptr}, Handle{"never issued", reinterpret_cast<HPAD>(&local)},
                          Handle{"released", released}, Handle{"another program's", foreign}}) {
    for (const PadCall &c : calls) {
      SCOPED_TRACE(std::string(h.Name) + " " + c.Name);
      DriverSpy spy;
      EXPECT_EQ(c.Call(Lib(), h.Value), c.Failure);
      EXPECT_TRUE(spy.All().empty()) << "nothing reaches the driver";
    }
  }
  // The live pad and the other program's pad still answer.
  EXPECT_EQ(Lib().GetMaxX(live), 2047);
  EXPECT_TRUE(Lib().ReleasePad(live));
  ntsim::ScopedProcess back(other);
  EXPECT_EQ(elsewhere.GetMaxX(foreign), 2047);
  EXPECT_TRUE(elsewhere.ReleasePad(foreign));
}

// ---- A pad in use while another thread releases it ---------------------------------------------

constexpr UINT kRelease = WM_APP + 1;
constexpr UINT kPing = WM_APP + 2;

struct InUse {
  Library *Lib;
  HPAD Pad;
  bool Asking = false;
  WORD Rotation = 0xFFFF;
  std::vector<std::string> *Order;
};

// An enumeration's callback that uses the pad, as a client might.
BOOL WINAPI UseThePad(const DeviceEnumRecord *, DWORD userData) {
  auto *u = reinterpret_cast<InUse *>(ULONG_PTR(userData));
  u->Asking = true;
  u->Rotation = u->Lib->GetRotation(u->Pad);
  u->Order->push_back("query answered");
  return FALSE;
}

// The pad stays whole until the call that uses it has ended, and the
// releasing thread handles what is sent to its windows while it waits.
TEST_F(PadsTest, ReleaseWaitsForACallOnAnotherThreadAndStillHandlesSentMessages) {
  ASSERT_TRUE(Plug(5, Kind::Pad));
  HPAD pad = nullptr;
  {
    ntsim::ScopedProcess as(client_);
    pad = Lib().GetPad(0x00040005);
  }
  ASSERT_NE(pad, nullptr);
  std::vector<std::string> order;
  InUse use{&Lib(), pad, false, 0xFFFF, &order};

  // The releasing thread owns a window.
  win32sim::TestWindow window(client_);
  BOOL released = -1;
  window.On(kRelease, [&](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
    released = Lib().ReleasePad(pad);
    order.push_back("released");
    return 0;
  });
  window.On(kPing, [&](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
    order.push_back("ping handled");
    return 7;
  });

  DriverSpy spy;
  spy.HoldNext([&use](const DriverSpy::Seen &s) {
    return use.Asking && s.Code == IOCTL_PAD_GET_SETTINGS;
  });
  PETHREAD user = Thread(client_, [&] { Lib().EnumDevices(UseThePad, DWORD(ULONG_PTR(&use))); }, "user");
  ASSERT_TRUE(RunUntil([&] { return spy.Holding(); }));

  ASSERT_TRUE(PostMessageA(window.Handle(), kRelease, 0, 0));
  ntsim::RunUntilIdle();
  EXPECT_EQ(released, -1) << "the release waits for the query";

  LRESULT pinged = 0;
  PETHREAD sender = Thread(client_, [&] { pinged = SendMessageA(window.Handle(), kPing, 0, 0); }, "sender");
  ASSERT_TRUE(RunUntil([&] { return Ended(sender); }));
  EXPECT_EQ(pinged, 7);
  EXPECT_EQ(released, -1);

  spy.Release();
  ASSERT_TRUE(RunUntil([&] { return Ended(user) && released != -1; }));
  EXPECT_EQ(released, TRUE);
  EXPECT_NE(use.Rotation, 0xFFFF);
  EXPECT_THAT(order, ::testing::ElementsAre("ping handled", "query answered", "released"));
  ntsim::ScopedProcess as(client_);
  EXPECT_EQ(Lib().GetRotation(pad), 0);
}

// A thread that runs through queries and feed settings of its pad, giving
// the processor up after each, while another thread releases the pad with
// the k-th of the user's requests held at the driver's door, for every k:
// the call under way finishes on a whole pad, every later one is refused
// (its handle is no pad any more, also once the pad is freed), and the pad
// goes only after the call under way has ended.
TEST_F(PadsTest, AReleaseDuringAnotherThreadsCallsWaitsForTheCallUnderWay) {
  ASSERT_TRUE(Plug(5, Kind::Pad, PAD_MODEL_ROVERHERON, 0x0505));
  struct Call {
    const char *Name;
    int Requests;  // that the call sends to the driver
    std::function<DWORD(Library &, HPAD)> Do;
    DWORD Failure;
  };
  const std::vector<Call> calls = {
      {"GetRotation", 1, [](Library &l, HPAD p) { return DWORD(l.GetRotation(p)); }, 0},
      {"GetRawBufferSize", 0, [](Library &l, HPAD p) { return l.GetRawBufferSize(p); }, 0xFFFFFFFF},
      {"GetFirmwareRev", 1, [](Library &l, HPAD p) { return l.GetFirmwareRev(p); }, 0},
      {"SetRawBufferSize", 0, [](Library &l, HPAD p) { return DWORD(l.SetRawBufferSize(p, 7)); }, 0},
      {"GetPadType", 1, [](Library &l, HPAD p) { return l.GetPadType(p); }, 0},
      {"SelectDevice", 2, [](Library &l, HPAD p) { return DWORD(l.SelectDevice(p, 0x00040005)); },
       DWORD(DEVICEID_NONE)},
      {"IsTapEnabled", 1, [](Library &l, HPAD p) { return DWORD(l.IsTapEnabled(p)); }, 0},
      {"GetProcessedBufferSize", 0, [](Library &l, HPAD p) { return l.GetProcessedBufferSize(p); },
       0xFFFFFFFF},
      {"GetMaxX", 0, [](Library &l, HPAD p) { return DWORD(l.GetMaxX(p)); }, 0},
  };
  // What each call answers on a live pad.
  std::vector<DWORD> live;
  {
    ntsim::ScopedProcess as(client_);
    HPAD pad = Lib().GetPad(0x00040005);
    ASSERT_NE(pad, nullptr);
    for (const Call &c : calls) live.push_back(c.Do(Lib(), pad));
    EXPECT_TRUE(Lib().ReleasePad(pad));
  }
  EXPECT_EQ(live[2], 0x0505u);
  EXPECT_EQ(live[5], DWORD(0x00040005));

  int total = 0;
  for (const Call &c : calls) total += c.Requests;
  for (int held = 1; held <= total; ++held) {
    SCOPED_TRACE("request " + std::to_string(held) + " held");
    // The call that sends the held request.
    size_t heldCall = 0;
    for (int sent = 0; heldCall < calls.size(); ++heldCall)
      if ((sent += calls[heldCall].Requests) >= held) break;

    HPAD pad = nullptr, other = nullptr;
    {
      ntsim::ScopedProcess as(client_);
      pad = Lib().GetPad(0x00040005);
      other = Lib().GetPad(0x00040005);
    }
    ASSERT_NE(pad, nullptr);
    ASSERT_NE(other, nullptr);
    std::vector<std::string> order;
    std::vector<DWORD> answers;
    DriverSpy spy;
    PETHREAD user = nullptr;
    spy.HoldNext([&user, held, n = 0](const DriverSpy::Seen &s) mutable {
      return s.Thread == user && ++n == held;
    });
    user = Thread(client_, [&] {
      for (const Call &c : calls) {
        answers.push_back(c.Do(Lib(), pad));
        order.push_back(c.Name);
        Sleep(1);
      }
    }, "user");
    ASSERT_TRUE(RunUntil([&] { return spy.Holding(); }));
    BOOL released = -1;
    PETHREAD releaser = Thread(client_, [&] {
      released = Lib().ReleasePad(pad);
      order.push_back("released");
    }, "releaser");
    ntsim::RunUntilIdle();
    EXPECT_EQ(released, -1) << "the release waits for " << calls[heldCall].Name;
    // The registry is free meanwhile: another pad answers and goes. (A
    // request would wait: the driver's handle takes one at a time.)
    DWORD bystanderMax = 0;
    PETHREAD bystander = Thread(client_, [&] {
      HPAD mine = other;
      bystanderMax = Lib().GetMaxX(mine);
      if (!Lib().ReleasePad(mine)) bystanderMax = 0;
    }, "bystander");
    ntsim::RunUntilIdle();
    EXPECT_TRUE(Ended(bystander));
    EXPECT_EQ(bystanderMax, 2047u);
    spy.Release();
    ASSERT_TRUE(RunUntil([&] { return Ended(user) && Ended(releaser); }));
    EXPECT_EQ(released, TRUE);
    ASSERT_EQ(answers.size(), calls.size());
    for (size_t k = 0; k < calls.size(); ++k)
      EXPECT_EQ(answers[k], k <= heldCall ? live[k] : calls[k].Failure) << calls[k].Name;
    auto at = std::find(order.begin(), order.end(), "released");
    ASSERT_NE(at, order.end());
    EXPECT_GT(at - order.begin(), std::ptrdiff_t(heldCall)) << "released before its call ended";
  }
}

// ---- Pads with a feed ----------------------------------------------------------------------

void Touch(padport::Port *port, padport::Device *device) {
  padport::Packet p;
  p.X = 1000;
  p.Y = 700;
  p.Z = 40;
  port->Send(device, p);
  ntsim::RunUntilIdle();
}

// What a feed's callback did with its own pad on the feed's thread.
struct InCallback {
  Library *Lib = nullptr;
  int Records = 0;
  DWORD Thread = 0;
  DWORD Firmware = 0xDEAD;
  DWORD RawLimit = 0xDEAD;
};

void WINAPI AskOwnPad(HPAD pad, const FeedRecord *, DWORD userData) {
  auto *c = reinterpret_cast<InCallback *>(ULONG_PTR(userData));
  if (c->Records++ != 0) return;
  c->Thread = GetCurrentThreadId();
  c->Firmware = c->Lib->GetFirmwareRev(pad);
  c->RawLimit = c->Lib->GetRawBufferSize(pad);
}

// A callback asks its pad for the firmware, and while that request is at
// the driver another thread releases the pad. The release waits for the
// callback's call, then destroys the pad with its feed on its own thread:
// the callback's next call is refused, and the feed's threads, the
// callback's among them, end without waiting on themselves.
TEST_F(PadsTest, ACallbackUsingItsPadWhileAnotherThreadReleasesIt) {
  ASSERT_TRUE(Plug(5, Kind::Pad, PAD_MODEL_ROVERHERON, 0x0505));
  InCallback seen;
  seen.Lib = &Lib();
  HPAD pad = nullptr;
  {
    ntsim::ScopedProcess as(client_);
    pad = Lib().GetPad(0x00040005);
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(Lib().CreateCallback(pad, AskOwnPad, FEED_RAW, DWORD(ULONG_PTR(&seen))));
    ASSERT_TRUE(Lib().StartFeed(pad));
  }
  ntsim::RunUntilIdle();
  DriverSpy spy;
  spy.HoldNext([](const DriverSpy::Seen &s) { return s.Code == IOCTL_PAD_GET_FIRMWARE; });
  Touch(Port(5), Device(5));
  ASSERT_TRUE(RunUntil([&] { return spy.Holding(); }));

  BOOL released = -1;
  DWORD releaserId = 0;
  PETHREAD releaser = Thread(client_, [&] {
    releaserId = GetCurrentThreadId();
    released = Lib().ReleasePad(pad);
  }, "releaser");
  ntsim::RunUntilIdle();
  EXPECT_EQ(released, -1) << "the release waits for the callback's call";
  spy.Release();
  ASSERT_TRUE(RunUntil([&] { return Ended(releaser); })) << "no deadlock";
  EXPECT_EQ(released, TRUE);
  EXPECT_EQ(seen.Records, 1);
  EXPECT_NE(seen.Thread, releaserId);
  EXPECT_EQ(seen.Firmware, 0x0505u);
  EXPECT_EQ(seen.RawLimit, 0xFFFFFFFFu) << "released meanwhile";
  // The feed went with the pad: its capture is closed, the device free.
  ControlClient other(Client(win32sim::kWindows2000, "other.exe"), false);
  EXPECT_EQ(other.Request(IOCTL_PAD_CAPTURE, testsupport::SlotCommandBytes(5, CAPTURE_OPEN), 0),
            STATUS_SUCCESS);
}

// Selecting another device for a pad that feeds leaves the feed's capture
// open on the old device, as documented: the pad's later capture commands
// go to the new device, which has none, and the old device stays captured
// until the pad is pointed back at it and its feed destroyed.
TEST_F(PadsTest, SelectingAnotherDeviceWhileFeedingLeavesTheOldDeviceCaptured) {
  ASSERT_TRUE(Plug(5, Kind::Pad));
  ASSERT_TRUE(Plug(7, Kind::Pad));
  ControlClient other(Client(win32sim::kWindows2000, "other.exe"), false);
  auto open = [&](USHORT slot) {
    return other.Request(IOCTL_PAD_CAPTURE, testsupport::SlotCommandBytes(slot, CAPTURE_OPEN), 0);
  };
  auto close = [&](USHORT slot) {
    return other.Request(IOCTL_PAD_CAPTURE, testsupport::SlotCommandBytes(slot, CAPTURE_CLOSE), 0);
  };
  InCallback seen;
  seen.Lib = &Lib();
  ntsim::ScopedProcess as(client_);
  HPAD pad = Lib().GetPad(0x00040005);
  ASSERT_NE(pad, nullptr);
  ASSERT_TRUE(Lib().CreateCallback(pad, AskOwnPad, FEED_RAW, DWORD(ULONG_PTR(&seen))));
  ASSERT_TRUE(Lib().StartFeed(pad));

  DriverSpy spy;
  EXPECT_EQ(Lib().SelectDevice(pad, 0x00040007), DeviceId(0x00040007));
  EXPECT_EQ(spy.Of(IOCTL_PAD_CAPTURE).size(), 0u) << "the feed is left as it is";
  EXPECT_EQ(open(5), STATUS_ACCESS_DENIED) << "the old device is still captured";
  EXPECT_EQ(Lib().StopFeed(pad), FALSE) << "the new device has no capture to stop";
  auto stops = spy.Of(IOCTL_PAD_CAPTURE, CAPTURE_STOP);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].Word0, 7);
  EXPECT_EQ(open(5), STATUS_ACCESS_DENIED);
  EXPECT_EQ(open(7), STATUS_SUCCESS) << "nothing captures the new one";
  EXPECT_EQ(close(7), STATUS_SUCCESS);

  // Pointed back, the pad's feed ends its capture.
  EXPECT_EQ(Lib().SelectDevice(pad, 0x00040005), DeviceId(0x00040005));
  EXPECT_TRUE(Lib().DestroyFeed(pad));
  EXPECT_EQ(open(5), STATUS_SUCCESS);
  EXPECT_EQ(close(5), STATUS_SUCCESS);
  EXPECT_TRUE(Lib().ReleasePad(pad));
}

}  // namespace
}  // namespace tptest
