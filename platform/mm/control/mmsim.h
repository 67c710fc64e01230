// The control surface of the simulated multimedia layer, for tests and the
// machine: the PC's CD drive with its door and disc, the play position
// running on the virtual clock, the auxiliary audio devices and their
// volume, every MCI command with its result, and injected MCI failures.
// System code never includes it.
//
// One drive per boot, shared by every process. MCI opens are per process;
// the drive goes on playing when the program that started it closes its
// device or ends, as a CD drive plays by itself.
#pragma once

#include <mmsystem.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace mmsim {

struct Track {
  DWORD Seconds;  // its length
  bool Audio = true;
};
struct Disc {
  std::vector<Track> Tracks;
};

// An MCI CD-audio device (a drive and its driver). None until installed.
void InstallCdDrive(bool installed = true);

// The user puts `disc` in and closes the door, or opens the door and takes
// the disc out. The system announces each change to the top-level windows
// (WM_DEVICECHANGE, DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE, lParam 0)
// unless `announce` is false.
void InsertDisc(const Disc &disc, bool announce = true);
void EjectDisc(bool announce = true);

enum class Mode { NotReady, Open, Stopped, Playing, Paused };
const char *ModeName(Mode mode);

struct DriveState {
  bool Installed;
  bool DoorOpen;
  std::optional<Disc> Tray;  // the disc in the drive, also while the door is open
  Mode What;
  // The position in TMSF parts; track 0 without a disc.
  int Track, Minutes, Seconds, Frames;
  bool AudioOn;  // MCI_SET_AUDIO: false while all channels are off
  int Opens;     // MCI devices open on it, over all processes
};
DriveState Drive();

// The drive's position as a test would set it: playing or not, in TMSF.
void SetPosition(int track, int minutes, int seconds);

// ---- MCI commands -----------------------------------------------------------------------

struct MciCall {
  LONGLONG Time;
  ULONG ProcessId;
  MCIDEVICEID Device;
  UINT Command;  // MCI_OPEN, MCI_PLAY, ...
  DWORD Flags;
  // What the parameter block held, where the command has it.
  DWORD_PTR Callback = 0;
  DWORD DeviceType = 0;  // MCI_OPEN with MCI_OPEN_TYPE_ID
  DWORD Item = 0;        // MCI_STATUS
  DWORD Track = 0;       // MCI_STATUS with MCI_TRACK
  DWORD From = 0, To = 0;
  DWORD TimeFormat = 0;  // MCI_SET_TIME_FORMAT
  DWORD Audio = 0;       // MCI_SET_AUDIO
  MCIERROR Result;
  DWORD_PTR Return = 0;  // MCI_STATUS's dwReturn, on success
};
std::vector<MciCall> MciCalls();
void ClearMciCalls();
// The calls that changed something: every command but MCI_STATUS.
std::vector<MciCall> MciActions();
const char *CommandName(UINT command);

// The `nth` `command` (MCI_OPEN, MCI_STATUS, ...) from now on fails with
// `error` and has no effect; several may be pending.
void FailMci(UINT command, MCIERROR error, int nth = 1);
void ClearMciFaults();

// Every MM_MCINOTIFY the layer posted.
struct McNotification {
  LONGLONG Time;
  HWND Window;
  WPARAM Flags;  // MCI_NOTIFY_SUCCESSFUL, ...
  MCIDEVICEID Device;
};
std::vector<McNotification> Notifications();

// ---- Auxiliary devices --------------------------------------------------------------------

struct AuxDevice {
  std::string Name;
  WORD Technology = AUXCAPS_CDAUDIO;
  DWORD Support = AUXCAPS_VOLUME | AUXCAPS_LRVOLUME;
  DWORD Volume = 0xFFFFFFFF;
};
// The devices, numbered from 0 in this order; none unless set.
void SetAuxDevices(const std::vector<AuxDevice> &devices);
DWORD AuxVolume(UINT device);

struct AuxVolumeSet {
  LONGLONG Time;
  ULONG ProcessId;
  UINT Device;
  DWORD Volume;
  MMRESULT Result;
};
std::vector<AuxVolumeSet> AuxVolumeSets();

}  // namespace mmsim
