// RoverCD on a simulated PC: a user's shell starts RoverCD.exe, with a CD
// drive, a CD volume device, the volume program and the shell's AutoPlay
// command as each test gives them.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <mmsystem.h>

#include <optional>
#include <string>
#include <vector>

#include "desktopsim.h"
#include "dialogsim.h"
#include "machine_fixture.h"
#include "mmsim.h"
#include "simregistry.h"
#include "win32sim.h"

namespace rovercdtest {

namespace reg = ntsim::registry;

constexpr int CMD_PLAYPAUSE = 40009, CMD_STOP = 40010, CMD_EJECT = 40011, CMD_PREVIOUS = 40012,
              CMD_SCANBACK = 40013, CMD_SCANFWD = 40014, CMD_NEXT = 40015, CMD_MIXER = 40016;
constexpr int IDC_VOLUME = 1011, IDC_MUTE = 1012, IDC_DISPLAY = 1013, IDC_VOLUME_LABEL = 1014;

// Five audio tracks: 3:20, 3:05, 4:00, 1:35 and 5:00.
inline mmsim::Disc AudioDisc() { return {{{200}, {185}, {240}, {95}, {300}}}; }
inline mmsim::Disc DataDisc() { return {{{600, false}}}; }

inline const std::string kPlayKey = "\\Registry\\Machine\\Software\\Classes\\AudioCD\\shell\\play\\command";
inline const std::string kOtherPlayer = "C:\\WINDOWS\\cdplayer.exe /play";

struct PcSetup {
  win32sim::Version Version = win32sim::kWindows98;
  bool Drive = true;
  std::optional<mmsim::Disc> Disc = AudioDisc();
  bool VolumeDevice = true;
  DWORD Volume = 0x80008000;
  bool Mixer = true;  // SNDVOL32.EXE in the Windows folder
  std::optional<std::string> AutoPlay = kOtherPlayer;
};

class PlayerTest : public testsupport::MachineTest {
 protected:
  void Prepare(const PcSetup &s = PcSetup()) {
    setup_ = s;
    mmsim::InstallCdDrive(s.Drive);
    if (s.Disc) mmsim::InsertDisc(*s.Disc, false);
    if (s.VolumeDevice) mmsim::SetAuxDevices({{"CD Audio", AUXCAPS_CDAUDIO, AUXCAPS_VOLUME | AUXCAPS_LRVOLUME, s.Volume}});
    if (s.Mixer) win32sim::AddFile(MixerPath());
    reg::CreateKey(kPlayKey);
    if (s.AutoPlay) reg::SetString(kPlayKey, "", *s.AutoPlay);
  }
  std::string MixerPath() const {
    return setup_.Version.PlatformId == VER_PLATFORM_WIN32_WINDOWS ? "C:\\WINDOWS\\SNDVOL32.EXE"
                                                        : "C:\\WINNT\\system32\\SNDVOL32.EXE";
  }
  PEPROCESS Shell() { return pc_->LogOn("alice", setup_.Version); }
  // Starts the player and lets it run to its first status poll.
  PEPROCESS Start() {
    PEPROCESS p = pc_->Start(Shell(), "RoverCD.exe");
    Wait(300);
    return p;
  }
  void Wait(LONGLONG ms) {
    ntsim::Advance(ntsim::Ms(ms));
    ntsim::RunUntilIdle();
  }

  static HWND Dialog() { return FindWindowA("#32770", "RoverCD"); }
  static HWND Item(int id) { return GetDlgItem(Dialog(), id); }
  static HWND Toolbar() { return GetDlgItem(Dialog(), 110); }
  static std::string Text(HWND w) {
    char text[128] = {};
    GetWindowTextA(w, text, sizeof text);
    return text;
  }
  static std::string Display() { return Text(Item(IDC_DISPLAY)); }
  static BYTE State(int command) {
    auto info = win32sim::InspectToolbar(Toolbar());
    if (!info) return 0xFF;
    for (const auto &b : info->Buttons)
      if (b.Command == command && !(b.Style & TBSTYLE_SEP)) return b.State;
    return 0xFF;
  }
  static bool Enabled(int id) { return IsWindowEnabled(Item(id)) != FALSE; }

  void Click(int command) {
    win32sim::ClickToolbarButton(Toolbar(), command);
    ntsim::RunUntilIdle();
  }
  void Press(int command) {
    win32sim::PressToolbarButton(Toolbar(), command);
    ntsim::RunUntilIdle();
  }
  void Release(int command) {
    win32sim::ReleaseToolbarButton(Toolbar(), command);
    ntsim::RunUntilIdle();
  }

  // Where the drive is, as "T m:ss" and its mode.
  static std::string Where() {
    mmsim::DriveState d = mmsim::Drive();
    char text[64];
    std::snprintf(text, sizeof text, "%d %d:%02d %s", d.Track, d.Minutes, d.Seconds,
                  mmsim::ModeName(d.What));
    return text;
  }
  // The commands the player sent that change the drive, as "play notify",
  // "seek 3:0:0", "pause", ...
  static std::vector<std::string> Actions(size_t from = 0) {
    std::vector<std::string> out;
    auto actions = mmsim::MciActions();
    for (size_t i = from; i < actions.size(); ++i) {
      const mmsim::MciCall &c = actions[i];
      std::string line = mmsim::CommandName(c.Command);
      if (c.Command == MCI_SEEK) {
        if (c.Flags & MCI_SEEK_TO_START)
          line += " start";
        else
          line += " " + std::to_string(MCI_TMSF_TRACK(c.To)) + ":" +
                  std::to_string(MCI_TMSF_MINUTE(c.To)) + ":" + std::to_string(MCI_TMSF_SECOND(c.To));
      }
      if (c.Command == MCI_SET) {
        if (c.Flags & MCI_SET_DOOR_OPEN) line += " door open";
        if (c.Flags & MCI_SET_DOOR_CLOSED) line += " door closed";
        if (c.Flags & MCI_SET_TIME_FORMAT) line += " tmsf";
        if (c.Flags & MCI_SET_AUDIO) line += (c.Flags & MCI_SET_OFF) ? " audio off" : " audio on";
      }
      if (c.Command == MCI_PLAY && (c.Flags & MCI_NOTIFY)) line += " notify";
      out.push_back(line);
    }
    return out;
  }
  static size_t ActionCount() { return mmsim::MciActions().size(); }

  PcSetup setup_;
};

}  // namespace rovercdtest
