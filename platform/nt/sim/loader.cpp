// The driver loader: maps a driver image by file name (a built-in image of
// the simulated peers, or a shared object in the image folder), makes its
// driver object and calls DriverEntry.
#include <dlfcn.h>

#include <algorithm>

#include "core.h"

using namespace ntsim;
using namespace ntsim::detail;

namespace {

// Default handler for major functions a driver leaves unset. The status is returned as a constant,
// not read from the IRP, which must not be touched after IoCompleteRequest.
NTSTATUS NTAPI InvalidDeviceRequest(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
  UNREFERENCED_PARAMETER(DeviceObject);
  Irp->IoStatus.Status = STATUS_INVALID_DEVICE_REQUEST;
  Irp->IoStatus.Information = 0;
  IoCompleteRequest(Irp, IO_NO_INCREMENT);
  return STATUS_INVALID_DEVICE_REQUEST;
}

// Cuts at the first dot and lowers ASCII letters: "Mou.Test.SYS" gives "mou". Without a dot, find
// returns npos and the whole name is kept.
std::string ServiceOf(const std::string &fileName) {
  std::string base = fileName.substr(0, fileName.find('.'));
  std::transform(base.begin(), base.end(), base.begin(),
                 [](char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return base;
}

// Storage for the strings a driver object points at. (std::wstring is of no
// use here: its traits call the C library's 4-byte wide functions.)
using Wide = std::vector<WCHAR>;
// The driver object holds raw pointers into these buffers and to Extension. Each set is allocated
// on its own, so its address stays put when g_strings grows.
struct DriverStrings {
  Wide Name;
  Wide Service;
  Wide RegistryPath;
  DRIVER_EXTENSION Extension;
  UNICODE_STRING RegistryPathString;
};
std::vector<std::unique_ptr<DriverStrings>> g_strings;

// Expects the terminating zero that Widen adds; an empty vector would make size() - 1 wrap. "abc"
// has four elements, giving Length 6 and MaximumLength 8 bytes.
void SetString(UNICODE_STRING *u, Wide &s) {
  u->Buffer = s.data();
  u->Length = USHORT((s.size() - 1) * sizeof(WCHAR));
  u->MaximumLength = USHORT(s.size() * sizeof(WCHAR));
}

Wide Widen(const std::string &s) {
  Wide w(s.begin(), s.end());
  w.push_back(0);
  return w;
}

}  // namespace

namespace ntsim {

void RegisterBuiltInImage(const std::string &fileName, PDRIVER_INITIALIZE entry) {
  g->BuiltInImages[Upper(fileName)] = entry;
}

// Images are keyed by service name, so "a.sys" and "A.dll" collide. A built-in image wins over a
// file of the same name, and `module` stays null for it, which later means there is nothing to
// dlclose.
NTSTATUS LoadDriver(const std::string &fileName, PDRIVER_OBJECT *driver) {
  RequireIrqlAtMost(PASSIVE_LEVEL, rule::kPassiveOnly);
  std::string service = ServiceOf(fileName);
  if (FindDriver(service)) return STATUS_OBJECT_NAME_COLLISION;
  PDRIVER_INITIALIZE entry = nullptr;
  void *module = nullptr;
  auto builtIn = g->BuiltInImages.find(Upper(fileName));
  if (builtIn != g->BuiltInImages.end()) {
    entry = builtIn->second;
  } else {
    std::string path = g->ImageDir + "/" + fileName;
    // RTLD_NOW makes an unresolved import fail here and not in the middle of a driver call.
    // RTLD_LOCAL keeps one driver's symbols from satisfying another's.
    module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      AppendDebugOutput(std::string("loader: ") + dlerror());
      return STATUS_OBJECT_NAME_NOT_FOUND;
    }
    entry = reinterpret_cast<PDRIVER_INITIALIZE>(dlsym(module, "DriverEntry"));
    if (entry == nullptr) {
      dlclose(module);
      return STATUS_INVALID_PARAMETER;
    }
  }

  auto strings = std::make_unique<DriverStrings>();
  strings->Name = Widen("\\Driver\\" + service);
  strings->Service = Widen(service);
  strings->RegistryPath = Widen("\\Registry\\Machine\\System\\CurrentControlSet\\Services\\" + service);
  auto drv = std::make_unique<DRIVER_OBJECT>();
  *drv = {};
  drv->Type = 4;
  drv->Size = sizeof(DRIVER_OBJECT);
  SetString(&drv->DriverName, strings->Name);
  strings->Extension = {};
  strings->Extension.DriverObject = drv.get();
  SetString(&strings->Extension.ServiceKeyName, strings->Service);
  drv->DriverExtension = &strings->Extension;
  drv->DriverInit = entry;
  // Filled in before DriverEntry runs, so the driver overwrites just the entries it handles.
  for (auto &f : drv->MajorFunction) f = InvalidDeviceRequest;
  SetString(&strings->RegistryPathString, strings->RegistryPath);

  NTSTATUS status = entry(drv.get(), &strings->RegistryPathString);
  if (!NT_SUCCESS(status)) {
    // The devices must go while the driver object still exists and its code is still mapped; both
    // end right after this.
    DeleteRemainingDevices(drv.get());
    if (module) dlclose(module);
    return status;
  }
  // Devices made in DriverEntry are ready once it returns.
  for (PDEVICE_OBJECT d = drv->DeviceObject; d; d = d->NextDevice)
    d->Flags &= ~ULONG(DO_DEVICE_INITIALIZING);
  // Images keeps a raw pointer while g->Drivers takes ownership below. The driver is listed only
  // after DriverEntry succeeds, so FindDriver does not see it during that call.
  g->Images.push_back({drv.get(), module, service});
  if (driver) *driver = drv.get();
  g->Drivers.push_back(std::move(drv));
  g_strings.push_back(std::move(strings));
  return STATUS_SUCCESS;
}

// Accepts a file name or a service name, since both reduce to the same key.
PDRIVER_OBJECT FindDriver(const std::string &serviceName) {
  std::string s = ServiceOf(serviceName);
  for (auto &img : g->Images)
    if (img.Name == s) return img.Object;
  return nullptr;
}

namespace detail {

// Unloads in reverse load order, the last driver first. Code is unmapped in a separate pass, after
// every unload routine and ReleaseIoState have run, so none of them finds an image already gone.
// With keepCode the shared objects stay mapped.
void UnloadDrivers(bool keepCode) {
  for (auto it = g->Images.rbegin(); it != g->Images.rend(); ++it) {
    if (it->Object->DriverUnload) it->Object->DriverUnload(it->Object);
    DeleteRemainingDevices(it->Object);
  }
  ReleaseIoState();
  if (!keepCode)
    for (auto &img : g->Images)
      if (img.Module) dlclose(img.Module);
  g->Images.clear();
  g_strings.clear();
}

}  // namespace detail
}  // namespace ntsim
