// A program with a pad on a USB touchpad, fed by padport's packets through
// padfilter's capture, and what its feeds deliver: records as bytes, in
// order, with the pad they came for.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "desktopsim.h"
#include "touchpad_fixture.h"

namespace tptest {

constexpr int kFeedSlot = SLOT_USB1;
constexpr UINT kFeedMessage = WM_APP + 40;

// A record as the client saw it.
struct Got {
  HPAD Pad;
  std::vector<BYTE> Bytes;
  DWORD Mask() const {
    DWORD mask = 0;
    std::memcpy(&mask, Bytes.data(), sizeof mask);
    return mask;
  }
  FeedRawPart Raw() const {
    FeedRawPart raw{};
    std::memcpy(&raw, Bytes.data() + 4, sizeof raw);
    return raw;
  }
};

inline size_t RecordSize(DWORD mask) {
  return 4 + 8 * size_t(((mask & FEED_RAW) ? 1 : 0) + ((mask & FEED_FILTER_A) ? 1 : 0) +
                        ((mask & FEED_FILTER_B) ? 1 : 0));
}

inline Got Copy(HPAD pad, const FeedRecord *record) {
  const BYTE *bytes = reinterpret_cast<const BYTE *>(record);
  return Got{pad, std::vector<BYTE>(bytes, bytes + RecordSize(record->TypeMask))};
}

// What a callback feed collects, through its user data.
struct Collected {
  std::vector<Got> Records;
  std::function<void(const Got &)> Then;  // run after each record is kept
};

inline void WINAPI Collect(HPAD pad, const FeedRecord *record, DWORD userData) {
  auto *c = reinterpret_cast<Collected *>(ULONG_PTR(userData));
  c->Records.push_back(Copy(pad, record));
  if (c->Then) c->Then(c->Records.back());
}

inline DWORD UserData(Collected *c) { return DWORD(reinterpret_cast<ULONG_PTR>(c)); }

class FeedTest : public TouchpadTest {
 protected:
  void SetUp() override {
    TouchpadTest::SetUp();
    ASSERT_TRUE(Plug(kFeedSlot, Kind::Pad));
    client_ = Client();
    lib_ = std::make_unique<Library>(client_);
    ASSERT_TRUE(lib_->Loaded());
    ntsim::ScopedProcess as(client_);
    pad_ = lib_->GetPad(IdOfSlot(kFeedSlot));
    ASSERT_NE(pad_, nullptr);
  }
  void TearDown() override {
    if (pad_ != nullptr) {
      ntsim::ScopedProcess as(client_);
      EXPECT_TRUE(lib_->ReleasePad(pad_));
    }
    windows_.clear();
    lib_.reset();
    TouchpadTest::TearDown();
  }
  Library &Lib() { return *lib_; }

  win32sim::TestWindow &Window() {
    windows_.push_back(std::make_unique<win32sim::TestWindow>(client_));
    return *windows_.back();
  }

  // The i-th sample of a slow stroke, which the driver's input filters pass
  // as it is.
  static padport::Packet Stroke(int i) {
    padport::Packet p;
    p.X = USHORT(600 + 3 * i);
    p.Y = USHORT(500 + 2 * i);
    p.Z = UCHAR(60);
    return p;
  }
  // One packet at the device's level once every thread waits, so that the
  // reader's read is held (the driver completes a read only when a sample
  // comes), and the machine run until all wait again.
  void Send(const padport::Packet &p, int slot = kFeedSlot, size_t reads = 1) {
    HeldReads(reads);
    Port(slot)->Send(Device(slot), p, 5);
    ntsim::RunUntilIdle();
  }
  // Runs the machine, its clock too (a reader that found nothing waits
  // 10 ms), until `count` capture reads are held; false when they never are.
  static bool HeldReads(size_t count = 1) {
    return RunUntil([count] {
      size_t held = 0;
      for (const auto &r : ntsim::PendingRequests()) held += r.Code == IOCTL_PAD_CAPTURE;
      return held >= count;
    }, ntsim::Ms(100));
  }
  void SendStroke(int from, int to, int slot = kFeedSlot) {
    for (int i = from; i <= to; ++i) Send(Stroke(i), slot);
  }

  PEPROCESS client_ = nullptr;
  std::unique_ptr<Library> lib_;
  HPAD pad_ = nullptr;
  std::vector<std::unique_ptr<win32sim::TestWindow>> windows_;
};

}  // namespace tptest
