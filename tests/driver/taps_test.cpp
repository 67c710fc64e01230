// The tap and drag engine on a pad's context: per-packet scripts of what the
// engine reads and the trace of what it produces; where a touch lies; the
// reset; the tap feedback to a held request of the tap-speed dialog; and a
// few taps and drags from the touch script through padport and the pipeline.
#include <gmock/gmock.h>

#include <array>
#include <cctype>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "control_client.h"
#include "driver_fixture.h"
#include "touch_script.h"

namespace {

using testsupport::BytesOf;
using testsupport::ControlClient;
using testsupport::DriverTest;
using testsupport::RecordOf;

// ---- Scripts and traces -----------------------------------------------------------------

// One packet as the engine reads it: position, pressure, the motion filter's
// delta and state, the edge flags, physical buttons (bit i = button i + 1).
struct Sample {
  int X = 1024;
  int Y = 768;
  int Z = 0;
  int DX = 0;
  int DY = 0;
  int Motion = MOTION_IDLE;
  int Edge = 0;
  int Buttons = 0;
};

struct Run {
  int Packets;
  Sample S;
};
using Script = std::vector<Run>;

Script Cat(std::initializer_list<Script> parts) {
  Script out;
  for (const Script &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// One packet of the trace, six characters: tap button (T), corner button
// (C), the hot zone whose trigger is set (1..4), the region flag set (h
// horizontal, v vertical, z zoom, d data zoom), motion left in the packet
// (m), and the drag state. '.' is off; '*' marks two flags at once.
std::string Token(const PadContext *c) {
  std::string t(6, '.');
  if (c->TapButton) t[0] = 'T';
  if (c->CornerButton) t[1] = 'C';
  for (int i = 0; i < 4; ++i)
    if (c->ZoneTrigger[i]) t[2] = t[2] == '.' ? char('1' + i) : '*';
  static const char kRegion[] = "hvzd";
  for (int i = 0; i < 4; ++i)
    if (c->RegionFlags[i]) t[3] = t[3] == '.' ? kRegion[i] : '*';
  if (c->DeltaX != 0 || c->DeltaY != 0) t[4] = 'm';
  t[5] = char('0' + c->DragState);
  return t;
}

// Runs of equal tokens as "token*n".
std::string Compress(const std::vector<std::string> &tokens) {
  std::ostringstream out;
  for (size_t i = 0; i < tokens.size();) {
    size_t j = i;
    while (j < tokens.size() && tokens[j] == tokens[i]) ++j;
    if (i) out << ' ';
    out << tokens[i];
    if (j - i > 1) out << '*' << (j - i);
    i = j;
  }
  return out.str();
}

// An expected trace in the same notation, however its runs are split.
std::string Canonical(const std::string &trace) {
  std::istringstream in(trace);
  std::vector<std::string> tokens;
  std::string word;
  while (in >> word) {
    size_t star = word.find('*', 1);
    int n = star == std::string::npos ? 1 : std::stoi(word.substr(star + 1));
    tokens.insert(tokens.end(), n, word.substr(0, star));
  }
  return Compress(tokens);
}

// What the button step does for the engine in one packet: the packet's
// inputs, then the tap engine and the drag extender.
void Feed(PadContext *c, const Sample &s) {
  c->X = USHORT(s.X);
  c->Y = USHORT(s.Y);
  c->Z = UCHAR(s.Z);
  c->DeltaX = SHORT(s.DX);
  c->DeltaY = SHORT(s.DY);
  c->MotionState = UCHAR(s.Motion);
  c->EdgeFlags = UCHAR(s.Edge);
  for (int i = 0; i < 4; ++i) c->PhysButton[i] = (s.Buttons >> i) & 1;
  RunTapEngine(c, c->Settings);
  RunDragExtender(c, c->Settings);
}

std::string Play(PadContext *c, const Script &script) {
  std::vector<std::string> tokens;
  for (const Run &r : script)
    for (int i = 0; i < r.Packets; ++i) {
      Feed(c, r.S);
      tokens.push_back(Token(c));
    }
  return Compress(tokens);
}

constexpr Sample kUp{};
constexpr Sample kDown{.Z = 50};
constexpr ULONG kWindow = 0x00AB0042;
constexpr ULONG kMessage = 0x600;

// A pad on the PS/2 port whose settings a test sets.
class TapEngineTest : public DriverTest {
 protected:
  PadContext *Pad(UCHAR model = PAD_MODEL_CLEVERHERON, USHORT firmware = 0x0402) {
    Arrive(model == PAD_MODEL_ROVERHERON ? 0x8005 : 0x8007, 0, firmware);
    PadContext *c = ContextAt(0);
    EXPECT_NE(c, nullptr);
    return c;
  }
};

// ---- The engine, scenario by scenario -----------------------------------------------------

struct TapCase {
  const char *Name;
  Script Packets;
  const char *Trace;
  UCHAR Model = PAD_MODEL_CLEVERHERON;
  USHORT Firmware = 0x0402;
  UCHAR EnableTap = 1;
  UCHAR CornerTapButton = 2;
  UCHAR MotionExtenders = 0;
  UCHAR HotZoneMask = 0x0F;
  std::array<UCHAR, 4> ButtonMap = {1, 2, 3, 0};
};

void PrintTo(const TapCase &c, std::ostream *os) { *os << c.Name; }

// Packets 0..12: a tap lifted at 3, a second touch at 9..11 lifted at 12;
// the tap button is down from 8 on and a finger back at 13 drags.
Script TapAndSecondTouch(Sample at = kDown) { return {{3, at}, {6, kUp}, {3, at}, {1, kUp}}; }

Sample At(int x, int y, int z = 50) { return {.X = x, .Y = y, .Z = z}; }
Sample Resting(int x, int y, int z = 50) { return {.X = x, .Y = y, .Z = z, .Motion = MOTION_MOVING}; }
Sample Dragging(int edge = 0) { return {.Z = 50, .DX = 2, .Edge = edge}; }

std::vector<TapCase> TapCases() {
  const Script singleTap = {{3, kDown}, {22, kUp}};
  const Sample corner = At(2000, 100);
  // RoverHeron hot zones 1..4 at the left edge, one Y inside each.
  const int zoneY[4] = {100, 600, 900, 1300};
  std::vector<TapCase> cases = {
      // Lift at 3; TAP_DECIDE at 7; down at 8 for 12 packets, up at 20.
      {.Name = "single tap",
       .Packets = singleTap,
       .Trace = ".....0*8 T....0*12 .....0*5"},
      {.Name = "single tap lifted from TAP_HOLD",
       .Packets = {{6, kDown}, {22, kUp}},
       .Trace = ".....0*11 T....0*12 .....0*5"},
      {.Name = "held tap peaking at 32 clicks",
       .Packets = {{5, At(1024, 768, 30)}, {1, At(1024, 768, 32)}, {22, kUp}},
       .Trace = ".....0*11 T....0*12 .....0*5"},
      {.Name = "held tap peaking at 31 is movement",
       .Packets = {{5, At(1024, 768, 30)}, {1, At(1024, 768, 31)}, {22, kUp}},
       .Trace = ".....0*28"},
      {.Name = "firmware 5 held tap peaking at 39 is movement",
       .Packets = {{5, At(1024, 768, 30)}, {1, At(1024, 768, 39)}, {22, kUp}},
       .Trace = ".....0*28",
       .Firmware = 0x0503},
      {.Name = "firmware 5 held tap peaking at 40 clicks",
       .Packets = {{5, At(1024, 768, 30)}, {1, At(1024, 768, 40)}, {22, kUp}},
       .Trace = ".....0*11 T....0*12 .....0*5",
       .Firmware = 0x0503},
      // Lifted while still in TAP_TOUCH: no peak test there.
      {.Name = "light short tap clicks",
       .Packets = {{3, At(1024, 768, 25)}, {22, kUp}},
       .Trace = ".....0*8 T....0*12 .....0*5"},
      {.Name = "taps disabled", .Packets = singleTap, .Trace = ".....0*25", .EnableTap = 0},
      {.Name = "touch never reaching 24",
       .Packets = {{3, At(1024, 768, 23)}, {22, kUp}},
       .Trace = ".....0*25"},
      // The touch resumes at 5 and lifts again at 6: everything moves by 3.
      {.Name = "re-touch above 40 during the wait",
       .Packets = {{3, kDown}, {2, kUp}, {1, At(1024, 768, 41)}, {22, kUp}},
       .Trace = ".....0*11 T....0*12 .....0*5"},
      {.Name = "re-touch at 40 during the wait",
       .Packets = {{3, kDown}, {2, kUp}, {1, At(1024, 768, 40)}, {22, kUp}},
       .Trace = ".....0*8 T....0*12 .....0*8"},
      // Press at 8, release at 13, press at 14, release at 15.
      {.Name = "double tap",
       .Packets = {{3, kDown}, {6, kUp}, {3, At(1024, 768, 22)}, {12, kUp}},
       .Trace = ".....0*8 T....0*5 .....0 T....0 .....0*9"},
      // Below 22 the second touch is judged in TAP_RETOUCH, which keeps
      // the pointer still; it never firms up, so the click ends at 16.
      {.Name = "light second touch",
       .Packets = {{3, kDown}, {6, kUp}, {3, {.Z = 21, .DX = 4}}, {12, kUp}},
       .Trace = ".....0*8 T....0 T...m0 T....0*6 .....0*8"},
      // Held 12 packets in TAP_RETOUCH_FIRM, still; a drag from 21 on.
      {.Name = "tap and drag by a firm second touch",
       .Packets = {{3, kDown}, {6, kUp}, {17, {.Z = 50, .DX = 3}}, {4, kUp}},
       .Trace = ".....0*8 T....0 T...m0 T....0*12 T...m0*4 .....0*4"},
      {.Name = "tap and drag by a return after the second lift",
       .Packets = Cat({TapAndSecondTouch(), {{5, {.Z = 50, .DX = 3}}, {4, kUp}}}),
       .Trace = ".....0*8 T....0*5 T...m0*5 .....0*4"},
      {.Name = "corner tap",
       .Packets = {{3, corner}, {22, kUp}},
       .Trace = ".....0*8 .C...0*12 .....0*5"},
      {.Name = "corner tap with corner taps off is a tap",
       .Packets = {{3, corner}, {22, kUp}},
       .Trace = ".....0*8 T....0*12 .....0*5",
       .CornerTapButton = 0},

      // ---- Movement and the strips ----
      {.Name = "delta in the bottom strip marks horizontal until it leaves",
       .Packets = {{4, {.X = 1024, .Y = 1400, .Z = 50, .Edge = 0x14}},
                   {4, {.X = 1024, .Y = 1400, .Z = 50, .DX = 3, .Edge = 0x14}},
                   {1, {.X = 1100, .Y = 1000, .Z = 50, .DX = 3}},
                   {3, kUp}},
       .Trace = ".....0*4 ...hm0*4 ....m0 .....0*3"},
      {.Name = "distance in the right strip marks vertical until the lift",
       .Packets = {{4, {.X = 1900, .Y = 700, .Z = 50, .Edge = 0x11}},
                   {3, {.X = 1900, .Y = 921, .Z = 50, .Edge = 0x11}},
                   {1, {.X = 1900, .Y = 921, .Edge = 0x11}},
                   {2, kUp}},
       .Trace = ".....0*4 ...v.0*3 .....0*3"},
      {.Name = "moving state in the left strip marks zoom",
       .Packets = {{4, {.X = 100, .Z = 50, .Edge = 0x12}},
                   {3, {.X = 100, .Z = 50, .Motion = MOTION_MOVING, .Edge = 0x12}},
                   {1, {.X = 100, .Edge = 0x12}},
                   {2, kUp}},
       .Trace = ".....0*4 ...z.0*3 .....0*3"},
      {.Name = "delta in the top strip marks data zoom",
       .Packets = {{4, {.Y = 100, .Z = 50, .Edge = 0x18}},
                   {3, {.Y = 100, .Z = 50, .DY = -3, .Edge = 0x18}},
                   {1, {.Y = 100, .Edge = 0x18}},
                   {2, kUp}},
       .Trace = ".....0*4 ...dm0*3 .....0*3"},
      {.Name = "near a strip marks nothing",
       .Packets = {{4, {.Z = 50, .Edge = 0x10}}, {3, {.Z = 50, .DX = 3, .Edge = 0x10}}, {3, kUp}},
       .Trace = ".....0*4 ....m0*3 .....0*3"},
      {.Name = "a movement entering a strip later marks nothing",
       .Packets = {{4, kDown},
                   {2, {.Z = 50, .DX = 3}},
                   {2, {.Y = 1400, .Z = 50, .DX = 3, .Edge = 0x14}},
                   {3, kUp}},
       .Trace = ".....0*4 ....m0*4 .....0*3"},

      // ---- Drag lock and the edge extension ----
      {.Name = "drag lock held 1000 packets",
       .Packets = Cat({TapAndSecondTouch(), {{5, Dragging()}, {1006, kUp}}}),
       .Trace = ".....0*8 T....0*5 T...m1*5 T....3 T....4*1000 .....0*5",
       .MotionExtenders = 2},
      // The tap lifts at 33 and would release at 50; so does the drag.
      {.Name = "drag lock ended by a tap",
       .Packets = Cat({TapAndSecondTouch(), {{5, Dragging()}, {12, kUp}, {3, kDown}, {25, kUp}}}),
       .Trace = ".....0*8 T....0*5 T...m1*5 T....3 T....4*31 .....0*8",
       .MotionExtenders = 2},
      // Button 4 maps to no logical button here; button 2 ends the drag.
      {.Name = "drag lock ended by a physical button",
       .Packets = Cat({TapAndSecondTouch(),
                       {{5, Dragging()}, {12, kUp}, {1, {.Buttons = 0x8}}, {1, kUp}, {1, {.Buttons = 0x2}}, {3, kUp}}}),
       .Trace = ".....0*8 T....0*5 T...m1*5 T....3 T....4*13 .....0*4",
       .MotionExtenders = 2,
       .ButtonMap = {1, 2, 3, 4}},
      {.Name = "drag lock ended by a button mapped to none",
       .Packets = Cat({TapAndSecondTouch(), {{5, Dragging()}, {12, kUp}, {1, {.Buttons = 0x8}}, {3, kUp}}}),
       .Trace = ".....0*8 T....0*5 T...m1*5 T....3 T....4*11 .....0*4",
       .MotionExtenders = 2},
      // The new touch moves at 34 in the bottom strip: the drag goes on and no
      // region is asked for; its lift is held again.
      {.Name = "drag lock continued by a moving touch",
       .Packets = Cat({TapAndSecondTouch(),
                       {{5, Dragging()},
                        {12, kUp},
                        {4, {.Y = 1400, .Z = 50, .Edge = 0x14}},
                        {4, {.Y = 1400, .Z = 50, .DX = 3, .Edge = 0x14}},
                        {1, {.Y = 1400, .Edge = 0x14}},
                        {3, kUp},
                        {1, {.Buttons = 0x1}},
                        {1, kUp}}}),
       .Trace = ".....0*8 T....0*5 T...m1*5 T....3 T....4*15 T...m1*4 T....3 T....4*3 .....0*2",
       .MotionExtenders = 2},
      // A held drag keeps its kind: a corner tap ends a plain drag, a plain
      // tap a corner drag, each as the drag's own button.
      {.Name = "drag lock ended by a corner tap",
       .Packets = Cat({TapAndSecondTouch(), {{5, Dragging()}, {12, kUp}, {3, corner}, {25, kUp}}}),
       .Trace = ".....0*8 T....0*5 T...m1*5 T....3 T....4*31 .....0*8",
       .MotionExtenders = 2},
      {.Name = "corner drag lock ended by a plain tap",
       .Packets = Cat({TapAndSecondTouch(corner),
                       {{5, {.X = 2000, .Y = 100, .Z = 50, .DX = 2}}, {12, kUp}, {3, kDown}, {25, kUp}}}),
       .Trace = ".....0*8 .C...0*5 .C..m1*5 .C...3 .C...4*31 .....0*8",
       .MotionExtenders = 2},
      {.Name = "drag lock holds the corner button of a corner drag",
       .Packets = Cat({TapAndSecondTouch(corner),
                       {{5, {.X = 2000, .Y = 100, .Z = 50, .DX = 2}}, {12, kUp}, {1, {.Buttons = 0x1}}, {2, kUp}}}),
       .Trace = ".....0*8 .C...0*5 .C..m1*5 .C...3 .C...4*11 .....0*3",
       .MotionExtenders = 2},
      {.Name = "edge extension holds a lift in a strip 200 packets",
       .Packets = Cat({TapAndSecondTouch(),
                       {{2, Dragging()}, {3, Dragging(0x11)}, {1, {.Edge = 0x11}}, {205, kUp}}}),
       .Trace = ".....0*8 T....0*5 T...m1*2 T...m2*3 T....3 T....4*200 .....0*5",
       .MotionExtenders = 1},
      {.Name = "edge extension holds a lift on the outer bound",
       .Packets = Cat({TapAndSecondTouch(),
                       {{5, Dragging(0x20)}, {1, {.Edge = 0x20}}, {11, kUp}, {1, {.Buttons = 0x1}}, {3, kUp}}}),
       .Trace = ".....0*8 T....0*5 T...m1 T...m2*4 T....3 T....4*11 .....0*4",
       .MotionExtenders = 1},
      {.Name = "edge extension ends a lift near a strip at once",
       .Packets = Cat({TapAndSecondTouch(), {{5, Dragging(0x10)}, {1, {.Edge = 0x10}}, {3, kUp}}}),
       .Trace = ".....0*8 T....0*5 T...m1*5 .....0*4",
       .MotionExtenders = 1},
      {.Name = "edge extension ends a drag that left the strip before the lift",
       .Packets = Cat({TapAndSecondTouch(), {{2, Dragging()}, {1, Dragging(0x11)}, {2, Dragging()}, {4, kUp}}}),
       .Trace = ".....0*8 T....0*5 T...m1*2 T...m2 T...m1*2 .....0*4",
       .MotionExtenders = 1},

      // ---- RoverHeron hot zones ----
      // Zone 2 resting: moving at 10, fires 6 packets later, once.
      {.Name = "resting finger fires its zone",
       .Packets = {{10, At(200, 600)}, {10, Resting(200, 600)}, {3, kUp}},
       .Trace = ".....0*16 ..2..0 .....0*6",
       .Model = PAD_MODEL_ROVERHERON},
      // The lift leaves TAP_END to run out the zone timer of 10.
      {.Name = "resting finger below 28 never fires",
       .Packets = {{10, At(200, 600)}, {10, Resting(200, 600, 27)}, {10, kUp}},
       .Trace = ".....0*30",
       .Model = PAD_MODEL_ROVERHERON},
      // Motion of 2 at 11 adds 6 packets to the wait.
      {.Name = "motion on a resting zone winds its timer up",
       .Packets = {{10, At(200, 600)},
                   {1, Resting(200, 600)},
                   {1, {.X = 200, .Y = 600, .Z = 50, .DY = 2, .Motion = MOTION_MOVING}},
                   {24, Resting(200, 600)},
                   {3, kUp}},
       .Trace = ".....0*11 ....m0 .....0*10 ..2..0 .....0*16",
       .Model = PAD_MODEL_ROVERHERON},
      // Motion of 7 would add 21; the timer stops at 20.
      {.Name = "the zone timer stops at 20",
       .Packets = {{10, At(200, 600)},
                   {1, Resting(200, 600)},
                   {1, {.X = 200, .Y = 600, .Z = 50, .DY = 7, .Motion = MOTION_MOVING}},
                   {24, Resting(200, 600)},
                   {3, kUp}},
       .Trace = ".....0*11 ....m0 .....0*22 ..2..0 .....0*4",
       .Model = PAD_MODEL_ROVERHERON},
      // Zone 2 fires at 16; at 20 the finger is on zone 3, which fires 33 packets later.
      {.Name = "sliding to another zone after it fired re-arms with 30",
       .Packets = {{10, At(200, 600)},
                   {10, Resting(200, 600)},
                   {1, {.X = 200, .Y = 900, .Z = 50, .DY = 5, .Motion = MOTION_MOVING}},
                   {35, Resting(200, 900)},
                   {3, kUp}},
       .Trace = ".....0*16 ..2..0 .....0*3 ....m0 .....0*32 ..3..0 .....0*5",
       .Model = PAD_MODEL_ROVERHERON},
      // On zone 3 from 11 (seen at 12, the first still packet): fires at 35, zone 2 never.
      {.Name = "sliding to another zone before it fired re-arms with 20",
       .Packets = {{10, At(200, 600)},
                   {1, Resting(200, 600)},
                   {1, {.X = 200, .Y = 900, .Z = 50, .DY = 5, .Motion = MOTION_MOVING}},
                   {25, Resting(200, 900)},
                   {3, kUp}},
       .Trace = ".....0*11 ....m0 .....0*23 ..3..0 .....0*4",
       .Model = PAD_MODEL_ROVERHERON},
      {.Name = "resting on the strip outside every enabled zone",
       .Packets = {{10, At(200, 600)}, {20, Resting(200, 600)}, {10, kUp}},
       .Trace = ".....0*40",
       .Model = PAD_MODEL_ROVERHERON,
       .HotZoneMask = 0x0D},
      {.Name = "sliding off the strip after the zone fired moves the pointer",
       .Packets = {{10, At(200, 600)},
                   {10, Resting(200, 600)},
                   {4, {.X = 600, .Y = 600, .Z = 50, .DX = 5, .Motion = MOTION_MOVING}},
                   {3, kUp}},
       .Trace = ".....0*16 ..2..0 .....0*3 ....m0*4 .....0*3",
       .Model = PAD_MODEL_ROVERHERON},
      // The zone tap at 30..32 decides at 38; the held drag goes at 39 without a click.
      {.Name = "a zone tap ends a held drag without a click",
       .Packets = Cat({TapAndSecondTouch(), {{5, Dragging()}, {12, kUp}, {3, At(200, 100)}, {12, kUp}}}),
       .Trace = ".....0*8 T....0*5 T...m1*5 T....3 T....4*20 .....0*2 ..1..0 .....0*3",
       .Model = PAD_MODEL_ROVERHERON,
       .MotionExtenders = 2},
      // A touch of one packet is never reclassified: its touch-down decides.
      {.Name = "one-packet touch on a zone does nothing",
       .Packets = {{1, At(200, 100)}, {15, kUp}},
       .Trace = ".....0*16",
       .Model = PAD_MODEL_ROVERHERON},
      {.Name = "one-packet corner tap",
       .Packets = {{1, corner}, {22, kUp}},
       .Trace = ".....0*6 .C...0*12 .....0*5"},
      {.Name = "zone tap fires with taps disabled",
       .Packets = {{3, At(200, 100)}, {13, kUp}},
       .Trace = ".....0*11 ..1..0 .....0*4",
       .Model = PAD_MODEL_ROVERHERON,
       .EnableTap = 0},
      // Zone 3 is disabled: the finger on it keeps zone 2's kind, and back on
      // zone 2 it does not fire again.
      {.Name = "sliding onto a disabled zone and back does not fire again",
       .Packets = {{10, At(200, 600)}, {10, Resting(200, 600)}, {5, Resting(200, 900)}, {40, Resting(200, 600)}, {3, kUp}},
       .Trace = ".....0*16 ..2..0 .....0*51",
       .Model = PAD_MODEL_ROVERHERON,
       .HotZoneMask = 0x0B},
      // The held drag's new touch moves on zone 2 at 34: a drag, which the
      // zone takes over at 35, lets go at 39 and fires at 41.
      {.Name = "a held drag continued on a zone turns into a zone rest",
       .Packets = Cat({TapAndSecondTouch(),
                       {{5, Dragging()},
                        {12, kUp},
                        {4, At(200, 600)},
                        {1, {.X = 200, .Y = 600, .Z = 50, .DY = 2}},
                        {10, At(200, 600)},
                        {3, kUp}}}),
       .Trace = ".....0*8 T....0*5 T...m1*5 T....3 T....4*15 T...m1 T....3*4 .....0*2 ..2..0 .....0*6",
       .Model = PAD_MODEL_ROVERHERON,
       .MotionExtenders = 2},
      {.Name = "corner tap on a RoverHeron",
       .Packets = {{3, corner}, {22, kUp}},
       .Trace = ".....0*8 .C...0*12 .....0*5",
       .Model = PAD_MODEL_ROVERHERON},
  };
  // A tap on each zone fires it 3 packets after TAP_DECIDE (at 11), with its
  // mask bit; without it the touch is on the bare strip and does nothing.
  for (int zone = 0; zone < 4; ++zone) {
    static const char *kOn[] = {"tap on zone 1", "tap on zone 2", "tap on zone 3", "tap on zone 4"};
    static const char *kOff[] = {"tap on zone 1 disabled", "tap on zone 2 disabled",
                                 "tap on zone 3 disabled", "tap on zone 4 disabled"};
    static const char *kFired[] = {".....0*11 ..1..0 .....0*4", ".....0*11 ..2..0 .....0*4",
                                   ".....0*11 ..3..0 .....0*4", ".....0*11 ..4..0 .....0*4"};
    Script tap = {{3, At(200, zoneY[zone])}, {13, kUp}};
    cases.push_back({.Name = kOn[zone], .Packets = tap, .Trace = kFired[zone], .Model = PAD_MODEL_ROVERHERON});
    cases.push_back({.Name = kOff[zone],
                     .Packets = tap,
                     .Trace = ".....0*16",
                     .Model = PAD_MODEL_ROVERHERON,
                     .HotZoneMask = UCHAR(0x0F & ~(1 << zone))});
  }
  return cases;
}

class TapScenarioTest : public TapEngineTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(TapScenarioTest, TraceOfEveryPacket) {
  const TapCase &c = GetParam();
  PadContext *pad = Pad(c.Model, c.Firmware);
  ASSERT_NE(pad, nullptr);
  DeviceSettings *s = pad->Settings;
  s->EnableTap = c.EnableTap;
  s->CornerTapButton = c.CornerTapButton;
  s->MotionExtenders = c.MotionExtenders;
  std::copy(c.ButtonMap.begin(), c.ButtonMap.end(), s->ButtonMap);
  pad->HotZoneMask = c.HotZoneMask;
  EXPECT_EQ(Play(pad, c.Packets), Canonical(c.Trace));
  // Every sequence has found its way back.
  EXPECT_EQ(pad->TapState, TAP_IDLE);
  EXPECT_EQ(pad->DragState, DRAG_NONE);
}

std::string CaseName(const ::testing::TestParamInfo<TapCase> &info) {
  std::string name;
  bool upper = true;
  for (const char *p = info.param.Name; *p; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) {
      name.push_back(upper ? char(std::toupper(static_cast<unsigned char>(*p))) : *p);
      upper = false;
    } else {
      upper = true;
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, TapScenarioTest, ::testing::ValuesIn(TapCases()), CaseName);

// The wait after a lift, re-touched firmly: the touch goes on from where it
// was, its peak and length kept.
TEST_F(TapEngineTest, ReTouchDuringTheWaitResumesTheTouch) {
  PadContext *pad = Pad();
  Play(pad, {{1, At(1024, 768, 60)}, {2, kDown}, {1, kUp}});
  ASSERT_EQ(pad->TapState, TAP_LIFTED);
  UCHAR length = pad->TapLength;
  Play(pad, {{1, At(1024, 768, 41)}});
  EXPECT_EQ(pad->TapState, TAP_TOUCH);
  EXPECT_EQ(pad->PeakZ, 60);
  EXPECT_EQ(pad->TapLength, length);
}

// A state number that is no state does nothing until a reset.
TEST_F(TapEngineTest, NonStatesWaitForAReset) {
  PadContext *pad = Pad();
  for (UCHAR state : {UCHAR(11), UCHAR(16), UCHAR(17)}) {
    pad->TapState = state;
    EXPECT_EQ(Play(pad, {{3, kDown}, {20, kUp}}), Canonical(".....0*23")) << int(state);
    EXPECT_EQ(pad->TapState, state);
    ResetTapEngine(pad);
    EXPECT_EQ(Play(pad, {{3, kDown}, {22, kUp}}), Canonical(".....0*8 T....0*12 .....0*5")) << int(state);
  }
}

// ---- Reset ----------------------------------------------------------------------------------

TEST_F(TapEngineTest, ResetReportsADragAndClearsTheEngines) {
  PadContext *pad = Pad();
  struct Case {
    UCHAR TapState;
    UCHAR DragState;
    LONG Result;
  };
  const Case cases[] = {
      {TAP_IDLE, DRAG_NONE, -2},         {TAP_HOLD, DRAG_NONE, -2},
      {TAP_WAIT, DRAG_NONE, -2},         {TAP_SECOND_PRESS, DRAG_NONE, -2},
      {TAP_DRAG, DRAG_NONE, 1},          {TAP_DRAG, DRAG_AT_EDGE, 1},
      {TAP_IDLE, DRAG_HELD, 1},          {TAP_END, DRAG_EXTENDING, 1},
  };
  for (const Case &c : cases) {
    pad->TapState = c.TapState;
    pad->DragState = c.DragState;
    pad->DragKind = 1;
    pad->TapKind = TAPKIND_CORNER;
    pad->MotionState = MOTION_MOVING;
    pad->MotionCounter = 7;
    pad->TapButton = pad->CornerButton = 1;
    for (int i = 0; i < 4; ++i) pad->LogicalButton[i] = pad->ZoneTrigger[i] = 1;
    pad->DoubleClickStep = 2;
    pad->GestureState = 3;
    EXPECT_EQ(ResetTapEngine(pad), c.Result) << int(c.TapState) << "/" << int(c.DragState);
    EXPECT_EQ(pad->TapState, TAP_IDLE);
    EXPECT_EQ(pad->DragState, DRAG_NONE);
    EXPECT_EQ(pad->DragKind, 0);
    EXPECT_EQ(pad->TapKind, TAPKIND_NONE);
    EXPECT_EQ(pad->MotionState, MOTION_IDLE);
    EXPECT_EQ(pad->MotionCounter, 0);
    EXPECT_EQ(pad->TapButton, 0);
    EXPECT_EQ(pad->CornerButton, 0);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(pad->LogicalButton[i], 0) << i;
      EXPECT_EQ(pad->ZoneTrigger[i], 0) << i;
    }
    EXPECT_EQ(pad->DoubleClickStep, 0);
    EXPECT_EQ(pad->GestureState, 0);
  }
}

// ---- Where a touch lies ----------------------------------------------------------------------

struct ZoneCase {
  UCHAR Model;
  int X, Y;
  UCHAR Expected;
  UCHAR Mask = 0x0F;
  UCHAR CornerTapButton = 2;
  USHORT OuterXMin = 0;  // 0: the model's own bounds
  USHORT OuterXMax = 1024;
};

TEST(ClassifyTouchTest, CornerLineZonesAndStrip) {
  constexpr UCHAR kPlain = PAD_MODEL_CLEVERHERON, kRover = PAD_MODEL_ROVERHERON;
  const ZoneCase cases[] = {
      // The corner line, on halved coordinates: X/2 > (7 * (Y/2) + 3107) / 5.
      {kPlain, 1242, 0, ZONE_PLAIN},
      {kPlain, 1243, 0, ZONE_PLAIN},
      {kPlain, 1244, 0, ZONE_CORNER},
      {kPlain, 2046, 572, ZONE_CORNER},
      {kPlain, 2046, 573, ZONE_CORNER},
      {kPlain, 2046, 574, ZONE_PLAIN},
      {kPlain, 2046, 580, ZONE_PLAIN},
      {kPlain, 2047, 1535, ZONE_PLAIN},
      {kPlain, 1244, 0, ZONE_PLAIN, 0x0F, 0},
      {kPlain, 100, 100, ZONE_PLAIN},  // no strip on other models
      {kRover, 2046, 572, ZONE_CORNER},
      {kRover, 2046, 572, ZONE_PLAIN, 0x0F, 0},
      // The RoverHeron's strip below 2 x OuterXMin (400) and its bands.
      {kRover, 400, 100, ZONE_PLAIN},
      {kRover, 399, 0, ZONE_HOT1},
      {kRover, 399, 452, ZONE_HOT1},
      {kRover, 399, 453, ZONE_HOT2},
      {kRover, 0, 777, ZONE_HOT2},
      {kRover, 0, 778, ZONE_HOT3},
      {kRover, 0, 1102, ZONE_HOT3},
      {kRover, 0, 1103, ZONE_HOT4},
      {kRover, 0, 1535, ZONE_HOT4},
      {kRover, 100, 100, ZONE_STRIP, 0x0E},
      {kRover, 100, 600, ZONE_STRIP, 0x0D},
      {kRover, 100, 100, ZONE_HOT1, 0x0D},
      {kRover, 100, 900, ZONE_STRIP, 0x0B},
      {kRover, 100, 1300, ZONE_STRIP, 0x07},
      {kRover, 100, 1300, ZONE_STRIP, 0x00},
      // Bounds a kernel hook set: the strip follows OuterXMin ...
      {kRover, 499, 100, ZONE_HOT1, 0x0F, 2, 250},
      {kRover, 500, 100, ZONE_PLAIN, 0x0F, 2, 250},
      // ... and below 7 x OuterXMax / 4, in integers, the whole strip is bare.
      {kRover, 350, 100, ZONE_HOT1, 0x0F, 2, 0, 201},
      {kRover, 351, 100, ZONE_STRIP, 0x0F, 2, 0, 201},
  };
  for (const ZoneCase &c : cases) {
    auto pad = std::make_unique<PadContext>();
    DeviceSettings settings{};
    settings.CornerTapButton = c.CornerTapButton;
    pad->Model = c.Model;
    pad->HotZoneMask = c.Mask;
    pad->OuterXMin = c.OuterXMin ? c.OuterXMin : (c.Model == kRover ? 200 : 0);
    pad->OuterXMax = c.OuterXMax;
    pad->X = USHORT(c.X);
    pad->Y = USHORT(c.Y);
    EXPECT_EQ(ClassifyTouch(pad.get(), &settings), c.Expected)
        << "model " << int(c.Model) << " at (" << c.X << ", " << c.Y << ") mask " << int(c.Mask);
  }
}

TEST(TouchMovedTest, CityBlockDistanceAboveTwoHundredTwenty) {
  struct Case {
    int X, Y;
    bool Moved;
  };
  const Case cases[] = {{1244, 768, false}, {1245, 768, true}, {804, 768, false}, {803, 768, true},
                        {1134, 878, false}, {1134, 879, true}, {914, 657, true},  {1024, 548, false}};
  auto pad = std::make_unique<PadContext>();
  pad->TouchX = 1024;
  pad->TouchY = 768;
  for (const Case &c : cases) {
    pad->X = USHORT(c.X);
    pad->Y = USHORT(c.Y);
    EXPECT_EQ(TouchMoved(pad.get()) != FALSE, c.Moved) << "(" << c.X << ", " << c.Y << ")";
  }
}

// ---- Tap feedback to the tap-speed dialog ---------------------------------------------------

class TapFeedbackTest : public TapEngineTest {
 protected:
  void SetUp() override {
    TapEngineTest::SetUp();
    pad_ = Pad();
    dialog_ = std::make_unique<ControlClient>(UserProcess("S-1-5-21-1001"), true);
    ASSERT_TRUE(dialog_->Opened());
  }
  // The handle goes while the machine still stands.
  void TearDown() override {
    dialog_.reset();
    TapEngineTest::TearDown();
  }
  std::unique_ptr<ControlClient::Call> Hold(USHORT mode) {
    auto call = dialog_->Start(IOCTL_PAD_TAP_FEEDBACK, BytesOf(TapFeedbackRequest{0, mode, kWindow, kMessage}), 18);
    EXPECT_FALSE(call->Done());
    return call;
  }
  static ULONG ValueOf(const ControlClient::Call &call) { return RecordOf<TapFeedbackReply>(call.Out).Value; }

  // The engine as the pipeline runs it, at the level padport hands a packet over.
  std::string PlayAt(KIRQL level, const Script &script) {
    KIRQL old;
    KeRaiseIrql(level, &old);
    std::string trace = Play(pad_, script);
    KeLowerIrql(old);
    return trace;
  }

  PadContext *pad_ = nullptr;
  std::unique_ptr<ControlClient> dialog_;
};

class TouchFeedbackTest : public TapFeedbackTest, public ::testing::WithParamInterface<KIRQL> {};

// Each touch-down reports 1, from any level; a light touch is none; and
// while touches are counted every tap ends as a single click of one packet,
// even a double tap.
TEST_P(TouchFeedbackTest, TouchDownsAreReportedAndTapsStaySingle) {
  KIRQL level = GetParam();
  auto touch = Hold(TAPFB_TOUCH);
  EXPECT_EQ(PlayAt(level, {{3, At(1024, 768, 23)}, {3, kUp}}), Canonical(".....0*6"));
  EXPECT_FALSE(touch->Done());

  KIRQL old;
  KeRaiseIrql(level, &old);
  Play(pad_, {{1, At(1024, 768, 24)}});
  EXPECT_EQ(touch->Done(), level <= DISPATCH_LEVEL);  // above, its DPC completes it
  KeLowerIrql(old);
  ASSERT_TRUE(touch->Done());
  EXPECT_EQ(touch->Status(), STATUS_SUCCESS);
  ASSERT_EQ(touch->Returned(), 18u);
  auto reply = RecordOf<TapFeedbackReply>(touch->Out);
  EXPECT_EQ(reply.Slot, 0);
  EXPECT_EQ(reply.Window, kWindow);
  EXPECT_EQ(reply.Message, kMessage);
  EXPECT_EQ(reply.Value, 1u);
  EXPECT_EQ(reply.SecondValue, 0u);
  EXPECT_EQ(Control()->TapFeedbackDpcGate, 0);

  // The rest of that tap: down at 7 for one packet.
  EXPECT_EQ(PlayAt(level, {{2, kDown}, {12, kUp}}), Canonical(".....0*7 T....0 .....0*6"));
  auto next = Hold(TAPFB_TOUCH);
  EXPECT_EQ(PlayAt(level, {{3, kDown}, {6, kUp}, {3, kDown}, {12, kUp}}),
            Canonical(".....0*8 T....0 .....0*8 T....0 .....0*6"));
  EXPECT_TRUE(next->Done());
  EXPECT_EQ(ValueOf(*next), 1u);
}

INSTANTIATE_TEST_SUITE_P(Levels, TouchFeedbackTest, ::testing::Values(KIRQL(PASSIVE_LEVEL), KIRQL(DISPATCH_LEVEL), KIRQL(5)),
                         [](const auto &info) { return "Irql" + std::to_string(int(info.param)); });

struct TapTimeCase {
  const char *Name;
  Script Packets;
  ULONG Value;  // 0: no reply
};

void PrintTo(const TapTimeCase &c, std::ostream *os) { *os << c.Name; }

class TapTimeTest : public TapFeedbackTest, public ::testing::WithParamInterface<TapTimeCase> {};

// A touch of n packets is a tap length of n - 1, reported as 6 below 4,
// else the length + 2, at most 50; only plain taps are reported.
TEST_P(TapTimeTest, ReportsTheLengthOfAPlainTap) {
  const TapTimeCase &c = GetParam();
  auto tapTime = Hold(TAPFB_TAP_TIME);
  Play(pad_, c.Packets);
  if (c.Value == 0) {
    EXPECT_FALSE(tapTime->Done());
    return;
  }
  ASSERT_TRUE(tapTime->Done());
  EXPECT_EQ(ValueOf(*tapTime), c.Value);
  EXPECT_EQ(pad_->TapState, TAP_IDLE);
}

INSTANTIATE_TEST_SUITE_P(
    Taps, TapTimeTest,
    ::testing::Values(TapTimeCase{"OnePacket", {{1, kDown}, {20, kUp}}, 6},
                      TapTimeCase{"FourPackets", {{4, kDown}, {20, kUp}}, 6},
                      TapTimeCase{"FivePackets", {{5, kDown}, {20, kUp}}, 6},
                      TapTimeCase{"SixPackets", {{6, kDown}, {20, kUp}}, 7},
                      TapTimeCase{"FortyNinePackets", {{49, kDown}, {20, kUp}}, 50},
                      TapTimeCase{"FiftyPackets", {{50, kDown}, {20, kUp}}, 50},
                      TapTimeCase{"DoubleTapReportsTheFirstTouch",
                                  {{6, kDown}, {6, kUp}, {3, kDown}, {12, kUp}}, 7},
                      TapTimeCase{"CornerTapIsNotReported", {{6, At(2000, 100)}, {20, kUp}}, 0},
                      TapTimeCase{"TouchBelow24IsNotReported", {{3, At(1024, 768, 23)}, {20, kUp}}, 0}),
    [](const auto &info) { return std::string(info.param.Name); });

// Above DISPATCH_LEVEL the reply waits for the DPC; a second one before it
// has run is dropped, and the first one's value is the one delivered.
TEST_F(TapFeedbackTest, SecondFeedbackWhileTheDpcIsQueuedIsDropped) {
  auto tapTime = Hold(TAPFB_TAP_TIME);
  ntsim::HoldDpcs(true);
  const Script taps = {{3, kDown}, {20, kUp}, {6, kDown}, {20, kUp}};
  EXPECT_EQ(PlayAt(5, taps), Canonical(".....0*8 T....0*12 .....0*14 T....0*12 .....0*3"));
  EXPECT_FALSE(tapTime->Done());
  EXPECT_EQ(Control()->TapFeedbackDpcGate, 1);
  EXPECT_EQ(ntsim::QueuedDpcs(), 1u);
  ntsim::HoldDpcs(false);
  ASSERT_TRUE(tapTime->Done());
  EXPECT_EQ(ValueOf(*tapTime), 6u);
  EXPECT_EQ(Control()->TapFeedbackDpcGate, 0);
}

class UnaddressedFeedbackTest : public TapFeedbackTest, public ::testing::WithParamInterface<USHORT> {};

// A request without a message is held but never answered, and taps stay
// as they are.
TEST_P(UnaddressedFeedbackTest, IsNotServed) {
  auto call = dialog_->Start(IOCTL_PAD_TAP_FEEDBACK, BytesOf(TapFeedbackRequest{0, GetParam(), kWindow, 0}), 18);
  EXPECT_EQ(Play(pad_, {{3, kDown}, {6, kUp}, {3, kDown}, {12, kUp}, {3, kDown}, {22, kUp}}),
            Canonical(".....0*8 T....0*5 .....0 T....0 .....0*17 T....0*12 .....0*5"));
  EXPECT_FALSE(call->Done());
}

INSTANTIATE_TEST_SUITE_P(Modes, UnaddressedFeedbackTest, ::testing::Values(USHORT(TAPFB_TOUCH), USHORT(TAPFB_TAP_TIME)),
                         [](const auto &info) { return info.param == TAPFB_TOUCH ? "Touch" : "TapTime"; });

// Once the dialog that counted touches has closed its handle, a double tap
// is a double tap again.
TEST_F(TapFeedbackTest, DoubleTapsComeBackWhenTheDialogCloses) {
  auto touch = Hold(TAPFB_TOUCH);
  const Script doubleTap = {{3, kDown}, {6, kUp}, {3, kDown}, {12, kUp}};
  EXPECT_EQ(Play(pad_, doubleTap), Canonical(".....0*8 T....0 .....0*8 T....0 .....0*6"));
  ASSERT_TRUE(touch->Done());
  dialog_->Close();
  EXPECT_EQ(Play(pad_, doubleTap), Canonical(".....0*8 T....0*5 .....0 T....0 .....0*9"));
}

// ---- Through padport and the pipeline ------------------------------------------------------

// The records padport passed up that carry a button change: (packet, flags).
using Clicks = std::vector<std::pair<size_t, USHORT>>;
Clicks ClicksOf(const std::vector<padport::PacketResult> &results) {
  Clicks out;
  for (size_t i = 0; i < results.size(); ++i)
    if (results[i].Returned == 1 && results[i].Record.ButtonFlags != 0)
      out.push_back({i, results[i].Record.ButtonFlags});
  return out;
}

constexpr USHORT kDownFlag = MOUSE_LEFT_BUTTON_DOWN;
constexpr USHORT kUpFlag = MOUSE_LEFT_BUTTON_UP;

class EndToEndTest : public TapFeedbackTest, public ::testing::WithParamInterface<KIRQL> {
 protected:
  void SetUp() override {
    TapFeedbackTest::SetUp();
    device_ = Stack()->Port->Devices.back().get();
    pad_->Settings->MotionExtenders = 0;  // a drag ends where it lifts, whatever the edges
  }
  Clicks Send(const testsupport::TouchScript &script) {
    return ClicksOf(script.Feed(*Stack()->Port, device_, GetParam()));
  }
  padport::Device *device_ = nullptr;
};

TEST_P(EndToEndTest, TapsReachTheMouseClassAsLeftClicks) {
  testsupport::TouchScript tap, doubleTap, drag;
  tap.Tap(3).Idle(24);
  EXPECT_EQ(Send(tap), (Clicks{{8, kDownFlag}, {20, kUpFlag}}));
  doubleTap.DoubleTap(3, 6).Idle(24);
  EXPECT_EQ(Send(doubleTap), (Clicks{{8, kDownFlag}, {13, kUpFlag}, {14, kDownFlag}, {15, kUpFlag}}));
  // A tap, a second touch, and back at once: held from 8 to the lift at 21.
  drag.Tap(3).Idle(5).Down(50, 3).Lift().Down(50, 2).Move(8, 0, 6).Lift().Idle(24);
  EXPECT_EQ(Send(drag), (Clicks{{8, kDownFlag}, {21, kUpFlag}}));
}

// The drag sound keeps its own count: with it on, a locked drag lifted at
// 21 still lets go after its 1000 held packets.
TEST_P(EndToEndTest, DragLockRunsOutWithTheDragSoundOn) {
  pad_->Settings->MotionExtenders = 2;
  ASSERT_TRUE(pad_->Settings->SoundFlags & SOUND_FLAG_DRAG);
  testsupport::TouchScript drag;
  drag.Tap(3).Idle(5).Down(50, 3).Lift().Down(50, 2).Move(8, 0, 6).Lift().Idle(1010);
  EXPECT_EQ(Send(drag), (Clicks{{8, kDownFlag}, {1022, kUpFlag}}));
}

// The tap-speed dialog counts a touch; its tap is one click of one packet.
// Once its handle is closed, a double tap is a double tap again.
TEST_P(EndToEndTest, TapSpeedDialogAndAfter) {
  auto touch = Hold(TAPFB_TOUCH);
  testsupport::TouchScript tap, doubleTap;
  tap.Tap(3).Idle(24);
  EXPECT_EQ(Send(tap), (Clicks{{8, kDownFlag}, {9, kUpFlag}}));
  ASSERT_TRUE(touch->Done());
  EXPECT_EQ(ValueOf(*touch), 1u);
  touch.reset();
  dialog_->Close();
  doubleTap.DoubleTap(3, 6).Idle(24);
  EXPECT_EQ(Send(doubleTap), (Clicks{{8, kDownFlag}, {13, kUpFlag}, {14, kDownFlag}, {15, kUpFlag}}));
}

INSTANTIATE_TEST_SUITE_P(Levels, EndToEndTest, ::testing::Values(KIRQL(DISPATCH_LEVEL), KIRQL(5)),
                         [](const auto &info) { return "Irql" + std::to_string(int(info.param)); });

// ---- The touch script ------------------------------------------------------------------------

TEST(TouchScriptTest, BuildsPacketsAFingerMakes) {
  testsupport::TouchScript s;
  s.At(2040, 10).Ramp(10, 40, 4).Move(4, -4, 3).Lift().Button(2, true).Idle(1).Button(2, false).Wheel(-1).Idle(1);
  ASSERT_EQ(s.Size(), 10u);
  std::vector<int> z, x, y;
  for (const auto &p : s.Packets()) {
    z.push_back(p.Z);
    x.push_back(p.X);
    y.push_back(p.Y);
  }
  EXPECT_EQ(z, (std::vector<int>{10, 20, 30, 40, 40, 40, 40, 0, 0, 0}));
  EXPECT_EQ(x, (std::vector<int>{2040, 2040, 2040, 2040, 2044, 2047, 2047, 2047, 2047, 2047}));
  EXPECT_EQ(y, (std::vector<int>{10, 10, 10, 10, 6, 2, 0, 0, 0, 0}));
  EXPECT_EQ(s[8].Buttons[1], 1);
  EXPECT_EQ(s[9].Buttons[1], 0);
  EXPECT_EQ(s[9].Wheel, -1);
  EXPECT_EQ(s[8].Wheel, 0);

  testsupport::TouchScript d;
  d.DoubleTap(3, 6, 45);
  ASSERT_EQ(d.Size(), 13u);  // 3 down, 6 up, 3 down, 1 up: the engine's double tap
  for (size_t i = 0; i < d.Size(); ++i) EXPECT_EQ(d[i].Z, (i < 3 || (i >= 9 && i < 12)) ? 45 : 0) << i;
}

// A script's tap, through the engine, is the single tap of the table.
TEST_F(TapEngineTest, TouchScriptTapIsASingleTap) {
  PadContext *pad = Pad();
  testsupport::TouchScript s;
  s.At(1024, 768).Tap(3).Idle(21);
  Script script;
  for (const auto &p : s.Packets()) script.push_back({1, At(p.X, p.Y, p.Z)});
  EXPECT_EQ(Play(pad, script), Canonical(".....0*8 T....0*12 .....0*5"));
}

}  // namespace
