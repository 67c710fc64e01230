/*
 * The agent's controller: owns the driver link, the scroll target and the
 * 100-ms timer, and answers the driver's region events. For a scroll-bar
 * region it puts the cursor on the thumb of the bar under it and keeps it
 * on that bar while the driver drags; for the wheel, zoom and data-zoom
 * regions it holds Ctrl or Shift and passes rolls on; for back/forward it
 * types Alt+Left and Alt+Right. Every handler of a driver event ends with
 * one acknowledge, after all its replies, which lets the event thread fetch
 * the next event.
 */
#include "padagent.h"

#include <padregistry.h>

#include <string.h>

#define TIMER_ID 100
#define TIMER_PERIOD_MS 100

/* AutoJump: the window must stay put this many ticks after it was found,
 * and is dropped when it was not found for this many. */
#define AUTOJUMP_SETTLE_TICKS 2
#define AUTOJUMP_GIVE_UP_TICKS 50

#define AUTOJUMP_WAITING 0
#define AUTOJUMP_FOUND 1
#define AUTOJUMP_SETTLING 2

/* The roll thresholds of the regions, in the driver's motion counts. */
#define WHEEL_THRESHOLD 8
#define ZOOM_THRESHOLD 16
#define DATAZOOM_THRESHOLD 32
#define PREVNEXT_THRESHOLD 32

/* Bit 0x2000 of a window's style keeps the horizontal message mode away. */
#define NO_MESSAGE_MODE_STYLE 0x2000

/* The STOP paths let the driver's button-up reach the system before the
 * cursor goes back. */
#define VSTOP_PAUSE_MS 10
#define HSTOP_PAUSE_MS 20

static const char kAmericaOnline[] = "America  Online";

/* Kept apart from the controller: a hold must not run inside itself. */
static BOOL g_vHoldGuard;
static BOOL g_hHoldGuard;

/* A bar shorter than two arrows has low above high: low wins. */
static LONG Clamp(LONG value, LONG low, LONG high)
{
    LONG below = value < high ? value : high;
    return below < low ? low : below;
}

AgentController::AgentController(HWND window, UINT rollMessage)
    : m_timerId(0), m_vBarKind(0), m_hBarKind(0), m_tickCountdown(0), m_autoJumpState(AUTOJUMP_WAITING),
      m_autoJumpKind(0), m_autoJumpTicks(0), m_vBarWindow(NULL), m_hBarWindow(NULL), m_window(window),
      m_rollMessage(rollMessage), m_autoJumpWindow(NULL), m_vActive(FALSE), m_hActive(FALSE),
      m_hMessageMode(FALSE), m_toneFlag(0), m_tickFlag(0), m_keysBegun(FALSE), m_shiftHeld(FALSE),
      m_controlHeld(FALSE), m_wheelBegun(FALSE), m_vSavedCursor(NULL), m_hSavedCursor(NULL),
      m_scrollTarget(NULL), m_link(NULL)
{
    ZeroMemory(&m_vClient, sizeof(m_vClient));
    ZeroMemory(&m_hClient, sizeof(m_hClient));
    ZeroMemory(&m_vBar, sizeof(m_vBar));
    ZeroMemory(&m_hBar, sizeof(m_hBar));
    ZeroMemory(&m_vSavedPos, sizeof(m_vSavedPos));
    ZeroMemory(&m_hSavedPos, sizeof(m_hSavedPos));
    ZeroMemory(&m_autoJumpRect, sizeof(m_autoJumpRect));
    m_link = new PadLink();
    if (m_link->IsReady()) {
        m_scrollTarget = new ScrollTarget(rollMessage);
        LoadAutoJumpLevel();
        if (m_link->Start(window))
            m_timerId = SetTimer(window, TIMER_ID, TIMER_PERIOD_MS, NULL);
    } else {
        m_link->Close();
        delete m_link;
        m_link = NULL;
    }
}

AgentController::~AgentController()
{
    Teardown();
}

BOOL AgentController::IsReady() const
{
    return m_link != NULL && m_link->IsReady();
}

/* What a lost STOP may have left behind goes first, while the link can
 * still carry the 9x key codes: no key stays down and no cursor stays
 * moved past the agent's end. */
void AgentController::Teardown()
{
    ReleaseHeld();
    if (m_timerId != 0) {
        KillTimer(m_window, m_timerId);
        m_timerId = 0;
    }
    delete m_scrollTarget;
    m_scrollTarget = NULL;
    if (m_link != NULL) {
        m_link->Close();
        delete m_link;
        m_link = NULL;
    }
}

void AgentController::ReleaseHeld()
{
    if (m_vActive) {
        m_vActive = FALSE;
        m_vBarWindow = NULL;
        SetCursorPos(m_vSavedPos.x, m_vSavedPos.y);
        SetCursor(m_vSavedCursor);
    }
    if (m_hActive) {
        m_hActive = FALSE;
        m_hBarWindow = NULL;
        SetCursorPos(m_hSavedPos.x, m_hSavedPos.y);
        SetCursor(m_hSavedCursor);
    }
    m_hMessageMode = FALSE;
    if (m_link != NULL) {
        if (m_wheelBegun) {
            m_link->InjectWheelEnd();
            m_wheelBegun = FALSE;
        }
        if (m_keysBegun)
            EndPrevNextKeys();
        if (m_controlHeld)
            ReleaseControl();
        if (m_shiftHeld)
            ReleaseShift();
    }
    if (m_scrollTarget != NULL)
        m_scrollTarget->Unbind();
}

void AgentController::StopThreads()
{
    if (m_link != NULL)
        m_link->StopThreads();
}

BOOL AgentController::LoadAutoJumpLevel()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, PAD_SETTINGS_KEY "\\" PAD_COMMON_SUBKEY, 0, KEY_ALL_ACCESS, &key) !=
        ERROR_SUCCESS)
        return FALSE;
    DWORD type = 0, level = 0, size = sizeof(level);
    LONG result = RegQueryValueExA(key, PAD_VALUE_AUTOJUMP, NULL, &type, (LPBYTE)&level, &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_BINARY || level > 3)
        return FALSE;
    m_link->SetAutoJump((int)level);
    return TRUE;
}

/* ---- Small operations ------------------------------------------------------------------ */

void AgentController::Reply(USHORT code)
{
    if (m_link != NULL)
        m_link->SendRegionStatus(code);
}

void AgentController::Acknowledge()
{
    if (m_link != NULL)
        m_link->Acknowledge();
}

HWND AgentController::WindowUnderCursor()
{
    POINT p;
    if (!GetCursorPos(&p))
        return NULL;
    return WindowFromPoint(p);
}

BOOL AgentController::ForegroundIsAmericaOnline()
{
    HWND foreground = GetForegroundWindow();
    if (foreground == NULL)
        return FALSE;
    char title[512];
    title[0] = 0;
    GetWindowTextA(foreground, title, sizeof(title));
    return strcmp(title, kAmericaOnline) == 0;
}

BOOL AgentController::ScrollBarFound()
{
    if (FindVScrollBarControl(WindowUnderCursor()) != NULL)
        return TRUE;
    return FindVScrollWindow(WindowUnderCursor()) != NULL;
}

void AgentController::StartSounds(LPARAM sounds)
{
    m_toneFlag = (int)(((ULONG)sounds >> 8) & 0xFF);
    m_tickFlag = (int)((ULONG)sounds & 0xFF);
    if (m_toneFlag != 0)
        Reply(REGION_ENTER_TONE);
}

void AgentController::EndSounds()
{
    if (m_toneFlag != 0)
        Reply(REGION_LEAVE_TONE);
}

/* At most one tick per timer period. */
void AgentController::TickSound(int steps)
{
    if (steps != 0 && m_tickFlag != 0 && m_tickCountdown < 1) {
        Reply(REGION_TICK);
        m_tickCountdown = 1;
    }
}

void AgentController::HoldControl()
{
    m_link->ControlDown();
    m_controlHeld = TRUE;
}

void AgentController::ReleaseControl()
{
    m_link->ControlUp();
    m_controlHeld = FALSE;
}

void AgentController::HoldShift()
{
    m_link->ShiftDown();
    m_shiftHeld = TRUE;
}

void AgentController::ReleaseShift()
{
    m_link->ShiftUp();
    m_shiftHeld = FALSE;
}

void AgentController::BeginPrevNextKeys()
{
    m_link->InjectPrevNextBegin();
    m_keysBegun = TRUE;
}

void AgentController::EndPrevNextKeys()
{
    m_link->InjectPrevNextEnd();
    m_keysBegun = FALSE;
}

/* ---- The timer ------------------------------------------------------------------------- */

void AgentController::OnTimer()
{
    if (m_tickCountdown > 0)
        m_tickCountdown--;
    if (m_autoJumpWindow != NULL)
        AutoJumpStep();
    if (m_vActive && !g_vHoldGuard) {
        g_vHoldGuard = TRUE;
        HoldOnBar(TRUE);
        g_vHoldGuard = FALSE;
    }
    if (m_hActive && !g_hHoldGuard) {
        g_hHoldGuard = TRUE;
        HoldOnBar(FALSE);
        g_hHoldGuard = FALSE;
    }
}

/* The cursor stays on the bar's middle line and between its arrows, so
 * that the thumb follows the finger along the bar. */
void AgentController::HoldOnBar(BOOL vertical)
{
    RECT r = vertical ? m_vBar : m_hBar;
    const RECT &bar = vertical ? m_vBar : m_hBar;
    if (vertical) {
        int arrow = GetSystemMetrics(SM_CYVSCROLL);
        r.top += arrow;
        r.bottom -= arrow;
    } else {
        int arrow = GetSystemMetrics(SM_CXHSCROLL);
        r.left += arrow;
        r.right -= arrow;
    }
    POINT p;
    GetCursorPos(&p);
    if (PtInRect(&r, p))
        return;
    if (vertical)
        SetCursorPos((bar.left + bar.right) / 2, Clamp(p.y, r.top, r.bottom));
    else
        SetCursorPos(Clamp(p.x, r.left, r.right), (bar.top + bar.bottom) / 2);
}

void AgentController::AutoJumpStep()
{
    int half = GetSystemMetrics(SM_CYMENU) / 2;
    RECT r;
    if (!GetWindowRect(m_autoJumpWindow, &r))
        ZeroMemory(&r, sizeof(r));
    BOOL seen = FALSE;
    if (r.right > r.left && r.bottom > r.top) {
        POINT probe = {r.left + half, r.top + half};
        if (probe.x < 1)
            probe.x = 0;
        if (probe.y < 1)
            probe.y = 0;
        if (WindowFromPoint(probe) == m_autoJumpWindow) {
            seen = TRUE;
            if (m_autoJumpState == AUTOJUMP_WAITING)
                m_autoJumpState = AUTOJUMP_FOUND;
        }
    }
    m_autoJumpTicks++;
    switch (m_autoJumpState) {
    case AUTOJUMP_WAITING:
        if (m_autoJumpTicks > AUTOJUMP_GIVE_UP_TICKS) {
            m_autoJumpTicks = 0;
            m_autoJumpWindow = NULL;
        }
        break;
    case AUTOJUMP_FOUND:
        m_autoJumpState = AUTOJUMP_SETTLING;
        m_autoJumpRect = r;
        m_autoJumpTicks = 0;
        break;
    case AUTOJUMP_SETTLING:
        if (!seen || !EqualRect(&r, &m_autoJumpRect)) {
            m_autoJumpState = AUTOJUMP_WAITING;
            m_autoJumpTicks = 0;
        } else if (m_autoJumpTicks > AUTOJUMP_SETTLE_TICKS) {
            if (m_autoJumpKind == 2)
                SetCursorPos(r.left + half, r.top + half);
            else
                SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            m_autoJumpState = AUTOJUMP_WAITING;
            m_autoJumpTicks = 0;
            m_autoJumpWindow = NULL;
        }
        break;
    default:
        m_autoJumpState = AUTOJUMP_WAITING;
        m_autoJumpTicks = 0;
        m_autoJumpWindow = NULL;
        break;
    }
}

/* ---- Scroll-bar regions ---------------------------------------------------------------- */

/* The bar's place: beside the client area for a window's own bar, the
 * control itself otherwise. The reachability test is skipped only for a
 * list box that the search found. */
void AgentController::StartBarHold(BOOL vertical, HWND bar, int kind, BOOL testThumb, LPARAM sounds)
{
    RECT *client = vertical ? &m_vClient : &m_hClient;
    RECT *place = vertical ? &m_vBar : &m_hBar;
    if (vertical) {
        m_vBarWindow = bar;
        m_vBarKind = kind;
    } else {
        m_hBarWindow = bar;
        m_hBarKind = kind;
    }
    GetClientRect(bar, client);
    GetCursorPos(vertical ? &m_vSavedPos : &m_hSavedPos);
    if (kind == BAR_KIND_OWN) {
        POINT topLeft = {client->left, client->top};
        POINT bottomRight = {client->right, client->bottom};
        ClientToScreen(bar, &topLeft);
        ClientToScreen(bar, &bottomRight);
        if (vertical) {
            place->left = bottomRight.x;
            place->right = bottomRight.x + GetSystemMetrics(SM_CXVSCROLL);
            place->top = topLeft.y;
            place->bottom = bottomRight.y;
        } else {
            place->left = topLeft.x;
            place->right = bottomRight.x;
            place->top = bottomRight.y;
            place->bottom = bottomRight.y + GetSystemMetrics(SM_CYHSCROLL);
        }
    } else {
        GetWindowRect(bar, place);
    }
    if (testThumb && !(vertical ? VThumbReachable(bar) : HThumbReachable(bar))) {
        Reply(vertical ? VSCROLLBAR_REFUSED : HSCROLLBAR_REFUSED);
        return;
    }
    HCURSOR arrow = LoadCursorA(NULL, IDC_ARROW);
    if (vertical) {
        m_vActive = TRUE;
        PlaceOnVThumb();
        m_vSavedCursor = SetCursor(arrow);
        Reply(VSCROLLBAR_STARTED);
    } else {
        m_hActive = TRUE;
        PlaceOnHThumb();
        m_hSavedCursor = SetCursor(arrow);
        Reply(HSCROLLBAR_STARTED);
    }
    StartSounds(sounds);
}

static BOOL IsListBox(HWND window)
{
    char name[128];
    name[0] = 0;
    GetClassNameA(window, name, sizeof(name));
    return lstrcmpiA(name, "ListBox") == 0;
}

static LONG StyleOf(HWND window)
{
    return window != NULL ? GetWindowLongA(window, GWL_STYLE) : 0;
}

LRESULT AgentController::OnVScrollBar(WPARAM subCode, LPARAM value)
{
    VScrollBar((ULONG)subCode, value);
    Acknowledge();
    return 0;
}

void AgentController::VScrollBar(ULONG subCode, LPARAM value)
{
    if (m_link == NULL)
        return;
    switch (subCode) {
    case VSCROLLBAR_START: {
        /* A START while a hold runs is the driver's retry: the STOP after
         * its time-out ends the old hold. */
        if (m_vActive)
            return;
        HWND w = WindowUnderCursor();
        HWND found;
        if (StyleOf(w) & WS_VSCROLL) {
            StartBarHold(TRUE, w, BAR_KIND_OWN, TRUE, value);
        } else if ((found = FindVScrollBarControl(w)) != NULL) {
            StartBarHold(TRUE, found, BAR_KIND_CONTROL, TRUE, value);
        } else if ((found = FindVScrollWindow(w)) != NULL) {
            StartBarHold(TRUE, found, BAR_KIND_OWN, !IsListBox(found), value);
        } else {
            HWND target;
            if (ForegroundIsAmericaOnline()) {
                SetActiveWindow(w);
                target = w;
            } else {
                target = GetForegroundWindow();
            }
            if (!m_scrollTarget->Bind(target, SCROLL_MODE_WHEEL, FALSE)) {
                Reply(VSCROLLBAR_REFUSED);
                return;
            }
            m_link->InjectWheelBegin();
            m_wheelBegun = TRUE;
            Reply(WHEEL_STARTED);
            StartSounds(value);
        }
        return;
    }
    case VSCROLLBAR_STOP:
        if (!m_vActive)
            return;
        m_vBarWindow = NULL;
        m_vActive = FALSE;
        Sleep(VSTOP_PAUSE_MS);
        SetCursorPos(m_vSavedPos.x, m_vSavedPos.y);
        Reply(VSCROLLBAR_ENDED);
        SetCursor(m_vSavedCursor);
        EndSounds();
        return;
    default:
        Reply(VSCROLLBAR_ENDED);
        return;
    }
}

LRESULT AgentController::OnHScrollBar(WPARAM subCode, LPARAM value)
{
    HScrollBar((ULONG)subCode, value);
    Acknowledge();
    return 0;
}

void AgentController::HScrollBar(ULONG subCode, LPARAM value)
{
    if (m_link == NULL)
        return;
    switch (subCode) {
    case HSCROLLBAR_START: {
        if (m_hActive || m_hMessageMode)
            return;
        HWND w = WindowUnderCursor();
        LONG style = StyleOf(w);
        HWND found;
        /* Message mode needs a window to send its steps to. */
        if (w != NULL && (GetAsyncKeyState(VK_CONTROL) & 0x8000) && !(style & NO_MESSAGE_MODE_STYLE)) {
            m_hMessageMode = TRUE;
            m_hBarWindow = w;
            Reply(HSCROLLBAR_STEP);
            StartSounds(value);
        } else if (style & WS_HSCROLL) {
            StartBarHold(FALSE, w, BAR_KIND_OWN, TRUE, value);
        } else if ((found = FindHScrollBarControl(w)) != NULL) {
            StartBarHold(FALSE, found, BAR_KIND_CONTROL, TRUE, value);
        } else if ((found = FindHScrollWindow(w)) != NULL) {
            StartBarHold(FALSE, found, BAR_KIND_OWN, !IsListBox(found), value);
        } else {
            m_hBarWindow = WindowUnderCursor();
            if (m_hBarWindow != NULL && !(StyleOf(m_hBarWindow) & NO_MESSAGE_MODE_STYLE)) {
                m_hMessageMode = TRUE;
                Reply(HSCROLLBAR_STEP);
                StartSounds(value);
            } else {
                Reply(HSCROLLBAR_REFUSED);
            }
        }
        return;
    }
    case HSCROLLBAR_STEP: {
        LONG step = (LONG)value;
        if (step == 0)
            return;
        SendMessageA(m_hBarWindow, WM_HSCROLL, step > 0 ? SB_LINERIGHT : SB_LINELEFT, 0);
        SendMessageA(m_hBarWindow, WM_HSCROLL, SB_ENDSCROLL, 0);
        return;
    }
    case HSCROLLBAR_STOP:
        if (m_hMessageMode) {
            m_hMessageMode = FALSE;
            Reply(HSCROLLBAR_ENDED);
            EndSounds();
            return;
        }
        if (!m_hActive)
            return;
        m_hBarWindow = NULL;
        m_hActive = FALSE;
        Sleep(HSTOP_PAUSE_MS);
        SetCursorPos(m_hSavedPos.x, m_hSavedPos.y);
        Sleep(HSTOP_PAUSE_MS);
        Reply(HSCROLLBAR_ENDED);
        SetCursor(m_hSavedCursor);
        EndSounds();
        return;
    default:
        Reply(HSCROLLBAR_ENDED);
        return;
    }
}

/* ---- Wheel, zoom, data zoom, back/forward ---------------------------------------------- */

LRESULT AgentController::OnWheel(WPARAM subCode, LPARAM value)
{
    Wheel((ULONG)subCode, value);
    Acknowledge();
    return 0;
}

void AgentController::Wheel(ULONG subCode, LPARAM value)
{
    if (m_link == NULL)
        return;
    switch (subCode) {
    case WHEEL_START:
        if (!m_scrollTarget->Bind(GetForegroundWindow(), SCROLL_MODE_WHEEL, ScrollBarFound())) {
            Reply(WHEEL_REFUSED);
            return;
        }
        m_link->InjectWheelBegin();
        m_wheelBegun = TRUE;
        Reply(WHEEL_STARTED);
        StartSounds(value);
        return;
    case WHEEL_STARTED:
        /* Wheel rolls make no tick. */
        m_scrollTarget->Roll((int)value, WHEEL_THRESHOLD);
        return;
    case WHEEL_STOP:
        m_link->InjectWheelEnd();
        m_wheelBegun = FALSE;
        m_scrollTarget->Unbind();
        Reply(WHEEL_ENDED);
        EndSounds();
        return;
    default:
        Reply(WHEEL_ENDED);
        return;
    }
}

LRESULT AgentController::OnZoom(WPARAM subCode, LPARAM value)
{
    Zoom((ULONG)subCode, value);
    Acknowledge();
    return 0;
}

void AgentController::Zoom(ULONG subCode, LPARAM value)
{
    if (m_link == NULL)
        return;
    switch (subCode) {
    case ZOOM_START:
        if (!m_scrollTarget->Bind(GetForegroundWindow(), SCROLL_MODE_ZOOM, FALSE)) {
            Reply(ZOOM_REFUSED);
            return;
        }
        /* Ctrl still held from a STOP that never came is not pressed twice. */
        if (!m_controlHeld)
            HoldControl();
        Reply(ZOOM_STARTED);
        StartSounds(value);
        return;
    case ZOOM_STARTED:
        TickSound(m_scrollTarget->Roll((int)value, ZOOM_THRESHOLD));
        return;
    case ZOOM_STOP:
        m_scrollTarget->Unbind();
        if (m_controlHeld)
            ReleaseControl();
        Reply(ZOOM_ENDED);
        EndSounds();
        return;
    default:
        Reply(ZOOM_ENDED);
        return;
    }
}

LRESULT AgentController::OnDataZoom(WPARAM subCode, LPARAM value)
{
    DataZoom((ULONG)subCode, value);
    Acknowledge();
    return 0;
}

void AgentController::DataZoom(ULONG subCode, LPARAM value)
{
    if (m_link == NULL)
        return;
    switch (subCode) {
    case DATAZOOM_START:
        if (!m_scrollTarget->Bind(GetForegroundWindow(), SCROLL_MODE_DATAZOOM, FALSE)) {
            Reply(DATAZOOM_REFUSED);
            return;
        }
        /* On 9x Shift goes down with the first roll. A Shift still held
         * from a STOP that never came stays counted, not pressed twice. */
        if (IsNtFamily() && !m_shiftHeld)
            HoldShift();
        Reply(DATAZOOM_STARTED);
        StartSounds(value);
        return;
    case DATAZOOM_STARTED:
        if (!m_shiftHeld)
            HoldShift();
        TickSound(m_scrollTarget->Roll((int)value, DATAZOOM_THRESHOLD));
        return;
    case DATAZOOM_STOP:
        m_scrollTarget->Unbind();
        if (m_shiftHeld)
            ReleaseShift();
        Reply(DATAZOOM_ENDED);
        EndSounds();
        return;
    default:
        Reply(DATAZOOM_ENDED);
        return;
    }
}

LRESULT AgentController::OnPrevNext(WPARAM subCode, LPARAM value)
{
    PrevNext((ULONG)subCode, value);
    Acknowledge();
    return 0;
}

void AgentController::PrevNext(ULONG subCode, LPARAM value)
{
    if (m_link == NULL)
        return;
    switch (subCode) {
    case PREVNEXT_START:
        /* Keys begun in a session whose STOP never came stay begun: this
         * session's STOP ends them. */
        if (!m_scrollTarget->Bind(WindowUnderCursor(), SCROLL_MODE_PREVNEXT, FALSE)) {
            Reply(PREVNEXT_REFUSED);
            return;
        }
        Reply(PREVNEXT_STARTED);
        StartSounds(value);
        return;
    case PREVNEXT_STARTED: {
        /* One chord per step event, whatever its step count. */
        int steps = m_scrollTarget->Roll((int)value, PREVNEXT_THRESHOLD);
        if (steps == 0)
            return;
        if (!m_keysBegun)
            BeginPrevNextKeys();
        if (steps < 0)
            m_link->PressAltLeft();
        else
            m_link->PressAltRight();
        TickSound(steps);
        return;
    }
    case PREVNEXT_STOP:
        m_scrollTarget->Unbind();
        if (m_keysBegun)
            EndPrevNextKeys();
        Reply(PREVNEXT_ENDED);
        EndSounds();
        return;
    default:
        Reply(PREVNEXT_ENDED);
        return;
    }
}

/* A single roll of the 9x driver; the binding stays. */
LRESULT AgentController::OnRoll(WPARAM ignored, LPARAM delta)
{
    (void)ignored;
    if (m_link != NULL && m_scrollTarget->Bind(GetForegroundWindow(), SCROLL_MODE_WHEEL, ScrollBarFound()))
        m_scrollTarget->Roll((int)delta, 0);
    Acknowledge();
    return 0;
}

/* ---- Messages of other senders and the device arrival ---------------------------------- */

LRESULT AgentController::OnAction(WPARAM action, LPARAM origin)
{
    return DispatchAction(this, action, origin);
}

LRESULT AgentController::OnAutoJumpWindow(WPARAM kind, LPARAM window)
{
    if (kind == 1 || kind == 2 || kind == 4) {
        m_autoJumpKind = (int)kind;
        m_autoJumpWindow = (HWND)window;
        m_autoJumpState = AUTOJUMP_WAITING;
        m_autoJumpTicks = 0;
    }
    return 0;
}

LRESULT AgentController::OnSetAutoJump(WPARAM level)
{
    return m_link != NULL ? m_link->SetAutoJump((int)level) : 0;
}

LRESULT AgentController::OnDeviceArrival(WPARAM slot)
{
    if (m_link == NULL)
        return 0;
    m_link->ReloadSettings((USHORT)slot);
    if (m_link != NULL)
        m_link->Acknowledge();
    return 1;
}
