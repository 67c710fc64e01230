// The motion transforms of reported packets: rotation with its carried
// remainders, acceleration by table, sensitivity, axis locks, precision and
// the scripted double click.
#include <cmath>

#include "driver_fixture.h"

namespace {

using testsupport::DriverTest;

class TransformsTest : public DriverTest {
 public:
  void SetUp() override {
    DriverTest::SetUp();
    Arrive(0x0201, 0);  // a plain mouse on USB1
    mouse_ = ContextAt(SLOT_USB1);
    // Neutral: no rotation, no acceleration, sensitivity 100.
    mouse_->Settings->Rotation = 0;
    mouse_->Settings->PointerSensitivity = 100;
    mouse_->Acceleration = nullptr;
  }
  std::pair<int, int> Step(int dx, int dy) {
    mouse_->DeltaX = SHORT(dx);
    mouse_->DeltaY = SHORT(dy);
    MotionTransforms(mouse_, mouse_->Settings);
    return {mouse_->DeltaX, mouse_->DeltaY};
  }
  PadContext *mouse_ = nullptr;
};

TEST(SineTest, QuadrantsAndWrap) {
  const std::pair<LONG, LONG> sines[] = {{0, 0},        {1, 1745},     {30, 50000},  {90, 100000},
                                         {91, 99985},   {180, 0},      {210, -50000}, {270, -100000},
                                         {359, -1745},  {360, 0},      {390, 50000}, {-5, 0}};
  for (auto [deg, value] : sines) EXPECT_EQ(SineDeg(deg), value) << deg;
  EXPECT_EQ(CosineDeg(0), 100000);
  EXPECT_EQ(CosineDeg(90), 0);
  EXPECT_EQ(CosineDeg(180), -100000);
  // Every entry is the rounded sine.
  for (LONG a = 0; a <= 90; ++a)
    EXPECT_EQ(SineDeg(a), std::lround(100000.0 * std::sin(a * M_PI / 180.0))) << a;
}

TEST_F(TransformsTest, RotationByQuarterTurns) {
  const std::tuple<USHORT, int, int> cases[] = {
      {0, 10, 0}, {90, 0, -10}, {180, -10, 0}, {270, 0, 10}, {360, 10, 0}};
  for (auto [rotation, x, y] : cases) {
    mouse_->Settings->Rotation = rotation;
    mouse_->RotRemX = mouse_->RotRemY = 0;
    EXPECT_EQ(Step(10, 0), (std::pair<int, int>{x, y})) << rotation;
  }
}

// Over a long stroke the carried remainders keep the rotated total to
// within one count, however small each step.
TEST_F(TransformsTest, RotationCarriesRemaindersOverAStroke) {
  for (USHORT rotation : {30, 45, 137, 301}) {
    mouse_->Settings->Rotation = rotation;
    mouse_->RotRemX = mouse_->RotRemY = 0;
    long sx = 0, sy = 0;
    for (int i = 0; i < 500; ++i) {
      auto [x, y] = Step(1, 2);
      sx += x;
      sy += y;
    }
    double a = rotation * M_PI / 180.0;
    double ex = 500 * (1 * std::cos(a) + 2 * std::sin(a));
    double ey = 500 * (2 * std::cos(a) - 1 * std::sin(a));
    EXPECT_NEAR(sx, ex, 1.0) << rotation;
    EXPECT_NEAR(sy, ey, 1.0) << rotation;
  }
  // Rotation 30 of (+1, 0): nothing until the remainder passes a whole count.
  mouse_->Settings->Rotation = 30;
  mouse_->RotRemX = mouse_->RotRemY = 0;
  EXPECT_EQ(Step(1, 0).first, 0);
  EXPECT_EQ(mouse_->RotRemX, 86603);
  EXPECT_EQ(Step(1, 0).first, 1);
}

TEST_F(TransformsTest, AccelerationByTable) {
  struct Case {
    ULONG Type;
    int In, Out;
  };
  const Case cases[] = {
      {3, 1, 1},   {3, 3, 3},   {3, 4, 5},   {3, -4, -5},  {3, 58, 275},  {3, 100, 475},
      {1, 9, 11},  {1, 57, 156}, {2, 59, 221}, {4, 53, 291}, {5, 58, 391},  {6, 59, 472},
      {6, 2, 2},   {0, 100, 100},
  };
  for (const Case &c : cases) {
    mouse_->Acceleration = AccelerationTableOf(c.Type);
    EXPECT_EQ(Step(c.In, 0).first, c.Out) << "type " << c.Type << " delta " << c.In;
    EXPECT_EQ(Step(0, c.In).second, c.Out) << "type " << c.Type << " delta " << c.In;
  }
  // Each axis by its own magnitude.
  mouse_->Acceleration = AccelerationTableOf(3);
  EXPECT_EQ(Step(4, 58), (std::pair<int, int>{5, 275}));
}

TEST_F(TransformsTest, SensitivityWithCarriedRemainders) {
  auto run = [this](USHORT percent, int delta, int packets) {
    mouse_->Settings->PointerSensitivity = percent;
    mouse_->SensRemX = 0;
    std::vector<int> out;
    for (int i = 0; i < packets; ++i) out.push_back(Step(delta, 0).first);
    return out;
  };
  EXPECT_EQ(run(50, 1, 4), (std::vector<int>{0, 1, 0, 1}));
  EXPECT_EQ(run(25, 1, 4), (std::vector<int>{0, 0, 0, 1}));
  EXPECT_EQ(run(200, 1, 3), (std::vector<int>{1, 1, 1}));  // one count is never made larger
  EXPECT_EQ(run(200, 2, 2), (std::vector<int>{4, 4}));
  EXPECT_EQ(run(350, -3, 2), (std::vector<int>{-10, -11}));
  EXPECT_EQ(run(100, 7, 2), (std::vector<int>{7, 7}));
  // A zero delta leaves its remainder alone.
  mouse_->Settings->PointerSensitivity = 50;
  mouse_->SensRemX = 0;
  Step(1, 0);
  Step(0, 0);
  EXPECT_EQ(Step(1, 0).first, 1);
}

TEST_F(TransformsTest, ModesOfTheShortcutActions) {
  mouse_->AxisLock = AXISLOCK_X_ONLY;
  EXPECT_EQ(Step(5, 7), (std::pair<int, int>{5, 0}));
  mouse_->AxisLock = AXISLOCK_Y_ONLY;
  EXPECT_EQ(Step(5, 7), (std::pair<int, int>{0, 7}));
  mouse_->AxisLock = AXISLOCK_NONE;

  // Precision: a tenth, with the remainder carried; no acceleration.
  mouse_->Precision = 1;
  mouse_->Acceleration = AccelerationTableOf(6);
  mouse_->SensRemX = 0;
  EXPECT_EQ(Step(7, 0).first, 0);
  EXPECT_EQ(mouse_->SensRemX, 70);
  EXPECT_EQ(Step(7, 0).first, 1);
  EXPECT_EQ(mouse_->SensRemX, 40);
  mouse_->Precision = 0;

  mouse_->DragLockToggle = 1;
  mouse_->Buttons = 0;
  Step(0, 0);
  EXPECT_EQ(mouse_->Buttons, 0x20);
}

TEST_F(TransformsTest, ScriptedDoubleClickReplacesTheButtons) {
  mouse_->DoubleClickStep = 1;
  std::vector<int> buttons;
  for (int i = 0; i < 6; ++i) {
    mouse_->Buttons = 0x10;  // whatever the packet held
    Step(0, 0);
    buttons.push_back(mouse_->Buttons);
  }
  EXPECT_EQ(buttons, (std::vector<int>{0, 0x20, 0, 0x20, 0, 0x10}));
  EXPECT_EQ(mouse_->DoubleClickStep, 0);
}

// Any user can write a sensitivity of 65535: the result saturates, never flips sign.
TEST_F(TransformsTest, OutOfRangeResultsSaturate) {
  mouse_->Settings->PointerSensitivity = 65535;
  EXPECT_EQ(Step(2000, -2000), (std::pair<int, int>{32767, -32767}));
  mouse_->Settings->PointerSensitivity = 100;
  mouse_->Acceleration = AccelerationTableOf(6);
  EXPECT_EQ(Step(20000, 0).first, 32767);
}

TEST_F(TransformsTest, AbsentDeviceIsLeftAlone) {
  Suspend(Stack()->Port->Devices[0].get());
  mouse_->Settings->Rotation = 90;
  EXPECT_EQ(MotionTransforms(mouse_, mouse_->Settings), 0u);
  mouse_->DeltaX = 10;
  MotionTransforms(mouse_, mouse_->Settings);
  EXPECT_EQ(mouse_->DeltaX, 10);
}

}  // namespace
