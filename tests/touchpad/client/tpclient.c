/*
 * An outside application of the touchpad library, written as its makers
 * document it: the public header alone, the library loaded by its name at
 * run time and its exports found by name (one by its ordinal too). It
 * reports each step to the debugger and ends with 0 when every step went.
 */
#include <stdarg.h>
#include <stdio.h>
#include <touchpad.h>

typedef BOOL(WINAPI *InitProc)(void);
typedef BOOL(WINAPI *PresentProc)(void);
typedef int(WINAPI *EnumProc)(EnumDevicesCallback, DWORD);
typedef DeviceId(WINAPI *ActiveProc)(void);
typedef DWORD(WINAPI *DeviceTypeProc)(DeviceId);
typedef HPAD(WINAPI *GetPadProc)(DeviceId);
typedef BOOL(WINAPI *ReleaseProc)(HPAD);
typedef DeviceId(WINAPI *SelectProc)(HPAD, DeviceId);
typedef DWORD(WINAPI *PadDwordProc)(HPAD);
typedef WORD(WINAPI *PadWordProc)(HPAD);
typedef BOOL(WINAPI *PadBoolProc)(HPAD);

static void Say(const char *format, ...) {
  char line[200];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  OutputDebugStringA(line);
}

static int g_missing = 0;

static FARPROC Find(HMODULE library, const char *name) {
  FARPROC proc = GetProcAddress(library, name);
  if (proc == NULL) {
    Say("no export %s", name);
    g_missing = 1;
  }
  return proc;
}

static BOOL WINAPI Listed(const DeviceEnumRecord *record, DWORD userData) {
  int *count = (int *)(ULONG_PTR)userData;
  ++*count;
  Say("device 0x%08lX type %lu", (unsigned long)record->Device, record->Type);
  return TRUE;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  HMODULE library;
  InitProc init, initByOrdinal;
  EnumProc enumDevices;
  ActiveProc active;
  DeviceTypeProc deviceType;
  PresentProc present;
  GetPadProc getPad;
  ReleaseProc releasePad;
  SelectProc selectDevice;
  PadDwordProc padType, firmware;
  PadWordProc maxX, maxY, pressureMax;
  PadBoolProc isTouchpad;
  HPAD pad;
  DeviceId selected;
  BOOL released;
  int count = 0;
  (void)instance;
  (void)previous;
  (void)commandLine;
  (void)show;

  library = LoadLibraryA("touchpad.dll");
  if (library == NULL) {
    Say("no library");
    return 1;
  }
  init = (InitProc)Find(library, "InitTouchpadAPI");
  initByOrdinal = (InitProc)GetProcAddress(library, (LPCSTR)38);
  present = (PresentProc)Find(library, "IsDriverPresent");
  enumDevices = (EnumProc)Find(library, "EnumDevices");
  active = (ActiveProc)Find(library, "GetActiveDevice");
  deviceType = (DeviceTypeProc)Find(library, "GetDeviceType");
  getPad = (GetPadProc)Find(library, "GetPad");
  releasePad = (ReleaseProc)Find(library, "ReleasePad");
  selectDevice = (SelectProc)Find(library, "SelectDevice");
  padType = (PadDwordProc)Find(library, "GetPadType");
  firmware = (PadDwordProc)Find(library, "GetFirmwareRev");
  maxX = (PadWordProc)Find(library, "GetMaxX");
  maxY = (PadWordProc)Find(library, "GetMaxY");
  pressureMax = (PadWordProc)Find(library, "GetPressureMax");
  isTouchpad = (PadBoolProc)Find(library, "IsTouchpad");
  if (g_missing) return 2;
  Say("ordinal 38 %s", initByOrdinal == init ? "is InitTouchpadAPI" : "is another export");

  Say("driver %d init %d", present(), initByOrdinal());
  enumDevices(Listed, (DWORD)(ULONG_PTR)&count);
  Say("%d devices, active 0x%08lX", count, (unsigned long)active());
  Say("first touchpad type %lu", deviceType(DEVICEID_FIRST_TOUCHPAD));

  pad = getPad(DEVICEID_FIRST_TOUCHPAD);
  if (pad == NULL) {
    Say("no pad");
    return 3;
  }
  Say("pad type %lu touchpad %d firmware 0x%04lX", padType(pad), isTouchpad(pad), firmware(pad));
  Say("range %u x %u pressure %u", maxX(pad), maxY(pad), pressureMax(pad));
  selected = selectDevice(pad, 0x00040007);
  Say("select 0x%08lX firmware 0x%04lX", (unsigned long)selected, firmware(pad));
  selected = selectDevice(pad, 0x00040008);
  Say("select 0x%08lX type %lu", (unsigned long)selected, padType(pad));
  released = releasePad(pad);
  Say("release %d again %d", released, releasePad(pad));
  Say("freed %d", FreeLibrary(library));
  return 0;
}
