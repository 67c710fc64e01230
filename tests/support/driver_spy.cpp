#include "driver_spy.h"

namespace testsupport {

DriverSpy::DriverSpy(PDEVICE_OBJECT device)
    : device_(device ? device : ntsim::FindDevice("\\Device\\PADFILTER")) {
  KeInitializeEvent(&release_, NotificationEvent, FALSE);
  ntsim::Hooks hooks;
  hooks.BeforeDispatch = [this](PDEVICE_OBJECT target, PIRP irp) {
    if (target != device_) return;
    PIO_STACK_LOCATION sp = IoGetCurrentIrpStackLocation(irp);
    if (sp->MajorFunction != IRP_MJ_DEVICE_CONTROL && sp->MajorFunction != IRP_MJ_INTERNAL_DEVICE_CONTROL) return;
    Seen s{};
    s.Code = sp->Parameters.DeviceIoControl.IoControlCode;
    s.InLength = sp->Parameters.DeviceIoControl.InputBufferLength;
    auto *words = static_cast<const USHORT *>(irp->AssociatedIrp.SystemBuffer);
    if (words != nullptr && s.InLength >= 2) s.Word0 = words[0];
    if (words != nullptr && s.InLength >= 4) s.Word2 = words[1];
    s.Thread = KeGetCurrentThread();
    s.Process = ntsim::ProcessOfThread(s.Thread);
    s.Time = ntsim::Now();
    seen_.push_back(s);
    if (hold_ && hold_(s)) {
      hold_ = nullptr;
      holding_ = true;
      KeWaitForSingleObject(&release_, Executive, KernelMode, FALSE, nullptr);
      holding_ = false;
    }
    if (refuse_ && refuse_(s)) {
      sp->Parameters.DeviceIoControl.InputBufferLength = 0;
      sp->Parameters.DeviceIoControl.OutputBufferLength = 0;
    }
  };
  ntsim::SetHooks(hooks);
}

DriverSpy::~DriverSpy() {
  if (holding_) Release();
  ntsim::SetHooks({});
}

std::vector<DriverSpy::Seen> DriverSpy::Of(ULONG code) const {
  std::vector<Seen> out;
  for (const auto &s : seen_)
    if (s.Code == code) out.push_back(s);
  return out;
}

std::vector<DriverSpy::Seen> DriverSpy::Of(ULONG code, USHORT word2) const {
  std::vector<Seen> out;
  for (const auto &s : seen_)
    if (s.Code == code && s.Word2 == word2) out.push_back(s);
  return out;
}

void DriverSpy::HoldNext(std::function<bool(const Seen &)> match) {
  // A notification event stays set after Release, so without this the next held request would pass
  // straight through.
  KeClearEvent(&release_);
  hold_ = std::move(match);
}

void DriverSpy::Release() { KeSetEvent(&release_, IO_NO_INCREMENT, FALSE); }

}  // namespace testsupport
