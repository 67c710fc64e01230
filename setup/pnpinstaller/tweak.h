// CTweak: a registry location under HKEY_LOCAL_MACHINE and the registry and
// process chores of the Windows 2000 install: the standard mouse values for
// every user profile (with a one-time backup), and stopping, cleaning up
// after and restarting the agent.
#pragma once

#include <windows.h>

constexpr DWORD TWEAK_KILL = 0x10;
constexpr DWORD TWEAK_RUN = 0x20;

// One mouse value: kind 1 writes the text as REG_SZ, kind 0 deletes it.
struct MotionDefault {
  DWORD Kind;
  const char *Name;
  const char *Text;
};

extern const MotionDefault StandardMotionDefaults[9];

class CTweak {
 public:
  CTweak();
  ~CTweak();
  CTweak(const CTweak &) = delete;
  CTweak &operator=(const CTweak &) = delete;

  BOOL SetRegistryLocation(const char *path);
  // valueName null: the key's default value. out holds MAX_PATH bytes.
  BOOL ReadValue(const char *keyPath, const char *valueName, char *out);
  BOOL CreateKey(const char *keyPath, HKEY *out, DWORD *disposition);
  // *key (opened at the location when not yet open) becomes its subkey.
  BOOL CreateSubKey(HKEY *key, const char *subKey, DWORD *disposition);
  BOOL SetStandardMotionDefaults(const MotionDefault *table, DWORD count);
  BOOL SetRegistryValuesFromStorageList(HKEY *key, const MotionDefault *table,
                                        const char *valueName, DWORD count, BOOL allRows);
  // folder may be null. TWEAK_KILL stops the agent and removes its Run
  // values; TWEAK_RUN starts it from the folder.
  BOOL StartPadagent(const char *folder, DWORD flags);

  const char *Location() const { return m_location; }

 private:
  char m_location[MAX_PATH];
};
