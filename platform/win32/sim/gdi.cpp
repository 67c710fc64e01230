// GDI without pixels: device contexts of windows (GetDC, and BeginPaint's)
// and memory DCs, pens, brushes and bitmaps as handles with their
// attributes, and every drawing call recorded with where it went. The
// system colours are Windows 2000's standard scheme.
#include <map>

#include "desktop.h"
#include "gdisim.h"

using namespace win32sim;
using namespace win32sim::impl;

namespace {

// One handle's attributes, whatever its kind; fields a kind does not use keep their defaults.
// What, Color, Width and Style are filled by position in lists such as {Kind::Pen, color, width,
// style}, so their order must stay.
struct Object {
  enum class Kind { Pen, Brush, Bitmap, Palette } What;
  COLORREF Color = 0;
  int Width = 1;
  int Style = PS_SOLID;
  int Cx = 0, Cy = 0;
  // Stamped by NewObject; 0 for the stock objects and the default bitmap, which go into the map
  // directly.
  ULONG ProcessId = 0;
  // DeleteObject reports success on such an object but keeps it, and LiveGdiObjects leaves it out.
  bool Stock = false;
  std::vector<PALETTEENTRY> Entries = {};  // a palette's, or a DIB section's colour table
  int BitsPixel = 32;                      // a bitmap's
};

// NewDc fills this by position up to Palette, so a field added before that must be added there
// too.
struct Dc {
  // GetDC(nullptr) leaves this null as well, so Memory is what tells the two kinds apart.
  HWND Window = nullptr;  // a window's DC; null for a memory DC
  bool Memory = false;
  // Set by GetDC alone. ReleaseDC takes no other DC, and BeginPaint's, having neither this nor
  // Memory, stay out of OpenDcs.
  bool FromGetDc = false;
  HGDIOBJ Pen, Brush, Bitmap;
  // The current position: MoveToEx sets it, LineTo starts from it and moves it on.
  POINT At{0, 0};
  COLORREF Bk = RGB(255, 255, 255);
  ULONG ProcessId = 0;
  HGDIOBJ Palette = nullptr;
  int StretchMode = BLACKONWHITE;
};

// Both maps keep their nodes in place, so a pointer from DcOf or ObjectOf survives later
// insertions and ends only when its entry is erased or the whole state is rebuilt.
struct GdiState {
  std::string Mark;
  std::map<HGDIOBJ, Object> Objects;
  std::map<HDC, Dc> Dcs;
  // Handles go up by 4 and are not reused within one state: 0x02000010, then 0x02000014. A deleted
  // handle therefore stays unknown instead of naming a newer object.
  ULONG NextObject = 0x02000010;
  ULONG NextDc = 0x02800010;
  std::vector<GdiCall> Calls;
  HGDIOBJ DefaultBitmap = nullptr;  // the 1 by 1 bitmap a memory DC starts with
};

// Returns the state belonging to the current S().Mark. When the mark has changed, the old state
// goes with all its DCs, objects and recorded calls, so no pointer into it may be kept across such
// a change.
GdiState &G() {
  static GdiState *state = nullptr;
  const std::string &mark = S().Mark;
  if (state == nullptr || state->Mark != mark) {
    delete state;
    state = new GdiState;
    state->Mark = mark;
    // Keyed by the handle GetStockObject gives, so a program's stock handles are found by ObjectOf
    // like its own.
    auto stock = [&](int i, Object o) {
      o.Stock = true;
      state->Objects[GetStockObject(i)] = o;
    };
    stock(WHITE_BRUSH, {Object::Kind::Brush, RGB(255, 255, 255)});
    stock(LTGRAY_BRUSH, {Object::Kind::Brush, RGB(192, 192, 192)});
    stock(GRAY_BRUSH, {Object::Kind::Brush, RGB(128, 128, 128)});
    stock(DKGRAY_BRUSH, {Object::Kind::Brush, RGB(64, 64, 64)});
    stock(BLACK_BRUSH, {Object::Kind::Brush, RGB(0, 0, 0)});
    stock(NULL_BRUSH, {Object::Kind::Brush, RGB(0, 0, 0), 1, PS_NULL});
    stock(WHITE_PEN, {Object::Kind::Pen, RGB(255, 255, 255)});
    stock(BLACK_PEN, {Object::Kind::Pen, RGB(0, 0, 0)});
    stock(NULL_PEN, {Object::Kind::Pen, RGB(0, 0, 0), 1, PS_NULL});
    stock(DEFAULT_PALETTE, {Object::Kind::Palette});
    // Takes the first object number, leaving 0x02000014 for the first created object. Being Stock,
    // it cannot be deleted from under the memory DCs that share it.
    state->DefaultBitmap = reinterpret_cast<HGDIOBJ>(ULONG_PTR(state->NextObject));
    state->NextObject += 4;
    Object one{Object::Kind::Bitmap};
    one.Cx = one.Cy = 1;
    one.Stock = true;
    state->Objects[state->DefaultBitmap] = one;
  }
  return *state;
}

// The starting attributes: black pen, white brush, default palette. The owner is the process
// running now, which for BeginPaint's DC means the one that first uses it. Only a memory DC gets a
// bitmap, so its first SelectObject of a bitmap has an old one to return.
Dc NewDc(HWND window, bool memory) {
  GdiState &g = G();
  return Dc{window, memory, false, GetStockObject(BLACK_PEN), GetStockObject(WHITE_BRUSH),
            memory ? g.DefaultBitmap : nullptr, {0, 0}, RGB(255, 255, 255), CurrentProcessId(),
            GetStockObject(DEFAULT_PALETTE)};
}

// A DC of ours, or BeginPaint's (known to the desktop), taken on at first use.
Dc *DcOf(HDC hdc) {
  GdiState &g = G();
  auto it = g.Dcs.find(hdc);
  if (it != g.Dcs.end()) return &it->second;
  auto paint = D().PaintDcs.find(hdc);
  if (paint == D().PaintDcs.end()) return nullptr;
  // Stored, so that a pen or position set through this DC is still there at the next call, when
  // the first lookup finds it.
  return &(g.Dcs[hdc] = NewDc(paint->second, false));
}

Object *ObjectOf(HGDIOBJ h) {
  auto it = G().Objects.find(h);
  return it == G().Objects.end() ? nullptr : &it->second;
}

// Stores a copy and stamps the owner on it afterwards; a ProcessId set by the caller is
// overwritten.
HGDIOBJ NewObject(const Object &o) {
  GdiState &g = G();
  HGDIOBJ h = reinterpret_cast<HGDIOBJ>(ULONG_PTR(g.NextObject));
  g.NextObject += 4;
  g.Objects[h] = o;
  g.Objects[h].ProcessId = CurrentProcessId();
  return h;
}

// Starts a record from the DC as it is now. Colours and widths are copied, so selecting or
// deleting a pen later does not alter what was recorded. Callers still fill in the rectangle and
// whatever else their operation has, then append it.
GdiCall CallOn(const Dc &dc, GdiCall::Op op) {
  GdiCall c{};
  c.Time = ntsim::Now();
  c.What = op;
  c.Window = dc.Memory ? nullptr : dc.Window;
  c.Bitmap = dc.Memory ? static_cast<HBITMAP>(dc.Bitmap) : nullptr;
  const Object *pen = ObjectOf(dc.Pen);
  c.Color = pen ? pen->Color : 0;
  c.PenWidth = pen ? pen->Width : 1;
  c.ProcessId = CurrentProcessId();
  c.Palette = static_cast<HPALETTE>(dc.Palette);
  return c;
}

// Looks through the DCs of all processes, since a handle may be selected in more than one.
bool Selected(HGDIOBJ h) {
  for (auto &[hdc, dc] : G().Dcs)
    if (dc.Pen == h || dc.Brush == h || dc.Bitmap == h || dc.Palette == h) return true;
  return false;
}

}  // namespace

namespace win32sim {

std::vector<GdiCall> GdiCalls() { return G().Calls; }

// In the order drawn. A null window matches every record without one, which includes all drawing
// on memory DCs.
std::vector<GdiCall> GdiCallsOn(HWND window) {
  std::vector<GdiCall> out;
  for (const GdiCall &c : G().Calls)
    if (c.Window == window) out.push_back(c);
  return out;
}

const char *GdiOpName(GdiCall::Op op) {
  switch (op) {
    case GdiCall::Op::FillRect: return "FillRect";
    case GdiCall::Op::Rectangle: return "Rectangle";
    case GdiCall::Op::Line: return "Line";
    case GdiCall::Op::BitBlt: return "BitBlt";
    case GdiCall::Op::DrawIcon: return "DrawIcon";
    case GdiCall::Op::StretchBlt: return "StretchBlt";
    case GdiCall::Op::StretchDIBits: return "StretchDIBits";
  }
  return "?";
}

size_t OpenDcs(PEPROCESS process) {
  size_t n = 0;
  for (auto &[hdc, dc] : G().Dcs)
    if (dc.ProcessId == ntsim::ProcessId(process) && (dc.Memory || dc.FromGetDc)) ++n;
  return n;
}

// Palettes and DIB sections count too, as they are made through NewObject.
size_t LiveGdiObjects(PEPROCESS process) {
  size_t n = 0;
  for (auto &[h, o] : G().Objects)
    if (!o.Stock && o.ProcessId == ntsim::ProcessId(process)) ++n;
  return n;
}

}  // namespace win32sim

// For the palette and bitmap calls of gdi_dib.cpp.
namespace win32sim::impl {

// Leaves *call alone on failure; on success it overwrites the whole record, so it has to run
// before anything else is filled in.
bool GdiCallFor(HDC hdc, GdiCall::Op op, GdiCall *call) {
  Dc *dc = DcOf(hdc);
  if (dc == nullptr) return false;
  *call = CallOn(*dc, op);
  return true;
}

// Sets the two source fields only, and so goes after GdiCallFor, which would clear them.
bool GdiSourceOf(HDC hdc, GdiCall *call) {
  Dc *src = DcOf(hdc);
  if (src == nullptr) return false;
  call->SourceWindow = src->Memory ? nullptr : src->Window;
  call->SourceBitmap = src->Memory ? static_cast<HBITMAP>(src->Bitmap) : nullptr;
  return true;
}

void RecordGdiCall(const GdiCall &call) { G().Calls.push_back(call); }

HPALETTE NewGdiPalette(std::vector<PALETTEENTRY> entries) {
  Object o{Object::Kind::Palette};
  o.Entries = std::move(entries);
  return static_cast<HPALETTE>(NewObject(o));
}

// Null also for a pen, brush or bitmap, which lets SelectPalette use it as a check of kind. A
// palette without entries, like the stock one, still gives a non-null pointer.
const std::vector<PALETTEENTRY> *GdiPaletteEntries(HGDIOBJ h) {
  Object *o = ObjectOf(h);
  return o != nullptr && o->What == Object::Kind::Palette ? &o->Entries : nullptr;
}

// The slot itself, for reading and replacing; null means there is no such DC.
HGDIOBJ *GdiDcPalette(HDC hdc) {
  Dc *dc = DcOf(hdc);
  return dc ? &dc->Palette : nullptr;
}

HBITMAP NewGdiDibSection(int cx, int cy, int bitsPixel, std::vector<PALETTEENTRY> colors) {
  Object o{Object::Kind::Bitmap};
  o.Cx = cx;
  o.Cy = cy;
  o.BitsPixel = bitsPixel;
  o.Entries = std::move(colors);
  return static_cast<HBITMAP>(NewObject(o));
}

// On false the outputs are not written, so callers must test the result before using them.
bool GdiBitmapOf(HGDIOBJ h, int *cx, int *cy, int *bitsPixel, std::vector<PALETTEENTRY> *colors) {
  Object *o = ObjectOf(h);
  if (o == nullptr || o->What != Object::Kind::Bitmap) return false;
  *cx = o->Cx;
  *cy = o->Cy;
  *bitsPixel = o->BitsPixel;
  *colors = o->Entries;
  return true;
}

HGDIOBJ GdiDcBitmap(HDC hdc) {
  Dc *dc = DcOf(hdc);
  return dc && dc->Memory ? dc->Bitmap : nullptr;
}

int *GdiDcStretchMode(HDC hdc) {
  Dc *dc = DcOf(hdc);
  return dc ? &dc->StretchMode : nullptr;
}

}  // namespace win32sim::impl

extern "C" {

HDC WINAPI GetDC(HWND hWnd) {
  // A null window is let through and gets a DC tied to no window.
  if (hWnd != nullptr && FindLive(hWnd) == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  GdiState &g = G();
  HDC h = reinterpret_cast<HDC>(ULONG_PTR(g.NextDc));
  g.NextDc += 4;
  Dc dc = NewDc(hWnd, false);
  dc.FromGetDc = true;
  g.Dcs[h] = dc;
  return h;
}

int WINAPI ReleaseDC(HWND hWnd, HDC hDC) {
  auto it = G().Dcs.find(hDC);
  // Looks in the map directly instead of through DcOf, so a BeginPaint DC is not taken on just to
  // be refused. The window must be the one GetDC was given.
  if (it == G().Dcs.end() || !it->second.FromGetDc || it->second.Window != hWnd) return 0;
  G().Dcs.erase(it);
  return 1;
}

HDC WINAPI CreateCompatibleDC(HDC hdc) {
  // The given DC is only checked to exist; nothing is copied from it, and null is accepted.
  if (hdc != nullptr && DcOf(hdc) == nullptr) return nullptr;
  GdiState &g = G();
  HDC h = reinterpret_cast<HDC>(ULONG_PTR(g.NextDc));
  g.NextDc += 4;
  g.Dcs[h] = NewDc(nullptr, true);
  return h;
}

BOOL WINAPI DeleteDC(HDC hdc) {
  auto it = G().Dcs.find(hdc);
  if (it == G().Dcs.end() || !it->second.Memory) return FALSE;
  // Whatever was selected here is no longer held by this DC, so DeleteObject can then succeed on
  // it.
  G().Dcs.erase(it);
  return TRUE;
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  if (DcOf(hdc) == nullptr || cx < 0 || cy < 0) return nullptr;
  Object o{Object::Kind::Bitmap};
  o.Cx = cx;
  o.Cy = cy;
  return static_cast<HBITMAP>(NewObject(o));
}

HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
  // Widths below 1 are kept as 1, so CreatePen(PS_SOLID, 0, c) records a one-pixel line.
  return static_cast<HPEN>(NewObject({Object::Kind::Pen, color, cWidth < 1 ? 1 : cWidth, iStyle}));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  return static_cast<HBRUSH>(NewObject({Object::Kind::Brush, color}));
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  Dc *dc = DcOf(hdc);
  Object *o = ObjectOf(h);
  // A palette goes in with SelectPalette only.
  if (dc == nullptr || o == nullptr || o->What == Object::Kind::Palette) return nullptr;
  // The object's kind picks the slot; with palettes refused above, the last branch can only be a
  // bitmap.
  HGDIOBJ *slot = o->What == Object::Kind::Pen ? &dc->Pen
                  : o->What == Object::Kind::Brush ? &dc->Brush
                                                   : &dc->Bitmap;
  // Only a memory DC holds a bitmap.
  if (o->What == Object::Kind::Bitmap && !dc->Memory) return nullptr;
  // Callers need the old handle to put it back, because DeleteObject refuses an object that is
  // still selected.
  HGDIOBJ old = *slot;
  *slot = h;
  return old;
}

// An object still selected into a DC is not deleted, as on Windows.
BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  Object *o = ObjectOf(ho);
  if (o == nullptr) return FALSE;
  // Tested before Selected, so a stock object gives TRUE even while in use.
  if (o->Stock) return TRUE;
  if (Selected(ho)) return FALSE;
  G().Objects.erase(ho);
  return TRUE;
}

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  Dc *dc = DcOf(hdc);
  if (dc == nullptr) return FALSE;
  if (lppt) *lppt = dc->At;
  dc->At = {x, y};
  return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  Dc *dc = DcOf(hdc);
  if (dc == nullptr) return FALSE;
  GdiCall c = CallOn(*dc, GdiCall::Op::Line);
  // Holds start and end, not an ordered rectangle: from (10, 10) to (5, 20) is {10, 10, 5, 20}.
  c.Rect = {dc->At.x, dc->At.y, x, y};
  G().Calls.push_back(c);
  // The end is the next line's start, so successive LineTo calls join up.
  dc->At = {x, y};
  return TRUE;
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  Dc *dc = DcOf(hdc);
  if (dc == nullptr) return FALSE;
  GdiCall c = CallOn(*dc, GdiCall::Op::Rectangle);
  c.Rect = {left, top, right, bottom};
  // Color is already the pen's, for the outline; Fill takes the selected brush's.
  const Object *brush = ObjectOf(dc->Brush);
  c.Fill = brush ? brush->Color : 0;
  G().Calls.push_back(c);
  return TRUE;
}

int WINAPI FillRect(HDC hDC, CONST RECT *lprc, HBRUSH hbr) {
  Dc *dc = DcOf(hDC);
  const Object *brush = ObjectOf(hbr);
  if (dc == nullptr || lprc == nullptr || brush == nullptr || brush->What != Object::Kind::Brush)
    return 0;
  GdiCall c = CallOn(*dc, GdiCall::Op::FillRect);
  c.Rect = *lprc;
  // The brush passed in decides, not the DC's, and its colour replaces the pen's that CallOn put
  // in Color.
  c.Color = c.Fill = brush->Color;
  G().Calls.push_back(c);
  return 1;
}

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  Dc *dc = DcOf(hdc);
  Dc *src = hdcSrc ? DcOf(hdcSrc) : nullptr;
  // A null source is allowed, for raster operations that need none; a non-null one must be known.
  if (dc == nullptr || (hdcSrc != nullptr && src == nullptr)) return FALSE;
  GdiCall c = CallOn(*dc, GdiCall::Op::BitBlt);
  c.Rect = {x, y, x + cx, y + cy};
  c.Rop = rop;
  if (src) {
    c.SourceWindow = src->Memory ? nullptr : src->Window;
    c.SourceBitmap = src->Memory ? static_cast<HBITMAP>(src->Bitmap) : nullptr;
  }
  c.SourceAt = {x1, y1};
  G().Calls.push_back(c);
  return TRUE;
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
  Dc *dc = DcOf(hdc);
  if (dc == nullptr) return CLR_INVALID;
  COLORREF old = dc->Bk;
  // Kept for the next call to return; CallOn does not put it in the records.
  dc->Bk = color;
  return old;
}

BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
  Dc *dc = DcOf(hDC);
  if (dc == nullptr || hIcon == nullptr) return FALSE;
  GdiCall c = CallOn(*dc, GdiCall::Op::DrawIcon);
  // The icon has the system size: with metrics of 32, one at (10, 10) covers {10, 10, 42, 42}.
  c.Rect = {X, Y, X + Metric(SM_CXICON), Y + Metric(SM_CYICON)};
  G().Calls.push_back(c);
  return TRUE;
}

DWORD WINAPI GetSysColor(int nIndex) {
  switch (nIndex) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_BTNFACE: return RGB(212, 208, 200);
    case COLOR_BTNSHADOW: return RGB(128, 128, 128);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    // An index not listed gives 0, which is also black.
    default: return 0;
  }
}

BOOL WINAPI IsIconic(HWND hWnd) {
  Window *w = FindLive(hWnd);
  return w != nullptr && (w->Style & WS_MINIMIZE) != 0;
}

}  // extern "C"
