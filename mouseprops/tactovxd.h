// The extension's one link to the filter driver: the device table, the
// working settings record of the current device that every page edits and
// sends at once, the saved records Cancel returns to, the per-device
// registry keys Apply writes under, and the tap-feedback thread.
#pragma once

#include <afx.h>

#include <padproto.h>

class CTactoVxdException : public CException {
  DECLARE_DYNAMIC(CTactoVxdException)
 public:
  CTactoVxdException() : CException(FALSE) {}
  BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;
};

// Every device error throws the one static instance; catch sites never delete it.
[[noreturn]] void ThrowTactoVxdException();

// The message id of the device error in the resource library.
constexpr UINT IDS_TACTOVXD_ERROR = 61477;

class CTactoVxd : public CObject {
 public:
  CTactoVxd();
  ~CTactoVxd() override;

  BOOL Open(LPCSTR name);
  BOOL QueryVersion();
  BOOL IsVersionSupported() const;
  BOOL RefreshDeviceInfo();
  BOOL InitDevices();
  BOOL Close();

  BYTE GetEntryKind(int slot) const;
  BYTE GetEntrySlot(int slot) const;
  BYTE GetEntryModel(int slot) const;
  DeviceSettings *SelectDevice(int slot);
  BOOL IsNT() const;
  BOOL IsNT5OrLater() const;
  static void GetDisplayName(BYTE model, BYTE kind, BYTE slot, CString &text);

  BOOL ReadSettings(int slot, DeviceSettings &record);
  BOOL WriteSettings(int slot, const DeviceSettings *record);
  BOOL ApplyCurrentSettings();
  BOOL ReloadCurrentSettings();
  void SaveAllSettings();
  void RefreshSavedSettings(int slot);
  void RestoreAllSettings();

  BOOL SetAcceleration(int type);
  BOOL Reload(int what);
  BOOL RequestTapFeedback(int mode, HWND window, UINT message);

  BOOL OpenDeviceKeys();
  BOOL CloseDeviceKeys();
  // A per-device value as the pages store it: "%d" as REG_SZ without its
  // terminating zero, under the slot's key; FALSE when the slot has no key.
  BOOL WriteDeviceValue(int slot, LPCSTR name, int value);

  // The key name of a device (DeviceKeyName): "PS2 RoverHeron", "USB5 Wheel".
  static CString DeviceKeyName(BYTE slot, BYTE kind, BYTE model);

  CString m_strDevice;
  HANDLE m_hDevice;
  HANDLE m_hFeedbackDevice;
  HANDLE m_hFeedbackThread;
  HANDLE m_hFeedbackEvent;
  DWORD m_dwFeedbackThreadId;
  TapFeedbackRequest m_feedbackRequest;
  BYTE m_versionMajor;
  BYTE m_versionMinor;
  OSVERSIONINFOA m_osvi;
  DeviceSettings m_settings;
  DeviceSettings *m_pSettings;
  BYTE m_kind;
  BYTE m_slot;
  BYTE m_model;
  DeviceInfoBlock m_deviceInfo;
  DeviceSettings m_saved[MAX_DEVICE_SLOTS];
  HKEY m_slotKeys[MAX_DEVICE_SLOTS];
  HKEY m_hProductKey;
  WORD m_currentSlot;
  // Whether m_saved holds a record read from the driver: a slot that got
  // its device after bring-up has none, and Cancel must not send garbage.
  BOOL m_savedValid[MAX_DEVICE_SLOTS];
  // The window thread writes m_feedbackRequest while the feedback thread
  // may be copying it.
  CRITICAL_SECTION m_feedbackLock;
  // Extension objects sharing the link (the last one deletes it).
  int m_nUsers;

 private:
  BOOL Request(DWORD ntCode, DWORD vxdService, LPVOID in, DWORD inSize, LPVOID out,
               DWORD outSize, HANDLE device = nullptr);
  HANDLE OpenHandle();
  BOOL StartFeedbackThread();
  void StopFeedbackThread();
  void CheckSlot(int slot) const;
  static DWORD WINAPI FeedbackThread(LPVOID parameter);
};

// The process's link (null when there is none) and the feedback thread's stop flag.
extern CTactoVxd *g_pTactoVxd;
extern volatile BOOL g_bStopFeedback;

// Brings the link up for an extension object (or shares the one there is);
// throws the device error, leaving no link, when the driver cannot serve.
void BringUpTactoVxd();
// The extension object's end of its share of the link.
void TakeDownTactoVxd();
