// The player's process-wide state and its operations on the MCI CD-audio
// device and the auxiliary CD volume.
#pragma once

#include <windows.h>

#include <mmsystem.h>

#include "resource.h"

constexpr int kCommandCount = CMD_MIXER - CMD_PLAYPAUSE + 1;
constexpr BYTE kButtonEnabled = 4;  // TBSTATE_ENABLED
constexpr BYTE kButtonDisabled = 0;

struct PlayerState {
  BOOL VolumeDevicePresent;
  BOOL CdUsable;
  BOOL AudioDisc;
  BOOL DisplayChanged;
  BOOL DoorMemory;
  BOOL Muted;
  BOOL Paused;
  BOOL MediaKnown;
  BOOL Idle;
  BOOL ScanResume;
  MCIDEVICEID DeviceId;
  int TrackCount, Track, Minutes, Seconds;
  HWND NotifyWindow;
  UINT VolumeDevice;
  WORD VolumeRight, VolumeLeft;
};
extern PlayerState g_player;
extern HINSTANCE g_instance;

// The toolbar's command states (40009..40016), the toolbar and the texts
// kept from the dialog.
extern BYTE g_buttonStates[kCommandCount];
extern HWND g_toolbar;
extern BOOL g_discButtonsEnabled;
extern char g_startText[26];
extern char g_title[51];

bool IsWindowsNt();

// The dialog's procedure (window.cpp).
INT_PTR CALLBACK PlayerDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// Device and disc.
void OpenCdDevice(HWND dialog);
void CloseCdDevice();
void StatusCD();
void UpdatePosition();
DWORD Mode();

// Commands.
void PlayPause();
void StopCd();
void RewindCd();
void ToggleEject();
void NextTrack();
void PreviousTrack();
void ScanForward(int seconds);
void ScanBackward(int seconds);
void SetMute(bool muted);
void SetCdVolume(int position);

// The shell's AutoPlay command for audio discs, and the volume program.
int ParkAutoPlayCommand();
void RestoreAutoPlayCommand();
enum class MixerUse { Check, Run };
int RunMixer(HWND dialog, MixerUse use);
