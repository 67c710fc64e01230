// The driver object: opening and closing the device, requests on the main
// handle, capture reads on the slots' own handles, the device table, the
// settings and the device ids.
#include "tactodriver.h"

#include <cstddef>
#include <cstring>

std::atomic<CTactoDriver *> DriverPointer{nullptr};

namespace {

constexpr const char *kNtPath = PAD_USER_PATH;
constexpr const char *k9xPath = PAD_USER_PATH_9X;
constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The status an OVERLAPPED holds while its request is under way.
constexpr ULONG_PTR kPending = 0x103;

}  // namespace

DWORD NtCodeOfRequest(DWORD number) {
  switch (number) {
    case REQUEST_GET_VERSION: return IOCTL_PAD_GET_VERSION;
    case REQUEST_GET_DEVICE_INFO: return IOCTL_PAD_GET_DEVICE_INFO;
    case REQUEST_CAPTURE: return IOCTL_PAD_CAPTURE;
    case REQUEST_GET_SETTINGS: return IOCTL_PAD_GET_SETTINGS;
    case REQUEST_GET_FIRMWARE: return IOCTL_PAD_GET_FIRMWARE;
    default: return number;
  }
}

DeviceId DeviceIdOfSlot(BYTE slot) {
  if (slot == SLOT_PS2) return DeviceId(BUS_PS2 << 16);
  if (slot <= SLOT_COM4) return DeviceId(BUS_SERIAL << 16 | slot);
  if (slot <= SLOT_USB8) return DeviceId(BUS_USB << 16 | slot);
  // Never another slot's id: an entry emptied since it was read names no device.
  return DEVICEID_NONE;
}

BYTE SlotOfDeviceId(DeviceId id) { return BYTE(DWORD(id) & 0xFF); }

DWORD TypeOfKind(BYTE kind) {
  switch (kind) {
    case DEVICE_KIND_STD: return DEVTYPE_MOUSE;
    case DEVICE_KIND_PAD: return DEVTYPE_TOUCHPAD;
    default: return DEVTYPE_NONE;  // none, a wheel mouse, or what is not known
  }
}

CTactoDriver::CTactoDriver() : main_(INVALID_HANDLE_VALUE) {
  for (int slot = 0; slot < MAX_DEVICE_SLOTS; ++slot) {
    readHandles_[slot] = INVALID_HANDLE_VALUE;
    readEvents_[slot] = nullptr;
  }
  std::memset(&version_, 0, sizeof version_);
  version_.dwOSVersionInfoSize = sizeof version_;
  GetVersionExA(&version_);
}

CTactoDriver::~CTactoDriver() { CloseDriver(); }

HANDLE CTactoDriver::OpenDevice(bool forReading) {
  if (IsNtFamily())
    return CreateFileA(kNtPath, GENERIC_READ | GENERIC_WRITE, kShare, nullptr, OPEN_EXISTING, 0,
                       nullptr);
  return CreateFileA(k9xPath, GENERIC_READ, kShare, nullptr, OPEN_EXISTING,
                     forReading ? FILE_FLAG_OVERLAPPED : FILE_ATTRIBUTE_NORMAL, nullptr);
}

BOOL CTactoDriver::OpenDriver() {
  if (!CloseDriver()) return FALSE;
  main_ = OpenDevice(false);
  if (main_ == INVALID_HANDLE_VALUE) return FALSE;
  DeviceInfoBlock table;
  if (!ReadDeviceVersion() || GetDeviceInfo(&table) == nullptr) {
    CloseDriver();
    return FALSE;
  }
  return TRUE;
}

BOOL CTactoDriver::CloseDriver() {
  for (int slot = 0; slot < MAX_DEVICE_SLOTS; ++slot) {
    if (readHandles_[slot] != INVALID_HANDLE_VALUE) {
      CloseHandle(readHandles_[slot]);
      readHandles_[slot] = INVALID_HANDLE_VALUE;
    }
    if (readEvents_[slot] != nullptr) {
      CloseHandle(readEvents_[slot]);
      readEvents_[slot] = nullptr;
    }
  }
  if (main_ == INVALID_HANDLE_VALUE) return TRUE;
  if (CloseHandle(main_) != 1) return FALSE;
  main_ = INVALID_HANDLE_VALUE;
  return TRUE;
}

BOOL CTactoDriver::SendRequest(DWORD number, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                               DWORD *bytesReturned) {
  DWORD code = IsNtFamily() ? NtCodeOfRequest(number) : number;
  if (main_ == INVALID_HANDLE_VALUE) return FALSE;
  DWORD bytes = 0;
  BOOL ok = DeviceIoControl(main_, code, in, inSize, out, outSize, &bytes, nullptr);
  if (bytesReturned != nullptr) *bytesReturned = bytes;
  return ok ? TRUE : FALSE;
}

BOOL CTactoDriver::OverlappedRead(DWORD number, SlotCommand *in, DWORD inSize, LPVOID out,
                                  DWORD outSize, DWORD *bytesReturned) {
  if (number != REQUEST_CAPTURE) return FALSE;
  DWORD code = IsNtFamily() ? NtCodeOfRequest(number) : number;
  WORD slot = in->Slot;
  if (slot >= MAX_DEVICE_SLOTS) return FALSE;
  HANDLE handle = readHandles_[slot];
  HANDLE event = readEvents_[slot];
  // Without its event a read could not be waited for: none is made.
  if (handle == INVALID_HANDLE_VALUE || event == nullptr) return FALSE;
  OVERLAPPED overlapped;
  std::memset(&overlapped, 0, sizeof overlapped);
  overlapped.hEvent = event;
  ResetEvent(event);
  DWORD bytes = 0;
  BOOL ok = DeviceIoControl(handle, code, in, inSize, out, outSize, &bytes, &overlapped);
  if (!ok && GetLastError() == ERROR_IO_PENDING) {
    if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0 &&
        GetOverlappedResult(handle, &overlapped, &bytes, TRUE)) {
      ok = TRUE;
    } else {
      // The read writes into the caller's buffer and this OVERLAPPED until
      // it ends: it is cancelled and waited for before they go.
      if (overlapped.Internal == kPending) CancelIo(handle);
      while (overlapped.Internal == kPending)
        if (WaitForSingleObject(handle, INFINITE) != WAIT_OBJECT_0) Sleep(10);
      ok = FALSE;
      bytes = 0;
    }
  }
  if (!ok) bytes = 0;
  if (bytesReturned != nullptr) *bytesReturned = bytes;
  return ok;
}

BOOL CTactoDriver::ReadDeviceVersion() {
  InterfaceVersion version{0, 0};
  DWORD bytes = 0;
  if (!SendRequest(REQUEST_GET_VERSION, nullptr, 0, &version, sizeof version, &bytes)) return FALSE;
  return bytes == sizeof version && version.Major == INTERFACE_VERSION_MAJOR &&
         version.Minor == INTERFACE_VERSION_MINOR;
}

const DeviceInfoBlock *CTactoDriver::GetDeviceInfo(DeviceInfoBlock *block) {
  std::memset(block, 0, sizeof *block);
  if (!SendRequest(REQUEST_GET_DEVICE_INFO, block, sizeof *block, block, sizeof *block, nullptr))
    return nullptr;
  return block;
}

const DeviceSettings *CTactoDriver::ReadSettings(WORD slot, DeviceSettings *settings) {
  if (slot >= MAX_DEVICE_SLOTS) return nullptr;
  // A short answer leaves zeros, never what the stack held.
  std::memset(settings, 0, sizeof *settings);
  if (!SendRequest(REQUEST_GET_SETTINGS, &slot, sizeof slot, settings, sizeof *settings, nullptr))
    return nullptr;
  return settings;
}

BOOL CTactoDriver::EntryOfSlot(WORD slot, DeviceSlotEntry *entry) {
  DeviceInfoBlock table;
  if (GetDeviceInfo(&table) == nullptr || slot >= MAX_DEVICE_SLOTS) return FALSE;
  *entry = table.Entries[slot];
  return TRUE;
}

BYTE CTactoDriver::KindOfSlot(WORD slot) {
  DeviceSlotEntry entry;
  return EntryOfSlot(slot, &entry) ? entry.Kind : 0xFF;
}

BYTE CTactoDriver::SlotByteOfSlot(WORD slot) {
  DeviceSlotEntry entry;
  return EntryOfSlot(slot, &entry) ? entry.Slot : 0xFF;
}

DWORD CTactoDriver::TypeOfDevice(DeviceId id) {
  if (id == DEVICEID_FIRST_TOUCHPAD) id = FirstTouchpad();
  return TypeOfKind(KindOfSlot(SlotOfDeviceId(id)));
}

// Kind and slot byte come from one table read per slot, and an entry
// emptied since the settings read names no device: such a slot is skipped.
int CTactoDriver::EnumerateSlots(EnumDevicesCallback callback, DWORD userData) {
  BOOL goOn = TRUE;
  for (WORD slot = 0; slot < MAX_DEVICE_SLOTS && goOn; ++slot) {
    DeviceSettings settings;
    DeviceSlotEntry entry;
    if (ReadSettings(slot, &settings) == nullptr || !EntryOfSlot(slot, &entry)) continue;
    DeviceId id = DeviceIdOfSlot(entry.Slot);
    if (id == DEVICEID_NONE) continue;
    DeviceEnumRecord record{TypeOfKind(entry.Kind), id, 1};
    try {
      goOn = callback(&record, userData);
    } catch (...) {
      goOn = FALSE;
    }
  }
  return 0;
}

DeviceId CTactoDriver::FirstTouchpad() {
  for (WORD slot = 0; slot < MAX_DEVICE_SLOTS; ++slot) {
    DeviceSettings settings;
    DeviceSlotEntry entry;
    if (ReadSettings(slot, &settings) == nullptr || !EntryOfSlot(slot, &entry)) continue;
    if (entry.Kind != DEVICE_KIND_PAD) continue;
    DeviceId id = DeviceIdOfSlot(entry.Slot);
    if (id != DEVICEID_NONE) return id;
  }
  return DEVICEID_NONE;
}

DeviceId CTactoDriver::ResolveDeviceId(DeviceId id) {
  if (id == DEVICEID_FIRST_TOUCHPAD) return FirstTouchpad();
  DeviceSettings settings;
  return ReadSettings(SlotOfDeviceId(id), &settings) != nullptr ? id : DEVICEID_NONE;
}

WORD CTactoDriver::ReadPackets(DeviceId id, FeedSample *buffer, WORD maximum) {
  if (id == DEVICEID_NONE) return 0;
  BYTE slot = SlotOfDeviceId(id);
  if (slot >= MAX_DEVICE_SLOTS) return 0;
  {
    CLockGuard guard(&slotLock_);
    if (readHandles_[slot] == INVALID_HANDLE_VALUE) readHandles_[slot] = OpenDevice(true);
    // Made even when the open failed; both are tried again next time.
    if (readEvents_[slot] == nullptr) readEvents_[slot] = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  }
  if (readHandles_[slot] == INVALID_HANDLE_VALUE || maximum == 0) return 0;
  SlotCommand command{slot, CAPTURE_READ};
  DWORD bytes = 0;
  if (!OverlappedRead(REQUEST_CAPTURE, &command, sizeof command, buffer,
                      DWORD(maximum) * sizeof(FeedSample), &bytes))
    return 0;
  return WORD(bytes / sizeof(FeedSample));
}

BOOL CTactoDriver::CaptureCommand(DeviceId id, WORD command) {
  SlotCommand request{SlotOfDeviceId(id), command};
  return SendRequest(REQUEST_CAPTURE, &request, sizeof request, nullptr, 0, nullptr);
}
