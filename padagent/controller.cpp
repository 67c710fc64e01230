/*
 * The agent's controller: owns the driver link and the 100-ms timer, and
 * answers the driver's events. Every handler of a driver event ends with
 * one acknowledge, which lets the event thread fetch the next event.
 */
#include "padagent.h"

#include <padregistry.h>

#define TIMER_ID 100
#define TIMER_PERIOD_MS 100

AgentController::AgentController(HWND window, UINT rollMessage)
    : m_timerId(0), m_tickCountdown(0), m_window(window), m_rollMessage(rollMessage), m_link(NULL)
{
    m_link = new PadLink();
    if (m_link->IsReady()) {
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

void AgentController::Teardown()
{
    if (m_timerId != 0) {
        KillTimer(m_window, m_timerId);
        m_timerId = 0;
    }
    if (m_link != NULL) {
        m_link->Close();
        delete m_link;
        m_link = NULL;
    }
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

void AgentController::OnTimer()
{
    if (m_tickCountdown > 0)
        m_tickCountdown--;
}

/* The region sessions are answered by the scroll handling; until it is
 * there, every event is acknowledged as it comes. */
LRESULT AgentController::OnRegionEvent(UINT code, WPARAM subCode, LPARAM value)
{
    (void)code;
    (void)subCode;
    (void)value;
    if (m_link != NULL)
        m_link->Acknowledge();
    return 0;
}

LRESULT AgentController::OnAction(WPARAM action, LPARAM origin)
{
    return DispatchAction(this, action, origin);
}

LRESULT AgentController::OnAutoJumpWindow(WPARAM kind, LPARAM window)
{
    (void)kind;
    (void)window;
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
