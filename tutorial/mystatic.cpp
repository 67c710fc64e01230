// The practice area. Everything runs on the GUI thread from the control's
// messages and its one timer, whose id is the practice mode.
#include "mystatic.h"

#include <conio.h>
#include <padproto.h>
#include <vxdsvc.h>

#include <cstdlib>

#include "resource.h"

namespace {

// One platform id and one debug buffer for the process, as every control
// refreshes and uses them on the GUI thread.
DWORD g_platformId = VER_PLATFORM_WIN32_NT;
char g_debug[256];

bool NtFamily() { return g_platformId == VER_PLATFORM_WIN32_NT; }

const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kGrey = RGB(128, 128, 128);
const COLORREF kWhite = RGB(255, 255, 255);

// The hand picture: each line a MoveTo and LineTo through its points.
struct HandLine {
  int Count;
  POINT Points[14];
};
const HandLine kHandLines[] = {
    {14, {{147, 0}, {80, 21}, {68, 27}, {27, 55}, {4, 78}, {1, 83}, {0, 90}, {4, 97}, {11, 101},
          {25, 100}, {34, 94}, {47, 81}, {87, 56}, {146, 42}}},
    {2, {{47, 81}, {40, 75}}},
    {2, {{87, 53}, {82, 43}}},
    {2, {{89, 53}, {86, 41}}},
    {2, {{23, 79}, {13, 69}}},
    {4, {{23, 79}, {11, 91}, {8, 92}, {1, 92}}},
};

}  // namespace

BEGIN_MESSAGE_MAP(CMyStatic, CStatic)
  ON_WM_PAINT()
  ON_WM_TIMER()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_SYSCOLORCHANGE()
END_MESSAGE_MAP()

// ---- Construction and driver access ------------------------------------------------------------

CMyStatic::CMyStatic(int mode)
    : m_device(INVALID_HANDLE_VALUE), m_mode(mode), m_state(STATE_STOPPED),
      m_background(GetSysColor(COLOR_BTNFACE)) {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  GetVersionExA(&info);
  g_platformId = info.dwPlatformId;
  lstrcpyA(m_deviceName, NtFamily() ? "TACTRA" : "TACTO.VXD");
  if (!NtFamily()) return;  // 9x tones go straight to the speaker
  if (!OpenDevice()) return;
  if (!ReadDeviceVersion() || m_versionMajor != INTERFACE_VERSION_MAJOR ||
      m_versionMinor != INTERFACE_VERSION_MINOR) {
    CloseDevice();
    return;
  }
  wsprintfA(g_debug, "'%s' Ver = %x.%x OK\n", m_deviceName, m_versionMajor, m_versionMinor);
  OutputDebugStringA(g_debug);
}

CMyStatic::~CMyStatic() {
  Tone(0);
  if (m_handDc.m_hDC) {
    m_handDc.SelectObject(m_oldHandBitmap);
    m_handDc.DeleteDC();
  }
  if (m_backgroundDc.m_hDC) {
    m_backgroundDc.SelectObject(m_oldBackgroundBitmap);
    m_backgroundDc.DeleteDC();
  }
  m_handBitmap.DeleteObject();
  m_backgroundBitmap.DeleteObject();
  if (m_device != INVALID_HANDLE_VALUE) CloseDevice();
}

int CMyStatic::OpenDevice() {
  char path[64];
  wsprintfA(path, "\\\\.\\%s", m_deviceName);
  m_device = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (m_device == INVALID_HANDLE_VALUE) {
    wsprintfA(g_debug, "OpenDeviceError = %x, '%s' \n", unsigned(GetLastError()), path);
    OutputDebugStringA(g_debug);
    return 0;
  }
  return 1;
}

int CMyStatic::CloseDevice() {
  OutputDebugStringA("CMyStatic::CloseDevice ");
  if (m_device != INVALID_HANDLE_VALUE) CloseHandle(m_device);
  m_device = INVALID_HANDLE_VALUE;
  return 1;
}

int CMyStatic::ReadDeviceVersion() {
  if (m_device == INVALID_HANDLE_VALUE) return 0;
  InterfaceVersion version{};
  DWORD returned = 0;
  if (!DeviceIoControl(m_device, NtFamily() ? IOCTL_PAD_GET_VERSION : VXD_PAD_GET_VERSION, nullptr, 0,
                       &version, sizeof version, &returned, nullptr))
    return 0;
  m_versionMajor = version.Major;
  m_versionMinor = version.Minor;
  wsprintfA(g_debug, "Gesture-ReadDeviceVersion = %x,%x \n", m_versionMajor, m_versionMinor);
  OutputDebugStringA(g_debug);
  return 1;
}

BOOL CMyStatic::SendTone(int hz) {
  if (m_device == INVALID_HANDLE_VALUE || !NtFamily()) return FALSE;
  SoundRequest request{0, SOUND_TONE, USHORT(hz), 0};
  DWORD returned = 0;
  return DeviceIoControl(m_device, IOCTL_PAD_SOUND, &request, sizeof request, nullptr, 0, &returned,
                         nullptr);
}

// On 9x the speaker is channel 2 of the interval timer, gated by port 0x61.
void CMyStatic::Tone(int hz) {
  if (NtFamily()) {
    if (m_device != INVALID_HANDLE_VALUE) SendTone(hz);
    return;
  }
  if (hz != 0) {
    _outp(0x43, 0xB6);
    unsigned divisor = 1190000u / unsigned(hz);
    _outp(0x42, int(divisor & 0xFF));
    _outp(0x42, int((divisor >> 8) & 0xFF));
    _outp(0x61, _inp(0x61) | 0x03);
  } else {
    _outp(0x61, _inp(0x61) & ~0x03);
  }
}

// ---- Layout and drawing -------------------------------------------------------------------------

CRect CMyStatic::Client() const {
  CRect r;
  GetClientRect(&r);
  return r;
}

void CMyStatic::RandomCorner(int *x, int *y) const {
  CRect r = Client();
  *x = rand() % (r.Width() - (kSquare + 1)) + 1;
  *y = rand() % (r.Height() - (kSquare + 1)) + 1;
}

void CMyStatic::Init(UINT messageId) {
  if (messageId != 0) {
    CWnd *parent = GetParent();
    m_message = parent ? parent->GetDlgItem(int(messageId)) : nullptr;
  }
  CRect r = Client();
  m_homeX = r.left + (r.Width() - kHandWidth) / 2;
  RandomCorner(&m_squareX, &m_squareY);
  RandomCorner(&m_targetX, &m_targetY);

  CDC *dc = GetDC();
  m_handDc.CreateCompatibleDC(dc);
  m_backgroundDc.CreateCompatibleDC(dc);
  m_handBitmap.CreateCompatibleBitmap(dc, kHandWidth, kHandHeight);
  m_backgroundBitmap.CreateCompatibleBitmap(dc, kHandWidth, kHandHeight);
  m_oldHandBitmap = m_handDc.SelectObject(&m_handBitmap);
  m_oldBackgroundBitmap = m_backgroundDc.SelectObject(&m_backgroundBitmap);
  ReleaseDC(dc);

  m_handDc.SelectStockObject(WHITE_PEN);
  m_handDc.SelectStockObject(WHITE_BRUSH);
  m_handDc.Rectangle(0, 0, kHandWidth, kHandHeight);
  m_handDc.SelectStockObject(BLACK_PEN);
  for (const HandLine &line : kHandLines) {
    m_handDc.MoveTo(line.Points[0].x, line.Points[0].y);
    for (int i = 1; i < line.Count; ++i) m_handDc.LineTo(line.Points[i].x, line.Points[i].y);
  }
}

void CMyStatic::EraseArea(CDC *dc) {
  CRect r = Client();
  dc->FillSolidRect(&r, m_background);
}

void CMyStatic::DrawSquare(CDC *dc, COLORREF color) {
  dc->FillSolidRect(m_squareX, m_squareY, kSquare, kSquare, color);
}

void CMyStatic::DrawTarget(CDC *dc, COLORREF color) {
  dc->FillSolidRect(m_targetX, m_targetY, kSquare, kSquare, color);
}

void CMyStatic::EraseHand(CDC *dc) {
  dc->BitBlt(m_handX, m_handY, kHandWidth, kHandHeight, &m_backgroundDc, 0, 0, SRCCOPY);
}

// White leaves the background, the black lines show.
void CMyStatic::DrawHand(CDC *dc) {
  dc->BitBlt(m_handX, m_handY, kHandWidth, kHandHeight, &m_handDc, 0, 0, SRCAND);
}

void CMyStatic::MoveHand(CDC *dc, int dx, int dy) {
  if (!m_handShown) return;
  EraseHand(dc);
  m_handX += dx;
  m_handY += dy;
  DrawHand(dc);
}

int CMyStatic::PauseState() const {
  switch (m_mode) {
    case MODE_DOUBLE_TAP_LESSON: return STATE_PAUSE_DOUBLE_TAP;
    case MODE_DRAG_LESSON: return STATE_PAUSE_DRAG;
    case MODE_SINGLE_TAP_LESSON: return STATE_PAUSE_SINGLE_TAP;
    default: return m_state;
  }
}

int CMyStatic::AnimationTick() const { return NtFamily() ? 60 : 10; }

void CMyStatic::StartAnimation() {
  CDC *dc = GetDC();
  EraseArea(dc);
  CRect r = Client();
  CPen pen(PS_SOLID, 4, kBlack);
  dc->SelectStockObject(WHITE_BRUSH);
  HGDIOBJ oldPen = dc->SelectObject(&pen);
  int padX = r.left + (r.Width() - 300) / 2;
  dc->MoveTo(padX, 136);
  dc->LineTo(padX + 300, 136);
  m_backgroundDc.BitBlt(0, 0, kHandWidth, kHandHeight, dc, m_homeX, 10, SRCCOPY);
  dc->BitBlt(m_homeX, 10, kHandWidth, kHandHeight, &m_handDc, 0, 0, SRCAND);
  dc->SelectObject(oldPen);
  ReleaseDC(dc);
  m_state = PauseState();
  m_interval = AnimationTick();
  m_step = 0;
}

void CMyStatic::ShowCoaching(int id) {
  if (m_message == nullptr) return;
  if (id > 0) {
    CString text;
    text.LoadString(UINT(id));
    m_message->SetWindowText(text);
  } else {
    m_message->SetWindowText("");
  }
}

int CMyStatic::CityBlockDistance(int x1, int x2, int y1, int y2) { return std::abs(x2 - x1) + std::abs(y2 - y1); }

void CMyStatic::MoveSquare(CDC *dc) {
  DrawSquare(dc, m_background);
  int x, y;
  do RandomCorner(&x, &y);
  while (CityBlockDistance(x, m_squareX, y, m_squareY) < 100);
  m_squareX = x;
  m_squareY = y;
  DrawSquare(dc, kBlack);
}

void CMyStatic::PlaceTarget(bool awayFromOld) {
  int x, y, d;
  do {
    RandomCorner(&x, &y);
    d = CityBlockDistance(x, m_squareX, y, m_squareY);
  } while (d < 150 || d > 275 || (awayFromOld && CityBlockDistance(x, m_targetX, y, m_targetY) < 100));
  m_targetX = x;
  m_targetY = y;
}

void CMyStatic::ClampSquare() {
  CRect r = Client();
  if (m_squareX <= 0) m_squareX = 1;
  if (m_squareX + kSquare >= r.right) m_squareX = r.right - (kSquare + 1);
  if (m_squareY <= 0) m_squareY = 1;
  if (m_squareY + kSquare >= r.bottom) m_squareY = r.bottom - (kSquare + 1);
}

bool CMyStatic::OnSquare(CPoint p) const {
  return m_squareX <= p.x && p.x <= m_squareX + kSquare && m_squareY <= p.y && p.y <= m_squareY + kSquare;
}

bool CMyStatic::SquareOverlapsTarget() const {
  return m_targetX + kSquare > m_squareX && m_targetY + kSquare > m_squareY &&
         m_squareX + kSquare > m_targetX && m_squareY + kSquare > m_targetY;
}

void CMyStatic::StartDrag(CPoint p) {
  m_dragging = TRUE;
  m_dragOffsetX = m_squareX - p.x;
  m_dragOffsetY = m_squareY - p.y;
  CDC *dc = GetDC();
  DrawSquare(dc, kGrey);
  ReleaseDC(dc);
}

void CMyStatic::StopTimer() {
  if (KillTimer(UINT_PTR(m_mode))) Tone(0);
}

void CMyStatic::Stop() {
  KillTimer(UINT_PTR(m_mode));
  Tone(0);
}

// ---- Messages ------------------------------------------------------------------------------------

// Every paint starts the page's lesson or practice from its beginning.
void CMyStatic::OnPaint() {
  CPaintDC dc(this);
  m_clearAfterPause = FALSE;
  m_state = STATE_STOPPED;
  bool timer = true;
  switch (m_mode) {
    case MODE_DOUBLE_TAP_LESSON:
    case MODE_SINGLE_TAP_LESSON:
    case MODE_DRAG_LESSON:
      m_squareShown = FALSE;
      if (m_mode == MODE_DRAG_LESSON) m_targetX = m_targetY = -80;
      m_handX = m_homeX;
      m_handY = 10;
      m_coachingIndex = 0;
      m_handShown = TRUE;
      m_state = STATE_WAIT_CURSOR;
      break;
    case MODE_DOUBLE_TAP_PRACTICE:
      m_squareShown = TRUE;
      m_state = STATE_PRACTICE_IDLE;
      break;
    case MODE_DRAG_PRACTICE:
      m_squareShown = TRUE;
      m_targetHighlighted = FALSE;
      PlaceTarget(false);
      m_state = STATE_PRACTICE_IDLE;
      break;
    default:
      m_squareShown = TRUE;
      timer = false;
      break;
  }
  if (timer) {
    m_interval = 10000;
    SetTimer(UINT_PTR(m_mode), UINT(m_interval), nullptr);
  }
  if (m_squareShown) {
    ClampSquare();
    DrawSquare(&dc, kBlack);
  }
  if (m_mode == MODE_DRAG_PRACTICE) DrawTarget(&dc, kWhite);
}

void CMyStatic::OnMouseMove(UINT, CPoint point) {
  if (m_state == STATE_WAIT_CURSOR) {
    StopTimer();
    CDC *dc = GetDC();
    EraseArea(dc);
    ReleaseDC(dc);
    if (m_handShown) {
      StartAnimation();
    } else {
      m_state = STATE_COACHING;
      m_interval = 3000;
    }
    SetTimer(UINT_PTR(m_mode), UINT(m_interval), nullptr);
  }
  if (m_dragging) {
    if (m_mode == MODE_DRAG_PRACTICE && m_state == STATE_PRACTICE_IDLE) {
      StopTimer();
      m_state = STATE_STOPPED;
    }
    CDC *dc = GetDC();
    if (m_state != STATE_STOPPED) {
      StopTimer();
      EraseArea(dc);
      m_state = STATE_STOPPED;
    }
    DrawSquare(dc, m_background);
    m_squareX = point.x + m_dragOffsetX;
    m_squareY = point.y + m_dragOffsetY;
    ClampSquare();
    if (SquareOverlapsTarget()) {
      m_targetHighlighted = TRUE;
      DrawTarget(dc, kGrey);
    } else if (m_targetHighlighted) {
      DrawTarget(dc, kWhite);
      m_targetHighlighted = FALSE;
    }
    DrawSquare(dc, kGrey);
    ReleaseDC(dc);
  }
  Default();
}

void CMyStatic::OnLButtonDown(UINT, CPoint point) {
  SetCapture();
  if (m_state != STATE_WAIT_CURSOR) {
    switch (m_mode) {
      case MODE_DOUBLE_TAP_LESSON:
        if (m_clickPending) {
          // Windows did not make it a double click: too slow or too far.
          m_clickPending = FALSE;
          StopTimer();
          ShowCoaching(m_messageToggle ? IDS_FASTER : IDS_MOVE_AT_SPEED);
          m_messageToggle = !m_messageToggle;
          m_state = STATE_PAUSE_DOUBLE_TAP;
          SetTimer(UINT_PTR(m_mode), UINT(AnimationTick()), nullptr);
        } else {
          m_clickPending = TRUE;
        }
        break;
      case MODE_DOUBLE_TAP_PRACTICE:
        if (OnSquare(point)) {
          if (m_clickPending) {
            m_clickPending = FALSE;
            StopTimer();
            ShowCoaching(IDS_FASTER_PRACTICE);
          } else {
            m_clickPending = TRUE;
          }
        }
        break;
      case MODE_DRAG_LESSON:
        if (!m_handShown) {
          if (OnSquare(point)) StartDrag(point);
          else ShowCoaching(IDS_GLIDE_INTO_SQUARE);
        }
        break;
      case MODE_DRAG_PRACTICE:
        if (OnSquare(point) && !m_handShown) StartDrag(point);
        break;
      case MODE_SINGLE_TAP_LESSON:
        StopTimer();
        ShowCoaching(IDS_GOOD_CLICK);
        m_handY = 10;
        m_state = STATE_PAUSE_SINGLE_TAP;
        SetTimer(UINT_PTR(m_mode), UINT(AnimationTick()), nullptr);
        break;
      case MODE_SINGLE_TAP_PRACTICE:
        if (OnSquare(point)) {
          CDC *dc = GetDC();
          MoveSquare(dc);
          ReleaseDC(dc);
        }
        break;
      default:
        break;
    }
  }
  Default();
}

void CMyStatic::OnLButtonDblClk(UINT, CPoint point) {
  m_clickPending = FALSE;
  if (m_mode == MODE_DOUBLE_TAP_LESSON) {
    StopTimer();
    ShowCoaching(IDS_GOOD_DOUBLE_CLICK);
    m_clearAfterPause = TRUE;
    m_handX = m_homeX;
    m_handY = 10;
    StartAnimation();
    SetTimer(UINT_PTR(m_mode), UINT(AnimationTick()), nullptr);
  } else if (m_mode == MODE_DOUBLE_TAP_PRACTICE) {
    StopTimer();  // the 10-s practice timer is not restarted
    CRect square(m_squareX, m_squareY, m_squareX + kSquare, m_squareY + kSquare);
    if (square.PtInRect(point)) {
      CDC *dc = GetDC();
      EraseArea(dc);
      MoveSquare(dc);
      ReleaseDC(dc);
    }
  }
  Default();
}

void CMyStatic::OnLButtonUp(UINT, CPoint) {
  ReleaseCapture();
  if (m_dragging) {
    m_dragging = FALSE;
    if (m_mode == MODE_DRAG_LESSON) {
      StopTimer();
      m_state = STATE_COACHING;
      m_interval = 3000;
      SetTimer(UINT_PTR(m_mode), 3000, nullptr);
    }
    if (m_mode == MODE_DRAG_LESSON || m_mode == MODE_DRAG_PRACTICE) {
      CDC *dc = GetDC();
      DrawSquare(dc, kBlack);
      if (m_targetHighlighted) {
        m_targetHighlighted = FALSE;
        DrawTarget(dc, m_background);
        MoveSquare(dc);
        PlaceTarget(true);
        DrawTarget(dc, kWhite);
      }
      ReleaseDC(dc);
    }
  }
  Default();
}

void CMyStatic::OnSysColorChange() {
  Default();
  m_background = GetSysColor(COLOR_BTNFACE);
  Invalidate(TRUE);
}

void CMyStatic::OnTimer(UINT_PTR) {
  switch (m_state) {
    case STATE_WAIT_CURSOR:
      StopTimer();
      ShowCoaching(IDS_GLIDE_INTO_AREA);
      break;
    case STATE_PRACTICE_IDLE:
      StopTimer();
      ShowCoaching(IDS_GO_TO_LESSON);
      break;
    case STATE_PAUSE_DOUBLE_TAP:
    case STATE_PAUSE_DRAG:
    case STATE_PAUSE_SINGLE_TAP:
      if (++m_step < 20) break;
      m_step = 0;
      if (m_clearAfterPause) {
        ShowCoaching(0);
        m_clearAfterPause = FALSE;
      }
      m_state = m_state == STATE_PAUSE_DOUBLE_TAP ? STATE_DEMO_DOUBLE_TAP
                : m_state == STATE_PAUSE_DRAG     ? STATE_DEMO_DRAG
                                                  : STATE_DEMO_SINGLE_TAP;
      break;
    case STATE_STOPPED:
      StopTimer();
      break;
    case STATE_COACHING: {
      int last = m_mode == MODE_DRAG_LESSON ? 5 : 4;
      int first = m_mode == MODE_DRAG_LESSON ? IDS_COACH_DRAG_FIRST : IDS_COACH_TAP_FIRST;
      if (m_coachingIndex < 0 || m_coachingIndex > last) {
        m_coachingIndex = -1;
      } else {
        ShowCoaching(first + m_coachingIndex);
        if (++m_coachingIndex > last) m_coachingIndex = m_mode == MODE_SINGLE_TAP_LESSON ? 0 : -1;
      }
      StopTimer();
      m_state = PauseState();
      m_step = 0;
      m_interval = AnimationTick();
      SetTimer(UINT_PTR(m_mode), UINT(m_interval), nullptr);
      break;
    }
    case STATE_DEMO_DOUBLE_TAP:
    case STATE_DEMO_DRAG:
    case STATE_DEMO_SINGLE_TAP: {
      CDC *dc = GetDC();
      DemonstrationStep(dc);
      ReleaseDC(dc);
      break;
    }
    default:
      break;
  }
}

// One tick of a demonstration; the steps and tones go on while the hand is
// not shown, only the drawing stops.
void CMyStatic::DemonstrationStep(CDC *dc) {
  bool drag = m_state == STATE_DEMO_DRAG;
  switch (m_step) {
    case 0:
      m_step = 1;
      MoveHand(dc, 0, 11);
      if (!m_handShown && m_mode == MODE_DRAG_LESSON) {
        m_handShown = TRUE;
        m_handX = m_homeX;
        m_handY = 10;
        StartAnimation();
      }
      return;
    case 1:
      Tone(700);
      m_step = 2;
      MoveHand(dc, 0, 11);
      return;
    case 2:
      m_step = 3;
      MoveHand(dc, 0, -11);
      return;
    case 3:
      Tone(0);
      if (m_state == STATE_DEMO_SINGLE_TAP) {
        m_step = 100;
      } else {
        m_step = drag ? 4 : 5;
        MoveHand(dc, 0, -11);
      }
      return;
    case 4:
      m_step = 5;
      MoveHand(dc, 0, 11);
      return;
    case 5:
      Tone(drag ? 250 : 700);
      MoveHand(dc, 0, drag ? 11 : 22);
      m_step = 6;
      return;
    case 6:
      if (m_handShown) EraseHand(dc);
      if (drag) {
        m_step = 7;
      } else {
        m_step = 100;
        m_handY -= 11;
      }
      if (m_handShown) DrawHand(dc);
      return;
    case 7:
      Tone(0);
      m_step = 8;
      return;
    default:
      break;
  }
  if (m_step >= 8 && m_step <= 11) {
    ++m_step;
  } else if (m_step >= 12 && m_step <= 21) {
    ++m_step;
    MoveHand(dc, 10, 0);
  } else {
    EndDemonstration(dc);
  }
}

void CMyStatic::EndDemonstration(CDC *dc) {
  KillTimer(UINT_PTR(m_mode));
  Tone(0);
  if (m_handShown) {
    MoveHand(dc, 0, -11);
    if (m_mode == MODE_DRAG_LESSON) {
      m_handShown = FALSE;
      EraseArea(dc);
      MoveSquare(dc);
    }
  }
  if (m_coachingIndex == -1) {
    m_handShown = TRUE;
    m_handX = m_homeX;
    m_handY = 10;
    StartAnimation();
    m_coachingIndex = 0;
  } else {
    m_step = 1;
    m_state = STATE_COACHING;
    m_interval = 3000;
  }
  SetTimer(UINT_PTR(m_mode), UINT(m_interval), nullptr);
}
