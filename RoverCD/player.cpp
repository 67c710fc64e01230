/*
 * The player's operations on the CD: the MCI CD-audio device in TMSF time
 * and the auxiliary CD volume. An MCI error is never reported: the
 * operation that met it simply has no effect.
 */
#include "player.h"

PlayerState g_player;

namespace {

MCIERROR Send(UINT command, DWORD flags, void *parameters) {
  return mciSendCommandA(g_player.DeviceId, command, flags, DWORD_PTR(parameters));
}

bool Status(DWORD item, DWORD *value, DWORD track = 0) {
  MCI_STATUS_PARMS status{};
  status.dwItem = item;
  status.dwTrack = track;
  DWORD flags = MCI_STATUS_ITEM | (track ? MCI_TRACK : 0);
  if (Send(MCI_STATUS, flags, &status) != 0) return false;
  *value = DWORD(status.dwReturn);
  return true;
}

void Pause() {
  MCI_GENERIC_PARMS generic{};
  Send(MCI_PAUSE, MCI_WAIT, &generic);
}

// Whether the seek left a playing disc paused: a scan within a track waits
// for its button's release to play on, a change of track plays on at once.
bool SeekTo(DWORD to) {
  bool playing = Mode() == MCI_MODE_PLAY;
  if (playing) Pause();
  MCI_SEEK_PARMS seek{};
  seek.dwTo = to;
  Send(MCI_SEEK, MCI_TO | MCI_WAIT, &seek);
  // The next command within the same poll starts from here, not from before.
  UpdatePosition();
  if (playing && MCI_TMSF_MINUTE(to) + MCI_TMSF_SECOND(to) == 0) {
    PlayPause();
    return false;
  }
  return playing;
}

void Scanned(bool leftPaused) {
  if (leftPaused && !g_player.Paused) g_player.ScanResume = TRUE;
}

}  // namespace

bool IsWindowsNt() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

DWORD Mode() {
  DWORD mode = 0;
  if (g_player.DeviceId == 0 || !Status(MCI_STATUS_MODE, &mode)) return 0;
  return mode;
}

void OpenCdDevice(HWND dialog) {
  PlayerState &p = g_player;
  p.VolumeDevicePresent = p.CdUsable = p.AudioDisc = p.Muted = p.Idle = FALSE;
  p.DoorMemory = TRUE;
  p.NotifyWindow = dialog;
  MCI_OPEN_PARMSA open{};
  open.lpstrDeviceType = reinterpret_cast<LPCSTR>(ULONG_PTR(MCI_DEVTYPE_CD_AUDIO));
  if (mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID, DWORD_PTR(&open)) == 0) {
    p.DeviceId = open.wDeviceID;
    MCI_SET_PARMS set{};
    set.dwTimeFormat = MCI_FORMAT_TMSF;
    if (Send(MCI_SET, MCI_SET_TIME_FORMAT, &set) == 0) {
      // On NT a drive another program is playing stays that program's.
      DWORD mode = Mode();
      p.CdUsable = !IsWindowsNt() || mode == MCI_MODE_STOP || mode == MCI_MODE_OPEN;
    }
  }
  UINT count = auxGetNumDevs();
  for (UINT i = 0; i < count; ++i) {
    AUXCAPSA caps{};
    if (auxGetDevCapsA(i, &caps, sizeof caps) != MMSYSERR_NOERROR) continue;
    if (caps.wTechnology != AUXCAPS_CDAUDIO || caps.dwSupport != (AUXCAPS_VOLUME | AUXCAPS_LRVOLUME))
      continue;
    p.VolumeDevicePresent = TRUE;
    p.VolumeDevice = i;
    DWORD volume = 0;
    auxGetVolume(i, &volume);
    p.VolumeLeft = LOWORD(volume);
    p.VolumeRight = HIWORD(volume);
    break;
  }
}

void CloseCdDevice() {
  if (g_player.DeviceId == 0) return;
  MCI_GENERIC_PARMS generic{};
  if (IsWindowsNt() && g_player.CdUsable) Send(MCI_STOP, MCI_WAIT, &generic);
  Send(MCI_CLOSE, MCI_WAIT, &generic);
  g_player.DeviceId = 0;
}

void StatusCD() {
  PlayerState &p = g_player;
  if (p.DeviceId == 0) return;
  DWORD present = 0;
  if (!Status(MCI_STATUS_MEDIA_PRESENT, &present)) return;
  if (!present) {
    p.AudioDisc = FALSE;
    return;
  }
  p.MediaKnown = TRUE;
  DWORD type = 0, tracks = 0;
  if (!Status(MCI_CDA_STATUS_TYPE_TRACK, &type, 1)) return;
  // A data disc is no audio disc, whatever was in the drive before it.
  if (type != MCI_CDA_TRACK_AUDIO) {
    p.AudioDisc = FALSE;
    return;
  }
  if (!Status(MCI_STATUS_NUMBER_OF_TRACKS, &tracks)) return;
  p.AudioDisc = TRUE;
  p.TrackCount = int(tracks);
}

void UpdatePosition() {
  PlayerState &p = g_player;
  DWORD position = 0;
  if (!p.AudioDisc || p.DeviceId == 0 || !Status(MCI_STATUS_POSITION, &position)) return;
  if (MCI_TMSF_TRACK(position) > p.TrackCount) return;
  p.Track = MCI_TMSF_TRACK(position);
  p.Minutes = MCI_TMSF_MINUTE(position);
  p.Seconds = MCI_TMSF_SECOND(position);
}

void PlayPause() {
  PlayerState &p = g_player;
  if (p.DeviceId == 0) return;
  p.Paused = FALSE;
  MCI_GENERIC_PARMS generic{};
  switch (Mode()) {
    case MCI_MODE_PLAY:
      if (Send(MCI_PAUSE, MCI_WAIT, &generic) == 0) p.Paused = TRUE;
      break;
    case MCI_MODE_PAUSE:
      Send(MCI_RESUME, 0, &generic);
      break;
    case MCI_MODE_STOP: {
      // From where the disc is to its end; its end is notified.
      MCI_PLAY_PARMS play{};
      play.dwCallback = DWORD_PTR(p.NotifyWindow);
      Send(MCI_PLAY, MCI_NOTIFY, &play);
      break;
    }
    default:
      break;
  }
}

void StopCd() {
  if (g_player.DeviceId == 0) return;
  MCI_GENERIC_PARMS generic{};
  Send(MCI_STOP, MCI_WAIT, &generic);
  RewindCd();
  g_player.Paused = FALSE;
}

void RewindCd() {
  PlayerState &p = g_player;
  if (p.DeviceId == 0) return;
  MCI_SEEK_PARMS seek{};
  Send(MCI_SEEK, MCI_SEEK_TO_START | MCI_WAIT, &seek);
  // Some drives leave a disc that played to its end on the last track.
  for (int i = 0; i < 21 && p.Track == p.TrackCount; ++i) {
    seek.dwTo = MCI_MAKE_TMSF(1, 0, 0, 0);
    Send(MCI_SEEK, MCI_TO, &seek);
    UpdatePosition();
  }
}

void ToggleEject() {
  PlayerState &p = g_player;
  if (p.DeviceId == 0) return;
  MCI_SET_PARMS set{};
  if (Mode() == MCI_MODE_OPEN && !p.DoorMemory) {
    p.DoorMemory = TRUE;
    Send(MCI_SET, MCI_SET_DOOR_CLOSED, &set);
  } else {
    p.DoorMemory = FALSE;
    Send(MCI_SET, MCI_SET_DOOR_OPEN, &set);
  }
}

void NextTrack() {
  PlayerState &p = g_player;
  if (p.DeviceId == 0) return;
  int track = p.Track + 1 > p.TrackCount ? 1 : p.Track + 1;
  SeekTo(MCI_MAKE_TMSF(track, 0, 0, 0));
}

void PreviousTrack() {
  PlayerState &p = g_player;
  if (p.DeviceId == 0) return;
  int track = p.Track;
  if (p.Minutes == 0 && p.Seconds < 15) track = p.Track - 1 < 1 ? p.TrackCount : p.Track - 1;
  SeekTo(MCI_MAKE_TMSF(track, 0, 0, 0));
}

void ScanForward(int seconds) {
  PlayerState &p = g_player;
  if (p.DeviceId == 0) return;
  int s = p.Seconds + seconds, m = p.Minutes;
  if (s >= 60) {
    s -= 60;
    m += 1;
  }
  Scanned(SeekTo(MCI_MAKE_TMSF(p.Track, m, s, 0)));
}

void ScanBackward(int seconds) {
  PlayerState &p = g_player;
  if (p.DeviceId == 0) return;
  int s = p.Seconds - seconds, m = p.Minutes;
  if (s < 0) {
    s = 0;
    if (m > 0) {
      s = 59;
      m -= 1;
    }
  }
  if (m < 0) m = 0;
  Scanned(SeekTo(MCI_MAKE_TMSF(p.Track, m, s, 0)));
}

void SetMute(bool muted) {
  if (g_player.DeviceId == 0) return;
  g_player.Muted = muted ? TRUE : FALSE;
  MCI_SET_PARMS set{};
  set.dwAudio = MCI_SET_AUDIO_ALL;
  Send(MCI_SET, MCI_SET_AUDIO | (muted ? MCI_SET_OFF : MCI_SET_ON), &set);
}

void SetCdVolume(int position) {
  PlayerState &p = g_player;
  if (!p.VolumeDevicePresent) return;
  DWORD v = DWORD(position < 0 ? 0 : position) * 4096;
  if (v > 0xFFFF) v = 0xFFFF;
  auxSetVolume(p.VolumeDevice, MAKELONG(v, v));
  p.VolumeLeft = p.VolumeRight = WORD(v);
}
