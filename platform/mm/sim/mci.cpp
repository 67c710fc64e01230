// winmm's CD-audio device and auxiliary volume on the simulated PC: one
// drive whose position runs on the virtual clock while it plays, MCI
// devices opened on it per process, and the notification of a play that
// reaches its end, posted from a thread of the program that asked for it
// (as the MCI driver's own thread posts it).
#include <algorithm>
#include <cstring>
#include <map>

#include "mmsim.h"
#include "ntsim.h"

using namespace mmsim;

namespace {

// Name of the attribute on the System process that ties g_state to one boot; St compares its value
// with State::Mark.
constexpr const char *kBootMarkAttribute = "Mm.Boot";
constexpr WPARAM kDbtDeviceArrival = 0x8000;
constexpr WPARAM kDbtDeviceRemoveComplete = 0x8004;
// A frame is 1000/75 ms, about 13.3 ms, so conversions between frames and milliseconds round down.
constexpr DWORD kFramesPerSecond = 75;

// One successful MCI_OPEN. Dispatch accepts the id only from Process, and only MCI_CLOSE erases
// the entry, so entries of ended processes stay until the state is replaced.
struct Device {
  PEPROCESS Process;
  DWORD TimeFormat = MCI_FORMAT_MILLISECONDS;
};

// An injected failure. Remaining is the number of matching calls still to come, the failing one
// included; TakeFault counts it down.
struct Fault {
  UINT Command;
  MCIERROR Error;
  int Remaining;
};

struct State {
  std::string Mark;
  bool Installed = false;
  bool DoorOpen = false;
  // Set can open the door with the disc still here, so a value alone does not mean the disc is
  // usable; ask Ready.
  std::optional<Disc> Tray;
  // Counts only with a drive, a closed door and a disc. ModeNow puts those conditions first, so
  // read the mode through it.
  Mode What = Mode::NotReady;
  // The position in milliseconds from the start of track 1; while playing,
  // where the play began or resumed, and when.
  LONGLONG Position = 0;
  // In milliseconds of the virtual clock, and meaningful only while What is Playing.
  LONGLONG PlayedSince = 0;
  bool AudioOn = true;
  std::map<MCIDEVICEID, Device> Devices;
  // Ids are not reused within a boot, so a closed id stays invalid.
  MCIDEVICEID NextId = 1;
  // The one play whose end is to be notified.
  bool NotifyPending = false;
  HWND NotifyWindow = nullptr;
  MCIDEVICEID NotifyDevice = 0;
  // Goes up with each play, resume and halt. A watch thread holds the value it was started with
  // and quits once the two differ.
  ULONG PlaySerial = 0;
  std::vector<MciCall> Calls;
  std::vector<Fault> Faults;
  std::vector<McNotification> Notes;
  std::vector<AuxDevice> Aux;
  std::vector<AuxVolumeSet> AuxSets;
};

State *g_state = nullptr;
unsigned long g_boots = 0;

// Returns the state of the current boot. When the System process does not carry our mark, the
// kernel has been booted anew, and the old devices, logs and faults are dropped together.
// References taken earlier dangle after that, so do not keep one across a boot.
State &St() {
  PEPROCESS system = ntsim::SystemProcess();
  if (g_state == nullptr ||
      ntsim::GetProcessAttribute(system, kBootMarkAttribute) != g_state->Mark) {
    delete g_state;
    g_state = new State;
    // The counter lives outside State, so marks go "1", "2", "3" and a new state never matches an
    // older mark.
    g_state->Mark = std::to_string(++g_boots);
    ntsim::SetProcessAttribute(system, kBootMarkAttribute, g_state->Mark);
  }
  return *g_state;
}

LONGLONG NowMs() { return ntsim::Now() / ntsim::kUnitsPerMs; }

bool Ready(const State &s) { return s.Installed && !s.DoorOpen && s.Tray.has_value(); }

// Index counts from 0, and an index equal to the number of tracks gives the end of the disc. With
// tracks of 10 and 20 seconds, index 1 gives 10000 and index 2 gives 30000.
LONGLONG TrackStart(const Disc &disc, size_t index) {
  LONGLONG start = 0;
  for (size_t i = 0; i < index && i < disc.Tracks.size(); ++i)
    start += LONGLONG(disc.Tracks[i].Seconds) * 1000;
  return start;
}
LONGLONG DiscLength(const Disc &disc) { return TrackStart(disc, disc.Tracks.size()); }

// Logs the notification and then posts it; without a window it does neither, so Notes holds only
// what was sent to a window.
void Post(HWND window, WPARAM flags, MCIDEVICEID device) {
  if (window == nullptr) return;
  St().Notes.push_back({ntsim::Now(), window, flags, device});
  PostMessageA(window, MM_MCINOTIFY, flags, LPARAM(device));
}

void EndNotify(WPARAM flags) {
  State &s = St();
  if (!s.NotifyPending) return;
  // Cleared before posting, so a play gives at most one notice, whichever of its end, a halt, a
  // close or a newer play comes first.
  s.NotifyPending = false;
  Post(s.NotifyWindow, flags, s.NotifyDevice);
}

// Brings a play that has reached its end to a stop.
void Refresh() {
  // Nothing ticks while a disc plays; the end is noticed only when somebody asks. Every reader of
  // the mode or position must therefore come through here first, as CurrentPosition and ModeNow
  // do.
  State &s = St();
  if (s.What != Mode::Playing || !s.Tray) return;
  LONGLONG end = DiscLength(*s.Tray);
  // A play begun at 5000 when the clock stood at 100000 is at 30000 when the clock reads 125000,
  // which ends a disc of 30 seconds.
  LONGLONG at = s.Position + (NowMs() - s.PlayedSince);
  if (at < end) return;
  // Pinned to the end, however late the call comes.
  s.Position = end;
  s.What = Mode::Stopped;
  EndNotify(MCI_NOTIFY_SUCCESSFUL);
}

LONGLONG CurrentPosition() {
  Refresh();
  State &s = St();
  if (s.What == Mode::Playing) return s.Position + (NowMs() - s.PlayedSince);
  return s.Position;
}

// Stops a play where it is: a stop, a pause, a seek or the door.
void Halt(Mode next) {
  State &s = St();
  // Must come before What changes, because elapsed time is added only in Playing. It also lets a
  // play that is already over finish as successful, so that the next line does not report it as
  // aborted.
  s.Position = CurrentPosition();
  if (s.What == Mode::Playing || s.What == Mode::Paused) EndNotify(MCI_NOTIFY_ABORTED);
  s.What = next;
  // Retires the watch thread of the halted play.
  ++s.PlaySerial;
}

struct Tmsf {
  int Track = 0, Minutes = 0, Seconds = 0, Frames = 0;
};
// With tracks of 10 and 20 seconds, 12500 lies 2500 ms into track 2 and gives track 2, 0 minutes,
// 2 seconds and 500 * 75 / 1000 = 37 frames. The end of the disc, 30000, stays in the last track
// as 20 seconds. A disc without tracks gives all zeros.
Tmsf ToTmsf(const Disc &disc, LONGLONG position) {
  Tmsf t;
  if (disc.Tracks.empty()) return t;
  size_t i = 0;
  while (i + 1 < disc.Tracks.size() && position >= TrackStart(disc, i + 1)) ++i;
  LONGLONG within = position - TrackStart(disc, i);
  t.Track = int(i) + 1;
  t.Minutes = int(within / 60000);
  t.Seconds = int(within / 1000 % 60);
  t.Frames = int(within % 1000 * kFramesPerSecond / 1000);
  return t;
}

// A time in the device's format as a position; false when it is off the disc.
bool FromTime(const Device &d, DWORD time, LONGLONG *position) {
  // The tray is not checked here, so callers must have seen Ready return true.
  const Disc &disc = *St().Tray;
  // In this format the output is written even when the result is false; callers must then discard
  // it.
  if (d.TimeFormat == MCI_FORMAT_MILLISECONDS) {
    *position = time;
    return *position <= DiscLength(disc);
  }
  size_t track = MCI_TMSF_TRACK(time);
  if (track < 1 || track > disc.Tracks.size()) return false;
  // Track 2, 0:02 and frame 37 is 2000 + 493 = 2493 ms into the track; after a first track of 10
  // seconds, that is position 12493.
  LONGLONG within = (LONGLONG(MCI_TMSF_MINUTE(time)) * 60 + MCI_TMSF_SECOND(time)) * 1000 +
                    LONGLONG(MCI_TMSF_FRAME(time)) * 1000 / kFramesPerSecond;
  // A time equal to the track's length is accepted and means the start of the next track, or the
  // end of the disc.
  if (within > LONGLONG(disc.Tracks[track - 1].Seconds) * 1000) return false;
  *position = TrackStart(disc, track - 1) + within;
  return true;
}

DWORD ToTime(const Device &d, LONGLONG position) {
  if (d.TimeFormat == MCI_FORMAT_MILLISECONDS) return DWORD(position);
  Tmsf t = ToTmsf(*St().Tray, position);
  return MCI_MAKE_TMSF(t.Track, t.Minutes, t.Seconds, t.Frames);
}

DWORD ModeValue(Mode mode) {
  switch (mode) {
    case Mode::Open: return MCI_MODE_OPEN;
    case Mode::Stopped: return MCI_MODE_STOP;
    case Mode::Playing: return MCI_MODE_PLAY;
    case Mode::Paused: return MCI_MODE_PAUSE;
    default: return MCI_MODE_NOT_READY;
  }
}

// The drive, the door and the tray outrank What, in that order. An open door thus reads as open
// even while What holds Stopped.
Mode ModeNow() {
  Refresh();
  const State &s = St();
  if (!s.Installed) return Mode::NotReady;
  if (s.DoorOpen) return Mode::Open;
  if (!s.Tray) return Mode::NotReady;
  return s.What;
}

void Announce(WPARAM event) { PostMessageA(HWND_BROADCAST, WM_DEVICECHANGE, event, 0); }

// Each call with this command lowers the count of the matching faults in turn until one runs out;
// that one fires and is removed. With a count of 2 the first call passes and the second fails.
// Faults behind the one that fires are not counted down by that call.
bool TakeFault(UINT command, MCIERROR *error) {
  auto &faults = St().Faults;
  for (auto it = faults.begin(); it != faults.end(); ++it) {
    if (it->Command != command) continue;
    if (--it->Remaining > 0) continue;
    *error = it->Error;
    faults.erase(it);
    return true;
  }
  return false;
}

// Waits for the end of the play it was started for, on the virtual clock;
// it looks again at least every second, as a test may move the position.
constexpr DWORD kWatchMs = 1000;
DWORD WINAPI WatchPlay(LPVOID parameter) {
  // The serial travels in the pointer value itself, so there is no block to own or free.
  ULONG serial = ULONG(ULONG_PTR(parameter));
  for (;;) {
    State &s = St();
    // Another play, a resume or a halt has come since; a newer play that wants a notice has its
    // own thread.
    if (s.PlaySerial != serial) return 0;
    // Posts the notice if the end has been reached, and the check below then ends the thread.
    Refresh();
    if (s.What != Mode::Playing || !s.NotifyPending || !s.Tray) return 0;
    LONGLONG left = DiscLength(*s.Tray) - CurrentPosition();
    // With 2500 ms left it sleeps 1000, 1000 and then 500 ms, working out the rest anew each time.
    Sleep(DWORD(std::max<LONGLONG>(0, std::min<LONGLONG>(left, kWatchMs))));
  }
}

// A play without a notice needs no thread, since Refresh settles its end whenever somebody asks.
void StartWatch() {
  State &s = St();
  if (s.What != Mode::Playing || !s.NotifyPending) return;
  HANDLE thread =
      CreateThread(nullptr, 0, WatchPlay, reinterpret_cast<LPVOID>(ULONG_PTR(s.PlaySerial)), 0, nullptr);
  // Closing the handle only gives up our reference; the thread runs on.
  if (thread != nullptr) CloseHandle(thread);
}

MCIERROR Open(MciCall &call, LPMCI_OPEN_PARMSA p) {
  State &s = St();
  if (p == nullptr) return MCIERR_NULL_PARAMETER_BLOCK;
  if (!(call.Flags & MCI_OPEN_TYPE)) return MCIERR_MISSING_DEVICE_NAME;
  bool cd;
  if (call.Flags & MCI_OPEN_TYPE_ID) {
    // With MCI_OPEN_TYPE_ID the pointer field holds a number: the device type in its low word, an
    // ordinal in its high word. It must not be read as a string.
    call.DeviceType = DWORD(ULONG_PTR(p->lpstrDeviceType));
    cd = LOWORD(call.DeviceType) == MCI_DEVTYPE_CD_AUDIO;
  } else {
    cd = p->lpstrDeviceType != nullptr && lstrcmpiA(p->lpstrDeviceType, "cdaudio") == 0;
  }
  // Opening needs a drive but no disc, so a program can open the device first and wait for a disc.
  if (!cd || !s.Installed) return MCIERR_INVALID_DEVICE_NAME;
  MCIDEVICEID id = s.NextId++;
  s.Devices[id] = Device{PsGetCurrentProcess()};
  p->wDeviceID = id;
  // The caller passed no useful id, so the new one goes into the record, from which
  // mciSendCommandA also takes the device for the notification.
  call.Device = id;
  return 0;
}

MCIERROR Status(MciCall &call, Device &d, LPMCI_STATUS_PARMS p) {
  State &s = St();
  if (p == nullptr) return MCIERR_NULL_PARAMETER_BLOCK;
  if (!(call.Flags & MCI_STATUS_ITEM)) return MCIERR_MISSING_PARAMETER;
  // Recorded before the checks that follow, so a refused query still shows in the log what it
  // asked for.
  call.Item = p->dwItem;
  if (call.Flags & MCI_TRACK) call.Track = p->dwTrack;
  DWORD_PTR value = 0;
  switch (p->dwItem) {
    case MCI_STATUS_MODE:
      value = ModeValue(ModeNow());
      break;
    case MCI_STATUS_MEDIA_PRESENT:
      value = Ready(s) ? TRUE : FALSE;
      break;
    case MCI_STATUS_READY:
      value = (ModeNow() != Mode::NotReady) ? TRUE : FALSE;
      break;
    case MCI_STATUS_TIME_FORMAT:
      value = d.TimeFormat;
      break;
    // The items above can be answered with an empty tray or an open door; those below read the
    // disc.
    default: {
      if (!Ready(s)) return MCIERR_DEVICE_NOT_READY;
      const Disc &disc = *s.Tray;
      size_t track = call.Track;
      bool withTrack = (call.Flags & MCI_TRACK) != 0;
      // Must precede the uses of track - 1 below, which would wrap round for track 0.
      if (withTrack && (track < 1 || track > disc.Tracks.size())) return MCIERR_OUTOFRANGE;
      switch (p->dwItem) {
        case MCI_STATUS_NUMBER_OF_TRACKS:
          value = disc.Tracks.size();
          break;
        case MCI_STATUS_POSITION:
          // With a track this is where the track starts, otherwise where the disc is now. The
          // start of track 2 reads as 2:00:00:00 in TMSF.
          value = ToTime(d, withTrack ? TrackStart(disc, track - 1) : CurrentPosition());
          break;
        case MCI_STATUS_CURRENT_TRACK:
          value = DWORD_PTR(ToTmsf(disc, CurrentPosition()).Track);
          break;
        case MCI_STATUS_LENGTH:
          value = withTrack ? DWORD_PTR(disc.Tracks[track - 1].Seconds) * 1000
                            : DWORD_PTR(DiscLength(disc));
          break;
        case MCI_CDA_STATUS_TYPE_TRACK:
          if (!withTrack) return MCIERR_MISSING_PARAMETER;
          value = disc.Tracks[track - 1].Audio ? MCI_CDA_TRACK_AUDIO : MCI_CDA_TRACK_OTHER;
          break;
        default:
          return MCIERR_UNSUPPORTED_FUNCTION;
      }
    }
  }
  // Reached only on success; on an error the caller's dwReturn is left alone.
  p->dwReturn = value;
  call.Return = value;
  return 0;
}

MCIERROR Set(MciCall &call, Device &d, LPMCI_SET_PARMS p) {
  State &s = St();
  if (p == nullptr) return MCIERR_NULL_PARAMETER_BLOCK;
  DWORD f = call.Flags;
  // Contradictory door flags are refused before anything changes. The parts after this apply in
  // order, format, audio and door, so an error in one keeps the later ones from running.
  if ((f & MCI_SET_DOOR_OPEN) && (f & MCI_SET_DOOR_CLOSED)) return MCIERR_FLAGS_NOT_COMPATIBLE;
  if (f & MCI_SET_TIME_FORMAT) {
    call.TimeFormat = p->dwTimeFormat;
    if (p->dwTimeFormat != MCI_FORMAT_MILLISECONDS && p->dwTimeFormat != MCI_FORMAT_TMSF)
      return MCIERR_BAD_TIME_FORMAT;
    d.TimeFormat = p->dwTimeFormat;
  }
  if (f & MCI_SET_AUDIO) {
    call.Audio = p->dwAudio;
    if ((f & MCI_SET_ON) && (f & MCI_SET_OFF)) return MCIERR_FLAGS_NOT_COMPATIBLE;
    if (!(f & (MCI_SET_ON | MCI_SET_OFF))) return MCIERR_MISSING_PARAMETER;
    if (p->dwAudio == MCI_SET_AUDIO_ALL) s.AudioOn = (f & MCI_SET_ON) != 0;
  }
  if ((f & MCI_SET_DOOR_OPEN) && !s.DoorOpen) {
    // Read before the door opens, since Ready is false afterwards and the removal would not be
    // announced.
    bool had = Ready(s);
    Halt(Mode::Stopped);
    s.DoorOpen = true;
    // Comes after Halt, which stores the place where the play stopped. The disc stays in the tray,
    // so closing the door brings it back from the start.
    s.Position = 0;
    if (had) Announce(kDbtDeviceRemoveComplete);
  }
  if ((f & MCI_SET_DOOR_CLOSED) && s.DoorOpen) {
    s.DoorOpen = false;
    s.What = Mode::Stopped;
    s.Position = 0;
    if (s.Tray) Announce(kDbtDeviceArrival);
  }
  return 0;
}

MCIERROR Play(MciCall &call, Device &d, LPMCI_PLAY_PARMS p) {
  State &s = St();
  if (!Ready(s)) return MCIERR_DEVICE_NOT_READY;
  // Without MCI_FROM the play goes on from here, which also continues a paused disc. The call
  // settles an earlier play that has run out, so that one is reported as successful rather than
  // superseded.
  LONGLONG from = CurrentPosition();
  if (p != nullptr && (call.Flags & MCI_FROM)) {
    call.From = p->dwFrom;
    if (!FromTime(d, p->dwFrom, &from)) return MCIERR_OUTOFRANGE;
  }
  if (p != nullptr && (call.Flags & MCI_TO)) {
    call.To = p->dwTo;
    return MCIERR_UNSUPPORTED_FUNCTION;  // no program plays up to a point
  }
  // Must run before the window and device are overwritten, as the notice belongs to the earlier
  // play. All refusals lie above, so a refused play leaves a running one and its notice alone.
  if (s.NotifyPending) EndNotify(MCI_NOTIFY_SUPERSEDED);
  s.Position = from;
  s.PlayedSince = NowMs();
  s.What = Mode::Playing;
  ++s.PlaySerial;
  if (call.Flags & MCI_NOTIFY) {
    s.NotifyPending = true;
    s.NotifyWindow = HWND(p ? p->dwCallback : 0);
    s.NotifyDevice = call.Device;
  }
  // A play started at the very end of the disc stops and notifies here, and StartWatch then finds
  // nothing to watch.
  Refresh();
  StartWatch();
  return 0;
}

MCIERROR Seek(MciCall &call, Device &d, LPMCI_SEEK_PARMS p) {
  State &s = St();
  if (!Ready(s)) return MCIERR_DEVICE_NOT_READY;
  LONGLONG to;
  // Exactly one of the three targets may be given; none is a missing parameter, and two or more
  // are incompatible.
  DWORD where = call.Flags & (MCI_SEEK_TO_START | MCI_SEEK_TO_END | MCI_TO);
  if (where == MCI_SEEK_TO_START) {
    to = 0;
  } else if (where == MCI_SEEK_TO_END) {
    to = DiscLength(*s.Tray);
  } else if (where == MCI_TO) {
    if (p == nullptr) return MCIERR_NULL_PARAMETER_BLOCK;
    call.To = p->dwTo;
    if (!FromTime(d, p->dwTo, &to)) return MCIERR_OUTOFRANGE;
  } else {
    return where == 0 ? MCIERR_MISSING_PARAMETER : MCIERR_FLAGS_NOT_COMPATIBLE;
  }
  // The target has been checked by now, so a bad seek does not interrupt a play. Halt writes
  // Position itself, so the target has to be stored after it.
  Halt(Mode::Stopped);
  s.Position = to;
  return 0;
}

MCIERROR Transport(MciCall &call) {
  State &s = St();
  if (!Ready(s)) return MCIERR_DEVICE_NOT_READY;
  // Settles a play that has just run out, so that a pause arriving after the end changes nothing.
  Mode now = ModeNow();
  switch (call.Command) {
    case MCI_STOP:
      Halt(Mode::Stopped);
      return 0;
    case MCI_PAUSE:
      if (now == Mode::Playing) Halt(Mode::Paused);
      return 0;
    default:  // MCI_RESUME
      if (now != Mode::Paused) return MCIERR_UNSUPPORTED_FUNCTION;
      // Halt stored the position at the pause, so only the starting time is renewed. The pause
      // already sent the aborted notice, which is why no watch is started.
      s.PlayedSince = NowMs();
      s.What = Mode::Playing;
      ++s.PlaySerial;
      return 0;
  }
}

MCIERROR Dispatch(MciCall &call, DWORD_PTR parameters) {
  State &s = St();
  // Handled before the lookup, because an open has no device id yet.
  if (call.Command == MCI_OPEN) return Open(call, reinterpret_cast<LPMCI_OPEN_PARMSA>(parameters));
  auto it = s.Devices.find(call.Device);
  // An id opened by another process is answered just like one that does not exist.
  if (it == s.Devices.end() || it->second.Process != PsGetCurrentProcess())
    return MCIERR_INVALID_DEVICE_ID;
  Device &d = it->second;
  switch (call.Command) {
    case MCI_CLOSE:
      // Closing gives up the notice but does not stop the disc. The erase below invalidates both
      // it and d.
      if (s.NotifyPending && s.NotifyDevice == call.Device) EndNotify(MCI_NOTIFY_ABORTED);
      s.Devices.erase(it);
      return 0;
    case MCI_STATUS:
      return Status(call, d, reinterpret_cast<LPMCI_STATUS_PARMS>(parameters));
    case MCI_SET:
      return Set(call, d, reinterpret_cast<LPMCI_SET_PARMS>(parameters));
    case MCI_PLAY:
      return Play(call, d, reinterpret_cast<LPMCI_PLAY_PARMS>(parameters));
    case MCI_SEEK:
      return Seek(call, d, reinterpret_cast<LPMCI_SEEK_PARMS>(parameters));
    case MCI_STOP:
    case MCI_PAUSE:
    case MCI_RESUME:
      return Transport(call);
    default:
      return MCIERR_UNRECOGNIZED_COMMAND;
  }
}

}  // namespace

namespace mmsim {

void InstallCdDrive(bool installed) {
  State &s = St();
  s.Installed = installed;
  if (!installed) Halt(Mode::NotReady);
}

void InsertDisc(const Disc &disc, bool announce) {
  State &s = St();
  // Halt measures a running play against the disc in the tray, so the old disc must still be
  // there.
  Halt(Mode::Stopped);
  s.Tray = disc;
  s.DoorOpen = false;
  s.Position = 0;
  if (announce) Announce(kDbtDeviceArrival);
}

void EjectDisc(bool announce) {
  State &s = St();
  // Read before the tray is emptied, so that ejecting with no usable disc announces nothing.
  bool had = Ready(s);
  Halt(Mode::Stopped);
  s.DoorOpen = true;
  s.Tray.reset();
  s.Position = 0;
  if (announce && had) Announce(kDbtDeviceRemoveComplete);
}

const char *ModeName(Mode mode) {
  switch (mode) {
    case Mode::NotReady: return "not ready";
    case Mode::Open: return "open";
    case Mode::Stopped: return "stopped";
    case Mode::Playing: return "playing";
    case Mode::Paused: return "paused";
  }
  return "?";
}

DriveState Drive() {
  State &s = St();
  DriveState d{};
  d.Installed = s.Installed;
  d.DoorOpen = s.DoorOpen;
  d.Tray = s.Tray;
  // Asking for the mode settles a finished play, so this call can itself post a notification.
  d.What = ModeNow();
  if (Ready(s)) {
    Tmsf t = ToTmsf(*s.Tray, CurrentPosition());
    d.Track = t.Track;
    d.Minutes = t.Minutes;
    d.Seconds = t.Seconds;
    d.Frames = t.Frames;
  }
  d.AudioOn = s.AudioOn;
  // Entries whose process ended without closing them are still in the map and are not counted.
  for (const auto &[id, device] : s.Devices)
    if (!ntsim::ProcessEnded(device.Process)) ++d.Opens;
  return d;
}

void SetPosition(int track, int minutes, int seconds) {
  State &s = St();
  if (!Ready(s)) return;
  // A throwaway device, used only so that FromTime reads TMSF whatever formats the programs have
  // set.
  Device tmsf{nullptr, MCI_FORMAT_TMSF};
  LONGLONG to;
  if (!FromTime(tmsf, MCI_MAKE_TMSF(track, minutes, seconds, 0), &to)) return;
  // Both values change together, so a running play carries on from the new place. The serial and
  // the pending notice are kept, and the watch thread picks up the new end when it next looks.
  s.Position = to;
  s.PlayedSince = NowMs();
}

std::vector<MciCall> MciCalls() { return St().Calls; }
void ClearMciCalls() { St().Calls.clear(); }
// Leaves out status queries, which programs tend to repeat, so that the commands that act stand
// out.
std::vector<MciCall> MciActions() {
  std::vector<MciCall> out;
  for (const MciCall &c : St().Calls)
    if (c.Command != MCI_STATUS) out.push_back(c);
  return out;
}

const char *CommandName(UINT command) {
  switch (command) {
    case MCI_OPEN: return "open";
    case MCI_CLOSE: return "close";
    case MCI_PLAY: return "play";
    case MCI_SEEK: return "seek";
    case MCI_STOP: return "stop";
    case MCI_PAUSE: return "pause";
    case MCI_SET: return "set";
    case MCI_STATUS: return "status";
    case MCI_RESUME: return "resume";
    default: return "?";
  }
}

// An nth of 1 fails the next call with this command.
void FailMci(UINT command, MCIERROR error, int nth) { St().Faults.push_back({command, error, nth}); }
void ClearMciFaults() { St().Faults.clear(); }

std::vector<McNotification> Notifications() { return St().Notes; }

void SetAuxDevices(const std::vector<AuxDevice> &devices) { St().Aux = devices; }
DWORD AuxVolume(UINT device) {
  const State &s = St();
  return device < s.Aux.size() ? s.Aux[device].Volume : 0;
}
std::vector<AuxVolumeSet> AuxVolumeSets() { return St().AuxSets; }

}  // namespace mmsim

extern "C" {

MCIERROR WINAPI mciSendCommandA(MCIDEVICEID mciId, UINT uMsg, DWORD_PTR dwParam1,
                                DWORD_PTR dwParam2) {
  State &s = St();
  MciCall call{};
  call.Time = ntsim::Now();
  call.ProcessId = ntsim::ProcessId(PsGetCurrentProcess());
  call.Device = mciId;
  call.Command = uMsg;
  call.Flags = DWORD(dwParam1);
  // MCI parameter blocks start with dwCallback, so it can be read before the command is known.
  if (dwParam2 != 0) call.Callback = reinterpret_cast<MCI_GENERIC_PARMS *>(dwParam2)->dwCallback;
  MCIERROR error = 0;
  // An injected fault replaces the command altogether: Dispatch does not run and the drive stays
  // as it was.
  if (!TakeFault(uMsg, &error)) error = Dispatch(call, dwParam2);
  call.Result = error;
  if (error != 0) call.Return = 0;
  s.Calls.push_back(call);
  // A play's notice comes at its end; any other command's when it is done.
  if (error == 0 && (call.Flags & MCI_NOTIFY) && uMsg != MCI_PLAY)
    Post(HWND(call.Callback), MCI_NOTIFY_SUCCESSFUL, call.Device);
  return error;
}

UINT WINAPI auxGetNumDevs(void) { return UINT(St().Aux.size()); }

MMRESULT WINAPI auxGetDevCapsA(UINT_PTR uDeviceID, LPAUXCAPSA pac, UINT cbac) {
  const State &s = St();
  if (uDeviceID >= s.Aux.size()) return MMSYSERR_BADDEVICEID;
  if (pac == nullptr || cbac == 0) return MMSYSERR_INVALPARAM;
  const AuxDevice &a = s.Aux[uDeviceID];
  AUXCAPSA caps{};
  caps.wMid = 1;
  caps.wPid = WORD(uDeviceID + 1);
  caps.vDriverVersion = 0x0400;
  // Cuts a long name to MAXPNAMELEN - 1 characters and terminates it.
  lstrcpynA(caps.szPname, a.Name.c_str(), MAXPNAMELEN);
  caps.wTechnology = a.Technology;
  caps.dwSupport = a.Support;
  // Copies no more than the caller's size, so a shorter structure receives just the leading
  // fields.
  std::memcpy(pac, &caps, std::min<size_t>(cbac, sizeof caps));
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI auxGetVolume(UINT uDeviceID, LPDWORD pdwVolume) {
  const State &s = St();
  if (uDeviceID >= s.Aux.size()) return MMSYSERR_BADDEVICEID;
  if (pdwVolume == nullptr) return MMSYSERR_INVALPARAM;
  if (!(s.Aux[uDeviceID].Support & AUXCAPS_VOLUME)) return MMSYSERR_NOTSUPPORTED;
  *pdwVolume = s.Aux[uDeviceID].Volume;
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI auxSetVolume(UINT uDeviceID, DWORD dwVolume) {
  State &s = St();
  // Without AUXCAPS_LRVOLUME the low word serves both channels: 0x12348000 is stored as
  // 0x80008000.
  MMRESULT result = MMSYSERR_NOERROR;
  if (uDeviceID >= s.Aux.size())
    result = MMSYSERR_BADDEVICEID;
  else if (!(s.Aux[uDeviceID].Support & AUXCAPS_VOLUME))
    result = MMSYSERR_NOTSUPPORTED;
  else
    s.Aux[uDeviceID].Volume =
        (s.Aux[uDeviceID].Support & AUXCAPS_LRVOLUME) ? dwVolume : (dwVolume & 0xFFFF) * 0x10001;
  // Refused calls are logged too, with the volume as it was asked for rather than as it was
  // stored.
  s.AuxSets.push_back(
      {ntsim::Now(), ntsim::ProcessId(PsGetCurrentProcess()), uDeviceID, dwVolume, result});
  return result;
}

}  // extern "C"
