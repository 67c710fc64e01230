/*
 * The programs the hot buttons start: the web browser, the e-mail client
 * (with the one question the agent ever asks), the disc player, the program
 * the user gave a trigger in the control panel, and the shopping portal's
 * pages through the maker's dial-up launcher. Every text read from the
 * registry ends at its first NUL or at the end of its data; a failed start
 * does nothing but fall through to the next way, where there is one.
 */
#include "padagent.h"

#include <padregistry.h>
#include <shlobj.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The shopping portal's host is ours to choose: a reserved example domain. */
#define SHOPPING_DIRECTORY "http://www.example.com/directory.html"

static const char *const kShoppingPages[4] = {
    SHOPPING_DIRECTORY,
    SHOPPING_DIRECTORY "#books",
    SHOPPING_DIRECTORY "#auto",
    SHOPPING_DIRECTORY "#fashion",
};

static const char kMailCaption[] = "Rover Heron E-MAIL Hot Button";
static const char kLauncher[] = "VlmInet";
static const char kClientsMail[] = "SOFTWARE\\Clients\\Mail";

/* ---- Small helpers ----------------------------------------------------------------------- */

/* The value's text into `out` (LAUNCH_TEXT_SIZE bytes), at most
 * LAUNCH_TEXT_CHARS read, ended at its first NUL or after its data. */
static BOOL ReadText(HKEY key, LPCSTR name, char *out, DWORD *type)
{
    DWORD size = LAUNCH_TEXT_CHARS;
    DWORD kind = REG_NONE;
    out[0] = 0;
    if (RegQueryValueExA(key, name, NULL, &kind, (LPBYTE)out, &size) != ERROR_SUCCESS) {
        out[0] = 0;
        return FALSE;
    }
    out[size < LAUNCH_TEXT_CHARS ? size : LAUNCH_TEXT_CHARS] = 0;
    if (type != NULL)
        *type = kind;
    return TRUE;
}

static void Debug(const char *text, const char *more = "", const char *end = "")
{
    char line[2 * LAUNCH_TEXT_SIZE + 64];
    snprintf(line, sizeof(line), "%s%s%s", text, more, end);
    OutputDebugStringA(line);
}

static BOOL EndsWithNoCase(const char *text, const char *tail)
{
    size_t n = strlen(text), m = strlen(tail);
    return n >= m && lstrcmpiA(text + n - m, tail) == 0;
}

static BOOL StartsWithNoCase(const char *text, const char *head)
{
    size_t m = strlen(head);
    if (strlen(text) < m)
        return FALSE;
    char start[32];
    lstrcpynA(start, text, (int)m + 1);
    return lstrcmpiA(start, head) == 0;
}

/* The first blank after the first '.', or null. */
static char *BlankAfterDot(char *text)
{
    char *dot = strchr(text, '.');
    return dot != NULL ? strchr(dot, ' ') : NULL;
}

/* ShellExecuteA succeeded only above 32: 32 is "DLL not found". */
static BOOL Started(HINSTANCE result)
{
    return (UINT_PTR)result > 32;
}

static BOOL OpenFile(HWND target, LPCSTR verb, LPCSTR file, LPCSTR parameters)
{
    return Started(ShellExecuteA(target, verb, file, parameters, NULL, SW_SHOWNORMAL));
}

/* ---- The web browser --------------------------------------------------------------------- */

/* The browser's program, cut out of the http command in `buffer`
 * (LAUNCH_TEXT_SIZE bytes): between its quotes, or up to the first blank
 * after its first '.', so that its options stay behind. */
static char *GetBrowserPath(char *buffer)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return NULL;
    DWORD type = REG_NONE;
    BOOL read = ReadText(key, NULL, buffer, &type);
    RegCloseKey(key);
    if (!read || type != REG_SZ)
        return NULL;
    if (buffer[0] == '"') {
        char *path = buffer + 1;
        char *end = strchr(path, '"');
        if (end != NULL)
            *end = 0;
        return path;
    }
    char *blank = BlankAfterDot(buffer);
    if (blank != NULL)
        *blank = 0;
    return buffer;
}

void LaunchWebBrowser(HWND target)
{
    char buffer[LAUNCH_TEXT_SIZE];
    char *path = GetBrowserPath(buffer);
    if (path != NULL)
        OpenFile(target, "open", path, NULL);
}

/* ---- The e-mail client ------------------------------------------------------------------- */

/* Whether the Netscape browser is to be the e-mail client: the stored
 * answer, or the user's once asked. */
static BOOL AskNetscapeMail()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, PAD_SETTINGS_KEY, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return FALSE;
    char stored[17];
    DWORD size = 16, type = REG_NONE;
    if (RegQueryValueExA(key, PAD_VALUE_USE_NETSCAPE_EMAIL, NULL, &type, (LPBYTE)stored, &size) == ERROR_SUCCESS &&
        type == REG_SZ) {
        stored[size < 16 ? size : 16] = 0;
        RegCloseKey(key);
        return atol(stored) == 1;
    }
    char question[513];
    question[0] = 0;
    LoadStringA(g_agent.Instance, IDS_NETSCAPE_MAIL_QUESTION, question, 512);
    /* The event pump waits while the box is open: the driver counts the
     * events it could not deliver meanwhile. */
    BOOL yes = MessageBoxA(NULL, question, kMailCaption, MB_YESNO | MB_TOPMOST) == IDYES;
    RegSetValueExA(key, PAD_VALUE_USE_NETSCAPE_EMAIL, 0, REG_SZ, (const BYTE *)(yes ? "1" : "0"), 1);
    RegCloseKey(key);
    return yes;
}

/* The first environment reference of a command expanded in place, a
 * leading quote kept in front; the text stays as it is when the expansion
 * fails or the result would not fit. */
static void ExpandCommand(char *text)
{
    size_t length = strlen(text);
    size_t scan = length < LAUNCH_TEXT_CHARS - 1 ? length : LAUNCH_TEXT_CHARS - 1;
    const char *first = (const char *)memchr(text, '%', scan);
    const char *second = first ? (const char *)memchr(first + 1, '%', scan - (first + 1 - text)) : NULL;
    if (second == NULL)
        return;
    char head[LAUNCH_TEXT_SIZE];
    size_t headLength = second + 1 - text;
    memcpy(head, text, headLength);
    head[headLength] = 0;
    const char *tail = second + 1;
    BOOL quoted = head[0] == '"';
    const char *reference = quoted ? head + 1 : head;
    Debug(reference, "\n");
    char expanded[LAUNCH_TEXT_CHARS];
    DWORD n = ExpandEnvironmentStringsA(reference, expanded, sizeof(expanded));
    /* 0 is a failure, and so is a size above the buffer: the text did not fit. */
    if (n == 0 || n > sizeof(expanded)) {
        Debug(text, "\n");
        return;
    }
    char result[LAUNCH_TEXT_SIZE];
    int written = snprintf(result, sizeof(result), "%s%s%s", quoted ? "\"" : "", expanded, tail);
    if (written < 0 || (size_t)written >= sizeof(result)) {
        Debug(text, "\n");
        return;
    }
    Debug("Expanded = ", expanded, "\n");
    memcpy(text, result, (size_t)written + 1);
    Debug(text, "\n");
}

/* Program and parameters: the parameters start at the first blank after
 * the first '.', when that '.' is among the first 129 characters; the
 * blank stays with them. */
static void SplitCommand(char *text, char *parameters)
{
    parameters[0] = 0;
    char *dot = strchr(text, '.');
    if (dot == NULL)
        return;
    size_t at = dot - text;
    if (at > 128)
        return;
    char *blank = NULL;
    for (size_t i = 0; i < LAUNCH_TEXT_CHARS - 1 - at && dot[1 + i] != 0; i++) {
        if (dot[1 + i] == ' ') {
            blank = dot + 1 + i;
            break;
        }
    }
    if (blank == NULL)
        return;
    lstrcpynA(parameters, blank, LAUNCH_TEXT_SIZE);
    *blank = 0;
    Debug(text, "\n");
    Debug(parameters, "\n");
}

/* A client's command: as it stands, then through the shell, then with its
 * first environment reference expanded and its parameters apart. */
static BOOL RunCommand(char *text)
{
    if (text == NULL)
        return FALSE;
    Debug(text, "\n");
    if (WinExec(text, SW_SHOWNORMAL) >= 32)
        return TRUE;
    if (OpenFile(NULL, "open", text, NULL))
        return TRUE;
    ExpandCommand(text);
    char parameters[LAUNCH_TEXT_SIZE];
    SplitCommand(text, parameters);
    return OpenFile(NULL, "open", text, parameters);
}

/* The default e-mail client's key, open for as long as the object lives. */
class MailClientKey {
public:
    MailClientKey() : m_key(NULL)
    {
        m_client[0] = 0;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kClientsMail, 0, KEY_QUERY_VALUE, &m_key) != ERROR_SUCCESS) {
            m_key = NULL;
            return;
        }
        DWORD type = REG_NONE;
        if (!ReadText(m_key, NULL, m_client, &type) || (type != REG_SZ && type != REG_EXPAND_SZ)) {
            RegCloseKey(m_key);
            m_key = NULL;
        }
    }
    ~MailClientKey()
    {
        if (m_key != NULL)
            RegCloseKey(m_key);
    }

    BOOL IsOpen() const { return m_key != NULL; }

    BOOL Launch()
    {
        if (m_key == NULL)
            return FALSE;
        HKEY client, command;
        if (RegOpenKeyExA(m_key, m_client, 0, KEY_QUERY_VALUE, &client) != ERROR_SUCCESS)
            return FALSE;
        BOOL started = FALSE;
        if (RegOpenKeyExA(client, "shell\\open\\command", 0, KEY_READ, &command) == ERROR_SUCCESS) {
            char text[LAUNCH_TEXT_SIZE];
            if (ReadText(command, NULL, text, NULL))
                started = RunCommand(text);
            RegCloseKey(command);
        }
        RegCloseKey(client);
        return started;
    }

private:
    HKEY m_key;
    char m_client[LAUNCH_TEXT_SIZE];
};

/* A text default value of `path` under `root`, into `out`. */
static BOOL ReadDefaultText(HKEY root, const char *path, char *out)
{
    HKEY key;
    if (RegOpenKeyExA(root, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return FALSE;
    DWORD type = REG_NONE;
    BOOL read = ReadText(key, NULL, out, &type);
    RegCloseKey(key);
    return read && type == REG_SZ;
}

/* 1 with the client's own command in `out` when a registered client claims
 * the system's mailto command; else 0 with that command (or nothing). */
static int GetMailtoCommand(char *out)
{
    char mailto[LAUNCH_TEXT_SIZE];
    out[0] = 0;
    if (!ReadDefaultText(HKEY_CLASSES_ROOT, "mailto\\shell\\open\\command", mailto))
        return 0;
    BOOL found = FALSE;
    /* Listing the clients takes the right to enumerate subkeys as well. */
    HKEY clients;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Clients\\Mail", 0, KEY_READ, &clients) == ERROR_SUCCESS) {
        char name[LAUNCH_TEXT_SIZE];
        for (DWORD i = 0; !found; i++) {
            DWORD length = LAUNCH_TEXT_CHARS;
            if (RegEnumKeyExA(clients, i, name, &length, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
                break;
            /* A name of 255 characters and the path after it need more than
             * a command buffer: built with a bound, skipped when too long. */
            char path[LAUNCH_TEXT_SIZE + 64];
            int n = snprintf(path, sizeof(path), "%s\\Protocols\\mailto\\shell\\open\\command", name);
            if (n < 0 || (size_t)n >= sizeof(path))
                continue;
            if (!ReadDefaultText(clients, path, out) || strcmp(out, mailto) != 0)
                continue;
            n = snprintf(path, sizeof(path), "%s\\shell\\open\\command", name);
            if (n >= 0 && (size_t)n < sizeof(path) && ReadDefaultText(clients, path, out))
                found = TRUE;
        }
        RegCloseKey(clients);
    }
    if (found)
        return 1;
    lstrcpynA(out, mailto, LAUNCH_TEXT_SIZE);
    return 0;
}

static BOOL StartMailto(HWND target)
{
    char command[LAUNCH_TEXT_SIZE];
    if (GetMailtoCommand(command) == 1) {
        /* The program part keeps its quotes; a blank right after it starts
         * the parameters. */
        char *end = NULL;
        if (command[0] == '"') {
            char *close = strchr(command + 1, '"');
            if (close != NULL)
                end = close + 1;
        } else {
            end = BlankAfterDot(command);
        }
        const char *parameters = NULL;
        if (end != NULL && *end == ' ') {
            *end = 0;
            parameters = end + 1;
        }
        return OpenFile(target, "open", command, parameters);
    }
    if (StartsWithNoCase(command, "rundll32.exe")) {
        SHELLEXECUTEINFOA sei;
        ZeroMemory(&sei, sizeof(sei));
        sei.cbSize = sizeof(sei);
        sei.fMask = SEE_MASK_CLASSNAME;
        sei.hwnd = target;
        sei.lpVerb = "Open";
        sei.nShow = SW_SHOWNORMAL;
        sei.lpClass = "MailTo";
        return ShellExecuteExA(&sei);
    }
    char *program = command;
    if (program[0] == '"') {
        program++;
        char *close = strchr(program, '"');
        if (close != NULL)
            *close = 0;
    } else {
        char *blank = BlankAfterDot(program);
        if (blank != NULL)
            *blank = 0;
    }
    /* Nothing registered: an empty name would open the current folder. */
    if (program[0] == 0)
        return FALSE;
    return OpenFile(target, "open", program, NULL);
}

void LaunchMailClient(HWND target)
{
    char buffer[LAUNCH_TEXT_SIZE];
    char *browser = GetBrowserPath(buffer);
    if (browser != NULL && EndsWithNoCase(browser, "netscape.exe") && AskNetscapeMail() &&
        OpenFile(target, "open", browser, "-mail"))
        return;
    MailClientKey client;
    if (client.IsOpen() && client.Launch())
        return;
    StartMailto(target);
}

/* ---- The disc player --------------------------------------------------------------------- */

/* `fileName`.`extension` in the folder of the program the Run value
 * "VelmorGesture" starts; FALSE without that value. */
static BOOL GetDiscPlayerPath(char *out, const char *fileName, const char *extension)
{
    out[0] = 0;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, PAD_RUN_KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return FALSE;
    char value[LAUNCH_TEXT_SIZE];
    BOOL read = ReadText(key, PAD_RUN_VALUE_GESTURE, value, NULL);
    RegCloseKey(key);
    if (!read)
        return FALSE;
    /* A quoted program path with arguments after it: the path is what the
     * quotes hold. */
    char *path = value;
    if (path[0] == '"') {
        path++;
        char *close = strchr(path, '"');
        if (close != NULL)
            *close = 0;
    }
    size_t drive = (path[0] != 0 && path[1] == ':') ? 2 : 0;
    const char *slash = NULL;
    for (const char *p = path + drive; *p != 0; p++)
        if (*p == '\\' || *p == '/')
            slash = p;
    /* Without a folder the gesture program was found by the search path, and
     * so is the player: the bare name (on the value's drive, when it has one). */
    size_t keep = slash != NULL ? (size_t)(slash + 1 - path) : drive;
    int n = snprintf(out, LAUNCH_TEXT_SIZE, "%.*s%s.%s", (int)keep, path, fileName, extension);
    if (n < 0 || n >= LAUNCH_TEXT_SIZE) {
        out[0] = 0;
        return FALSE;
    }
    return TRUE;
}

void LaunchDiscPlayer(HWND target)
{
    char path[LAUNCH_TEXT_SIZE];
    if (GetDiscPlayerPath(path, "ROVERCD", "EXE"))
        OpenFile(target, "open", path, NULL);
}

/* ---- The program of a trigger ------------------------------------------------------------ */

/* A list whose chain of item sizes ends in the two-byte zero inside the
 * data; anything else would have the shell read past it. */
static BOOL IsItemList(const BYTE *list, DWORD size)
{
    DWORD at = 0;
    while (at + 2 <= size) {
        USHORT cb = (USHORT)(list[at] | list[at + 1] << 8);
        if (cb == 0)
            return TRUE;
        if (cb < 2)
            return FALSE;
        at += cb;
    }
    return FALSE;
}

static BOOL RunItemList(HWND target, const BYTE *list, DWORD size)
{
    IMalloc *allocator = NULL;
    if (FAILED(SHGetMalloc(&allocator)) || allocator == NULL)
        return FALSE;
    BOOL started = FALSE;
    void *copy = allocator->Alloc(size);
    if (copy != NULL) {
        memcpy(copy, list, size);
        SHELLEXECUTEINFOA sei;
        ZeroMemory(&sei, sizeof(sei));
        sei.cbSize = sizeof(sei);
        sei.fMask = SEE_MASK_INVOKEIDLIST;
        sei.hwnd = target;
        sei.nShow = SW_SHOWNORMAL;
        sei.lpIDList = copy;
        started = ShellExecuteExA(&sei);
        allocator->Free(copy);
    }
    allocator->Release();
    return started;
}

void LaunchTriggerProgram(HWND target, ULONG origin)
{
    static const char *const kSlots[] = PAD_SLOT_NAMES;
    static const char *const kModels[] = PAD_MODEL_NAMES;
    static const char *const kTriggers[] = PAD_TRIGGER_NAMES;
    ULONG slot = origin >> 24, kind = (origin >> 16) & 0xFF, model = (origin >> 8) & 0xFF;
    ULONG variant = (origin >> 4) & 0xF, trigger = origin & 0xF;
    if (slot >= MAX_DEVICE_SLOTS || kind < DEVICE_KIND_STD || kind > DEVICE_KIND_WHEEL || model > PAD_MODEL_CALMHERON ||
        trigger < TRIGGER_BTN1 || trigger > TRIGGER_TAP6)
        return;
    const char *device = kind == DEVICE_KIND_PAD ? kModels[model]
                         : kind == DEVICE_KIND_STD ? PAD_KIND_NAME_STD
                                                   : PAD_KIND_NAME_WHEEL;
    char path[128];
    snprintf(path, sizeof(path), PAD_SETTINGS_KEY "\\%s %s\\" PAD_SHORTCUTS_SUBKEY "\\%s", kSlots[slot], device,
             kTriggers[trigger - 1]);
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return;

    char name[16];
    snprintf(name, sizeof(name), "ItemID%lx", (unsigned long)variant);
    BYTE *list = NULL;
    DWORD type = REG_NONE, size = 0;
    if (RegQueryValueExA(key, name, NULL, &type, NULL, &size) == ERROR_SUCCESS && type == REG_BINARY && size != 0) {
        list = new BYTE[size];
        if (RegQueryValueExA(key, name, NULL, &type, list, &size) != ERROR_SUCCESS || !IsItemList(list, size)) {
            delete[] list;
            list = NULL;
        }
    }
    char command[LAUNCH_TEXT_SIZE];
    DWORD commandType = REG_NONE;
    BOOL haveCommand = FALSE;
    if (list == NULL) {
        snprintf(name, sizeof(name), "Command%lx", (unsigned long)variant);
        haveCommand = ReadText(key, name, command, &commandType);
    }
    RegCloseKey(key);

    if (list != NULL) {
        RunItemList(target, list, size);
        delete[] list;
    } else if (haveCommand && commandType == REG_SZ) {
        OpenFile(target, NULL, command, NULL);
    }
}

/* ---- The shopping portal ----------------------------------------------------------------- */

void OpenShoppingDirectory(HWND target)
{
    OpenFile(target, "open", SHOPPING_DIRECTORY, NULL);
}

/* A replacement address for page `index`; an empty one counts as none. */
static BOOL GetURLFromRegistry(char *out, UINT index)
{
    Debug("padagent->0x1 GetURLFromRegistry\n");
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Velmor\\Brightmall", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return FALSE;
    Debug("padagent->0x1 RegOpen success\n");
    char name[24];
    snprintf(name, sizeof(name), "%u_DefaultURL", index);
    char url[LAUNCH_TEXT_SIZE];
    BOOL read = ReadText(key, name, url, NULL) && url[0] != 0;
    if (read) {
        lstrcpynA(out, url, LAUNCH_TEXT_SIZE);
        Debug("padagent->0x1 Value successfully read\n");
    }
    RegCloseKey(key);
    return read;
}

/* Internet Explorer 4.0 or later leaves its "Version". */
static BOOL GetInternetExplorerVersion()
{
    Debug("padagent->0x2 GetInternetExplorerVersion()\n");
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Internet Explorer", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return FALSE;
    char version[LAUNCH_TEXT_SIZE];
    BOOL found = ReadText(key, "Version", version, NULL);
    if (found)
        Debug("padagent->0x2 Version 4.0 or above\n");
    RegCloseKey(key);
    return found;
}

static BOOL OpenThroughShell(HWND target, LPCSTR file, LPCSTR parameters)
{
    SHELLEXECUTEINFOA sei;
    ZeroMemory(&sei, sizeof(sei));
    sei.cbSize = sizeof(sei);
    sei.fMask = SEE_MASK_FLAG_NO_UI;
    sei.hwnd = target;
    sei.lpVerb = "Open";
    sei.lpFile = file;
    sei.lpParameters = parameters;
    sei.nShow = SW_SHOWNORMAL;
    return ShellExecuteExA(&sei);
}

/* The page through the dial-up launcher when Internet Explorer is there,
 * else (or when the launcher will not start) the address as it is. */
static BOOL OpenShoppingPage(HWND target, const char *defaultUrl, UINT index)
{
    char url[LAUNCH_TEXT_SIZE];
    if (GetURLFromRegistry(url, index)) {
        Debug("padagent->0x0 Found RegURL:");
    } else {
        lstrcpynA(url, defaultUrl, sizeof(url));
        Debug("padagent->0x0 Error RegURL, use default:");
    }
    Debug(url, "\n");
    BOOL done = FALSE;
    if (GetInternetExplorerVersion()) {
        if (OpenThroughShell(target, kLauncher, url)) {
            Debug("padagent->0x0 ShellExecuteEx launched VlmInet.exe\n");
            done = TRUE;
        } else {
            Debug("padagent->0x0 ShellExecute VlmInet.exe failed, try alternate\n");
            /* A long address leaves no room in a command: this try is skipped. */
            char command[LAUNCH_TEXT_CHARS];
            int n = snprintf(command, sizeof(command), "%s.exe %s", kLauncher, url);
            if (n >= 0 && (size_t)n < sizeof(command) && WinExec(command, SW_SHOWNORMAL) >= 32)
                done = TRUE;
            else
                Debug("padagent->0x0 All tries to launch VlmInet.exe failed\n");
        }
    } else {
        Debug("padagent->0x0 IE version too low, skip autodial and shellexecute URL\n");
    }
    if (done)
        return TRUE;
    Debug("padagent->0x0 VlmInet execution failed. Just launch the URL as is\n");
    BOOL started = OpenThroughShell(target, url, NULL);
    Debug(started ? "padagent->0x0 ShellExecuteEx launched plain URL\n"
                  : "padagent->0x0 Couldn't use ShellExecute to launch plain URL\n");
    return started;
}

BOOL OpenShoppingPageByIndex(HWND target, UINT index)
{
    if (index > 3)
        return FALSE;
    return OpenShoppingPage(target, kShoppingPages[index], index);
}
