// The library's link to the driver: one object per process that opens the
// control device (NT family) or the Windows 9x device, requires interface
// version 2.0, reads the device table and the settings afresh on demand,
// and reads each slot's captured samples through a handle of its own.
//
// Nothing is cached and nothing is shared between callers: every table or
// settings read goes into a record of the caller's, so reads on several
// threads never see each other's data.
#pragma once

#include <windows.h>

#include <padproto.h>

#include <atomic>

#include "locks.h"
#include "touchpad.h"

// The library names each request by its Windows 9x service number; on the
// NT family the number becomes the control code.
enum RequestNumber : DWORD {
  REQUEST_GET_VERSION = 1,
  REQUEST_GET_DEVICE_INFO = 2,
  REQUEST_CAPTURE = 7,
  REQUEST_GET_SETTINGS = 12,
  REQUEST_GET_FIRMWARE = 14,
};

// The control code of a request number on the NT family; any other number
// is passed as it is.
DWORD NtCodeOfRequest(DWORD number);

DeviceId DeviceIdOfSlot(BYTE slot);  // DEVICEID_NONE for a slot that is none of the 13
BYTE SlotOfDeviceId(DeviceId id);    // the low byte
DWORD TypeOfKind(BYTE kind);

class CTactoDriver {
 public:
  CTactoDriver();
  ~CTactoDriver();
  CTactoDriver(const CTactoDriver &) = delete;
  CTactoDriver &operator=(const CTactoDriver &) = delete;

  bool IsNtFamily() const { return version_.dwPlatformId == VER_PLATFORM_WIN32_NT; }

  BOOL OpenDriver();
  BOOL CloseDriver();

  BOOL SendRequest(DWORD number, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                   DWORD *bytesReturned);
  // A capture read on the slot's own handle; only request 7.
  BOOL OverlappedRead(DWORD number, SlotCommand *in, DWORD inSize, LPVOID out, DWORD outSize,
                      DWORD *bytesReturned);

  BOOL ReadDeviceVersion();
  // The table in `block`, or null when the read failed.
  const DeviceInfoBlock *GetDeviceInfo(DeviceInfoBlock *block);
  // The slot's settings in `settings`, or null: a slot is present exactly
  // when this read succeeds.
  const DeviceSettings *ReadSettings(WORD slot, DeviceSettings *settings);
  // The slot's entry from one table read; FALSE when the read failed or
  // the slot is none of the 13.
  BOOL EntryOfSlot(WORD slot, DeviceSlotEntry *entry);
  // 0xFF when unknown; one table read each.
  BYTE KindOfSlot(WORD slot);
  BYTE SlotByteOfSlot(WORD slot);

  DWORD TypeOfDevice(DeviceId id);
  int EnumerateSlots(EnumDevicesCallback callback, DWORD userData);
  DeviceId FirstTouchpad();
  DeviceId ResolveDeviceId(DeviceId id);

  // Whole samples read, blocking until the driver has some (or the capture
  // closes); 0 on any failure.
  WORD ReadPackets(DeviceId id, FeedSample *buffer, WORD maximum);
  BOOL CaptureCommand(DeviceId id, WORD command);

 private:
  HANDLE OpenDevice(bool forReading);

  OSVERSIONINFOA version_;
  HANDLE main_;
  HANDLE readHandles_[MAX_DEVICE_SLOTS];
  // Null while a slot has none: a failed CreateEvent is tried again.
  HANDLE readEvents_[MAX_DEVICE_SLOTS];
  // Guards the first opening of a slot's handle and event.
  CSectionLock slotLock_;
};

// The process's driver object, null while no driver is open. Pads and feed
// threads read it afresh each time, so they always use the current one.
extern std::atomic<CTactoDriver *> DriverPointer;
inline CTactoDriver *TheDriver() { return DriverPointer.load(); }
