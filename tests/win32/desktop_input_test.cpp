// The keyboard and mouse: injected keys and mouse input as recorded and as
// the key state and cursor show them, the scan-code map, the mouse class
// driver's records moving the cursor on a whole machine, SendInput looked
// up at run time, metrics, system parameters, focus and the cursor shape.
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>

#include "desktop_fixture.h"
#include "machine_fixture.h"

namespace desktest {
namespace {

using ::testing::ElementsAre;
using Source = win32sim::InjectedInput::Source;

// ---- Keys ---------------------------------------------------------------------------------------

struct KeyStep {
  // The code as keybd_event is given it, which may be a key without a side such as VK_MENU; the
  // state shows it under a side.
  BYTE Vk;
  DWORD Flags;
  std::vector<int> Down;  // every key then down, by its own code
};

// Each step injects one key event on the agent's thread and takes its snapshots at once; the
// checks run later on the test's thread, first against the snapshots and then against the record
// of injected input.
TEST_F(DesktopTest, KeybdEventIsRecordedInOrderAndMovesTheKeyState) {
  PEPROCESS agent = Program("padagent.exe");
  // Alt+Right as the agent sends it, then Ctrl on the right-hand side.
  const std::vector<KeyStep> steps = {
      {VK_MENU, 0, {VK_LMENU}},
      {VK_RIGHT, KEYEVENTF_EXTENDEDKEY, {VK_RIGHT, VK_LMENU}},
      {VK_RIGHT, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, {VK_LMENU}},
      {VK_MENU, KEYEVENTF_KEYUP, {}},
      {VK_CONTROL, KEYEVENTF_EXTENDEDKEY, {VK_RCONTROL}},
      {VK_CONTROL, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, {}},
  };
  // The thread fills these by reference, so they may be read only once RunUntilIdle has let it
  // finish.
  std::vector<std::vector<int>> seen;
  std::vector<bool> menuAsync, controlAsync;
  Thread(agent, [&] {
    for (const KeyStep &s : steps) {
      keybd_event(s.Vk, BYTE(MapVirtualKeyA(s.Vk, 0)), s.Flags, 0);
      // The list comes in order of key code, not of pressing: after Alt and then Right it is
      // VK_RIGHT (0x27), VK_LMENU (0xA4).
      seen.push_back(win32sim::KeysDown());
      // Bit 0x8000 means down. VK_MENU has to answer for VK_LMENU here, just as VK_CONTROL below
      // has to answer for VK_RCONTROL.
      menuAsync.push_back((GetAsyncKeyState(VK_MENU) & 0x8000) != 0);
      controlAsync.push_back((GetKeyState(VK_CONTROL) & 0x8000) != 0);
    }
  });
  ntsim::RunUntilIdle();
  // at() throws if the thread took fewer snapshots than there are steps, so a thread that stopped
  // early fails the test instead of reading past the end.
  for (size_t i = 0; i < steps.size(); ++i)
    EXPECT_EQ(seen.at(i), steps[i].Down) << "after step " << i;
  // Alt goes down in step 0 and comes up in step 3, so it reads as down after steps 0, 1 and 2.
  EXPECT_EQ(menuAsync, (std::vector<bool>{true, true, true, false, false, false}));
  EXPECT_EQ(controlAsync, (std::vector<bool>{false, false, false, false, true, false}));

  auto inputs = win32sim::InjectedInputs();
  ASSERT_EQ(inputs.size(), steps.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(inputs[i].From, Source::KeybdEvent);
    EXPECT_EQ(inputs[i].Type, DWORD(INPUT_KEYBOARD));
    // The record keeps the code as it was passed, VK_MENU, although the key state has turned it
    // into VK_LMENU.
    EXPECT_EQ(inputs[i].Vk, steps[i].Vk);
    EXPECT_EQ(inputs[i].Scan, MapVirtualKeyA(steps[i].Vk, 0));
    EXPECT_EQ(inputs[i].Flags, steps[i].Flags);
    EXPECT_EQ(inputs[i].Extra, 0u);
    EXPECT_EQ(inputs[i].ProcessId, ntsim::ProcessId(agent));
  }
  // A test holds a key down as a user would.
  win32sim::SetKeyDown(VK_CONTROL, true);
  // Setting the key without a side takes the left one: VK_CONTROL and VK_LCONTROL read as down,
  // VK_RCONTROL does not.
  EXPECT_TRUE(GetAsyncKeyState(VK_CONTROL) & 0x8000);
  EXPECT_TRUE(GetAsyncKeyState(VK_LCONTROL) & 0x8000);
  EXPECT_FALSE(GetAsyncKeyState(VK_RCONTROL) & 0x8000);
  win32sim::SetKeyDown(VK_CONTROL, false);
  EXPECT_TRUE(win32sim::KeysDown().empty());
}

TEST_F(DesktopTest, LockKeysToggleOnEachPress) {
  for (int i = 0; i < 3; ++i) {
    keybd_event(VK_CAPITAL, 0x3A, 0, 0);
    keybd_event(VK_CAPITAL, 0x3A, KEYEVENTF_KEYUP, 0);
    // Bit 0 is the toggle, which starts off and flips at each press: 1 after the first, 0 after
    // the second, 1 after the third. The release must not flip it again, or it would read 0 every
    // time.
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, i % 2 == 0 ? 1 : 0);
    EXPECT_FALSE(GetAsyncKeyState(VK_CAPITAL) & 0x8000);
  }
}

struct ScanCase {
  UINT Vk;
  UINT Scan;
};

// The kernel and desktop come from DesktopTest, so each scan code case runs on a fresh one.
class MapVirtualKeyTest : public DesktopTest, public ::testing::WithParamInterface<ScanCase> {};

// Map type 0 turns a virtual key into its scan code.
TEST_P(MapVirtualKeyTest, VirtualKeyToScanCode) {
  EXPECT_EQ(MapVirtualKeyA(GetParam().Vk, 0), GetParam().Scan);
}

// Arrows and editing keys give the bare code, as 0x4B for VK_LEFT; the extended prefix is not part
// of the result. 0xFF belongs to no key and gives 0. Test names use the decimal key code, Vk37 for
// VK_LEFT, so a key listed twice would clash.
INSTANTIATE_TEST_SUITE_P(
    UsKeyboard, MapVirtualKeyTest,
    ::testing::Values(ScanCase{VK_SHIFT, 0x2A}, ScanCase{VK_CONTROL, 0x1D}, ScanCase{VK_MENU, 0x38},
                      ScanCase{VK_LWIN, 0x5B}, ScanCase{VK_LEFT, 0x4B}, ScanCase{VK_RIGHT, 0x4D},
                      ScanCase{VK_TAB, 0x0F}, ScanCase{VK_RETURN, 0x1C}, ScanCase{VK_BACK, 0x0E},
                      ScanCase{VK_INSERT, 0x52}, ScanCase{VK_DELETE, 0x53}, ScanCase{VK_HOME, 0x47},
                      ScanCase{VK_END, 0x4F}, ScanCase{VK_PRIOR, 0x49}, ScanCase{VK_NEXT, 0x51},
                      ScanCase{VK_F4, 0x3E}, ScanCase{'B', 0x30}, ScanCase{'C', 0x2E},
                      ScanCase{'D', 0x20}, ScanCase{'E', 0x12}, ScanCase{'M', 0x32},
                      ScanCase{'P', 0x19}, ScanCase{'R', 0x13}, ScanCase{'S', 0x1F},
                      ScanCase{'V', 0x2F}, ScanCase{'X', 0x2D}, ScanCase{0xFF, 0}),
    [](const auto &info) { return "Vk" + std::to_string(info.param.Vk); });

TEST_F(DesktopTest, ScanCodesMapBackToKeys) {
  EXPECT_EQ(MapVirtualKeyA(0x4B, 1), UINT(VK_LEFT)) << "the arrow, not the keypad's 4";
  // Type 1 gives the key without its side, type 3 tells left from right: 0x36 is VK_SHIFT by the
  // first and VK_RSHIFT by the second.
  EXPECT_EQ(MapVirtualKeyA(0x36, 1), UINT(VK_SHIFT));
  EXPECT_EQ(MapVirtualKeyA(0x36, 3), UINT(VK_RSHIFT));
  EXPECT_EQ(MapVirtualKeyA(0x2A, 3), UINT(VK_LSHIFT));
  // Type 2 gives the key's unshifted character, which for a letter key is the capital, the same
  // value as its key code.
  EXPECT_EQ(MapVirtualKeyA('V', 2), UINT('V'));
  // A scan code that no key has gives 0.
  EXPECT_EQ(MapVirtualKeyA(0x7F, 1), 0u);
}

// ---- Mouse input
// --------------------------------------------------------------------------------------

struct MouseCase {
  const char *Name;
  DWORD Flags;
  // Dx and Dy are a distance, or with MOUSEEVENTF_ABSOLUTE a place on a 0..0xFFFF scale across the
  // screen; without MOUSEEVENTF_MOVE they are recorded but move nothing.
  LONG Dx;
  LONG Dy;
  DWORD Data;
  POINT Cursor;  // from (100, 100)
  std::vector<int> Down;
  // GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
  friend void PrintTo(const MouseCase &c, std::ostream *os) { *os << c.Name; }
};

// Every case runs once through mouse_event and once through SendInput, and both must leave the
// same cursor and buttons.
class InjectedMouseTest : public DesktopTest,
                          public ::testing::WithParamInterface<std::tuple<MouseCase, Source>> {};

TEST_P(InjectedMouseTest, MovesTheCursorAndKeepsTheButtons) {
  const auto &[c, from] = GetParam();
  win32sim::SetCursorPosition(Point(100, 100));
  UINT sent = 0;
  // The structured bindings are captured by name as copies, which the thread then owns; sent stays
  // a reference so that its result comes back to the test.
  Thread(Program(), [&, c = c, from = from] {
    if (from == Source::MouseEvent) {
      // A negative distance goes through DWORD and back: -5 is passed as 0xFFFFFFFB and must be
      // recorded as the LONG -5.
      mouse_event(c.Flags, DWORD(c.Dx), DWORD(c.Dy), c.Data, 0x77);
      return;
    }
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi = {c.Dx, c.Dy, c.Data, c.Flags, 1234, 0x77};
    sent = SendInput(1, &in, sizeof in);
  });
  ntsim::RunUntilIdle();
  // mouse_event returns nothing, so sent keeps its 0 in those runs and is not looked at.
  if (from == Source::SendInput) {
    EXPECT_EQ(sent, 1u);
  }
  EXPECT_EQ(win32sim::CursorPosition(), c.Cursor);
  POINT p;
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p, c.Cursor);
  // Down and up in a single event, as in RightClick, must leave no button held.
  EXPECT_EQ(win32sim::KeysDown(), c.Down);
  auto inputs = win32sim::InjectedInputs();
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(inputs[0].From, from);
  EXPECT_EQ(inputs[0].Type, DWORD(INPUT_MOUSE));
  EXPECT_EQ((std::vector<LONG>{inputs[0].Dx, inputs[0].Dy}), (std::vector<LONG>{c.Dx, c.Dy}));
  EXPECT_EQ(inputs[0].MouseData, c.Data);
  EXPECT_EQ(inputs[0].Flags, c.Flags);
  // mouse_event has no parameter for a time, so its record holds 0; SendInput's record keeps the
  // 1234 given.
  EXPECT_EQ(inputs[0].Timestamp, from == Source::SendInput ? 1234u : 0u);
  EXPECT_EQ(inputs[0].Extra, 0x77u);
}

// Eight cases by two sources make sixteen tests on a 1024 by 768 screen. Relative: 100+10 is 110,
// 100-5 is 95. At the edge: 100-500 stops at 0, 100+1000 at 767. Absolute values scale by 65536:
// 0x8000*1024/65536 is 512 and 0x8000*768/65536 is 384, while 0xFFFF rounds down to 1023 and 767,
// the last pixel.
INSTANTIATE_TEST_SUITE_P(
    Cases, InjectedMouseTest,
    ::testing::Combine(
        ::testing::Values(
            MouseCase{"Relative", MOUSEEVENTF_MOVE, 10, -5, 0, {110, 95}, {}},
            MouseCase{"RelativeStopsAtTheEdge", MOUSEEVENTF_MOVE, -500, 1000, 0, {0, 767}, {}},
            MouseCase{"AbsoluteMiddle",
                      MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE,
                      0x8000,
                      0x8000,
                      0,
                      {512, 384},
                      {}},
            MouseCase{"AbsoluteCorner",
                      MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE,
                      0xFFFF,
                      0xFFFF,
                      0,
                      {1023, 767},
                      {}},
            MouseCase{
                "LeftDownWithoutMoving", MOUSEEVENTF_LEFTDOWN, 10, 10, 0, {100, 100}, {VK_LBUTTON}},
            MouseCase{
                "RightClick", MOUSEEVENTF_RIGHTDOWN | MOUSEEVENTF_RIGHTUP, 0, 0, 0, {100, 100}, {}},
            MouseCase{
                "SecondExtraButton", MOUSEEVENTF_XDOWN, 0, 0, XBUTTON2, {100, 100}, {VK_XBUTTON2}},
            MouseCase{"Wheel", MOUSEEVENTF_WHEEL, 0, 0, DWORD(-WHEEL_DELTA), {100, 100}, {}}),
        ::testing::Values(Source::MouseEvent, Source::SendInput)),
    [](const auto &info) {
      // The source has to be part of the name, since each case occurs twice and test names must
      // differ.
      return std::string(std::get<0>(info.param).Name) +
             (std::get<1>(info.param) == Source::SendInput ? "BySendInput" : "ByMouseEvent");
    });

TEST_F(DesktopTest, SendInputTakesOnlyWholeRecordsAndReturnsTheirCount) {
  // The button is held first so that the LEFTUP record has an effect to see: still down after the
  // refused call, up after the accepted one.
  win32sim::SetKeyDown(VK_LBUTTON, true);
  INPUT in[3]{};
  in[0].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  in[1].type = INPUT_KEYBOARD;
  in[1].ki = {VK_SHIFT, 0x2A, 0, 0, 0};
  in[2].type = INPUT_KEYBOARD;
  in[2].ki = {VK_SHIFT, 0x2A, KEYEVENTF_KEYUP, 0, 5};
  ntsim::ScopedProcess as(Program());
  // Cleared so that an error left by an earlier call cannot satisfy the check.
  SetLastError(0);
  // The size passed must be exactly sizeof(INPUT). With 24 the whole call is refused: it returns
  // 0, records nothing and leaves the button as it was.
  EXPECT_EQ(SendInput(1, in, 24), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(win32sim::InjectedInputs().empty());
  EXPECT_TRUE(win32sim::KeyDown(VK_LBUTTON));
  // The array's first two records are taken in order: the button comes up and Shift goes down. The
  // third waits for the next call, so Shift can be seen held in between.
  EXPECT_EQ(SendInput(2, in, sizeof(INPUT)), 2u);
  EXPECT_FALSE(win32sim::KeyDown(VK_LBUTTON));
  EXPECT_TRUE(win32sim::KeyDown(VK_SHIFT));
  EXPECT_EQ(SendInput(1, in + 2, sizeof(INPUT)), 1u);
  EXPECT_FALSE(win32sim::KeyDown(VK_SHIFT));
  auto inputs = win32sim::InjectedInputs();
  // Two records and then one; neither the refused call nor SetKeyDown adds to the list.
  ASSERT_EQ(inputs.size(), 3u);
  EXPECT_EQ(inputs[1].Type, DWORD(INPUT_KEYBOARD));
  EXPECT_EQ(inputs[2].Vk, VK_SHIFT);
  EXPECT_EQ(inputs[2].Scan, 0x2A);
  EXPECT_EQ(inputs[2].Extra, 5u);
}

// A program finds SendInput at run time, as on Windows 2000; on a system
// without it the look-up fails.
TEST_F(DesktopTest, SendInputIsFoundThroughTheLoaderUnlessRemoved) {
  using SendInputProc = UINT(WINAPI *)(UINT, LPINPUT, int);
  std::vector<bool> found;
  // Each call starts a new process, which loads the library afresh, so the second look-up sees the
  // exports as they are after the removal.
  auto lookUp = [&] {
    Thread(Program("padagent.exe"), [&] {
      // The loader ignores the case of a module's name.
      HMODULE user = LoadLibraryA("USER32.DLL");
      FARPROC proc = user ? GetProcAddress(user, "SendInput") : nullptr;
      found.push_back(proc != nullptr);
      if (proc != nullptr) {
        INPUT up{};
        up.type = INPUT_MOUSE;
        // The button is already up, so this changes no key state, yet it leaves a record that
        // shows the function found is the real SendInput.
        up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
        EXPECT_EQ(reinterpret_cast<SendInputProc>(proc)(1, &up, sizeof up), 1u);
      }
      if (user) FreeLibrary(user);
    });
    // The thread writes to found by reference, so it has to end before the result is used and
    // before the export is removed.
    ntsim::RunUntilIdle();
  };
  lookUp();
  win32sim::RemoveUser32Export("SendInput");
  lookUp();
  EXPECT_EQ(found, (std::vector<bool>{true, false}));
  // Just the first program got as far as sending; the second found no function to call.
  ASSERT_EQ(win32sim::InjectedInputs().size(), 1u);
  EXPECT_EQ(win32sim::InjectedInputs()[0].From, Source::SendInput);
}

// ---- The cursor
// ----------------------------------------------------------------------------------------

TEST_F(DesktopTest, SetCursorPosStaysOnTheScreenAndIsRecorded) {
  PEPROCESS app = Program();
  std::vector<POINT> after;
  Thread(app, [&] {
    // Each axis is held to the screen on its own: (-5, 10) becomes (0, 10), and (2000, 900)
    // becomes (1023, 767).
    for (POINT p : {Point(-5, 10), Point(2000, 900), Point(1023, 767), Point(40, 50)}) {
      SetCursorPos(p.x, p.y);
      POINT now;
      GetCursorPos(&now);
      after.push_back(now);
    }
  });
  ntsim::RunUntilIdle();
  EXPECT_THAT(after, ElementsAre(Point(0, 10), Point(1023, 767), Point(1023, 767), Point(40, 50)));
  auto moves = win32sim::CursorMoves();
  // Every call counts as a move, even the third, which sets the place where the cursor already is.
  ASSERT_EQ(moves.size(), 4u);
  EXPECT_EQ(moves[0].From, win32sim::CursorMove::Source::SetCursorPos);
  EXPECT_EQ(moves[0].ProcessId, ntsim::ProcessId(app));
  // Shrinking the screen pulls the cursor in without any call to move it: from (40, 50) to (29,
  // 19), the last pixel of 30 by 20.
  win32sim::SetScreenSize(30, 20);
  EXPECT_EQ(win32sim::CursorPosition(), Point(29, 19));
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 30);
}

struct RecordCase {
  const char *Name;
  // Flags says whether X and Y are a distance or a place; Buttons holds changes, downs and ups,
  // not the buttons' present state.
  USHORT Flags;
  USHORT Buttons;
  LONG X;
  LONG Y;
  POINT Cursor;  // from (100, 100)
  // The test starts with the right button held, so VK_RBUTTON stays in this list unless the record
  // releases it.
  std::vector<int> Down;
  friend void PrintTo(const RecordCase &c, std::ostream *os) { *os << c.Name; }
};

class MouseRecordTest : public DesktopTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(MouseRecordTest, TheCursorFollowsTheDriversRecords) {
  const RecordCase &c = GetParam();
  win32sim::SetCursorPosition(Point(100, 100));
  win32sim::SetKeyDown(VK_RBUTTON, true);
  MOUSE_INPUT_DATA record{};
  record.Flags = c.Flags;
  record.ButtonFlags = c.Buttons;
  record.LastX = c.X;
  record.LastY = c.Y;
  // The record is applied directly, with no device or driver stack; MachineCursorTest covers the
  // path through them.
  win32sim::ApplyMouseInput(record);
  EXPECT_EQ(win32sim::CursorPosition(), c.Cursor);
  EXPECT_EQ(win32sim::KeysDown(), c.Down);
  EXPECT_TRUE(win32sim::InjectedInputs().empty()) << "the driver's input is not injected input";
}

// Motion: 100+7 is 107, 100-3 is 97. Clipped: 100-300 stops at 0 on both axes. Absolute:
// 0x4000*1024/65536 is 256 and 0xC000*768/65536 is 576, whatever the start. One record may carry
// changes for two buttons, and a button it does not mention keeps its state.
INSTANTIATE_TEST_SUITE_P(
    Records, MouseRecordTest,
    ::testing::Values(
        RecordCase{"Motion", MOUSE_MOVE_RELATIVE, 0, 7, -3, {107, 97}, {VK_RBUTTON}},
        RecordCase{"ClippedAtTheTopLeft", MOUSE_MOVE_RELATIVE, 0, -300, -300, {0, 0}, {VK_RBUTTON}},
        RecordCase{"LeftDownRightUp",
                   MOUSE_MOVE_RELATIVE,
                   MOUSE_LEFT_BUTTON_DOWN | MOUSE_RIGHT_BUTTON_UP,
                   0,
                   0,
                   {100, 100},
                   {VK_LBUTTON}},
        RecordCase{"MiddleAndFourth",
                   MOUSE_MOVE_RELATIVE,
                   MOUSE_MIDDLE_BUTTON_DOWN | MOUSE_BUTTON_4_DOWN,
                   1,
                   1,
                   {101, 101},
                   {VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1}},
        RecordCase{"Absolute", MOUSE_MOVE_ABSOLUTE, 0, 0x4000, 0xC000, {256, 576}, {VK_RBUTTON}}),
    [](const auto &info) { return std::string(info.param.Name); });

// The packet's fields are unsigned, so a negative distance is stored as its two's complement: -30
// becomes 0xFFE2.
padport::Packet Mouse(SHORT dx, SHORT dy, UCHAR left = 0) {
  padport::Packet p;
  p.X = USHORT(dx);
  p.Y = USHORT(dy);
  p.Buttons[0] = left;
  return p;
}

// The whole path: padport's packets through padfilter and the mouse class
// driver to the cursor.
class MachineCursorTest : public testsupport::MachineTest {};

TEST_F(MachineCursorTest, APointingDevicesMotionMovesTheCursor) {
  win32sim::FollowMouseClass();
  // Close to the top right corner, so that the motion below runs into both edges: 1000+5+40 is
  // past 1023, and 10+3-30 is above 0.
  win32sim::SetCursorPosition(Point(1000, 10));
  auto *stack = pc_->Plug("PointerPort0");
  padport::Device *mouse = pc_->Arrive(stack, {0x0001});
  ASSERT_TRUE(mouse->Arrived());
  // The button is down in the second and third packets; the last one moves nothing and is there to
  // release it.
  for (const padport::Packet &p : {Mouse(5, 3), Mouse(40, -30, 1), Mouse(-2, 4, 1), Mouse(0, 0)})
    stack->Port->Send(mouse, p);
  ntsim::RunUntilIdle();
  auto records = ntsim::MouseRecords(stack->Node);
  // Without records the loop below would do nothing and the expected place would simply be the
  // start.
  ASSERT_FALSE(records.empty());
  // Relative motion, stopped by the screen's edges.
  LONG x = 1000, y = 10;
  bool left = false;
  // The expected place is worked out from the driver's records, not the packets, so the test does
  // not depend on how motion is scaled or split. Clamping after each record matters: if the
  // packets came through one for one, x would stop at 1023 and then go back to 1021, while
  // clamping the bare sum of 1043 would give 1023.
  for (const auto &r : records) {
    x = std::clamp<LONG>(x + r.Data.LastX, 0, 1023);
    y = std::clamp<LONG>(y + r.Data.LastY, 0, 767);
    if (r.Data.ButtonFlags & MOUSE_LEFT_BUTTON_DOWN) left = true;
    if (r.Data.ButtonFlags & MOUSE_LEFT_BUTTON_UP) left = false;
  }
  EXPECT_EQ(win32sim::CursorPosition(), Point(x, y));
  // Guards against a pass in which nothing moved.
  EXPECT_NE(win32sim::CursorPosition(), Point(1000, 10));
  EXPECT_FALSE(left);
  EXPECT_FALSE(GetAsyncKeyState(VK_LBUTTON) & 0x8000);
  auto moves = win32sim::CursorMoves();
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back().From, win32sim::CursorMove::Source::MouseClass);
  // Shows that the press did arrive; otherwise the button being up at the end would prove nothing.
  bool leftSeenDown = false;
  for (const auto &r : records) leftSeenDown |= (r.Data.ButtonFlags & MOUSE_LEFT_BUTTON_DOWN) != 0;
  EXPECT_TRUE(leftSeenDown);
}

// ---- Metrics and parameters
// ------------------------------------------------------------------------------

TEST_F(DesktopTest, SystemMetricsAreWindows2000sAndTestsCanChangeThem) {
  struct Metric {
    int Index;
    int Value;
  };
  // The last entry is an index that no metric has, and it answers 0.
  for (Metric m : {Metric{SM_CXSCREEN, 1024}, Metric{SM_CYSCREEN, 768}, Metric{SM_CXVSCROLL, 16},
                   Metric{SM_CYHSCROLL, 16}, Metric{SM_CYVSCROLL, 16}, Metric{SM_CXHSCROLL, 16},
                   Metric{SM_CYMENU, 19}, Metric{SM_MOUSEWHEELPRESENT, 1}, Metric{9999, 0}})
    EXPECT_EQ(GetSystemMetrics(m.Index), m.Value) << "metric " << m.Index;
  win32sim::SetSystemMetric(SM_CYMENU, 25);
  EXPECT_EQ(GetSystemMetrics(SM_CYMENU), 25);
}

struct SpiCase {
  const char *Name;
  // The system the calling program sees; it decides whether the action exists, as with mouse
  // trails.
  win32sim::Version Version;
  UINT Action;
  UINT Value;
  UINT GetAction;  // reads it back into a UINT, 0 for none
  bool Works;
  const char *Key;  // under HKCU\Control Panel, null when nothing is saved
  const char *ValueName;
  friend void PrintTo(const SpiCase &c, std::ostream *os) { *os << c.Name; }
};

class SystemParametersTest : public DesktopTest, public ::testing::WithParamInterface<SpiCase> {};

TEST_P(SystemParametersTest, SavedToTheUsersProfileAndAnnounced) {
  const SpiCase &c = GetParam();
  // The listener belongs to another user, so the test also shows that the announcement is not kept
  // to the caller's own programs.
  auto listener = Window(Program("listener.exe", kOtherUser), Top("listener"));
  PEPROCESS panel = Program("mouseprops.exe", kUser, c.Version);
  // Neither TRUE nor FALSE, so a thread that never made the call fails the check in both kinds of
  // case.
  BOOL set = -1;
  UINT read = 0;
  std::string saved;
  DWORD savedType = 0;
  Thread(panel, [&] {
    set = SystemParametersInfoA(c.Action, c.Value, nullptr, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
    if (c.GetAction) SystemParametersInfoA(c.GetAction, 0, &read, 0);
    HKEY k;
    // Read on the panel's thread because HKEY_CURRENT_USER depends on the user of the calling
    // process.
    if (c.Key && RegOpenKeyExA(HKEY_CURRENT_USER, (std::string("Control Panel\\") + c.Key).c_str(),
                               0, KEY_QUERY_VALUE, &k) == ERROR_SUCCESS) {
      char data[32] = {};
      // Goes in as the buffer's size and comes back as the length of the data, which for a string
      // value includes its terminator.
      DWORD size = sizeof data;
      if (RegQueryValueExA(k, c.ValueName, nullptr, &savedType, reinterpret_cast<BYTE *>(data),
                           &size) == ERROR_SUCCESS)
        saved.assign(data, size);
      RegCloseKey(k);
    }
  });
  ntsim::RunUntilIdle();
  EXPECT_EQ(set, c.Works);
  auto changes = listener->Messages(WM_SETTINGCHANGE);
  // A refused action must neither announce nor save. NoTrailsOn2000 names its key and value, so
  // there the registry really is looked at.
  if (!c.Works) {
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(saved.empty());
    return;
  }
  if (c.GetAction) {
    EXPECT_EQ(read, c.Value);
  }
  EXPECT_EQ(savedType, DWORD(REG_SZ));
  // Numbers are saved as text with the closing null: 7 becomes the two bytes '7' and 0.
  EXPECT_EQ(saved, std::to_string(c.Value) + std::string(1, '\0'));
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].WParam, WPARAM(c.Action));
  EXPECT_EQ(changes[0].How, Delivery::Notify) << "announced without waiting on anyone";
  EXPECT_EQ(win32sim::Broadcasts().back().How, win32sim::BroadcastRecord::Kind::SendNotify);
  auto calls = win32sim::SystemParametersCalls();
  ASSERT_FALSE(calls.empty());
  // The setting call comes first; a case with a GetAction makes a second call to read the value
  // back.
  EXPECT_EQ(calls[0].Action, c.Action);
  EXPECT_EQ(calls[0].UiParam, c.Value);
  EXPECT_EQ(calls[0].WinIni, UINT(SPIF_UPDATEINIFILE | SPIF_SENDCHANGE));
}

// The same trails action works for a Windows 98 program and is refused for a Windows 2000 one.
// DoubleClickTime has no action here to read it back, so its check rests on the registry.
INSTANTIATE_TEST_SUITE_P(
    Actions, SystemParametersTest,
    ::testing::Values(SpiCase{"WheelScrollLines", win32sim::kWindows2000, SPI_SETWHEELSCROLLLINES,
                              7, SPI_GETWHEELSCROLLLINES, true, "Desktop", "WheelScrollLines"},
                      SpiCase{"DoubleClickTime", win32sim::kWindows2000, SPI_SETDOUBLECLICKTIME,
                              300, 0, true, "Mouse", "DoubleClickSpeed"},
                      SpiCase{"TrailsOn98", win32sim::kWindows98, SPI_SETMOUSETRAILS, 4,
                              SPI_GETMOUSETRAILS, true, "Mouse", "MouseTrails"},
                      SpiCase{"NoTrailsOn2000", win32sim::kWindows2000, SPI_SETMOUSETRAILS, 4, 0,
                              false, "Mouse", "MouseTrails"},
                      SpiCase{"UnknownAction", win32sim::kWindows2000, 0x9999, 1, 0, false, nullptr,
                              nullptr}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(DesktopTest, SystemParametersKeepTheirDefaultsUntilSet) {
  ntsim::ScopedProcess as(Program());
  UINT lines = 0;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
  EXPECT_EQ(lines, 3u);
  EXPECT_EQ(GetDoubleClickTime(), 500u);
  // SPI_GETMOUSE fills three ints, two thresholds and the acceleration, so a shorter array would
  // be overrun.
  int mouse[3] = {};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETMOUSE, 0, mouse, 0));
  // Keeps the thresholds and turns off just the acceleration.
  int off[3] = {mouse[0], mouse[1], 0};
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETMOUSE, 0, off, 0));
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETMOUSE, 0, mouse, 0));
  EXPECT_EQ(mouse[2], 0);
  // A value no call put there, so that the check below can tell that the failed read left it
  // alone.
  UINT trails = 9;
  SetLastError(0);
  EXPECT_FALSE(SystemParametersInfoA(SPI_GETMOUSETRAILS, 0, &trails, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(trails, 9u);
  EXPECT_TRUE(win32sim::Broadcasts().empty()) << "nothing announced without SPIF_SENDCHANGE";
}

// ---- Focus and the foreground
// ----------------------------------------------------------------------------

TEST_F(DesktopTest, ForegroundActiveAndFocus) {
  auto a = Window(Program("a.exe"), Top("a"));
  auto b = Window(Program("b.exe"), Top("b"));
  HWND A = a->Handle(), B = b->Handle();
  HWND kid = a->Create(Child(A, "kid", Rect(0, 0, 5, 5)));
  struct Seen {
    BOOL SetForeground;
    HWND Foreground;
    HWND ActiveOther;
    HWND ActiveOwn;
    HWND FocusBefore;
    HWND FocusOther;
    HWND Focus;
  } s{};
  // Active window and focus belong to a thread, so the calls run on the thread of a's windows;
  // their results are kept and checked afterwards.
  ASSERT_TRUE(a->Run([&] {
    s.SetForeground = SetForegroundWindow(B);
    s.Foreground = GetForegroundWindow();
    s.ActiveOther = SetActiveWindow(B);  // not this thread's
    SetActiveWindow(A);
    s.ActiveOwn = GetActiveWindow();
    // SetFocus returns the window that had the focus before: A, which got it when it was made
    // active.
    s.FocusBefore = SetFocus(kid);
    // B belongs to another thread, so this returns null and the focus stays on the child.
    s.FocusOther = SetFocus(B);
    s.Focus = GetFocus();
  }));
  EXPECT_TRUE(s.SetForeground);
  EXPECT_EQ(s.Foreground, B);
  EXPECT_EQ(s.ActiveOther, nullptr);
  EXPECT_EQ(s.ActiveOwn, A);
  EXPECT_EQ(s.FocusBefore, A);
  EXPECT_EQ(s.FocusOther, nullptr);
  EXPECT_EQ(s.Focus, kid);
  auto calls = win32sim::FocusCalls();
  // One SetForegroundWindow, two SetActiveWindow and two SetFocus; the Get calls are not recorded.
  // Failed calls are, as the entry at index 1 shows.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[1].What, win32sim::FocusCall::Call::SetActiveWindow);
  EXPECT_EQ(calls[1].Window, B);
  EXPECT_FALSE(calls[1].Succeeded);
  // As the user clicks: a child's top-level window comes forward.
  win32sim::SetForeground(kid);
  EXPECT_EQ(GetForegroundWindow(), A);
  b->Close();
  win32sim::SetForeground(B);
  EXPECT_EQ(GetForegroundWindow(), A) << "a window that is gone cannot come forward";
  // With both windows closed there is none left to come forward.
  a->Close();
  EXPECT_EQ(GetForegroundWindow(), nullptr);
}

TEST_F(DesktopTest, CursorShapesIconsAndStockObjects) {
  ntsim::ScopedProcess as(Program());
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
  ASSERT_NE(arrow, nullptr);
  EXPECT_NE(wait, arrow);
  // A system cursor is shared, so loading it again gives the same handle; the comparisons of
  // shapes below rely on that.
  EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
  EXPECT_EQ(win32sim::CursorShape(), arrow);
  // SetCursor returns the shape it replaces, so the two calls in turn give the arrow and then the
  // wait cursor.
  EXPECT_EQ(SetCursor(wait), arrow);
  EXPECT_EQ(SetCursor(arrow), wait);
  // ShowCursor returns a display count, not a success flag: it starts at 0, hiding takes it to -1
  // and showing brings it back to 0.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(ShowCursor(TRUE), 0);
  EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
  SetLastError(0);
  // The predefined cursors are found with a null instance; with a module's handle the look-up goes
  // to that module's resources and fails.
  EXPECT_EQ(LoadCursorA(reinterpret_cast<HINSTANCE>(0x400000), IDC_ARROW), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_NE(GetStockObject(WHITE_BRUSH), nullptr);
  // No stock object has the index 9, so the answer is null.
  EXPECT_EQ(GetStockObject(9), nullptr);
}

}  // namespace
}  // namespace desktest
