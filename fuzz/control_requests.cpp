// Control requests of every code, with any input bytes and output length,
// from user mode and kernel mode, against a machine with a pad and a wheel
// mouse present, an agent waiting, and the input's own requests held,
// cancelled, closed and completed in any order. Checked: a failed request
// returns no bytes, no request returns more bytes than its output buffer
// holds, and (through the sanitizers) the driver never reads its system
// buffer past the request's lengths.
#include <padproto.h>

#include <memory>
#include <vector>

#include "agent_peer.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "linked_driver.h"
#include "machine.h"
#include "native_io.h"
#include "ntnative.h"
#include "simregistry.h"

namespace {

const ULONG kCodes[] = {IOCTL_PAD_GET_VERSION,  IOCTL_PAD_GET_DEVICE_INFO, IOCTL_PAD_GET_FIRMWARE,
                        IOCTL_PAD_GET_SETTINGS, IOCTL_PAD_SET_SETTINGS,    IOCTL_PAD_RELOAD,
                        IOCTL_PAD_SET_ACCELERATION, IOCTL_PAD_TAP_FEEDBACK, IOCTL_PAD_REGION_STATUS,
                        IOCTL_PAD_WAIT_EVENT,   IOCTL_PAD_WAIT_RELEASE,    IOCTL_PAD_CAPTURE,
                        IOCTL_PAD_GESTURE,      IOCTL_PAD_SOUND,           IOCTL_PAD_GET_HOOK};
constexpr size_t kHandles = 3;
constexpr int kMaxOps = 48;
const char *const kUser = "S-1-5-21-1000-1001";

struct Request {
  IO_STATUS_BLOCK Iosb{};
  std::vector<uint8_t> In, Out;
  ULONG OutLength = 0;
  // A kernel-mode request, until it is complete.
  PIRP Irp = nullptr;
  KEVENT Done;
};

void CheckCompleted(const Request &r) {
  fuzz::Require(!NT_ERROR(r.Iosb.Status) || r.Iosb.Information == 0, "a failed request returned bytes");
  fuzz::Require(r.Iosb.Information <= r.OutLength, "more bytes returned than the output buffer holds");
}

ULONG Code(fuzz::Input &in) {
  uint8_t pick = in.Byte();
  if (pick < 0xF0) return kCodes[pick % (sizeof kCodes / sizeof kCodes[0])];
  return in.Dword();  // any code at all
}

void Fill(fuzz::Input &in, Request *r) {
  r->In = in.Bytes(in.Byte() % 72);
  r->OutLength = in.Byte() % 160;
  r->Out.assign(r->OutLength, 0xEE);
}

HANDLE Open(bool overlapped) {
  HANDLE h = nullptr;
  NTSTATUS status = peers::OpenDevice("\\??\\TACTRA", &h, !overlapped);
  fuzz::Require(NT_SUCCESS(status), "the control device cannot be opened");
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Input in(data, size);
  // Outlives the machine: a request the driver still holds at shutdown
  // completes into these.
  std::vector<std::unique_ptr<Request>> requests;
  machine::Options options;
  options.OnViolation = fuzz::OnViolation;
  options.PadfilterEntry = DriverEntry;
  machine::Machine pc(options);
  auto *ps2 = pc.Plug("PS/2 port");
  auto *usb = pc.Plug("USB port 1");
  padport::Device *pad = pc.Arrive(ps2, {0x8005, 0, 0x0402, 0});
  padport::Device *wheel = pc.Arrive(usb, {0x0202, 0, 0, 0});
  ntsim::registry::CreateKey(ntsim::registry::UserHive(kUser));
  PEPROCESS user = ntsim::CreateProcess("user.exe", kUser);
  auto agent = std::make_unique<peers::AgentPeer>(user);
  agent->AnswerLikeAnAgent();
  agent->Start();

  UNICODE_STRING name;
  RtlInitUnicodeString(&name, L"\\Device\\PADFILTER");
  PFILE_OBJECT controlFile = nullptr;
  PDEVICE_OBJECT control = nullptr;
  fuzz::Require(NT_SUCCESS(IoGetDeviceObjectPointer(&name, FILE_ALL_ACCESS, &controlFile, &control)),
                "no control device");

  HANDLE handles[kHandles];
  {
    ntsim::ScopedProcess as(user);
    for (auto &h : handles) h = Open(true);
  }
  for (int op = 0; op < kMaxOps && !in.Done(); ++op) {
    switch (in.Byte() % 8) {
      case 0:
      case 1:
      case 2: {  // a user program's request, held or not
        auto r = std::make_unique<Request>();
        HANDLE h = handles[in.Byte() % kHandles];
        ULONG code = Code(in);
        Fill(in, r.get());
        ntsim::ScopedProcess as(user);
        NTSTATUS status = NtDeviceIoControlFile(h, nullptr, nullptr, nullptr, &r->Iosb, code,
                                                r->In.empty() ? nullptr : r->In.data(), ULONG(r->In.size()),
                                                r->Out.empty() ? nullptr : r->Out.data(), r->OutLength);
        // A request failed at once leaves the status block alone, as on
        // Windows; its bytes are none by the service's own rule.
        if (status != STATUS_PENDING && !NT_ERROR(status)) {
          fuzz::Require(r->Iosb.Status == status, "the status block disagrees with the status");
          CheckCompleted(*r);
        } else if (NT_ERROR(status)) {
          r->Iosb.Status = status;
          r->Iosb.Information = 0;
        }
        requests.push_back(std::move(r));
        break;
      }
      case 3: {  // a kernel-mode client's request, internal or not
        auto r = std::make_unique<Request>();
        ULONG code = Code(in);
        bool internal = in.Byte() & 1;
        Fill(in, r.get());
        KeInitializeEvent(&r->Done, NotificationEvent, FALSE);
        r->Irp = IoBuildDeviceIoControlRequest(code, control, r->In.empty() ? nullptr : r->In.data(),
                                               ULONG(r->In.size()), r->Out.empty() ? nullptr : r->Out.data(),
                                               r->OutLength, internal ? TRUE : FALSE, &r->Done, &r->Iosb);
        fuzz::Require(r->Irp != nullptr, "no request built");
        if (IoCallDriver(control, r->Irp) != STATUS_PENDING) {
          r->Irp = nullptr;
          CheckCompleted(*r);
        }
        requests.push_back(std::move(r));
        break;
      }
      case 4: {  // a handle closed (its held requests go) and opened again
        size_t i = in.Byte() % kHandles;
        ntsim::ScopedProcess as(user);
        NtClose(handles[i]);
        handles[i] = Open(in.Byte() & 1);
        break;
      }
      case 5: {  // a packet from one of the devices
        padport::Packet p;
        p.X = in.Word() & 0x7FF;
        p.Y = in.Word() % 1536;
        p.Z = in.Byte();
        uint8_t b = in.Byte();
        for (int k = 0; k < 4; ++k) p.Buttons[k] = (b >> k) & 1;
        p.Wheel = CHAR(b >> 4);
        bool toPad = b & 0x80;
        (toPad ? ps2 : usb)->Port->Send(toPad ? pad : wheel, p, (in.Byte() & 1) ? 5 : DISPATCH_LEVEL);
        break;
      }
      case 6:  // time passes: timers, DPCs and the agent run
        ntsim::Advance(ntsim::Ms(in.Byte()));
        break;
      case 7: {  // a thread cancels its own requests on a handle
        IO_STATUS_BLOCK iosb{};
        ntsim::ScopedProcess as(user);
        NtCancelIoFile(handles[in.Byte() % kHandles], &iosb);
        break;
      }
    }
    ntsim::RunUntilIdle();
  }

  // Everything still held ends with its handle; kernel requests are cancelled.
  {
    ntsim::ScopedProcess as(user);
    for (auto &h : handles) NtClose(h);
  }
  agent.reset();
  ntsim::RunUntilIdle();
  for (auto &r : requests) {
    if (r->Irp != nullptr && KeReadStateEvent(&r->Done) == 0) IoCancelIrp(r->Irp);
  }
  ntsim::RunUntilIdle();
  for (auto &r : requests) {
    if (r->Irp != nullptr && KeReadStateEvent(&r->Done) == 0) continue;  // a kernel request the driver keeps
    fuzz::Require(r->Iosb.Status != STATUS_PENDING, "a request of a closed handle never completed");
    CheckCompleted(*r);
  }
  ObDereferenceObject(controlFile);
  return 0;
}
