/*
 * The agent's start and its one window: the hidden wheel-support window of
 * class "MouseZ", the target of every driver event and of the control
 * panel's and installer's messages.
 */
#include "padagent.h"


// The state that WinMain, the window procedure and the teardown code share. WinMain zeroes it
// before any other use, so the pending flags start clear, HandlerDepth at 0 and Controller at
// NULL.
AgentGlobals g_agent;

static const char kClassName[] = "MouseZ";
static const char kWindowTitle[] = "Magellan MSWHEEL";
/* Taken before the window is looked for, so that two agents starting at
 * the same moment cannot both miss each other's window. */
static const char kStartMutex[] = "TactraAgentStart";
/* A hung window in another program must not hold the agent up. */
#define BROADCAST_TIMEOUT_MS 3000

BOOL IsNtFamily()
{
    return g_agent.Version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

BOOL IsNt5OrLater()
{
    return IsNtFamily() && g_agent.Version.dwMajorVersion >= 5;
}

// The platform test has to come first: Windows 98 reports major version 4 as well and would
// otherwise pass for NT 4.
static BOOL IsNt4OrLater()
{
    return IsNtFamily() && g_agent.Version.dwMajorVersion >= 4;
}

// Gives 3 when the key or value is missing or the data is longer than the 16-byte buffer. Text
// that does not start with a digit after its blanks gives 0, and "12abc" gives 12.
UINT32 ReadWheelScrollLines()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\desktop", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 3;
    BYTE data[16];
    DWORD size = sizeof(data);
    LONG result = RegQueryValueExA(key, "WheelScrollLines", NULL, NULL, data, &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return 3;
    /* The digits at the start, by hand: no sign is taken, and a number
     * beyond 32 bits stays at the largest one. */
    DWORD i = 0;
    while (i < size && (data[i] == ' ' || (data[i] >= '\t' && data[i] <= '\r')))
        i++;
    UINT32 value = 0;
    for (; i < size && data[i] >= '0' && data[i] <= '9'; i++) {
        UINT32 digit = data[i] - '0';
        // Tests before multiplying, since the product itself would wrap. At 429496729 a next digit
        // 5 still fits and gives 4294967295; a 6 lowers the limit to 429496728, so the value goes
        // to the maximum. Further digits keep it there.
        if (value > (0xFFFFFFFFu - digit) / 10)
            value = 0xFFFFFFFFu;
        else
            value = value * 10 + digit;
    }
    return value;
}

static void BroadcastWheelLines()
{
    DWORD_PTR result;
    // The timeout counts for each top-level window in turn, not for the whole broadcast. While it
    // waits, messages sent by other threads can still enter this thread's window procedure.
    SendMessageTimeoutA(HWND_BROADCAST, WM_SETTINGCHANGE, SPI_SETWHEELSCROLLLINES, 0, SMTO_ABORTIFHUNG,
                        BROADCAST_TIMEOUT_MS, &result);
}

/* The controller goes once no handler of it is on the stack any more. */
static void FinishTeardown()
{
    if (g_agent.TeardownPending && g_agent.HandlerDepth == 0) {
        g_agent.TeardownPending = FALSE;
        AgentController *controller = g_agent.Controller;
        // The flag and the global pointer are cleared before Teardown runs, so a message that
        // arrives during it finds no controller and cannot delete it a second time.
        g_agent.Controller = NULL;
        if (controller != NULL) {
            controller->Teardown();
            delete controller;
        }
    }
    // Comes after the controller's teardown, so the message loop is not told to end while a
    // controller still exists.
    if (g_agent.QuitPending && g_agent.HandlerDepth == 0) {
        g_agent.QuitPending = FALSE;
        PostQuitMessage(0);
    }
}

/* A stop: inside a running handler the threads end now and the rest
 * waits for the outermost handler to return. */
static void EndController(BOOL quit)
{
    if (g_agent.Controller != NULL) {
        g_agent.TeardownPending = TRUE;
        if (g_agent.HandlerDepth > 0)
            g_agent.Controller->StopThreads();
    }
    if (quit)
        g_agent.QuitPending = TRUE;
    // At depth 0 this tears down at once. At depth 1 or more it does nothing, and the HandlerScope
    // that brings the depth back to 0 does the work.
    FinishTeardown();
}

// Put around each call that may let other messages in. In "return controller->OnRoll(...)" the
// result is computed before the destructor runs, so the controller outlives its own handler even
// if a stop came in meanwhile.
struct HandlerScope {
    HandlerScope() { g_agent.HandlerDepth++; }
    ~HandlerScope()
    {
        g_agent.HandlerDepth--;
        FinishTeardown();
    }
};

static LRESULT RegisteredMessage(UINT message)
{
    if (message == g_agent.RollMessage)
        return 0;
    if (message == g_agent.WheelSupportMessage)
        return 1;
    // The sender gets the line count as the message's result, read afresh from the registry, and
    // the cached count follows it.
    if (message == g_agent.ScrollLinesMessage) {
        g_agent.WheelLines = ReadWheelScrollLines();
        return g_agent.WheelLines;
    }
    /* The control panel wrote a new wheel-lines value. */
    UINT32 lines = ReadWheelScrollLines();
    // An unchanged value is not broadcast again.
    if (lines != g_agent.WheelLines) {
        g_agent.WheelLines = lines;
        if (IsNt4OrLater()) {
            // A stop that arrives while the broadcast waits is held back by the raised depth until
            // the broadcast has returned.
            HandlerScope scope;
            BroadcastWheelLines();
        }
    }
    return 0;
}

// A failed registration leaves its number at 0, which is also WM_NULL. The test for 0 keeps that
// message from being taken for a registered one.
static BOOL IsRegistered(UINT message)
{
    return message != 0 && (message == g_agent.RollMessage || message == g_agent.WheelSupportMessage ||
                            message == g_agent.ScrollLinesMessage || message == g_agent.ControlPanelMessage);
}

static void Paint(HWND window)
{
    PAINTSTRUCT paint;
    // BeginPaint also validates the window's update region; without it Windows would keep sending
    // WM_PAINT.
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    DrawTextA(dc, "Hello, Windows 95/NT!", -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EndPaint(window, &paint);
}

// Registered messages have numbers known only at run time, so they cannot be case labels and are
// tested ahead of the switch. The controller is still NULL for the messages that arrive during
// CreateWindowExA.
LRESULT CALLBACK MouseZWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (IsRegistered(message))
        return RegisteredMessage(message);

    AgentController *controller = g_agent.Controller;
    switch (message) {
    case WM_CREATE:
    case WM_USERCHANGED:
        return 0;
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_DESTROY:
        EndController(TRUE);
        return 0;
    // A wParam of 0 means that the session goes on after all, and nothing is stopped.
    case WM_ENDSESSION:
        /* A Windows 9x logoff keeps the agent: the next user's logon does
         * not start it again. */
        if (wParam && !(lParam == (LPARAM)ENDSESSION_LOGOFF && !IsNtFamily())) {
            // The controller goes before the window it was built on. DestroyWindow then sends
            // WM_DESTROY, whose EndController(TRUE) adds the request to quit the message loop.
            EndController(FALSE);
            DestroyWindow(window);
        }
        return 0;
    case WM_TIMER:
        if (controller != NULL && !g_agent.TeardownPending) {
            HandlerScope scope;
            controller->OnTimer();
        }
        return 0;
    case PADMSG_VSCROLLBAR:
    case PADMSG_HSCROLLBAR:
    case PADMSG_WHEEL:
    case PADMSG_ZOOM:
    case PADMSG_DATAZOOM:
    case PADMSG_PREVNEXT:
    case PADMSG_ROLL:
    case PADMSG_ACTION:
    case PADMSG_AUTOJUMP_WINDOW:
    case PADMSG_SETAUTOJUMP:
    case PADMSG_DEVICEARRIVAL: {
        // Driver events still queued when a stop has been asked for are answered with 0 and
        // dropped.
        if (controller == NULL || g_agent.TeardownPending)
            return 0;
        HandlerScope scope;
        switch (message) {
        case PADMSG_VSCROLLBAR:
            return controller->OnVScrollBar(wParam, lParam);
        case PADMSG_HSCROLLBAR:
            return controller->OnHScrollBar(wParam, lParam);
        case PADMSG_WHEEL:
            return controller->OnWheel(wParam, lParam);
        case PADMSG_ZOOM:
            return controller->OnZoom(wParam, lParam);
        case PADMSG_DATAZOOM:
            return controller->OnDataZoom(wParam, lParam);
        case PADMSG_PREVNEXT:
            return controller->OnPrevNext(wParam, lParam);
        case PADMSG_ROLL:
            return controller->OnRoll(wParam, lParam);
        case PADMSG_ACTION:
            return controller->OnAction(wParam, lParam);
        case PADMSG_AUTOJUMP_WINDOW:
            return controller->OnAutoJumpWindow(wParam, lParam);
        case PADMSG_SETAUTOJUMP:
            return controller->OnSetAutoJump(wParam);
        case PADMSG_DEVICEARRIVAL:
            return controller->OnDeviceArrival(wParam);
        default:
            return 0;
        }
    }
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    (void)previous;
    (void)commandLine;
    (void)show;
    ZeroMemory(&g_agent, sizeof(g_agent));
    g_agent.WheelLines = 3;
    // GetVersionExA fails unless the structure's size is filled in first.
    g_agent.Version.dwOSVersionInfoSize = sizeof(g_agent.Version);
    GetVersionExA(&g_agent.Version);

    // Every program that registers the same string gets the same number. This is done before the
    // window exists, so IsRegistered knows the numbers from its first message on.
    g_agent.RollMessage = RegisterWindowMessageA("MSWHEEL_ROLLMSG");
    g_agent.WheelSupportMessage = RegisterWindowMessageA("MSH_WHEELSUPPORT_MSG");
    g_agent.ScrollLinesMessage = RegisterWindowMessageA("MSH_SCROLL_LINES_MSG");
    g_agent.ControlPanelMessage = RegisterWindowMessageA(PAD_CONTROL_PANEL_MESSAGE);
    g_agent.Instance = instance;

    // Held from the search for a window until this agent's own window is created, so a second
    // agent waiting here finds it and leaves with 0. If the mutex cannot be created, the start
    // goes on without it.
    HANDLE start = CreateMutexA(NULL, FALSE, kStartMutex);
    if (start != NULL)
        WaitForSingleObject(start, INFINITE);
    if (FindWindowA(kClassName, kWindowTitle) != NULL) {
        if (start != NULL) {
            ReleaseMutex(start);
            CloseHandle(start);
        }
        return 0;
    }

    WNDCLASSEXA wc;
    ZeroMemory(&wc, sizeof(wc));
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = MouseZWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(NULL, IDI_APPLICATION);
    wc.hIconSm = LoadIconA(NULL, IDI_APPLICATION);
    wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = kClassName;
    RegisterClassExA(&wc);
    HWND window = CreateWindowExA(0, kClassName, kWindowTitle, WS_POPUP, 0, 0, 0, 0, NULL, NULL, instance, NULL);
    if (start != NULL) {
        ReleaseMutex(start);
        CloseHandle(start);
    }

    g_agent.Controller = new AgentController(window, g_agent.RollMessage);
    ShowWindow(window, SW_HIDE);
    // The close is posted, so it is handled in the loop below: the default handling destroys the
    // window, and WM_DESTROY tears the controller down and ends the loop.
    if (g_agent.Controller == NULL || !g_agent.Controller->IsReady())
        PostMessageA(window, WM_CLOSE, 0, 0);
    if (g_agent.Controller != NULL) {
        g_agent.WheelLines = ReadWheelScrollLines();
        if (IsNt4OrLater())
            BroadcastWheelLines();
    }

    MSG msg;
    // Ends on WM_QUIT, which gives 0, and on an error, which gives -1.
    while (GetMessageA(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return (int)msg.wParam;
}
