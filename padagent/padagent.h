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

/* ---- The controller ---------------------------------------------------------------------- */

class AgentController {
public:
    AgentController(HWND window, UINT rollMessage);
    ~AgentController();

    void Teardown();
    /* A stop from inside a running handler: the threads end now. */
    void StopThreads();
    BOOL IsReady() const;
    void OnTimer();

    LRESULT OnRegionEvent(UINT code, WPARAM subCode, LPARAM value);
    LRESULT OnAction(WPARAM action, LPARAM origin);
    LRESULT OnAutoJumpWindow(WPARAM kind, LPARAM window);
    LRESULT OnSetAutoJump(WPARAM level);
    LRESULT OnDeviceArrival(WPARAM slot);

    BOOL LoadAutoJumpLevel();
    PadLink *Link() const { return m_link; }
    UINT RollMessage() const { return m_rollMessage; }

private:
    UINT_PTR m_timerId;
    int m_tickCountdown;
    HWND m_window;
    UINT m_rollMessage;
    PadLink *m_link;
};
