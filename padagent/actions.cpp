/*
 * The driver's PADMSG_ACTION events: what each action code does to the
 * foreground window of the moment. Posted clicks and window commands go to
 * that window; keys go into the system's input stream and reach whatever
 * window has the keyboard focus; the launches are in launchers.cpp.
 */
#include "padagent.h"

#include <string.h>

/* What the driver forwards, by code; the driver performs 4, 6 to 8 and 24
 * itself, and never forwards 1, 2, 3 and 5. */
enum {
    ACTION_LEFT_CLICK = 1,
    ACTION_RIGHT_CLICK = 2,
    ACTION_MIDDLE_CLICK = 3,
    ACTION_DOUBLE_CLICK = 5,
    ACTION_CUT = 9,
    ACTION_COPY = 10,
    ACTION_PASTE = 11,
    ACTION_CLOSE = 12,
    ACTION_MAXIMIZE = 13,
    ACTION_MINIMIZE = 14,
    ACTION_RESTORE = 15,
    ACTION_ALT_BACKSPACE = 16,
    ACTION_INSERT = 17,
    ACTION_DELETE = 18,
    ACTION_HOME = 19,
    ACTION_END = 20,
    ACTION_PAGE_UP = 21,
    ACTION_PAGE_DOWN = 22,
    ACTION_CURSOR_TO_CENTRE = 23,
    ACTION_WEB_BROWSER = 25,
    ACTION_EMAIL = 26,
    ACTION_DISC_PLAYER = 27,
    ACTION_TRIGGER_PROGRAM = 28,
    ACTION_SAVE = 29,
    ACTION_PRINT = 30,
    ACTION_ALT_TAB = 31,
    ACTION_CTRL_D = 32,
    ACTION_CTRL_B = 33,
    ACTION_WIN = 34,
    ACTION_WIN_E = 35,
    ACTION_WIN_M = 36,
    ACTION_WIN_SHIFT_M = 37,
    ACTION_WIN_R = 38,
    ACTION_ENTER = 39,
    ACTION_TAB = 40,
    ACTION_SHIFT_TAB = 41,
    ACTION_CTRL_TAB = 42,
    ACTION_SHOPPING_DIRECTORY = 43,
    ACTION_SHOPPING_PAGE_0 = 58,
    ACTION_SHOPPING_PAGE_3 = 61,
};

static const char kAmericaOnline[] = "America  Online";

/* ---- Key synthesis ----------------------------------------------------------------------- */

typedef UINT(WINAPI *SendInputProc)(UINT, LPINPUT, int);

/* The key events of one chord, sent together. SendInput, where the system
 * has it, puts them into the input stream in one piece, so that no key of
 * the user's lands between them; without it they go one by one. */
class KeyStrokes {
public:
    KeyStrokes() : m_count(0) { ZeroMemory(m_inputs, sizeof(m_inputs)); }

    void Add(BYTE vk, DWORD flags, ULONG_PTR extra)
    {
        if (m_count >= sizeof(m_inputs) / sizeof(m_inputs[0]))
            return;
        INPUT &in = m_inputs[m_count++];
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = vk;
        in.ki.wScan = (WORD)MapVirtualKeyA(vk, 0);
        in.ki.dwFlags = flags;
        in.ki.time = 0;
        in.ki.dwExtraInfo = extra;
    }

    void Send()
    {
        if (m_count == 0)
            return;
        /* Looked up at run time: Windows 95 and NT 4 before its third
         * service pack have no SendInput. */
        SendInputProc sendInput = NULL;
        HMODULE user32 = GetModuleHandleA("USER32.DLL");
        if (user32 != NULL)
            sendInput = (SendInputProc)GetProcAddress(user32, "SendInput");
        if (sendInput != NULL) {
            sendInput(m_count, m_inputs, sizeof(INPUT));
            return;
        }
        for (UINT i = 0; i < m_count; i++) {
            const KEYBDINPUT &k = m_inputs[i].ki;
            keybd_event((BYTE)k.wVk, (BYTE)k.wScan, k.dwFlags, k.dwExtraInfo);
        }
    }

private:
    /* The longest sequence: the Windows key around a chord with every modifier. */
    INPUT m_inputs[10];
    UINT m_count;
};

/* Shift, Ctrl and Alt go down in this order and come up the other way round;
 * no key is flagged extended, the navigation keys neither. */
void ActionDispatcher::AddChord(KeyStrokes *keys, BYTE modifiers, BYTE key)
{
    if (modifiers & CHORD_SHIFT)
        keys->Add(VK_SHIFT, 0, 0);
    if (modifiers & CHORD_CTRL)
        keys->Add(VK_CONTROL, 0, 0);
    if (modifiers & CHORD_ALT)
        keys->Add(VK_MENU, 0, 0);
    keys->Add(key, 0, 0);
    keys->Add(key, KEYEVENTF_KEYUP, 0);
    if (modifiers & CHORD_ALT)
        keys->Add(VK_MENU, KEYEVENTF_KEYUP, 0);
    if (modifiers & CHORD_CTRL)
        keys->Add(VK_CONTROL, KEYEVENTF_KEYUP, 0);
    if (modifiers & CHORD_SHIFT)
        keys->Add(VK_SHIFT, KEYEVENTF_KEYUP, 0);
}

void ActionDispatcher::SendChord(BYTE modifiers, BYTE key)
{
    KeyStrokes keys;
    AddChord(&keys, modifiers, key);
    keys.Send();
}

/* The Windows key carries extra information 1, so that the shell's own
 * hook can tell it from the user's. */
void ActionDispatcher::SendWinChord(BYTE winKey, BYTE key, BYTE modifiers)
{
    KeyStrokes keys;
    keys.Add(winKey, 0, 1);
    if (key != 0)
        AddChord(&keys, modifiers, key);
    keys.Add(winKey, KEYEVENTF_KEYUP, 1);
    keys.Send();
}

/* ---- Window actions ---------------------------------------------------------------------- */

BOOL ActionDispatcher::TitleIsAmericaOnline(HWND window)
{
    HWND tested = GetForegroundWindow();
    if (tested == NULL) {
        tested = window;
        for (HWND parent = tested ? GetParent(tested) : NULL; parent != NULL; parent = GetParent(parent))
            tested = parent;
    }
    if (tested == NULL)
        return FALSE;
    char title[513];
    title[0] = 0;
    GetWindowTextA(tested, title, 512);
    return strcmp(title, kAmericaOnline) == 0;
}

/* At the cursor, in the target's client coordinates (16-bit two's
 * complement each, as the mouse messages carry them). */
void ActionDispatcher::PostClick(HWND target, UINT down, UINT up)
{
    if (target == NULL)
        return;
    POINT at = {0, 0};
    GetCursorPos(&at);
    ScreenToClient(target, &at);
    LPARAM where = MAKELPARAM(at.x, at.y);
    if (down != 0)
        PostMessageA(target, down, 0, where);
    if (up != 0)
        PostMessageA(target, up, 0, where);
}

/* The middle of the part of the window that is on the screen. */
void ActionDispatcher::CursorToCentre(HWND target)
{
    RECT r;
    if (!GetWindowRect(target, &r))
        return;
    LONG cx = GetSystemMetrics(SM_CXSCREEN);
    LONG cy = GetSystemMetrics(SM_CYSCREEN);
    if (r.left < 0)
        r.left = 0;
    if (r.top < 0)
        r.top = 0;
    if (r.right > cx)
        r.right = cx;
    if (r.bottom > cy)
        r.bottom = cy;
    SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

/* ---- The action table -------------------------------------------------------------------- */

LRESULT ActionDispatcher::Dispatch(HWND target, ULONG action, LPARAM origin)
{
    switch (action) {
    case ACTION_LEFT_CLICK:
        PostClick(target, WM_LBUTTONDOWN, WM_LBUTTONUP);
        break;
    case ACTION_RIGHT_CLICK:
        PostClick(target, WM_RBUTTONDOWN, WM_RBUTTONUP);
        break;
    case ACTION_MIDDLE_CLICK:
        PostClick(target, WM_MBUTTONDOWN, WM_MBUTTONUP);
        break;
    case ACTION_DOUBLE_CLICK:
        PostClick(target, WM_LBUTTONDBLCLK, 0);
        break;
    case ACTION_CUT:
        SendChord(CHORD_CTRL, 'X');
        break;
    case ACTION_COPY:
        SendChord(CHORD_CTRL, 'C');
        break;
    case ACTION_PASTE:
        SendChord(CHORD_CTRL, 'V');
        break;
    case ACTION_CLOSE:
        /* That program closes its inner windows only with Ctrl+F4. */
        if (TitleIsAmericaOnline(target))
            SendChord(CHORD_CTRL, VK_F4);
        else if (target != NULL)
            PostMessageA(target, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case ACTION_MAXIMIZE:
        PostMessageA(target, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        break;
    case ACTION_MINIMIZE:
        PostMessageA(target, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        break;
    case ACTION_RESTORE:
        PostMessageA(target, WM_SYSCOMMAND, SC_RESTORE, 0);
        break;
    case ACTION_ALT_BACKSPACE:
        SendChord(CHORD_ALT, VK_BACK);
        break;
    case ACTION_INSERT:
        SendChord(0, VK_INSERT);
        break;
    case ACTION_DELETE:
        SendChord(0, VK_DELETE);
        break;
    case ACTION_HOME:
        SendChord(0, VK_HOME);
        break;
    case ACTION_END:
        SendChord(0, VK_END);
        break;
    case ACTION_PAGE_UP:
        SendChord(0, VK_PRIOR);
        break;
    case ACTION_PAGE_DOWN:
        SendChord(0, VK_NEXT);
        break;
    case ACTION_CURSOR_TO_CENTRE:
        CursorToCentre(target);
        break;
    case ACTION_WEB_BROWSER:
        LaunchWebBrowser(target);
        break;
    case ACTION_EMAIL:
        LaunchMailClient(target);
        break;
    case ACTION_DISC_PLAYER:
        LaunchDiscPlayer(target);
        break;
    case ACTION_TRIGGER_PROGRAM:
        LaunchTriggerProgram(target, (ULONG)origin);
        break;
    case ACTION_SAVE:
        SendChord(CHORD_CTRL, 'S');
        break;
    case ACTION_PRINT:
        SendChord(CHORD_CTRL, 'P');
        break;
    case ACTION_ALT_TAB:
        SendChord(CHORD_ALT, VK_TAB);
        break;
    case ACTION_CTRL_D:
        SendChord(CHORD_CTRL, 'D');
        break;
    case ACTION_CTRL_B:
        SendChord(CHORD_CTRL, 'B');
        break;
    case ACTION_WIN:
        SendWinChord(VK_LWIN, 0, 0);
        break;
    case ACTION_WIN_E:
        SendWinChord(VK_LWIN, 'E', 0);
        break;
    case ACTION_WIN_M:
        SendWinChord(VK_LWIN, 'M', 0);
        break;
    case ACTION_WIN_SHIFT_M:
        SendWinChord(VK_LWIN, 'M', CHORD_SHIFT);
        break;
    case ACTION_WIN_R:
        SendWinChord(VK_LWIN, 'R', 0);
        break;
    case ACTION_ENTER:
        SendChord(0, VK_RETURN);
        break;
    case ACTION_TAB:
        SendChord(0, VK_TAB);
        break;
    case ACTION_SHIFT_TAB:
        SendChord(CHORD_SHIFT, VK_TAB);
        break;
    case ACTION_CTRL_TAB:
        SendChord(CHORD_CTRL, VK_TAB);
        break;
    case ACTION_SHOPPING_DIRECTORY:
        OpenShoppingDirectory(target);
        break;
    default:
        if (action >= ACTION_SHOPPING_PAGE_0 && action <= ACTION_SHOPPING_PAGE_3)
            OpenShoppingPageByIndex(target, action - ACTION_SHOPPING_PAGE_0);
        /* 0, the driver's own codes, 44 to 57 and 62 on (a negative code
         * arrives as a large one) do nothing. */
        break;
    }
    return 0;
}

/* The handler of PADMSG_ACTION: the action runs to its end (a launch, the
 * e-mail question) before the acknowledge lets the next event come. */
LRESULT DispatchAction(AgentController *controller, WPARAM action, LPARAM origin)
{
    LRESULT result = 0;
    HWND target = GetForegroundWindow();
    if (target != NULL) {
        ActionDispatcher dispatcher;
        result = dispatcher.Dispatch(target, (ULONG)action, origin);
    }
    if (controller->Link() != NULL)
        controller->Link()->Acknowledge();
    return result;
}
