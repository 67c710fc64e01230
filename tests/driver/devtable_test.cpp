// The device table: decoding padport's device codes, the life of a slot's
// context through arrival, suspension and removal, and the idle timer.
#include <gmock/gmock.h>

#include "driver_fixture.h"

namespace {

using testsupport::DriverTest;

constexpr ULONG kTag = PAD_POOL_TAG;

struct Decoded {
  bool Accepted;
  UCHAR Slot, Kind, Model;
};

Decoded Decode(USHORT code, UCHAR port) {
  Decoded d{};
  d.Accepted = DecodeDeviceCode(code, port, &d.Kind, &d.Model, &d.Slot);
  return d;
}

TEST(DeviceCodeTest, EveryListedCodeByBus) {
  struct Code {
    USHORT Code;
    UCHAR Kind, Model;
  };
  const Code ps2[] = {{0x0001, 1, 0}, {0x0002, 3, 0}, {0x0003, 1, 0}, {0x8004, 2, 1},
                      {0x8006, 2, 1}, {0x800B, 2, 1}, {0x8007, 2, 2}, {0x8008, 2, 3},
                      {0x8005, 2, 4}, {0x8009, 2, 4}, {0x800C, 2, 4}, {0x800A, 2, 5},
                      {0x800D, 2, 5}};
  const Code serial[] = {{0x0101, 1, 0}, {0x0102, 1, 0}, {0x0104, 1, 0}, {0x0103, 3, 0},
                         {0x8105, 2, 1}, {0x8107, 2, 1}, {0x810C, 2, 1}, {0x8108, 2, 2},
                         {0x8109, 2, 3}, {0x8106, 2, 4}, {0x810A, 2, 4}, {0x810D, 2, 4},
                         {0x810B, 2, 5}, {0x810E, 2, 5}};
  const Code usb[] = {{0x0201, 1, 0}, {0x0203, 1, 0}, {0x0202, 3, 0}, {0x8204, 2, 1},
                      {0x8209, 2, 1}, {0x8205, 2, 2}, {0x8206, 2, 3}, {0x8207, 2, 4},
                      {0x820A, 2, 4}, {0x8208, 2, 5}, {0x820B, 2, 5}};
  for (const Code &c : ps2) {
    for (UCHAR port : {0, 3, 255}) {  // one PS/2 port: the number is ignored
      Decoded d = Decode(c.Code, port);
      EXPECT_TRUE(d.Accepted) << std::hex << c.Code;
      EXPECT_EQ(d.Slot, SLOT_PS2);
      EXPECT_EQ(d.Kind, c.Kind);
      EXPECT_EQ(d.Model, c.Model);
    }
  }
  for (const Code &c : serial) {
    for (UCHAR port = 0; port <= 3; ++port) {
      Decoded d = Decode(c.Code, port);
      EXPECT_TRUE(d.Accepted) << std::hex << c.Code;
      EXPECT_EQ(d.Slot, SLOT_COM1 + port);
      EXPECT_EQ(d.Kind, c.Kind);
      EXPECT_EQ(d.Model, c.Model);
    }
  }
  for (const Code &c : usb) {
    for (UCHAR port = 0; port <= 7; ++port) {
      Decoded d = Decode(c.Code, port);
      EXPECT_TRUE(d.Accepted) << std::hex << c.Code;
      EXPECT_EQ(d.Slot, SLOT_USB1 + port);
      EXPECT_EQ(d.Kind, c.Kind);
      EXPECT_EQ(d.Model, c.Model);
    }
  }
}

TEST(DeviceCodeTest, RefusedCodesAndPortsOutsideTheirBus) {
  const std::pair<USHORT, UCHAR> refused[] = {
      {0x0000, 0}, {0x0004, 0}, {0x8003, 0}, {0x800E, 0}, {0x0105, 0}, {0x810F, 0},
      {0x0204, 0}, {0x820C, 0}, {0x0301, 0}, {0x8301, 0},
      // A serial port beyond COM4 or a USB port beyond USB8 would wrap into
      // another bus's slots.
      {0x0103, 4}, {0x8105, 11}, {0x8105, 255}, {0x8209, 8}, {0x0201, 251}};
  for (auto [code, port] : refused) EXPECT_FALSE(Decode(code, port).Accepted) << std::hex << code << " port " << int(port);
  // The examples everyone quotes.
  Decoded d = Decode(0x8005, 9);
  EXPECT_TRUE(d.Accepted && d.Slot == 0 && d.Kind == 2 && d.Model == 4);
  d = Decode(0x0103, 2);
  EXPECT_TRUE(d.Accepted && d.Slot == 3 && d.Kind == 3);
  d = Decode(0x8209, 7);
  EXPECT_TRUE(d.Accepted && d.Slot == 12);
}

// The entry as a user program reads it.
struct Snapshot {
    bool Present;
    UCHAR Kind, Slot, Status, Model;
  bool operator==(const Snapshot &o) const {
    return Present == o.Present && Kind == o.Kind && Slot == o.Slot && Status == o.Status &&
           Model == o.Model;
  }
};

void PrintTo(const Snapshot &s, std::ostream *os) {
  *os << "{present " << s.Present << ", kind " << int(s.Kind) << ", slot " << int(s.Slot)
      << ", status " << int(s.Status) << ", model " << int(s.Model) << "}";
}

class DeviceTableTest : public DriverTest {
 protected:
  Snapshot At(UCHAR slot) {
    DeviceSlot &e = Entry(slot);
    return {e.Context != nullptr, e.Kind, e.Slot, e.Status, e.Model};
  }
};

TEST_F(DeviceTableTest, StartsEmpty) {
  for (UCHAR slot = 0; slot < MAX_DEVICE_SLOTS; ++slot) {
    DeviceSlot &e = Entry(slot);
    EXPECT_EQ(e.Context, nullptr);
    EXPECT_EQ(e.Kind, 0);
    EXPECT_EQ(e.Slot, SLOT_NONE);
    EXPECT_EQ(e.Status, 0);
    EXPECT_EQ(e.Model, 0);
  }
  EXPECT_EQ(Control()->Table.Arrivals, 0);
  EXPECT_EQ(Control()->Table.ActiveSlot, 0);
  EXPECT_EQ(Control()->Agent.OwnerSlot, OWNER_NONE);
}

TEST_F(DeviceTableTest, ASlotThroughItsWholeLife) {
  padport::Device *pad = Arrive(0x8106, 1, 0x0402, 0x33);  // a RoverHeron on COM2
  ASSERT_TRUE(pad->Arrived());
  PadContext *first = ContextAt(2);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(pad->Context, ULONG(ULONG_PTR(first)));
  EXPECT_EQ(At(2), (Snapshot{true, DEVICE_KIND_PAD, 2, 0x33, PAD_MODEL_ROVERHERON}));
  EXPECT_EQ(Control()->Table.Arrivals, 1);
  EXPECT_EQ(Control()->Table.ActiveSlot, 2);
  EXPECT_EQ(first->Firmware, 0x0402);

  // Suspended: the entry keeps its context, slot and model; settings stay.
  first->Settings->PointerSensitivity = 200;
  Suspend(pad);
  EXPECT_EQ(pad->LastChangeStatus, STATUS_SUCCESS);
  EXPECT_EQ(At(2), (Snapshot{true, DEVICE_KIND_NONE, 2, SLOT_STATUS_SUSPENDED, PAD_MODEL_ROVERHERON}));
  EXPECT_EQ(first->Kind, DEVICE_KIND_PAD);  // only the entry's kind goes to 0
  EXPECT_FALSE(IsDevicePresent(first, &Control()->Table));

  // Back in the same slot: the same context, reset to the defaults.
  ArriveAgain(pad);
  ASSERT_TRUE(pad->Arrived());
  EXPECT_EQ(ContextAt(2), first);
  EXPECT_EQ(int(first->Settings->PointerSensitivity), 100);
  EXPECT_EQ(Control()->Table.Arrivals, 2);
  EXPECT_EQ(At(2).Kind, DEVICE_KIND_PAD);

  // Removed: the entry keeps its slot number only.
  size_t blocks = ntsim::PoolBlocks(kTag);
  Remove(pad);
  EXPECT_EQ(pad->LastChangeStatus, STATUS_SUCCESS);
  EXPECT_EQ(pad->Context, 0u);
  EXPECT_EQ(pad->PacketRoutine, 0u);
  EXPECT_EQ(At(2), (Snapshot{false, DEVICE_KIND_NONE, 2, SLOT_STATUS_REMOVED, 0}));
  EXPECT_EQ(first->Closing, 1);
  EXPECT_EQ(ntsim::PoolBlocks(kTag), blocks - 3);  // record, ring and table; the context stays

  // A later arrival gets a new context; the old one is never reused.
  padport::Device *again = Arrive(0x8106, 1);
  EXPECT_NE(ContextAt(2), nullptr);
  EXPECT_NE(ContextAt(2), first);
  EXPECT_EQ(first->Closing, 1);
  // padport handing back the old context finds nothing.
  Remove(pad);
  EXPECT_EQ(pad->LastChangeStatus, STATUS_SUCCESS);
  EXPECT_TRUE(At(2).Present);
  EXPECT_TRUE(again->Arrived());
}

TEST_F(DeviceTableTest, RefusedArrivalsLeaveTheTableAsItWas) {
  Arrive(0x0202, 3);  // a USB wheel mouse in USB4
  Snapshot before = At(8);
  USHORT arrivals = Control()->Table.Arrivals;
  for (auto [code, port] : std::vector<std::pair<USHORT, UCHAR>>{{0x8003, 0}, {0x8209, 8}, {0x0103, 4}}) {
    padport::Device *d = Arrive(code, port);
    EXPECT_EQ(d->ArrivalStatus, STATUS_INSUFFICIENT_RESOURCES);
    EXPECT_EQ(d->Context, 0u);
    EXPECT_EQ(d->PacketRoutine, 0u);
  }
  // A second device for a slot that holds a present one does not take it over.
  PadContext *live = ContextAt(8);
  padport::Device *second = Arrive(0x0203, 3);
  EXPECT_EQ(second->ArrivalStatus, STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(ContextAt(8), live);
  EXPECT_EQ(At(8), before);
  EXPECT_EQ(Control()->Table.Arrivals, arrivals);
  for (UCHAR slot = 0; slot < MAX_DEVICE_SLOTS; ++slot) {
    if (slot != 8) {
      EXPECT_FALSE(At(slot).Present);
    }
  }
}

// Each allocation of an arrival in turn fails: the entry is emptied and
// nothing the arrival had taken stays allocated.
TEST_F(DeviceTableTest, AllocationFailureEmptiesTheEntryAndLeaksNothing) {
  Stack();
  for (int nth = 1; nth <= 4; ++nth) {
    size_t blocks = ntsim::PoolBlocks(kTag);
    ntsim::InjectFault(ntsim::Fault::AllocatePool, nth, kTag);
    padport::Device *d = Arrive(0x8005);
    EXPECT_EQ(d->ArrivalStatus, STATUS_INSUFFICIENT_RESOURCES) << "allocation " << nth;
    EXPECT_EQ(d->Context, 0u);
    EXPECT_EQ(d->PacketRoutine, 0u);
    EXPECT_EQ(At(0), (Snapshot{false, 0, SLOT_NONE, 0, 0})) << "allocation " << nth;
    EXPECT_EQ(ntsim::PoolBlocks(kTag), blocks) << "allocation " << nth;
    ntsim::ClearFaults();
  }
  // The same for the arrival of a suspended device, which reuses its context.
  padport::Device *pad = Arrive(0x8005);
  ASSERT_TRUE(pad->Arrived());
  PadContext *context = ContextAt(0);
  size_t contextOnly = ntsim::PoolBlocks(kTag) - 3;
  Suspend(pad);
  for (int nth = 1; nth <= 3; ++nth) {
    ntsim::InjectFault(ntsim::Fault::AllocatePool, nth, kTag);
    ArriveAgain(pad);
    EXPECT_EQ(pad->ArrivalStatus, STATUS_INSUFFICIENT_RESOURCES) << "allocation " << nth;
    EXPECT_EQ(At(0).Kind, 0);
    EXPECT_EQ(At(0).Slot, SLOT_NONE);
    EXPECT_EQ(ContextAt(0), context);  // the entry keeps its context
    ntsim::ClearFaults();
    // Its earlier buffers were given back, the new ones never kept.
    EXPECT_EQ(ntsim::PoolBlocks(kTag), contextOnly) << "allocation " << nth;
  }
  ArriveAgain(pad);
  EXPECT_TRUE(pad->Arrived());
  EXPECT_EQ(ContextAt(0), context);
  EXPECT_EQ(At(0).Kind, DEVICE_KIND_PAD);
}

TEST_F(DeviceTableTest, IdleTimerFiresTwoPointFourSecondsAfterTheLastArm) {
  Arrive(0x8005);
  PadContext *pad = ContextAt(0);
  ArmIdleTimer(pad);
  EXPECT_EQ(pad->OutstandingCalls, 1);
  ntsim::Advance(ntsim::Ms(2000));
  ArmIdleTimer(pad);  // a later packet replaces the expiry
  EXPECT_EQ(pad->OutstandingCalls, 1);
  ntsim::Advance(ntsim::Ms(2399));
  EXPECT_EQ(pad->IdleAccumulator, 0u);
  ntsim::Advance(ntsim::Ms(1));
  EXPECT_EQ(pad->IdleAccumulator, 2600u);  // 2400, and the idle check adds its 200
  EXPECT_EQ(pad->OutstandingCalls, 0);
}

TEST_F(DeviceTableTest, AboveDispatchTheTimerIsSetThroughADpc) {
  Arrive(0x8005);
  PadContext *pad = ContextAt(0);
  ntsim::HoldDpcs(true);
  KIRQL old;
  KeRaiseIrql(5, &old);
  ArmIdleTimer(pad);
  ArmIdleTimer(pad);  // already queued: counted once
  KeLowerIrql(old);
  EXPECT_EQ(pad->OutstandingCalls, 1);
  EXPECT_EQ(ntsim::QueuedDpcs(), 1u);
  ntsim::HoldDpcs(false);
  EXPECT_EQ(pad->OutstandingCalls, 1);  // the DPC's count handed to the timer's
  ntsim::Advance(ntsim::Ms(2400));
  EXPECT_EQ(pad->IdleAccumulator, 2600u);  // 2400, and the idle check adds its 200
  EXPECT_EQ(pad->OutstandingCalls, 0);
}

TEST_F(DeviceTableTest, RemovalWaitsForDeferredCallsAndGivesUpAfter600Ms) {
  padport::Device *pad = Arrive(0x8005);
  PadContext *context = ContextAt(0);
  ntsim::HoldDpcs(true);
  KIRQL old;
  KeRaiseIrql(5, &old);
  ArmIdleTimer(context);
  KeLowerIrql(old);
  size_t blocks = ntsim::PoolBlocks(kTag);
  Stack()->Port->Remove(pad);
  ntsim::Advance(ntsim::Ms(599));
  EXPECT_EQ(pad->LastChangeStatus, STATUS_PENDING);
  EXPECT_EQ(context->Closing, 1);
  ntsim::Advance(ntsim::Ms(1));
  EXPECT_EQ(pad->LastChangeStatus, STATUS_SUCCESS);
  EXPECT_FALSE(At(0).Present);
  // A late call may still touch the buffers: they are left with the context.
  EXPECT_EQ(ntsim::PoolBlocks(kTag), blocks);
  ntsim::HoldDpcs(false);  // the late DPC only counts down
  EXPECT_EQ(context->OutstandingCalls, 0);
  ntsim::Advance(ntsim::Ms(3000));
  EXPECT_EQ(context->IdleAccumulator, 0u);
}

TEST_F(DeviceTableTest, LookupsOfContexts) {
  Arrive(0x8005);
  Arrive(0x0202, 7);  // USB8
  PadContext *pad = ContextAt(0), *wheel = ContextAt(12);
  EXPECT_EQ(SlotOfContext(Control(), pad), 0);
  EXPECT_EQ(SlotOfContext(Control(), wheel), 12);
  EXPECT_EQ(SlotOfContext(Control(), nullptr), 255);
  EXPECT_EQ(ContextOfSlot(12, &Control()->Table), wheel);
  EXPECT_EQ(ContextOfSlot(13, &Control()->Table), nullptr);
  EXPECT_EQ(ContextOfSlot(255, &Control()->Table), nullptr);
  EXPECT_EQ(Control()->Table.ActiveSlot, 12);
  SetActiveSlot(pad, &Control()->Table);
  EXPECT_EQ(Control()->Table.ActiveSlot, 0);
}

}  // namespace
