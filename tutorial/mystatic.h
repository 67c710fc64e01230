// The practice area: the sunken rectangle of each lesson and practice page,
// which demonstrates a gesture with an animated hand and tones, coaches in
// the page's message line, and runs the practice squares.
#pragma once

#include <afxwin.h>

enum PracticeMode {
  MODE_DOUBLE_TAP_LESSON = 0,
  MODE_DOUBLE_TAP_PRACTICE = 1,
  MODE_DRAG_LESSON = 2,
  MODE_DRAG_PRACTICE = 3,
  MODE_SINGLE_TAP_LESSON = 4,
  MODE_SINGLE_TAP_PRACTICE = 5,
};

enum LessonState {
  STATE_WAIT_CURSOR = 0,
  STATE_PRACTICE_IDLE = 1,
  STATE_DEMO_DOUBLE_TAP = 2,
  STATE_PAUSE_DOUBLE_TAP = 3,
  STATE_PAUSE_DRAG = 4,
  STATE_PAUSE_SINGLE_TAP = 5,
  STATE_DEMO_DRAG = 7,
  STATE_STOPPED = 8,
  STATE_DEMO_SINGLE_TAP = 9,
  STATE_COACHING = 11,
};

class CMyStatic : public CStatic {
 public:
  explicit CMyStatic(int mode);
  ~CMyStatic() override;

  void Init(UINT messageId);
  void Stop();

  int OpenDevice();
  int CloseDevice();
  int ReadDeviceVersion();
  BOOL SendTone(int hz);
  void Tone(int hz);

 protected:
  void OnPaint();
  void OnTimer(UINT_PTR nIDEvent);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnSysColorChange();
  DECLARE_MESSAGE_MAP()

 private:
  static constexpr int kHandWidth = 148, kHandHeight = 102, kSquare = 40;

  void EraseArea(CDC *dc);
  void StartAnimation();
  void ShowCoaching(int id);
  void MoveSquare(CDC *dc);
  static int CityBlockDistance(int x1, int x2, int y1, int y2);

  void StopTimer();
  int PauseState() const;
  int AnimationTick() const;
  void MoveHand(CDC *dc, int dx, int dy);
  void DrawHand(CDC *dc);
  void EraseHand(CDC *dc);
  void DrawSquare(CDC *dc, COLORREF color);
  void DrawTarget(CDC *dc, COLORREF color);
  void RandomCorner(int *x, int *y) const;
  void PlaceTarget(bool awayFromOld);
  void ClampSquare();
  bool OnSquare(CPoint point) const;
  bool SquareOverlapsTarget() const;
  void StartDrag(CPoint point);
  void DemonstrationStep(CDC *dc);
  void EndDemonstration(CDC *dc);
  CRect Client() const;

  char m_deviceName[32];
  BYTE m_versionMajor = 0, m_versionMinor = 0;
  HANDLE m_device;
  int m_mode;
  int m_state;
  int m_interval = 0;
  int m_step = 0;
  int m_coachingIndex = 0;
  int m_handX = 0, m_handY = 0;
  int m_homeX = 0;
  int m_squareX = 0, m_squareY = 0;
  int m_targetX = 0, m_targetY = 0;
  int m_dragOffsetX = 0, m_dragOffsetY = 0;
  BOOL m_handShown = FALSE;
  BOOL m_clickPending = FALSE;
  BOOL m_clearAfterPause = FALSE;
  BOOL m_dragging = FALSE;
  BOOL m_messageToggle = FALSE;
  BOOL m_targetHighlighted = FALSE;
  BOOL m_squareShown = FALSE;
  CDC m_handDc;
  CBitmap m_handBitmap;
  CDC m_backgroundDc;
  CBitmap m_backgroundBitmap;
  HGDIOBJ m_oldHandBitmap = nullptr, m_oldBackgroundBitmap = nullptr;
  CWnd *m_message = nullptr;
  COLORREF m_background;
};
