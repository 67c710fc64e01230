// What reaches padfilter's control device: every device-control request,
// with its code, its op or command word and who sent it. A test can also
// hold one kind of request back at the door until it lets it go, to open a
// race on purpose.
#pragma once

#include <wdm.h>

#include <functional>
#include <vector>

#include "ntsim.h"

namespace testsupport {

class DriverSpy {
 public:
  struct Seen {
    ULONG Code;
    USHORT Word0;  // the input's first word (a slot)
    USHORT Word2;  // its second word: an op, a command, a region code
    ULONG InLength;
    PEPROCESS Process;
    PETHREAD Thread;
    LONGLONG Time;
  };
  // Watches `device` (padfilter's control device by default).
  explicit DriverSpy(PDEVICE_OBJECT device = nullptr);
  ~DriverSpy();
  DriverSpy(const DriverSpy &) = delete;
  DriverSpy &operator=(const DriverSpy &) = delete;

  const std::vector<Seen> &All() const { return seen_; }
  std::vector<Seen> Of(ULONG code) const;
  std::vector<Seen> Of(ULONG code, USHORT word2) const;
  size_t Count(ULONG code, USHORT word2) const { return Of(code, word2).size(); }
  void Clear() { seen_.clear(); }

  // The next request that `match` picks waits at the door, on its sender's
  // thread, until Release.
  void HoldNext(std::function<bool(const Seen &)> match);
  bool Holding() const { return holding_; }
  void Release();

  // From now on every request that `match` picks (null: none) reaches the
  // driver with no room for its input or answer, which the driver refuses
  // as it would a caller's short buffers.
  void Refuse(std::function<bool(const Seen &)> match) { refuse_ = std::move(match); }

 private:
  PDEVICE_OBJECT device_;
  std::vector<Seen> seen_;
  std::function<bool(const Seen &)> hold_;
  std::function<bool(const Seen &)> refuse_;
  bool holding_ = false;
  KEVENT release_;
};

}  // namespace testsupport
