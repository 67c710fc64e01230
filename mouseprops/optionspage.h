// The options page: the current touchpad's motion extenders and tap and
// drag sounds, every device's rotation reset, and the user's AutoJump
// level, which goes to the agent at once and to the registry on Apply.
#pragma once

#include <padproto.h>

#include "pagebase.h"

class COptionsPage : public CShellExtPropertyPage {
  DECLARE_DYNAMIC(COptionsPage)
 public:
  COptionsPage();

  void SaveSettings(int slot) override;
  // The user's stored AutoJump level into the page; unchanged when there is none.
  virtual void ReadAutoJump();

 protected:
  void DoDataExchange(CDataExchange *pDX) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void OnExtenders0();
  void OnExtenders1();
  void OnExtenders2();
  void OnLeftTapSound();
  void OnRightTapSound();
  void OnDragSound();
  void OnExtRegionSound();
  void OnAutoJump0();
  void OnAutoJump1();
  void OnAutoJump2();
  void OnAutoJump3();
  void ResetRotation();
  void OnHelp();

  DECLARE_MESSAGE_MAP()

 public:
  CStatic m_calibrationText;
  CStatic m_calibrationHint;
  CWnd m_calibrateButton;
  CStatic m_calibrationFrame;
  int m_motionExtenders;
  int m_extRegionSoundBox;
  int m_leftTapSoundBox;
  int m_dragSoundBox;
  int m_rightTapSoundBox;
  int m_autoJump;

 private:
  void SetExtenders(int value);
  void ToggleSound(USHORT bit);
  void SetAutoJump(int level);
};
