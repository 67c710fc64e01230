/*
 * The agent's link to the driver: the control device opened up to three
 * times, the version check, the event thread that turns each driver event
 * into a window message and waits for its handler, and on Windows 2000 the
 * release thread that answers each ended tap-drag with a left-button up.
 */
#include "padagent.h"

#include <tactoapi.h>
#include <vxdsvc.h>

#include <string.h>

/* Written by the window thread before it cancels a wait, read by the
 * threads after every wait. */
static volatile BOOL g_eventStop;
static volatile BOOL g_releaseStop;
static DeviceInfoBlock g_deviceTable;

/* How long a thread pauses after a wait that failed or came back empty,
 * and how often a stop repeats its cancel before it closes the handle. */
#define RETRY_PAUSE_MS 100
#define STOP_POLL_MS 50
#define STOP_TRIES 20

/* ---- PadDevice ------------------------------------------------------------------------- */

PadDevice::PadDevice()
    : m_versionMajor(0), m_versionMinor(0), m_request(INVALID_HANDLE_VALUE),
      m_eventHandle(INVALID_HANDLE_VALUE), m_deviceTable(NULL), m_eventTarget(NULL), m_eventThread(NULL),
      m_eventThreadId(0), m_releaseHandle(INVALID_HANDLE_VALUE), m_releaseThread(NULL), m_releaseThreadId(0),
      m_user32(NULL), m_sendInput(NULL), m_releaseWaitEvent(NULL), m_eventWaitEvent(NULL), m_ackEvent(NULL),
      m_wakeEvent(NULL)
{
    m_name[0] = 0;
    ZeroMemory(&m_eventOverlapped, sizeof(m_eventOverlapped));
    ZeroMemory(&m_eventRecord, sizeof(m_eventRecord));
    ZeroMemory(&m_releaseOverlapped, sizeof(m_releaseOverlapped));
    ZeroMemory(&m_releaseRecord, sizeof(m_releaseRecord));
}

PadDevice::~PadDevice()
{
    Close();
}

static HANDLE OpenControl(const char *path, DWORD flags)
{
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                       OPEN_EXISTING, flags, NULL);
}

BOOL PadDevice::Open(const char *name)
{
    lstrcpynA(m_name, name, sizeof(m_name));
    char path[40];
    lstrcpyA(path, "\\\\.\\");
    lstrcatA(path, m_name);
    m_request = OpenControl(path, 0);
    if (m_request == INVALID_HANDLE_VALUE)
        return FALSE;
    m_eventHandle = OpenControl(path, FILE_FLAG_OVERLAPPED);
    if (m_eventWaitEvent == NULL)
        m_eventWaitEvent = CreateEventA(NULL, TRUE, FALSE, NULL);
    if (m_wakeEvent == NULL)
        m_wakeEvent = CreateEventA(NULL, TRUE, FALSE, NULL);
    if (IsNt5OrLater())
        m_releaseHandle = OpenControl(path, FILE_FLAG_OVERLAPPED);
    return TRUE;
}

static void CloseOne(HANDLE *handle, HANDLE closed)
{
    if (*handle != closed) {
        CloseHandle(*handle);
        *handle = closed;
    }
}

void PadDevice::Close()
{
    ShutdownRelease();
    StopEventThread();
    CloseOne(&m_eventWaitEvent, NULL);
    CloseOne(&m_ackEvent, NULL);
    CloseOne(&m_wakeEvent, NULL);
    CloseOne(&m_releaseHandle, INVALID_HANDLE_VALUE);
    CloseOne(&m_eventHandle, INVALID_HANDLE_VALUE);
    CloseOne(&m_request, INVALID_HANDLE_VALUE);
}

BOOL PadDevice::Request(ULONG ntCode, ULONG service, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize)
{
    if (m_request == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD bytes = 0;
    return DeviceIoControl(m_request, IsNtFamily() ? ntCode : service, in, inSize, out, outSize, &bytes, NULL);
}

BOOL PadDevice::QueryVersion()
{
    InterfaceVersion version = {0, 0};
    if (!Request(IOCTL_PAD_GET_VERSION, VXD_PAD_GET_VERSION, NULL, 0, &version, sizeof(version)))
        return FALSE;
    m_versionMajor = version.Major;
    m_versionMinor = version.Minor;
    return TRUE;
}

BOOL PadDevice::QueryDeviceInfo()
{
    if (!Request(IOCTL_PAD_GET_DEVICE_INFO, VXD_PAD_GET_DEVICE_INFO, NULL, 0, &g_deviceTable,
                 sizeof(g_deviceTable)))
        return FALSE;
    m_deviceTable = &g_deviceTable;
    return TRUE;
}

BOOL PadDevice::SendRegionStatus(USHORT code)
{
    SlotCommand command = {0, code};
    return Request(IOCTL_PAD_REGION_STATUS, VXD_PAD_REGION_STATUS, &command, sizeof(command), NULL, 0);
}

BOOL PadDevice::ReloadSettings(USHORT slot)
{
    SlotCommand command = {slot, RELOAD_SETTINGS};
    return Request(IOCTL_PAD_RELOAD, VXD_PAD_RELOAD, &command, sizeof(command), NULL, 0);
}

BOOL PadDevice::InjectKey(USHORT key)
{
    if (IsNtFamily())
        return m_request != INVALID_HANDLE_VALUE;
    USHORT record[2] = {key, 0};
    return Request(0, VXD_PAD_INJECT_KEY, record, sizeof(record), record, sizeof(record));
}

/* On the NT family the agent types the keys itself, each with its scan code. */
BOOL PadDevice::Keys(const BYTE *keys, const DWORD *flags, int count)
{
    for (int i = 0; i < count; i++)
        keybd_event(keys[i], (BYTE)MapVirtualKeyA(keys[i], 0), flags[i], 0);
    return TRUE;
}

BOOL PadDevice::InjectWheelBegin()
{
    return IsNtFamily() ? TRUE : InjectKey(VXD_KEY_WHEEL_START);
}

BOOL PadDevice::InjectWheelEnd()
{
    return IsNtFamily() ? TRUE : InjectKey(VXD_KEY_WHEEL_STOP);
}

static const DWORD kAltArrowFlags[4] = {0, KEYEVENTF_EXTENDEDKEY, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP,
                                        KEYEVENTF_KEYUP};

BOOL PadDevice::PressAltRight()
{
    if (!IsNtFamily())
        return InjectKey(VXD_KEY_ALT_RIGHT);
    static const BYTE keys[4] = {VK_MENU, VK_RIGHT, VK_RIGHT, VK_MENU};
    return Keys(keys, kAltArrowFlags, 4);
}

BOOL PadDevice::PressAltLeft()
{
    if (!IsNtFamily())
        return InjectKey(VXD_KEY_ALT_LEFT);
    static const BYTE keys[4] = {VK_MENU, VK_LEFT, VK_LEFT, VK_MENU};
    return Keys(keys, kAltArrowFlags, 4);
}

static BOOL OneKey(BYTE vk, DWORD flags)
{
    keybd_event(vk, (BYTE)MapVirtualKeyA(vk, 0), flags, 0);
    return TRUE;
}

BOOL PadDevice::ControlDown()
{
    return IsNtFamily() ? OneKey(VK_CONTROL, 0) : InjectKey(VXD_KEY_CTRL_DOWN);
}

BOOL PadDevice::ControlUp()
{
    return IsNtFamily() ? OneKey(VK_CONTROL, KEYEVENTF_KEYUP) : InjectKey(VXD_KEY_CTRL_UP);
}

BOOL PadDevice::InjectPrevNextBegin()
{
    return IsNtFamily() ? TRUE : InjectKey(VXD_KEY_PREVNEXT_START);
}

BOOL PadDevice::InjectPrevNextEnd()
{
    return IsNtFamily() ? TRUE : InjectKey(VXD_KEY_PREVNEXT_STOP);
}

BOOL PadDevice::ShiftDown()
{
    return IsNtFamily() ? OneKey(VK_SHIFT, 0) : InjectKey(VXD_KEY_SHIFT_DOWN);
}

BOOL PadDevice::ShiftUp()
{
    return IsNtFamily() ? OneKey(VK_SHIFT, KEYEVENTF_KEYUP) : InjectKey(VXD_KEY_SHIFT_UP);
}

/* ---- Waits ----------------------------------------------------------------------------- */

/* One held request on an overlapped handle, waited for until it is done:
 * only its own completion sets its event. */
BOOL PadDevice::Wait(HANDLE handle, HANDLE event, OVERLAPPED *overlapped, DWORD code, LPVOID record, DWORD size,
                     volatile BOOL *stop)
{
    if (handle == INVALID_HANDLE_VALUE || event == NULL)
        return FALSE;
    ZeroMemory(overlapped, sizeof(*overlapped));
    overlapped->hEvent = event;
    DWORD bytes = 0;
    if (DeviceIoControl(handle, code, record, size, record, size, &bytes, overlapped))
        return bytes > 0;
    if (GetLastError() != ERROR_IO_PENDING)
        return FALSE;
    DWORD waited = WaitForSingleObject(event, INFINITE);
    ResetEvent(event);
    if (*stop || waited != WAIT_OBJECT_0)
        return FALSE;
    return GetOverlappedResult(handle, overlapped, &bytes, FALSE) && bytes > 0;
}

BOOL PadDevice::WaitEvent(USHORT op)
{
    m_eventRecord.Op = op;
    return Wait(m_eventHandle, m_eventWaitEvent, &m_eventOverlapped,
                IsNtFamily() ? IOCTL_PAD_WAIT_EVENT : VXD_PAD_WAIT_EVENT, &m_eventRecord, sizeof(m_eventRecord),
                &g_eventStop);
}

BOOL PadDevice::WaitRelease(USHORT op)
{
    m_releaseRecord.Reserved = 0;
    m_releaseRecord.OpOrValue = op;
    return Wait(m_releaseHandle, m_releaseWaitEvent, &m_releaseOverlapped, IOCTL_PAD_WAIT_RELEASE,
                &m_releaseRecord, sizeof(m_releaseRecord), &g_releaseStop);
}

/* After a wait that failed or came back empty (another agent holds the
 * driver's wait, say), a short pause rather than a tight loop; a stop
 * cuts it short. */
void PadDevice::Pause(volatile BOOL *stop)
{
    if (!*stop && m_wakeEvent != NULL)
        WaitForSingleObject(m_wakeEvent, RETRY_PAUSE_MS);
}

/* The cancelling form of a wait, on the request handle: the driver
 * completes the held wait, whichever handle holds it, then this one. */
void PadDevice::Cancel(DWORD code, DWORD size)
{
    BYTE record[sizeof(AgentEvent)];
    ZeroMemory(record, sizeof(record));
    ((USHORT *)record)[1] = WAIT_CANCEL;
    if (m_request != INVALID_HANDLE_VALUE) {
        DWORD bytes = 0;
        DeviceIoControl(m_request, code, record, size, record, size, &bytes, NULL);
    }
}

/* Ends a wait thread: the cancel and the events again and again while the
 * thread runs, in case a cancel came before the thread's next wait; in the
 * end, closing the wait's handle completes whatever it still holds. */
void PadDevice::EndThread(HANDLE *thread, HANDLE *waitHandle, DWORD code, DWORD size)
{
    for (int tries = 0; tries < STOP_TRIES; tries++) {
        Cancel(code, size);
        if (m_ackEvent != NULL)
            SetEvent(m_ackEvent);
        if (m_wakeEvent != NULL)
            SetEvent(m_wakeEvent);
        if (WaitForSingleObject(*thread, STOP_POLL_MS) == WAIT_OBJECT_0)
            break;
    }
    if (WaitForSingleObject(*thread, 0) != WAIT_OBJECT_0) {
        CloseOne(waitHandle, INVALID_HANDLE_VALUE);
        WaitForSingleObject(*thread, INFINITE);
    }
    CloseHandle(*thread);
    *thread = NULL;
    if (m_wakeEvent != NULL)
        ResetEvent(m_wakeEvent);
}

/* ---- The event pump -------------------------------------------------------------------- */

BOOL PadDevice::SetEventTarget(HWND window)
{
    if (m_request == INVALID_HANDLE_VALUE)
        return FALSE;
    m_eventTarget = window;
    if (m_eventThread == NULL) {
        if (window != NULL) {
            g_eventStop = FALSE;
            if (m_ackEvent == NULL)
                m_ackEvent = CreateEventA(NULL, TRUE, FALSE, NULL);
            m_eventThread = CreateThread(NULL, 0, EventThreadProc, this, 0, &m_eventThreadId);
        }
        return TRUE;
    }
    if (window == NULL)
        StopEventThread();
    return TRUE;
}

DWORD WINAPI PadDevice::EventThreadProc(LPVOID parameter)
{
    PadDevice *device = static_cast<PadDevice *>(parameter);
    while (!g_eventStop) {
        /* A handle that is gone will not come back: nothing to wait on. */
        if (device->m_eventHandle == INVALID_HANDLE_VALUE)
            break;
        if (!device->WaitEvent(WAIT_ARM)) {
            device->Pause(&g_eventStop);
            continue;
        }
        ResetEvent(device->m_ackEvent);
        /* Looked at only after the reset, so a stop that sets the
         * acknowledge event cannot be undone by it. */
        if (g_eventStop)
            break;
        device->PostEvent(device->m_eventRecord.Code, device->m_eventRecord.WParam, device->m_eventRecord.LParam);
        WaitForSingleObject(device->m_ackEvent, INFINITE);
    }
    return 0;
}

void PadDevice::PostEvent(ULONG code, ULONG wParam, ULONG lParam)
{
    /* An event nobody will handle releases the thread at once. */
    if (m_eventTarget == NULL || code == 0 || !PostMessageA(m_eventTarget, code, wParam, lParam))
        SetEvent(m_ackEvent);
}

void PadDevice::Acknowledge()
{
    if (m_ackEvent != NULL)
        SetEvent(m_ackEvent);
}

void PadDevice::StopEventThread()
{
    if (m_eventThread == NULL)
        return;
    g_eventStop = TRUE;
    EndThread(&m_eventThread, &m_eventHandle, IsNtFamily() ? IOCTL_PAD_WAIT_EVENT : VXD_PAD_WAIT_EVENT,
              sizeof(AgentEvent));
}

/* ---- The release thread ---------------------------------------------------------------- */

BOOL PadDevice::StartReleaseThread()
{
    if (m_releaseHandle == INVALID_HANDLE_VALUE || !IsNt5OrLater())
        return FALSE;
    if (m_user32 == NULL)
        m_user32 = LoadLibraryA("USER32.DLL");
    if (m_user32 != NULL && m_sendInput == NULL)
        m_sendInput = (UINT(WINAPI *)(UINT, LPINPUT, int))GetProcAddress(m_user32, "SendInput");
    if (m_sendInput != NULL) {
        g_releaseStop = FALSE;
        if (m_releaseWaitEvent == NULL)
            m_releaseWaitEvent = CreateEventA(NULL, TRUE, FALSE, NULL);
        if (m_releaseWaitEvent != NULL && m_releaseThread == NULL)
            m_releaseThread = CreateThread(NULL, 0, ReleaseThreadProc, this, 0, &m_releaseThreadId);
        if (m_releaseThread != NULL)
            return TRUE;
    }
    /* Undo what this start made; the event pump is not touched. */
    g_releaseStop = TRUE;
    StopReleaseThread();
    CloseOne(&m_releaseWaitEvent, NULL);
    if (m_user32 != NULL) {
        FreeLibrary(m_user32);
        m_user32 = NULL;
    }
    m_sendInput = NULL;
    return FALSE;
}

DWORD WINAPI PadDevice::ReleaseThreadProc(LPVOID parameter)
{
    PadDevice *device = static_cast<PadDevice *>(parameter);
    while (!g_releaseStop) {
        if (device->m_releaseHandle == INVALID_HANDLE_VALUE)
            break;
        if (!device->WaitRelease(WAIT_ARM)) {
            device->Pause(&g_releaseStop);
            continue;
        }
        if (g_releaseStop || device->m_releaseRecord.OpOrValue != RELEASE_DRAG_ENDED)
            break;
        device->InjectLeftRelease();
    }
    return 0;
}

void PadDevice::InjectLeftRelease()
{
    INPUT input;
    ZeroMemory(&input, sizeof(input));
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    if (m_sendInput != NULL)
        m_sendInput(1, &input, sizeof(INPUT));
}

void PadDevice::StopReleaseThread()
{
    if (m_releaseThread == NULL)
        return;
    g_releaseStop = TRUE;
    EndThread(&m_releaseThread, &m_releaseHandle, IOCTL_PAD_WAIT_RELEASE, sizeof(ReleaseNotice));
}

BOOL PadDevice::ShutdownRelease()
{
    StopReleaseThread();
    CloseOne(&m_releaseWaitEvent, NULL);
    if (m_user32 != NULL) {
        FreeLibrary(m_user32);
        m_user32 = NULL;
    }
    m_sendInput = NULL;
    return TRUE;
}

/* ---- PadLink --------------------------------------------------------------------------- */

PadLink::PadLink() : m_version{0, 0, 0}, m_device(NULL)
{
    ghWndScroller = NULL;
    m_device = new PadDevice();
    if (!m_device->Open(IsNtFamily() ? "TACTRA" : "TACTO.VXD")) {
        DestroyDevice();
        return;
    }
    m_device->QueryVersion();
    m_version[0] = m_device->VersionMajor();
    m_version[1] = m_device->VersionMinor();
    m_version[2] = 0;
    if (m_version[0] != INTERFACE_VERSION_MAJOR || m_version[1] != INTERFACE_VERSION_MINOR) {
        DestroyDevice();
        return;
    }
    if (!m_device->QueryDeviceInfo()) {
        DestroyDevice();
        return;
    }
    SetAutoJump(-1);
}

PadLink::~PadLink()
{
    Close();
}

void PadLink::DestroyDevice()
{
    delete m_device;
    m_device = NULL;
}

BOOL PadLink::IsReady() const
{
    return m_device != NULL && m_version[0] == INTERFACE_VERSION_MAJOR && m_version[1] == INTERFACE_VERSION_MINOR;
}

BOOL PadLink::Start(HWND window)
{
    if (m_device == NULL)
        return FALSE;
    ghWndScroller = window;
    m_device->SetEventTarget(window);
    m_device->StartReleaseThread();
    return TRUE;
}

void PadLink::Close()
{
    if (m_device == NULL)
        return;
    m_device->SetEventTarget(NULL);
    m_device->ShutdownRelease();
    DestroyDevice();
}

void PadLink::StopThreads()
{
    if (m_device == NULL)
        return;
    m_device->SetEventTarget(NULL);
    m_device->StopReleaseThread();
}

void PadLink::SendRegionStatus(USHORT code)
{
    if (m_device != NULL)
        m_device->SendRegionStatus(code);
}

void PadLink::Acknowledge()
{
    if (m_device != NULL)
        m_device->Acknowledge();
}

BOOL PadLink::ReloadSettings(USHORT slot)
{
    if (m_device == NULL)
        return FALSE;
    m_device->ReloadSettings(slot);
    return TRUE;
}

int PadLink::SetAutoJump(int level)
{
    return ::SetAutoJump(level);
}
