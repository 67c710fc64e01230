// A user program's connection to padfilter's control device, through the
// native services: one handle, synchronous or overlapped, in a process of
// its own user.
#pragma once

#include <padproto.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ntnative.h"
#include "ntsim.h"

namespace testsupport {

using Bytes = std::vector<UCHAR>;

template <typename Record>
Bytes BytesOf(const Record &record) {
  Bytes b(sizeof(Record));
  std::memcpy(b.data(), &record, sizeof(Record));
  return b;
}

template <typename Record>
Record RecordOf(const Bytes &bytes) {
  Record r{};
  std::memcpy(&r, bytes.data(), bytes.size() < sizeof(Record) ? bytes.size() : sizeof(Record));
  return r;
}

Bytes SlotCommandBytes(USHORT slot, USHORT command);

class ControlClient {
 public:
  // One request on an overlapped handle, with the buffers it needs.
  struct Call {
    NTSTATUS Started = STATUS_PENDING;  // what the call returned
    IO_STATUS_BLOCK Iosb{};
    HANDLE Event = nullptr;
    HANDLE File = nullptr;
    testsupport::Bytes In, Out;
    PEPROCESS Process = nullptr;
    bool Done() const;
    NTSTATUS Status() const;  // the final status once done
    ULONG_PTR Returned() const;
    // A call still pending when it goes is cancelled first: its buffers go with it.
    ~Call();
  };

  ControlClient(PEPROCESS process, bool overlapped, const std::string &path = "\\??\\TACTRA");
  ~ControlClient();
  ControlClient(const ControlClient &) = delete;
  ControlClient &operator=(const ControlClient &) = delete;

  bool Opened() const { return handle_ != nullptr; }
  NTSTATUS OpenStatus() const { return openStatus_; }
  // A synchronous request; `out` gets the bytes returned.
  NTSTATUS Request(ULONG code, const Bytes &in, ULONG outLength, Bytes *out = nullptr);
  // An overlapped request.
  std::unique_ptr<Call> Start(ULONG code, const Bytes &in, ULONG outLength);
  void Close();
  PEPROCESS Process() const { return process_; }
  HANDLE Handle() const { return handle_; }

 private:
  PEPROCESS process_;
  HANDLE handle_ = nullptr;
  NTSTATUS openStatus_ = STATUS_UNSUCCESSFUL;
  bool overlapped_;
};

}  // namespace testsupport
