// Every action code as the agent carries it out, on Windows 2000 (the real
// driver forwards a button's shortcut) and on Windows 98 (the 9x device
// raises the action): the keys in their order with their modifiers, the
// messages posted to the foreground window, the cursor jump and the
// programs started; and exactly one new event wait after each.
#include "action_fixture.h"

namespace agenttest {
namespace {

// The cursor over the window, in its client coordinates.
const LPARAM kAtCursor = MAKELPARAM(kCursorX - 100, kCursorY - 100);

struct ActionRow {
  const char *Name;
  int Code;
  bool Forwarded;  // padfilter passes it on (the others it keeps or never sends)
  std::vector<Key> Keys;
  std::vector<Post> Posts;
  std::vector<POINT> Cursor;
  std::vector<std::string> Shell;
  std::vector<std::string> WinExecs;
};

std::vector<ActionRow> Rows() {
  const std::string directory = "http://www.example.com/directory.html";
  std::vector<ActionRow> rows = {
      {"LeftClick", 1, false, {}, {{WM_LBUTTONDOWN, 0, kAtCursor}, {WM_LBUTTONUP, 0, kAtCursor}}, {}, {}, {}},
      {"RightClick", 2, false, {}, {{WM_RBUTTONDOWN, 0, kAtCursor}, {WM_RBUTTONUP, 0, kAtCursor}}, {}, {}, {}},
      {"MiddleClick", 3, false, {}, {{WM_MBUTTONDOWN, 0, kAtCursor}, {WM_MBUTTONUP, 0, kAtCursor}}, {}, {}, {}},
      {"DragLock", 4, false, {}, {}, {}, {}, {}},
      {"DoubleClick", 5, false, {}, {{WM_LBUTTONDBLCLK, 0, kAtCursor}}, {}, {}, {}},
      {"LockX", 6, false, {}, {}, {}, {}, {}},
      {"LockY", 7, false, {}, {}, {}, {}, {}},
      {"Precision", 8, false, {}, {}, {}, {}, {}},
      {"CtrlX", 9, true, Chord(kCtrl, 'X'), {}, {}, {}, {}},
      {"CtrlC", 10, true, Chord(kCtrl, 'C'), {}, {}, {}, {}},
      {"CtrlV", 11, true, Chord(kCtrl, 'V'), {}, {}, {}, {}},
      {"Close", 12, true, {}, {{WM_SYSCOMMAND, SC_CLOSE, 0}}, {}, {}, {}},
      {"Maximize", 13, true, {}, {{WM_SYSCOMMAND, SC_MAXIMIZE, 0}}, {}, {}, {}},
      {"Minimize", 14, true, {}, {{WM_SYSCOMMAND, SC_MINIMIZE, 0}}, {}, {}, {}},
      {"Restore", 15, true, {}, {{WM_SYSCOMMAND, SC_RESTORE, 0}}, {}, {}, {}},
      {"AltBackspace", 16, true, Chord(kAlt, VK_BACK), {}, {}, {}, {}},
      {"Insert", 17, true, Chord(0, VK_INSERT), {}, {}, {}, {}},
      {"Delete", 18, true, Chord(0, VK_DELETE), {}, {}, {}, {}},
      {"Home", 19, true, Chord(0, VK_HOME), {}, {}, {}, {}},
      {"End", 20, true, Chord(0, VK_END), {}, {}, {}, {}},
      {"PageUp", 21, true, Chord(0, VK_PRIOR), {}, {}, {}, {}},
      {"PageDown", 22, true, Chord(0, VK_NEXT), {}, {}, {}, {}},
      {"CursorToCentre", 23, true, {}, {}, {{300, 250}}, {}, {}},
      {"Gesture", 24, false, {}, {}, {}, {}, {}},
      {"WebBrowser", 25, true, {}, {}, {}, {"C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE"}, {}},
      {"Email", 26, true, {}, {}, {}, {}, {"\"C:\\Program Files\\Outlook Express\\msimn.exe\" /mail"}},
      {"DiscPlayer", 27, true, {}, {}, {}, {"C:\\Program Files\\Tactra\\ROVERCD.EXE"}, {}},
      {"TriggerProgram", 28, true, {}, {}, {}, {"C:\\Apps\\diary.exe"}, {}},
      {"CtrlS", 29, true, Chord(kCtrl, 'S'), {}, {}, {}, {}},
      {"CtrlP", 30, true, Chord(kCtrl, 'P'), {}, {}, {}, {}},
      {"AltTab", 31, true, Chord(kAlt, VK_TAB), {}, {}, {}, {}},
      {"CtrlD", 32, true, Chord(kCtrl, 'D'), {}, {}, {}, {}},
      {"CtrlB", 33, true, Chord(kCtrl, 'B'), {}, {}, {}, {}},
      {"WindowsKey", 34, true, WinChord(0, 0), {}, {}, {}, {}},
      {"WinE", 35, true, WinChord(0, 'E'), {}, {}, {}, {}},
      {"WinM", 36, true, WinChord(0, 'M'), {}, {}, {}, {}},
      {"WinShiftM", 37, true, WinChord(kShift, 'M'), {}, {}, {}, {}},
      {"WinR", 38, true, WinChord(0, 'R'), {}, {}, {}, {}},
      {"Return", 39, true, Chord(0, VK_RETURN), {}, {}, {}, {}},
      {"Tab", 40, true, Chord(0, VK_TAB), {}, {}, {}, {}},
      {"ShiftTab", 41, true, Chord(kShift, VK_TAB), {}, {}, {}, {}},
      {"CtrlTab", 42, true, Chord(kCtrl, VK_TAB), {}, {}, {}, {}},
      {"ShoppingDirectory", 43, true, {}, {}, {}, {directory}, {}},
      {"ShoppingPage0", 58, true, {}, {}, {}, {directory}, {}},
      {"ShoppingPage1", 59, true, {}, {}, {}, {directory + "#books"}, {}},
      {"ShoppingPage2", 60, true, {}, {}, {}, {directory + "#auto"}, {}},
      {"ShoppingPage3", 61, true, {}, {}, {}, {directory + "#fashion"}, {}},
      // The driver stores an action byte of 0 as "none": only the 9x device sends it.
      {"Zero", 0, false, {}, {}, {}, {}, {}},
      {"SixtyTwo", 62, true, {}, {}, {}, {}, {}},
      {"SixtyFive", 65, true, {}, {}, {}, {}, {}},
      {"NoneOfTheDrivers", 66, false, {}, {}, {}, {}, {}},
      {"Highest", 127, true, {}, {}, {}, {}, {}},
      // A signed byte of 0x80: above dispatch level only its low 16 bits travel.
      {"Negative", -128, true, {}, {}, {}, {}, {}},
  };
  for (int code = 44; code <= 57; ++code)
    rows.push_back({"Unused", code, true, {}, {}, {}, {}, {}});
  return rows;
}

struct ActionCase {
  const win32sim::Version *Platform;
  ActionRow Row;
};
void PrintTo(const ActionCase &c, std::ostream *os) {
  *os << (c.Platform->PlatformId == VER_PLATFORM_WIN32_NT ? "W2000 " : "W98 ") << c.Row.Name;
}

class ActionTable : public ActionTest, public ::testing::WithParamInterface<ActionCase> {
 protected:
  // What the launches find.
  void Programs() {
    reg::SetString(Classes("http\\shell\\open\\command"), "",
                   "\"C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE\" -nohome");
    reg::SetString(Machine("Software\\Clients\\Mail"), "", "Outlook Express");
    reg::SetString(Machine("Software\\Clients\\Mail\\Outlook Express\\shell\\open\\command"), "",
                   "\"C:\\Program Files\\Outlook Express\\msimn.exe\" /mail");
    reg::SetString(Machine("Software\\Microsoft\\Windows\\CurrentVersion\\Run"), "VelmorGesture",
                   "C:\\Program Files\\Tactra\\gesture.exe");
    reg::SetString(ShortcutKey("Btn1"), "Command0", "C:\\Apps\\diary.exe");
  }
};

TEST_P(ActionTable, CarriesOutTheActionAndAsksForTheNextEvent) {
  const ActionCase &c = GetParam();
  const ActionRow &row = c.Row;
  bool nt = c.Platform->PlatformId == VER_PLATFORM_WIN32_NT;
  Begin(*c.Platform, nt ? std::optional<int>(row.Code) : std::nullopt);
  Programs();
  if (Nt())
    PressButton1();
  else
    Raise(ULONG(row.Code), row.Code == 28 ? kBtn1Origin : 0);

  Effects e = Seen();
  EXPECT_EQ(e.Keys, row.Keys);
  EXPECT_EQ(e.Posts, row.Posts);
  EXPECT_EQ(e.Cursor.size(), row.Cursor.size());
  for (size_t i = 0; i < e.Cursor.size() && i < row.Cursor.size(); ++i) {
    EXPECT_EQ(e.Cursor[i].x, row.Cursor[i].x);
    EXPECT_EQ(e.Cursor[i].y, row.Cursor[i].y);
  }
  EXPECT_EQ(Targets(e), row.Shell);
  EXPECT_EQ(e.WinExecs, row.WinExecs);
  EXPECT_TRUE(e.Boxes.empty());
  // Each key with its own scan code, flags only for the key going up, and
  // all of a chord in one SendInput.
  for (const auto &in : e.Inputs) {
    EXPECT_EQ(in.From, win32sim::InjectedInput::Source::SendInput);
    EXPECT_EQ(in.Scan, WORD(MapVirtualKeyA(in.Vk, 0))) << in.Vk;
    EXPECT_EQ(in.Flags & ~DWORD(KEYEVENTF_KEYUP), 0u);
  }
  // The chords never go through the 9x device's key service.
  EXPECT_TRUE(tacto9x::InjectedKeys().empty());
  // One acknowledge, one new wait.
  EXPECT_EQ(ArmsSinceForget(), 1u);
  EXPECT_FALSE(win32sim::ProcessEnded(agent_));
}

std::vector<ActionCase> Cases() {
  std::vector<ActionCase> cases;
  for (const ActionRow &row : Rows()) {
    if (row.Forwarded) cases.push_back({&win32sim::kWindows2000, row});
    cases.push_back({&win32sim::kWindows98, row});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Codes, ActionTable, ::testing::ValuesIn(Cases()), [](const auto &info) {
  const ActionCase &c = info.param;
  std::string code = c.Row.Code < 0 ? "Minus" + std::to_string(-c.Row.Code) : std::to_string(c.Row.Code);
  return std::string(c.Platform->PlatformId == VER_PLATFORM_WIN32_NT ? "W2000_" : "W98_") + code + "_" +
         c.Row.Name;
});

}  // namespace
}  // namespace agenttest
