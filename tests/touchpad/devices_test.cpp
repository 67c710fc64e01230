// The devices as the library shows them: the id of every slot, the types,
// the enumeration and the first touchpad, with devices arriving, suspended
// and removed between the calls, and the device that is active.
#include <gmock/gmock.h>

#include <stdexcept>

#include "fake_control.h"
#include "touchpad_fixture.h"

namespace tptest {
namespace {

using ::testing::ElementsAre;

struct Seen {
  DWORD Type;
  DeviceId Device;
  DWORD Reserved;
  bool operator==(const Seen &) const = default;
};

void PrintTo(const Seen &s, std::ostream *os) {
  *os << "{type " << s.Type << ", 0x" << std::hex << s.Device << std::dec << ", " << s.Reserved << "}";
}

// What an enumeration's callback was given; it stops after `StopAfter` calls.
struct Enumeration {
  std::vector<Seen> Records;
  size_t StopAfter = 1000;
  bool Throw = false;
};

BOOL WINAPI Record(const DeviceEnumRecord *record, DWORD userData) {
  auto *e = reinterpret_cast<Enumeration *>(ULONG_PTR(userData));
  e->Records.push_back({record->Type, record->Device, record->Reserved});
  if (e->Throw) throw std::runtime_error("a client's callback fails");
  return e->Records.size() < e->StopAfter;
}

DWORD Data(Enumeration &e) { return DWORD(reinterpret_cast<ULONG_PTR>(&e)); }

class DevicesTest : public TouchpadTest {
 protected:
  void SetUp() override {
    TouchpadTest::SetUp();
    client_ = Client();
  }
  // Loads the library in the client, once.
  Library &Lib() {
    if (!lib_) lib_ = std::make_unique<Library>(client_);
    return *lib_;
  }
  void TearDown() override {
    lib_.reset();
    TouchpadTest::TearDown();
  }
  std::vector<Seen> Enumerate() {
    Enumeration e;
    ntsim::ScopedProcess as(client_);
    EXPECT_EQ(Lib().EnumDevices(Record, Data(e)), 0);
    return e.Records;
  }
  // The device a pad for the first touchpad gets, told by its firmware.
  DWORD FirstTouchpadFirmware() {
    ntsim::ScopedProcess as(client_);
    HPAD pad = Lib().GetPad(DEVICEID_FIRST_TOUCHPAD);
    if (pad == nullptr) return 0;
    DWORD firmware = Lib().GetFirmwareRev(pad);
    Lib().ReleasePad(pad);
    return firmware;
  }
  DWORD TypeOf(DeviceId id) {
    ntsim::ScopedProcess as(client_);
    return Lib().GetDeviceType(id);
  }
  DeviceId Active() {
    ntsim::ScopedProcess as(client_);
    return Lib().GetActiveDevice();
  }

  PEPROCESS client_ = nullptr;
  std::unique_ptr<Library> lib_;
};

// ---- Every slot -------------------------------------------------------------------------------

TEST_F(DevicesTest, EverySlotHasItsIdAndEachKindItsType) {
  struct Spot {
    int Slot;
    Kind What;
    int Model;
    DeviceId Id;
    DWORD Type;
  };
  const Spot spots[] = {
      {SLOT_PS2, Kind::Wheel, 0, 0x00020000, DEVTYPE_NONE},
      {1, Kind::Pad, PAD_MODEL_SIMPLEHERON, 0x00010001, DEVTYPE_TOUCHPAD},
      {2, Kind::Mouse, 0, 0x00010002, DEVTYPE_MOUSE},
      {3, Kind::Pad, PAD_MODEL_CLEVERHERON, 0x00010003, DEVTYPE_TOUCHPAD},
      {4, Kind::Wheel, 0, 0x00010004, DEVTYPE_NONE},
      {5, Kind::Pad, PAD_MODEL_STRONGHERON, 0x00040005, DEVTYPE_TOUCHPAD},
      {6, Kind::Pad, PAD_MODEL_ROVERHERON, 0x00040006, DEVTYPE_TOUCHPAD},
      {7, Kind::Pad, PAD_MODEL_CALMHERON, 0x00040007, DEVTYPE_TOUCHPAD},
      {8, Kind::Mouse, 0, 0x00040008, DEVTYPE_MOUSE},
      {9, Kind::Wheel, 0, 0x00040009, DEVTYPE_NONE},
      {10, Kind::Pad, PAD_MODEL_SIMPLEHERON, 0x0004000A, DEVTYPE_TOUCHPAD},
      {11, Kind::Mouse, 0, 0x0004000B, DEVTYPE_MOUSE},
      {12, Kind::Pad, PAD_MODEL_ROVERHERON, 0x0004000C, DEVTYPE_TOUCHPAD},
  };
  std::vector<Seen> expected;
  for (const Spot &s : spots) {
    ASSERT_TRUE(Plug(s.Slot, s.What, s.Model)) << "slot " << s.Slot;
    expected.push_back({s.Type, s.Id, 1});
  }
  EXPECT_EQ(Enumerate(), expected);
  for (const Spot &s : spots) {
    EXPECT_EQ(TypeOf(s.Id), s.Type) << "slot " << s.Slot;
    // Only the low byte counts: the slot alone names the device.
    EXPECT_EQ(TypeOf(s.Slot), s.Type) << "slot " << s.Slot;
    ntsim::ScopedProcess as(client_);
    HPAD pad = Lib().GetPad(s.Id);
    ASSERT_NE(pad, nullptr) << "slot " << s.Slot;
    EXPECT_EQ(Lib().GetPadType(pad), s.Type);
    EXPECT_EQ(Lib().IsTouchpad(pad), s.Type == DEVTYPE_TOUCHPAD ? TRUE : FALSE);
    EXPECT_TRUE(Lib().ReleasePad(pad));
  }
  EXPECT_EQ(TypeOf(DEVICEID_FIRST_TOUCHPAD), DWORD(DEVTYPE_TOUCHPAD));
  EXPECT_EQ(TypeOf(13), DWORD(DEVTYPE_NONE));
  EXPECT_EQ(TypeOf(DEVICEID_NONE), DWORD(DEVTYPE_NONE));
}

// ---- The first touchpad, as devices come and go -------------------------------------------------

TEST_F(DevicesTest, FirstTouchpadIsThePresentTouchpadInTheLowestSlot) {
  enum class Do { Plug, Suspend, Wake, Remove, None };
  struct Step {
    const char *What;
    Do Action;
    int Slot;
    Kind Device;
    USHORT Firmware;
    DWORD FirstFirmware;  // of the pad GetPad(-2) gets; 0 for none
    std::vector<Seen> Listed;
  };
  const Step steps[] = {
      {"no device", Do::None, 0, Kind::Pad, 0, 0, {}},
      {"a wheel mouse on PS/2", Do::Plug, SLOT_PS2, Kind::Wheel, 0, 0, {{0, 0x00020000, 1}}},
      {"a pad on USB4", Do::Plug, 8, Kind::Pad, 0x0508, 0x0508,
       {{0, 0x00020000, 1}, {2, 0x00040008, 1}}},
      {"a pad on COM2", Do::Plug, 2, Kind::Pad, 0x0502, 0x0502,
       {{0, 0x00020000, 1}, {2, 0x00010002, 1}, {2, 0x00040008, 1}}},
      // Suspended, it is still there, as nothing.
      {"COM2 suspended", Do::Suspend, 2, Kind::Pad, 0, 0x0508,
       {{0, 0x00020000, 1}, {0, 0x00010002, 1}, {2, 0x00040008, 1}}},
      {"USB4 removed", Do::Remove, 8, Kind::Pad, 0, 0, {{0, 0x00020000, 1}, {0, 0x00010002, 1}}},
      {"COM2 back", Do::Wake, 2, Kind::Pad, 0, 0x0502, {{0, 0x00020000, 1}, {2, 0x00010002, 1}}},
      {"a mouse on COM1", Do::Plug, 1, Kind::Mouse, 0, 0x0502,
       {{0, 0x00020000, 1}, {1, 0x00010001, 1}, {2, 0x00010002, 1}}},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.What);
    switch (s.Action) {
      case Do::Plug: ASSERT_TRUE(Plug(s.Slot, s.Device, PAD_MODEL_ROVERHERON, s.Firmware)); break;
      case Do::Suspend: Suspend(s.Slot); break;
      case Do::Wake: Wake(s.Slot); break;
      case Do::Remove: Remove(s.Slot); break;
      case Do::None: break;
    }
    EXPECT_EQ(FirstTouchpadFirmware(), s.FirstFirmware);
    EXPECT_EQ(TypeOf(DEVICEID_FIRST_TOUCHPAD), s.FirstFirmware ? 2u : 0u);
    EXPECT_EQ(Enumerate(), s.Listed);
  }
}

// A suspended pad keeps its settings: a pad may still be had for it, and
// it answers its settings, but as a device of no type.
TEST_F(DevicesTest, ASuspendedPadIsPresentWithNoType) {
  ASSERT_TRUE(Plug(6, Kind::Pad, PAD_MODEL_ROVERHERON, 0x0512));
  Suspend(6);
  ntsim::ScopedProcess as(client_);
  HPAD pad = Lib().GetPad(0x00040006);
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(Lib().GetPadType(pad), DWORD(DEVTYPE_NONE));
  EXPECT_EQ(Lib().IsTouchpad(pad), FALSE);
  EXPECT_NE(Lib().GetSensitivity(pad), 0);
  EXPECT_EQ(Lib().GetPad(DEVICEID_FIRST_TOUCHPAD), nullptr);
  EXPECT_TRUE(Lib().ReleasePad(pad));
}

// ---- Enumeration -------------------------------------------------------------------------------

TEST_F(DevicesTest, TheCallbackEndsTheEnumerationByItsAnswerOrAnException) {
  for (int slot : {SLOT_PS2, 3, 9}) ASSERT_TRUE(Plug(slot, Kind::Pad));
  struct Case {
    const char *Name;
    size_t StopAfter;
    bool Throw;
    size_t Calls;
  };
  for (const Case &c : {Case{"all", 1000, false, 3}, Case{"stops at once", 1, false, 1},
                        Case{"stops at the second", 2, false, 2}, Case{"throws", 1000, true, 1}}) {
    SCOPED_TRACE(c.Name);
    Enumeration e;
    e.StopAfter = c.StopAfter;
    e.Throw = c.Throw;
    ntsim::ScopedProcess as(client_);
    EXPECT_EQ(Lib().EnumDevices(Record, Data(e)), 0);
    EXPECT_EQ(e.Records.size(), c.Calls);
  }
  // Without a callback nothing is asked of the driver.
  testsupport::DriverSpy spy;
  ntsim::ScopedProcess as(client_);
  EXPECT_EQ(Lib().EnumDevices(nullptr, 0), 0);
  EXPECT_TRUE(spy.All().empty());
}

// A slot emptied between its settings read and its table read (its device
// removed, and the next arrival there failing) names no device then: it is
// left out, never reported with another slot's id.
TEST_F(DevicesTest, ASlotEmptiedHalfWayThroughTheEnumerationIsLeftOut) {
  ASSERT_TRUE(Plug(5, Kind::Pad));
  ASSERT_TRUE(Plug(9, Kind::Mouse));
  Lib();
  testsupport::DriverSpy spy;
  spy.HoldNext([settingsSeen = false](const testsupport::DriverSpy::Seen &s) mutable {
    if (s.Code == IOCTL_PAD_GET_SETTINGS && s.Word0 == 5) settingsSeen = true;
    return settingsSeen && s.Code == IOCTL_PAD_GET_DEVICE_INFO;
  });
  Enumeration e;
  PETHREAD caller = Thread(client_, [&] { Lib().EnumDevices(Record, Data(e)); });
  ASSERT_TRUE(RunUntil([&] { return spy.Holding(); }));
  Remove(5);
  ntsim::InjectFault(ntsim::Fault::AllocatePool, 1, ntsim::Tag("TSvc"));
  padport::Device *again = Port(5)->Arrive({DeviceCode(5, Kind::Pad, PAD_MODEL_ROVERHERON), 0, 0x0402, 0});
  ntsim::RunUntilIdle();
  ASSERT_FALSE(again->Arrived());
  spy.Release();
  ASSERT_TRUE(RunUntil([&] { return Ended(caller); }));
  EXPECT_THAT(e.Records, ElementsAre(Seen{DEVTYPE_MOUSE, 0x00040009, 1}));
}

// ---- The active device -------------------------------------------------------------------------

TEST_F(DevicesTest, TheActiveDeviceIsTheDriversActiveSlot) {
  // Before any device the driver's active slot is the PS/2 port's.
  EXPECT_EQ(Active(), DeviceId(0x00020000));
  ASSERT_TRUE(Plug(7, Kind::Pad));
  EXPECT_EQ(Active(), DeviceId(0x00040007));
  ASSERT_TRUE(Plug(2, Kind::Mouse));
  EXPECT_EQ(Active(), DeviceId(0x00010002));
  // A packet makes its device the active one.
  padport::Packet touch;
  touch.X = 1000;
  touch.Y = 700;
  touch.Z = 40;
  Port(7)->Send(Device(7), touch);
  ntsim::RunUntilIdle();
  EXPECT_EQ(Active(), DeviceId(0x00040007));
  // A table the driver does not give names no device.
  testsupport::DriverSpy spy;
  spy.Refuse([](const auto &s) { return s.Code == IOCTL_PAD_GET_DEVICE_INFO; });
  EXPECT_EQ(Active(), DEVICEID_NONE);
}

// ---- A device table as a driver could answer it -------------------------------------------

class DeviceTableTest : public DevicesTest {
 public:
  DeviceTableTest() { options_.LoadPadfilter = false; }
};

// A driver whose every settings read succeeds, so that each slot counts as
// present, and whose table has an entry whose slot byte is not its index,
// one that names no slot, and an active slot that names none: each record
// takes its id from its entry's own slot byte, the entry that names no slot
// is left out, and no id ever stands for a slot that is none.
TEST_F(DeviceTableTest, IdsComeFromEachEntrysOwnSlotByte) {
  testsupport::FakeControlScript script;
  for (int k = 0; k < MAX_DEVICE_SLOTS; ++k) {
    script.Table.Entries[k].Present = 1;
    script.Table.Entries[k].Slot = UCHAR(k);
  }
  script.Table.Entries[3].Kind = DEVICE_KIND_PAD;
  script.Table.Entries[4].Kind = DEVICE_KIND_STD;
  script.Table.Entries[4].Slot = 9;
  script.Table.Entries[6].Kind = DEVICE_KIND_PAD;
  script.Table.Entries[6].Slot = SLOT_NONE;
  script.Table.ActiveSlot = SLOT_NONE;
  testsupport::LoadFakeControl(script);

  std::vector<Seen> expected;
  for (int k = 0; k < MAX_DEVICE_SLOTS; ++k)
    if (k != 6) expected.push_back({DEVTYPE_NONE, IdOfSlot(k), 1});
  expected[3] = {DEVTYPE_TOUCHPAD, 0x00010003, 1};
  expected[4] = {DEVTYPE_MOUSE, 0x00040009, 1};
  EXPECT_EQ(Enumerate(), expected);
  EXPECT_EQ(Active(), DEVICEID_NONE);
  ntsim::ScopedProcess as(client_);
  HPAD pad = Lib().GetPad(DEVICEID_FIRST_TOUCHPAD);
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(Lib().GetPadType(pad), DWORD(DEVTYPE_TOUCHPAD));
  // The first touchpad is entry 3's device.
  EXPECT_EQ(Lib().SelectDevice(pad, DEVICEID_FIRST_TOUCHPAD), DeviceId(0x00010003));
  EXPECT_TRUE(Lib().ReleasePad(pad));
}

}  // namespace
}  // namespace tptest
