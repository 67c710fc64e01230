/*
 * The player's window: the toolbar, the display, the volume slider and the
 * Mute box of dialog 101, the status poll every 300 ms and the idle logic
 * every 7.5 s.
 */
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>

#include "player.h"

// Runs the dialog from WM_INITDIALOG to EndDialog. InitPlayer opens the device and sets up the
// controls, two timers then drive what happens without a click, and ClosePlayer puts the AutoPlay
// command back and closes the device. The handlers share g_player, which the player operations
// update, and g_buttonStates, indexed by command minus CMD_PLAYPAUSE. A change to that table
// reaches the toolbar only through ApplyButtonStates. Disc commands, the slider and mouse movement
// set g_activity, which holds off the idle exit.
BYTE g_buttonStates[kCommandCount];
HWND g_toolbar;
BOOL g_discButtonsEnabled;
char g_startText[26];
char g_title[51];

namespace {

constexpr UINT kPollMs = 300;
constexpr UINT kIdleMs = 7500;
// Eight polls of 300 ms, so a drive whose medium is unknown is asked every 2.4 s.
constexpr int kPollsPerStatus = 8;
// Eject is absent because it works without a disc, and the mixer because it depends on the volume
// program being found.
constexpr int kDiscCommands[] = {CMD_PLAYPAUSE, CMD_STOP,   CMD_PREVIOUS,
                                 CMD_SCANBACK,  CMD_SCANFWD, CMD_NEXT};

// Set by user input and cleared only in IdleLogic, so one event anywhere in a 7.5 s interval
// counts for all of it.
BOOL g_activity;
int g_idleTicks;
int g_ticks;
// What the display showed at the last tick.
struct Shown {
  BOOL Idle = FALSE, Paused = FALSE;
  int Track = 0, Seconds = 0;
} g_shown;

// The command must lie in 40009..40016; a separator's id 0 would index outside the table.
BYTE &StateOf(int command) { return g_buttonStates[command - CMD_PLAYPAUSE]; }

bool CreatePlayerToolbar(HWND dialog) {
  auto button = [](int image, int command) {
    return TBBUTTON{image, command, 0, TBSTYLE_BUTTON, {0, 0}, 0, 0};
  };
  const TBBUTTON separator{0, 0, 0, TBSTYLE_SEP, {0, 0}, 0, 0};
  TBBUTTON buttons[] = {separator,
                        button(0, CMD_PLAYPAUSE),
                        button(1, CMD_STOP),
                        button(2, CMD_EJECT),
                        separator,
                        button(3, CMD_PREVIOUS),
                        button(4, CMD_SCANBACK),
                        button(5, CMD_SCANFWD),
                        button(6, CMD_NEXT),
                        separator,
                        button(7, CMD_MIXER)};
  // The table must be filled before the loop below copies it into the buttons. Only Eject starts
  // enabled.
  std::memset(g_buttonStates, kButtonDisabled, sizeof g_buttonStates);
  StateOf(CMD_EJECT) = kButtonEnabled;
  for (TBBUTTON &b : buttons)
    if (b.idCommand) b.fsState = StateOf(b.idCommand);
  // Without WS_VISIBLE the toolbar stays hidden until InitPlayer knows that the CD is usable.
  g_toolbar = CreateToolbarEx(dialog, WS_CHILD | WS_BORDER | TBSTYLE_TOOLTIPS | CCS_ADJUSTABLE,
                              IDC_TOOLBAR, 8, g_instance, IDB_BUTTONS, buttons,
                              int(sizeof buttons / sizeof buttons[0]), 15, 10, 15, 10,
                              sizeof(TBBUTTON));
  if (g_toolbar == nullptr) return false;
  SetWindowPos(g_toolbar, nullptr, 0, 0, 59, 20, SWP_NOZORDER);
  return true;
}

void ApplyButtonStates() {
  for (int i = 0; i < kCommandCount; ++i)
    SendMessageA(g_toolbar, TB_SETSTATE, CMD_PLAYPAUSE + i, MAKELONG(g_buttonStates[i], 0));
  ShowWindow(g_toolbar, SW_SHOW);
}

// Changes only the table, so ApplyButtonStates must follow. The flag also tells AutomateControls
// whether a disc was there at the previous poll.
void SetDiscButtons(bool enabled) {
  for (int command : kDiscCommands) StateOf(command) = enabled ? kButtonEnabled : kButtonDisabled;
  g_discButtonsEnabled = enabled ? TRUE : FALSE;
}

void SetupVolumeSlider(HWND dialog) {
  SendDlgItemMessageA(dialog, IDC_VOLUME, TBM_SETRANGE, TRUE, MAKELONG(0, 16));
  // Dividing by 4095 lets full volume reach the end of the slider: 65535 / 4095 is 16, but 65535 /
  // 4096 would be 15. Positions set through SetCdVolume survive the round trip: 8 becomes 32768,
  // and 32768 / 4095 is 8 again.
  SendDlgItemMessageA(dialog, IDC_VOLUME, TBM_SETPOS, TRUE, g_player.VolumeLeft / 4095);
  EnableWindow(GetDlgItem(dialog, IDC_VOLUME), TRUE);
  EnableWindow(GetDlgItem(dialog, IDC_VOLUME_LABEL), TRUE);
}

bool InitPlayer(HWND dialog) {
  PlayerState &p = g_player;
  // Read before any poll overwrites the control, because this text returns when the disc goes.
  GetDlgItemTextA(dialog, IDC_DISPLAY, g_startText, sizeof g_startText);
  GetWindowTextA(dialog, g_title, sizeof g_title);
  OpenCdDevice(dialog);
  StatusCD();
  if (!p.CdUsable) {
    // Without the CD the user gets the system's volume control at least.
    if (p.VolumeDevicePresent) {
      RunMixer(dialog, MixerUse::Run);
    } else {
      char text[512];
      LoadStringA(g_instance, IDS_NOT_AVAILABLE, text, sizeof text);
      MessageBoxA(dialog, text, g_title, MB_OK | MB_ICONWARNING);
    }
    return false;
  }
  // Zero: an earlier run's parked command has just been put back.
  if (ParkAutoPlayCommand() == 0) ParkAutoPlayCommand();
  ShowWindow(g_toolbar, SW_SHOW);
  ShowWindow(GetDlgItem(dialog, IDC_DISPLAY), SW_SHOW);
  if (!IsWindowsNt()) EnableWindow(GetDlgItem(dialog, IDC_MUTE), TRUE);
  if (p.VolumeDevicePresent) {
    if (!IsWindowsNt()) SetupVolumeSlider(dialog);
    if (RunMixer(dialog, MixerUse::Check)) StateOf(CMD_MIXER) = kButtonEnabled;
  }
  // This marks a disc already in the drive as known, so the first poll does not take it for a new
  // one and stop it.
  if (p.AudioDisc) SetDiscButtons(true);
  // The mixer button shows its state before any disc comes.
  ApplyButtonStates();
  return true;
}

// Also runs after a failed start: with no device open, SetMute and CloseCdDevice return at once.
void ClosePlayer(HWND dialog) {
  // InitPlayer parks the command only when CdUsable is set, so the same test guards putting it
  // back.
  if (g_player.CdUsable) RestoreAutoPlayCommand();
  KillTimer(dialog, TIMER_POLL);
  KillTimer(dialog, TIMER_IDLE);
  if (g_toolbar != nullptr) ShowWindow(g_toolbar, SW_HIDE);
  // Sound must come back on while the device is still open.
  SetMute(false);
  CloseCdDevice();
  EndDialog(dialog, 1);
}

void DetectDisplayChange() {
  const PlayerState &p = g_player;
  g_player.DisplayChanged = p.Idle != g_shown.Idle || p.Paused != g_shown.Paused ||
                            p.Track != g_shown.Track || p.Seconds != g_shown.Seconds;
  g_shown = {p.Idle, p.Paused, p.Track, p.Seconds};
}

void AutomateControls(HWND dialog) {
  PlayerState &p = g_player;
  // The increment stands first so that each poll counts, even when the medium is known and
  // StatusCD is not called.
  if (++g_ticks % kPollsPerStatus == 0 && !p.MediaKnown) StatusCD();
  UpdatePosition();
  // Must follow UpdatePosition, since it compares the fresh position with the last one shown.
  DetectDisplayChange();
  if (p.AudioDisc) {
    char text[80];
    std::snprintf(text, sizeof text,
                  p.Seconds >= 10 ? "Track %d of %d- %d:%d " : "Track %d of %d- %d:0%d ", p.Track,
                  p.TrackCount, p.Minutes, p.Seconds);
    if (p.Idle)
      std::strcat(text, "Autoplay");
    else if (p.Paused)
      std::strcat(text, "(PAUSE)");
    if (p.DisplayChanged) SetDlgItemTextA(dialog, IDC_DISPLAY, text);
    if (!g_discButtonsEnabled) {
      // A disc that has just come is stopped at its start, never played.
      StopCd();
      SetDiscButtons(true);
      ApplyButtonStates();
      SetDlgItemTextA(dialog, IDC_DISPLAY, text);
    }
  } else if (g_discButtonsEnabled) {
    SetDiscButtons(false);
    ApplyButtonStates();
    SetDlgItemTextA(dialog, IDC_DISPLAY, g_startText);
  }
}

// A click on a scan button moves 1 s; holding it moves 3 s a poll.
void HandleHeldScan() {
  // The first seek of a hold pauses a playing disc and sets ScanResume; later seeks find it paused
  // and leave the flag set. The first poll that sees neither button pressed plays on, which also
  // finishes a single click.
  if (SendMessageA(g_toolbar, TB_ISBUTTONPRESSED, CMD_SCANBACK, 0)) {
    ScanBackward(3);
  } else if (SendMessageA(g_toolbar, TB_ISBUTTONPRESSED, CMD_SCANFWD, 0)) {
    ScanForward(3);
  } else if (g_player.ScanResume) {
    g_player.ScanResume = FALSE;
    PlayPause();
  }
}

// On 9x the player goes after 37.5 s alone, leaving the disc as it plays.
void IdleLogic(HWND dialog) {
  PlayerState &p = g_player;
  if (IsWindowsNt() || p.Muted || p.Paused || g_activity) {
    g_idleTicks = 0;
    g_activity = FALSE;
    return;
  }
  // After a reset three ticks only count. The fourth, at 30 s, sets Idle, which adds "Autoplay" to
  // the display, and the fifth, at 37.5 s, closes the player.
  if (g_idleTicks >= 3) p.Idle = TRUE;
  if (g_idleTicks >= 4)
    ClosePlayer(dialog);
  else
    ++g_idleTicks;
}

void OnCommand(HWND dialog, int id) {
  switch (id) {
    // The dialog manager sends IDCANCEL for both Esc and the caption's close box.
    case IDCANCEL:
      ClosePlayer(dialog);
      return;
    case IDC_MUTE:
      SetMute(IsDlgButtonChecked(dialog, IDC_MUTE) == BST_CHECKED);
      return;
    case CMD_PLAYPAUSE: PlayPause(); break;
    case CMD_STOP: StopCd(); break;
    case CMD_EJECT: ToggleEject(); break;
    case CMD_PREVIOUS: PreviousTrack(); break;
    case CMD_SCANBACK: ScanBackward(1); break;
    case CMD_SCANFWD: ScanForward(1); break;
    case CMD_NEXT: NextTrack(); break;
    case CMD_MIXER:
      // Returns once the volume control has been closed, or at once if it did not start; the
      // player ends either way.
      RunMixer(dialog, MixerUse::Run);
      ClosePlayer(dialog);
      return;
    default:
      return;  // IDC_CLOSE, the hidden default button, does nothing
  }
  g_activity = TRUE;
}

}  // namespace

INT_PTR CALLBACK PlayerDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      // InitPlayer never runs without a toolbar. Either failure ends the dialog before it appears,
      // and no timer is started.
      if (!CreatePlayerToolbar(dialog) || !InitPlayer(dialog)) {
        ClosePlayer(dialog);
      } else {
        SetTimer(dialog, TIMER_POLL, kPollMs, nullptr);
        SetTimer(dialog, TIMER_IDLE, kIdleMs, nullptr);
      }
      return 0;
    case WM_COMMAND:
      OnCommand(dialog, LOWORD(wParam));
      return 0;
    case WM_NOTIFY: {
      auto *header = reinterpret_cast<NMHDR *>(lParam);
      if (header == nullptr || header->idFrom == 0 || header->code != TTN_NEEDTEXTA) return 0;
      UINT_PTR id = header->idFrom;
      if (id < CMD_PLAYPAUSE || id > CMD_MIXER) return 0;
      auto *tip = reinterpret_cast<TOOLTIPTEXTA *>(lParam);
      // Eject, 40011, gives 1 + 2 = 3, the string "Eject CD". The range check above keeps the
      // result within 1..8.
      LoadStringA(g_instance, UINT(IDS_FIRST_TIP + (id - CMD_PLAYPAUSE)), tip->szText,
                  sizeof tip->szText);
      tip->lpszText = tip->szText;
      return 0;
    }
    case WM_TIMER:
      if (wParam == TIMER_POLL) {
        AutomateControls(dialog);
        HandleHeldScan();
      } else if (wParam == TIMER_IDLE) {
        IdleLogic(dialog);
      }
      if (g_activity) g_player.Idle = FALSE;
      return 0;
    case WM_HSCROLL: {
      // The slider is asked because wParam carries a position only for thumb moves, not for keys
      // or clicks on the channel.
      int position = int(SendDlgItemMessageA(dialog, IDC_VOLUME, TBM_GETPOS, 0, 0));
      g_activity = TRUE;
      SetCdVolume(position);
      return 0;
    }
    case WM_MOUSEMOVE:
      g_activity = TRUE;
      return 0;
    case WM_DEVICECHANGE:
      // Forgetting the medium lets the polls keep asking if this first query finds the new disc
      // not ready.
      g_player.MediaKnown = FALSE;
      StatusCD();
      return 0;
    // PlayPause requests this message when it starts playback. Playback that is cut short reports
    // another code and must not rewind.
    case MM_MCINOTIFY:
      // Play reached the end of the disc.
      if (wParam == MCI_NOTIFY_SUCCESSFUL) RewindCd();
      return 0;
    default:
      return 0;
  }
}
