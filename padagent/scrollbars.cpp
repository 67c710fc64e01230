/*
 * The scroll bar the user means and its thumb. A search looks at the start
 * window, its siblings and children, the subtrees under its siblings and,
 * once, its parent's neighbourhood, never through a window of another
 * process; between two matching bars the cursor decides. The thumb point
 * turns a bar's range, page and position into the screen point of the
 * thumb's middle, so that the driver can press the button there and drag.
 */
#include "padagent.h"

/* The bars a search is for. */
enum BarSearch { SEARCH_V_CONTROL, SEARCH_H_CONTROL, SEARCH_V_WINDOW, SEARCH_H_WINDOW, SEARCH_KINDS };

/* What a search keeps from its outer call; one set per search, so that
 * the four never disturb one another. The depth travels as a parameter,
 * so that a recursive call cannot leave it raised for the rest. */
struct SearchState {
    RECT Start;
    POINT Cursor;
    DWORD Process;
};
static SearchState g_search[SEARCH_KINDS];

/* Larger bars and arrows than any screen has are refused, which keeps the
 * thumb arithmetic far from overflow. */
#define MAX_BAR_EXTENT 0xFFFF

static BOOL IsVertical(BarSearch search)
{
    return search == SEARCH_V_CONTROL || search == SEARCH_V_WINDOW;
}

static DWORD ProcessOf(HWND window)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid;
}

static BOOL Matches(BarSearch search, HWND h, const RECT &s)
{
    RECT r;
    if (!GetWindowRect(h, &r) || r.left >= r.right || r.top >= r.bottom)
        return FALSE;
    LONG style = GetWindowLongA(h, GWL_STYLE);
    if ((style & WS_DISABLED) || !(style & WS_VISIBLE))
        return FALSE;
    switch (search) {
    case SEARCH_V_CONTROL:
    case SEARCH_H_CONTROL: {
        char name[128];
        name[0] = 0;
        GetClassNameA(h, name, sizeof(name));
        if (lstrcmpiA(name, "ScrollBar") != 0)
            return FALSE;
        if (search == SEARCH_V_CONTROL ? !(style & SBS_VERT) : (style & (SBS_VERT | SBS_SIZEBOX)) != 0)
            return FALSE;
        break;
    }
    case SEARCH_V_WINDOW:
        if (!(style & WS_VSCROLL))
            return FALSE;
        break;
    default:
        if (!(style & WS_HSCROLL))
            return FALSE;
        break;
    }
    if (IsVertical(search)) {
        LONG middle = (r.top + r.bottom) / 2;
        return s.top <= middle && middle <= s.bottom;
    }
    LONG middle = (r.left + r.right) / 2;
    return s.left <= middle && middle <= s.right;
}

/* The first rule that applies decides. */
BOOL CandidateWins(BOOL vertical, const RECT *best, const RECT *candidate, POINT q)
{
    const RECT &b = *best, &k = *candidate;
    if (vertical) {
        if (b.right < q.x && q.x < k.right)
            return TRUE;
        if (b.top <= q.y && q.y <= b.bottom)
            return FALSE;
        if (k.top <= q.y && q.y <= k.bottom)
            return TRUE;
        if (b.top < k.top)
            return b.bottom < q.y;
        return q.y <= k.bottom;
    }
    if (b.bottom < q.y && q.y < k.bottom)
        return TRUE;
    if (b.left <= q.x && q.x <= b.right)
        return FALSE;
    if (k.left <= q.x && q.x <= k.right)
        return TRUE;
    if (b.left < k.left)
        return b.right < q.x;
    return q.x <= k.right;
}

static HWND TieBreak(BarSearch search, HWND candidate, HWND best, POINT q)
{
    if (best == NULL)
        return candidate;
    if (candidate == NULL)
        return best;
    RECT b, k;
    GetWindowRect(best, &b);
    GetWindowRect(candidate, &k);
    return CandidateWins(IsVertical(search), &b, &k, q) ? candidate : best;
}

static HWND Search(BarSearch search, HWND w, int depth)
{
    if (w == NULL)
        return NULL;
    SearchState &st = g_search[search];
    if (depth == 0) {
        if (!GetWindowRect(w, &st.Start))
            ZeroMemory(&st.Start, sizeof(st.Start));
        GetCursorPos(&st.Cursor);
        st.Process = ProcessOf(w);
    }
    if (Matches(search, w, st.Start))
        return w;
    HWND parent = GetParent(w);
    if (parent != NULL && ProcessOf(parent) != st.Process)
        parent = NULL;
    HWND best = NULL;
    if (parent != NULL) {
        for (HWND s = GetWindow(w, GW_HWNDFIRST); s != NULL; s = GetWindow(s, GW_HWNDNEXT))
            if (Matches(search, s, st.Start))
                best = TieBreak(search, s, best, st.Cursor);
        if (best != NULL)
            return best;
    }
    for (HWND c = GetWindow(w, GW_CHILD); c != NULL; c = GetWindow(c, GW_HWNDNEXT))
        if (Matches(search, c, st.Start))
            best = TieBreak(search, c, best, st.Cursor);
    if (best != NULL)
        return best;
    if (parent == NULL)
        return NULL;
    HWND s = GetWindow(w, GW_HWNDFIRST);
    if (s == NULL || ProcessOf(s) != st.Process)
        return NULL;
    for (; s != NULL; s = GetWindow(s, GW_HWNDNEXT)) {
        HWND r = Search(search, GetWindow(s, GW_CHILD), depth + 1);
        if (r != NULL && ProcessOf(r) == st.Process)
            return r;
    }
    if (depth > 0)
        return NULL;
    return Search(search, parent, depth + 1);
}

HWND FindVScrollBarControl(HWND w)
{
    return Search(SEARCH_V_CONTROL, w, 0);
}

HWND FindHScrollBarControl(HWND w)
{
    return Search(SEARCH_H_CONTROL, w, 0);
}

HWND FindVScrollWindow(HWND w)
{
    return Search(SEARCH_V_WINDOW, w, 0);
}

HWND FindHScrollWindow(HWND w)
{
    return Search(SEARCH_H_WINDOW, w, 0);
}

/* In 64 bits and signed, so that no range wraps a product or turns a
 * negative minimum into a huge one; a result off the bar is refused. */
BOOL ThumbOffset(LONG extent, int arrow, const SCROLLINFO *info, LONG *offset)
{
    if (extent <= 0 || extent > MAX_BAR_EXTENT || arrow < 0 || arrow > MAX_BAR_EXTENT)
        return FALSE;
    LONGLONG nMin = info->nMin, nMax = info->nMax, page = info->nPage, pos = info->nPos;
    if (nMin >= nMax)
        nMax = nMin + 1;
    LONGLONG a = arrow, half = a / 2, span = extent, result;
    if (page != 0) {
        LONGLONG track = span - 2 * a;
        LONGLONG thumb = page * track / (nMax - nMin);
        if (thumb > half) {
            /* The 32-bit form of this divisor is 0 for these ranges
             * (2^31 - 1 and 2^32 - 1): such a bar has no meaningful thumb. */
            if ((UINT32)((UINT32)(nMax - nMin) * 2u + 2u) == 0)
                return FALSE;
            result = ((pos - nMin) * 2 + page) * track / ((nMax - nMin) * 2 + 2) + a;
        } else {
            if (nMin + page >= nMax)
                nMax = nMin + page + 1;
            result = (pos - nMin) * (track - half) / (nMax - nMin - page) + a / 4 + a;
        }
    } else {
        result = (span - 3 * a) * (pos - nMin) / (nMax - nMin) + half + a;
    }
    if (result < 0 || result >= span)
        return FALSE;
    *offset = (LONG)result;
    return TRUE;
}

/* ---- The controller's bar ---------------------------------------------------------------- */

BOOL AgentController::ThumbPoint(BOOL vertical, POINT *point)
{
    HWND bar = vertical ? m_vBarWindow : m_hBarWindow;
    int kind = vertical ? m_vBarKind : m_hBarKind;
    const RECT &place = vertical ? m_vBar : m_hBar;
    SCROLLINFO info;
    ZeroMemory(&info, sizeof(info));
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (kind == BAR_KIND_OWN) {
        if (!GetScrollInfo(bar, vertical ? SB_VERT : SB_HORZ, &info))
            return FALSE;
    } else if (kind == BAR_KIND_CONTROL) {
        if (!SendMessageA(bar, SBM_GETSCROLLINFO, 0, (LPARAM)&info))
            return FALSE;
    } else {
        return FALSE;
    }
    int arrow = GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL);
    LONG extent = vertical ? place.bottom - place.top : place.right - place.left;
    LONG offset;
    if (!ThumbOffset(extent, arrow, &info, &offset))
        return FALSE;
    if (vertical) {
        point->x = (place.left + place.right) / 2;
        point->y = place.top + offset;
    } else {
        point->x = place.left + offset;
        point->y = (place.top + place.bottom) / 2;
    }
    return TRUE;
}

void AgentController::PlaceOnVThumb()
{
    POINT p;
    if (ThumbPoint(TRUE, &p))
        SetCursorPos(p.x, p.y);
}

void AgentController::PlaceOnHThumb()
{
    POINT p;
    if (ThumbPoint(FALSE, &p))
        SetCursorPos(p.x, p.y);
}

/* Covered by another window, the thumb cannot be taken. */
static BOOL PointOnBar(const POINT &thumb, HWND bar)
{
    HWND there = WindowFromPoint(thumb);
    if (there == NULL)
        return FALSE;
    if (there == bar)
        return TRUE;
    POINT cursor;
    return GetCursorPos(&cursor) && there == WindowFromPoint(cursor);
}

BOOL AgentController::VThumbReachable(HWND bar)
{
    POINT p;
    return ThumbPoint(TRUE, &p) && PointOnBar(p, bar);
}

BOOL AgentController::HThumbReachable(HWND bar)
{
    POINT p;
    return ThumbPoint(FALSE, &p) && PointOnBar(p, bar);
}
