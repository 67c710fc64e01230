/*
 * Opens a control device on behalf of a given process and sends it requests, either waiting for
 * the answer or leaving it pending in a Call. Handles belong to a process, so the native calls
 * here run under a ScopedProcess for the client's process. A Call owns the buffers, status block
 * and event that its request uses, but only borrows the client's handle.
 */
#include "control_client.h"

#include "native_io.h"

namespace testsupport {

using peers::DeviceControl;
using peers::OpenDevice;

Bytes SlotCommandBytes(USHORT slot, USHORT command) {
  SlotCommand c{slot, command};
  return BytesOf(c);
}

// Start presets the status block to STATUS_PENDING, so another value there means completion. A
// request refused outright may leave the block untouched, so an error in Started counts as done
// too.
bool ControlClient::Call::Done() const { return Iosb.Status != STATUS_PENDING || NT_ERROR(Started); }

NTSTATUS ControlClient::Call::Status() const { return NT_ERROR(Started) ? Started : Iosb.Status; }

ULONG_PTR ControlClient::Call::Returned() const { return NT_ERROR(Started) ? 0 : Iosb.Information; }

ControlClient::Call::~Call() {
  ntsim::ScopedProcess as(Process);
  if (!Done() && File) {
    IO_STATUS_BLOCK iosb;
    NtCancelIoFile(File, &iosb);
  }
  // Closed only after the cancel, since a pending request still refers to it. File is the client's
  // handle and stays open.
  if (Event) NtClose(Event);
}

ControlClient::ControlClient(PEPROCESS process, bool overlapped, const std::string &path)
    : process_(process), overlapped_(overlapped) {
  ntsim::ScopedProcess as(process_);
  HANDLE h = nullptr;
  openStatus_ = OpenDevice(path, &h, !overlapped);
  if (NT_SUCCESS(openStatus_)) handle_ = h;
}

ControlClient::~ControlClient() { Close(); }

void ControlClient::Close() {
  if (handle_ == nullptr) return;
  ntsim::ScopedProcess as(process_);
  NtClose(handle_);
  handle_ = nullptr;
}

NTSTATUS ControlClient::Request(ULONG code, const Bytes &in, ULONG outLength, Bytes *out) {
  ntsim::ScopedProcess as(process_);
  Bytes input = in;
  Bytes output(outLength, 0xEE);
  ULONG_PTR bytes = 0;
  NTSTATUS status;
  if (overlapped_) {
    IO_STATUS_BLOCK iosb{};
    iosb.Status = STATUS_PENDING;
    HANDLE event;
    NtCreateEvent(&event, 0, nullptr, NotificationEvent, FALSE);
    status = NtDeviceIoControlFile(handle_, event, nullptr, nullptr, &iosb, code,
                                   input.empty() ? nullptr : input.data(), ULONG(input.size()),
                                   output.empty() ? nullptr : output.data(), outLength);
    if (status == STATUS_PENDING) {
      NtWaitForSingleObject(event, FALSE, nullptr);
      status = iosb.Status;
    }
    // Only error codes zero the count: a warning such as STATUS_BUFFER_OVERFLOW keeps its bytes.
    bytes = NT_ERROR(status) ? 0 : iosb.Information;
    NtClose(event);
  } else {
    status = DeviceControl(handle_, code, input.empty() ? nullptr : input.data(), ULONG(input.size()),
                           output.empty() ? nullptr : output.data(), outLength, &bytes);
  }
  if (out) {
    // Drops the 0xEE fill past the returned bytes: 2 returned of 16 asked leaves 2.
    output.resize(bytes);
    *out = output;
  }
  return status;
}

std::unique_ptr<ControlClient::Call> ControlClient::Start(ULONG code, const Bytes &in, ULONG outLength) {
  auto call = std::make_unique<Call>();
  call->Process = process_;
  // The input is copied into the heap-allocated Call because the request can outlast this function
  // and the caller's vector.
  call->In = in;
  call->Out.assign(outLength, 0xEE);
  call->Iosb.Status = STATUS_PENDING;
  call->File = handle_;
  ntsim::ScopedProcess as(process_);
  NtCreateEvent(&call->Event, 0, nullptr, NotificationEvent, FALSE);
  call->Started = NtDeviceIoControlFile(handle_, call->Event, nullptr, nullptr, &call->Iosb, code,
                                        call->In.empty() ? nullptr : call->In.data(),
                                        ULONG(call->In.size()),
                                        call->Out.empty() ? nullptr : call->Out.data(), outLength);
  // A request that ends at once with success reports through the status block too.
  return call;
}

}  // namespace testsupport
