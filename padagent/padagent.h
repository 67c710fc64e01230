/*
 * padagent: the per-user background agent. One hidden window of the
 * wheel-support class "MouseZ" receives every driver event (posted by the
 * event thread of the driver link), the control panel's setting changes and
 * the installer's stop; the controller carries the events out.
 */
#pragma once

#include <windows.h>

#include <padproto.h>

/* ---- Process-wide state, written by the window thread ------------------------------------ */

struct AgentGlobals {
    OSVERSIONINFOA Version;
    UINT RollMessage;
    UINT WheelSupportMessage;
    UINT ScrollLinesMessage;
    UINT ControlPanelMessage;
    HINSTANCE Instance;
    UINT32 WheelLines;
    class AgentController *Controller;
    /* Handlers running on the window thread's stack right now: a stop that
     * arrives inside one (in a message box, in an outgoing SendMessage)
     * frees the controller only when the outermost one has returned. */
    LONG HandlerDepth;
    BOOL TeardownPending;
    BOOL QuitPending;
};
extern AgentGlobals g_agent;

BOOL IsNtFamily();
BOOL IsNt5OrLater();
UINT32 ReadWheelScrollLines();

/* ---- The driver link --------------------------------------------------------------------- */

class PadDevice {
public:
    PadDevice();
    virtual ~PadDevice();

    BOOL Open(const char *name);
    void Close();

    BOOL QueryVersion();
    BOOL QueryDeviceInfo();
    BOOL SendRegionStatus(USHORT code);
    BOOL ReloadSettings(USHORT slot);
    BOOL InjectKey(USHORT key);

    BOOL InjectWheelBegin();
    BOOL InjectWheelEnd();
    BOOL PressAltRight();
    BOOL PressAltLeft();
    BOOL ControlDown();
    BOOL ControlUp();
    BOOL InjectPrevNextBegin();
    BOOL InjectPrevNextEnd();
    BOOL ShiftDown();
    BOOL ShiftUp();

    BOOL SetEventTarget(HWND window);
    void StopEventThread();
    void PostEvent(ULONG code, ULONG wParam, ULONG lParam);
    void Acknowledge();
    BOOL StartReleaseThread();
    void StopReleaseThread();
    BOOL ShutdownRelease();
    void InjectLeftRelease();

    BYTE VersionMajor() const { return m_versionMajor; }
    BYTE VersionMinor() const { return m_versionMinor; }

private:
    static DWORD WINAPI EventThreadProc(LPVOID device);
    static DWORD WINAPI ReleaseThreadProc(LPVOID device);
    BOOL Request(ULONG ntCode, ULONG service, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize);
    BOOL WaitEvent(USHORT op);
    BOOL WaitRelease(USHORT op);
    BOOL Wait(HANDLE handle, HANDLE event, OVERLAPPED *overlapped, DWORD code, LPVOID record, DWORD size,
              volatile BOOL *stop);
    void Cancel(DWORD code, DWORD size);
    void EndThread(HANDLE *thread, HANDLE *waitHandle, DWORD code, DWORD size);
    BOOL Keys(const BYTE *keys, const DWORD *flags, int count);
    void Pause(volatile BOOL *stop);

    char m_name[32];
    BYTE m_versionMajor;
    BYTE m_versionMinor;
    HANDLE m_request;
    HANDLE m_eventHandle;
    DeviceInfoBlock *m_deviceTable;
    HWND m_eventTarget;
    HANDLE m_eventThread;
    DWORD m_eventThreadId;
    HANDLE m_releaseHandle;
    HANDLE m_releaseThread;
    DWORD m_releaseThreadId;
    HMODULE m_user32;
    UINT(WINAPI *m_sendInput)(UINT, LPINPUT, int);
    HANDLE m_releaseWaitEvent;
    HANDLE m_eventWaitEvent;
    HANDLE m_ackEvent;
    /* Set by every stop, so that a thread pausing before it asks again wakes at once. */
    HANDLE m_wakeEvent;
    /* Each wait's request and record live here until the handles are
     * closed: a request in the driver never writes into a stack frame. */
    OVERLAPPED m_eventOverlapped;
    AgentEvent m_eventRecord;
    OVERLAPPED m_releaseOverlapped;
    ReleaseNotice m_releaseRecord;
};

class PadLink {
public:
    PadLink();
    ~PadLink();

    BOOL IsReady() const;
    BOOL Start(HWND window);
    void Close();
    /* Ends the event and release threads at once; the rest waits for Close. */
    void StopThreads();
    void SendRegionStatus(USHORT code);
    void Acknowledge();
    BOOL ReloadSettings(USHORT slot);
    int SetAutoJump(int level);

    BOOL InjectWheelBegin() { return m_device ? m_device->InjectWheelBegin() : FALSE; }
    BOOL InjectWheelEnd() { return m_device ? m_device->InjectWheelEnd() : FALSE; }
    BOOL PressAltRight() { return m_device ? m_device->PressAltRight() : FALSE; }
    BOOL PressAltLeft() { return m_device ? m_device->PressAltLeft() : FALSE; }
    BOOL ControlDown() { return m_device ? m_device->ControlDown() : FALSE; }
    BOOL ControlUp() { return m_device ? m_device->ControlUp() : FALSE; }
    BOOL InjectPrevNextBegin() { return m_device ? m_device->InjectPrevNextBegin() : FALSE; }
    BOOL InjectPrevNextEnd() { return m_device ? m_device->InjectPrevNextEnd() : FALSE; }
    BOOL ShiftDown() { return m_device ? m_device->ShiftDown() : FALSE; }
    BOOL ShiftUp() { return m_device ? m_device->ShiftUp() : FALSE; }

private:
    void DestroyDevice();

    /* Major, minor, and a third byte that stays 0. */
    BYTE m_version[3];
    PadDevice *m_device;
};

/* ---- Actions ----------------------------------------------------------------------------- */

/* Carries out one PADMSG_ACTION of the driver (the action code and its
 * origin) for the controller, and acknowledges it. */
LRESULT DispatchAction(class AgentController *controller, WPARAM action, LPARAM origin);

class KeyStrokes;

/* One action for the foreground window of the moment; made for each
 * PADMSG_ACTION and gone after it (actions.cpp). */
class ActionDispatcher {
public:
    LRESULT Dispatch(HWND target, ULONG action, LPARAM origin);
    void SendChord(BYTE modifiers, BYTE key);
    void SendWinChord(BYTE winKey, BYTE key, BYTE modifiers);
    BOOL TitleIsAmericaOnline(HWND window);

private:
    void AddChord(KeyStrokes *keys, BYTE modifiers, BYTE key);
    void PostClick(HWND target, UINT down, UINT up);
    void CursorToCentre(HWND target);
};

/* A chord's modifier set. */
#define CHORD_SHIFT 0x01
#define CHORD_CTRL 0x02
#define CHORD_ALT 0x04

/* ---- Program launchers (launchers.cpp) --------------------------------------------------- */

/* String 1 of the agent's string table (resources.cpp): the e-mail question. */
#define IDS_NETSCAPE_MAIL_QUESTION 1

/* Command and path buffers: a registry text of 260 bytes without its
 * terminator keeps its last byte. */
#define LAUNCH_TEXT_CHARS 260
#define LAUNCH_TEXT_SIZE (LAUNCH_TEXT_CHARS + 1)

void LaunchWebBrowser(HWND target);
void LaunchMailClient(HWND target);
void LaunchDiscPlayer(HWND target);
void LaunchTriggerProgram(HWND target, ULONG origin);
void OpenShoppingDirectory(HWND target);
/* Page 0 to 3 of the shopping portal. */
BOOL OpenShoppingPageByIndex(HWND target, UINT index);

/* ---- The controller ---------------------------------------------------------------------- */

class ScrollTarget;

class AgentController {
public:
    AgentController(HWND window, UINT rollMessage);
    ~AgentController();

    void Teardown();
    /* A stop from inside a running handler: the threads end now. */
    void StopThreads();
    BOOL IsReady() const;
    void OnTimer();

    LRESULT OnVScrollBar(WPARAM subCode, LPARAM value);
    LRESULT OnHScrollBar(WPARAM subCode, LPARAM value);
    LRESULT OnWheel(WPARAM subCode, LPARAM value);
    LRESULT OnZoom(WPARAM subCode, LPARAM value);
    LRESULT OnDataZoom(WPARAM subCode, LPARAM value);
    LRESULT OnPrevNext(WPARAM subCode, LPARAM value);
    LRESULT OnRoll(WPARAM ignored, LPARAM delta);
    LRESULT OnAction(WPARAM action, LPARAM origin);
    LRESULT OnAutoJumpWindow(WPARAM kind, LPARAM window);
    LRESULT OnSetAutoJump(WPARAM level);
    LRESULT OnDeviceArrival(WPARAM slot);

    BOOL LoadAutoJumpLevel();
    PadLink *Link() const { return m_link; }

    /* The thumb of the bar held (scrollbars.cpp). */
    void PlaceOnVThumb();
    void PlaceOnHThumb();
    BOOL VThumbReachable(HWND bar);
    BOOL HThumbReachable(HWND bar);

private:
    void VScrollBar(ULONG subCode, LPARAM value);
    void HScrollBar(ULONG subCode, LPARAM value);
    void Wheel(ULONG subCode, LPARAM value);
    void Zoom(ULONG subCode, LPARAM value);
    void DataZoom(ULONG subCode, LPARAM value);
    void PrevNext(ULONG subCode, LPARAM value);
    void StartBarHold(BOOL vertical, HWND bar, int kind, BOOL testThumb, LPARAM sounds);
    void HoldOnBar(BOOL vertical);
    void AutoJumpStep();
    void StartSounds(LPARAM sounds);
    void EndSounds();
    void TickSound(int steps);
    void Reply(USHORT code);
    void Acknowledge();
    HWND WindowUnderCursor();
    BOOL ForegroundIsAmericaOnline();
    BOOL ScrollBarFound();
    void HoldControl();
    void ReleaseControl();
    void HoldShift();
    void ReleaseShift();
    void BeginPrevNextKeys();
    void EndPrevNextKeys();
    void ReleaseHeld();
    BOOL ThumbPoint(BOOL vertical, POINT *point);

    UINT_PTR m_timerId;
    int m_vBarKind;
    int m_hBarKind;
    int m_tickCountdown;
    int m_autoJumpState;
    int m_autoJumpKind;
    int m_autoJumpTicks;
    RECT m_vClient;
    RECT m_hClient;
    RECT m_vBar;
    RECT m_hBar;
    HWND m_vBarWindow;
    HWND m_hBarWindow;
    HWND m_window;
    UINT m_rollMessage;
    HWND m_autoJumpWindow;
    BOOL m_vActive;
    BOOL m_hActive;
    BOOL m_hMessageMode;
    int m_toneFlag;
    int m_tickFlag;
    BOOL m_keysBegun;
    BOOL m_shiftHeld;
    /* Kept like Shift, with the wheel's begin, so that the teardown can
     * let go of whatever a lost STOP left held. */
    BOOL m_controlHeld;
    BOOL m_wheelBegun;
    POINT m_vSavedPos;
    POINT m_hSavedPos;
    RECT m_autoJumpRect;
    HCURSOR m_vSavedCursor;
    HCURSOR m_hSavedCursor;
    ScrollTarget *m_scrollTarget;
    PadLink *m_link;
};

/* ---- Region sessions: the scroll target and the scroll-bar finder ------------------------ */

/* How a bound target takes its rolls. */
#define SCROLL_MODE_WHEEL 0
#define SCROLL_MODE_ZOOM 1
#define SCROLL_MODE_DATAZOOM 2
#define SCROLL_MODE_PREVNEXT 3

/* A bar's kind: a window's own bar, or a ScrollBar control. */
#define BAR_KIND_OWN 1
#define BAR_KIND_CONTROL 2

/* The window a region's rolls go to (scrolltarget.cpp). */
class ScrollTarget {
public:
    explicit ScrollTarget(UINT rollMessage);

    BOOL Bind(HWND window, int mode, BOOL scrollBarFound);
    void Unbind();
    /* The signed step total of one roll (a multiple of 120), after sending it. */
    int Roll(int delta, int threshold);
    BOOL IsExplorer(BOOL scrollBarFound);
    void SendVScrollLines(int x, int y, int direction);
    HWND Target() const { return m_target; }

private:
    int m_accumulator;
    UINT m_rollMessage;
    HWND m_target;
    int m_mode;
    BOOL m_explorer;
};

/* The bar the user means near `w` (scrollbars.cpp): a ScrollBar control, or
 * a window with its own bar; null when there is none. */
HWND FindVScrollBarControl(HWND w);
HWND FindHScrollBarControl(HWND w);
HWND FindVScrollWindow(HWND w);
HWND FindHScrollWindow(HWND w);
/* TRUE when `candidate` is the better of two matching bars for the cursor. */
BOOL CandidateWins(BOOL vertical, const RECT *best, const RECT *candidate, POINT cursor);
/* The thumb centre's distance from the bar's top (left) edge for a bar
 * `extent` long with arrows `arrow` long; FALSE when it cannot be on the bar. */
BOOL ThumbOffset(LONG extent, int arrow, const SCROLLINFO *info, LONG *offset);
