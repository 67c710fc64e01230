// The calibration's fit of a finger's path: the rotation each direction
// gives, and the moves the path keeps or drops.
#include <gmock/gmock.h>

#include <memory>

#include "rotation.h"

namespace {

constexpr POINT kCentre{400, 300};

// A path of `moves` equal steps, each measured from the re-centred pointer.
std::unique_ptr<CalibrationPath> Path(int dx, int dy, int moves) {
  auto path = std::make_unique<CalibrationPath>();
  path->reference = kCentre;
  AddSample(*path, kCentre.x, kCentre.y);
  for (int i = 0; i < moves; ++i) AddSample(*path, kCentre.x + dx, kCentre.y + dy);
  return path;
}

TEST(RotationTest, EachDirectionOfThePathGivesItsRotation) {
  struct Case {
    const char *path;
    int dx, dy, moves;
    WORD rotation;
  };
  const Case cases[] = {
      {"straight up", 0, -8, 20, 0},
      {"straight down", 0, 8, 20, 180},
      {"to the right", 8, 0, 20, 90},
      {"to the left", -8, 0, 20, 270},
      {"45 degrees up and right", 6, -6, 20, 50},
      {"45 degrees up and left", -6, -6, 20, 310},
      {"20 up for 1 right", 1, -20, 20, 10},
      {"20 up for 1 left", -1, -20, 20, 360},
      {"one sample", 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(FitRotation(*Path(c.dx, c.dy, c.moves)), c.rotation) << c.path;
  }
}

TEST(RotationTest, AMoveSteeperOrFlatterThanTheSecondSampleClimbsButIsNotKept) {
  CalibrationPath path;
  path.reference = kCentre;
  EXPECT_EQ(AddSample(path, 10, 20), 1);  // the first sample is the point itself
  EXPECT_EQ(path.sampleX[0], 10);
  EXPECT_EQ(path.sampleY[0], 20);
  // The second sets the steepness: 10 up for 1 across.
  EXPECT_EQ(AddSample(path, kCentre.x + 1, kCentre.y - 10), 10);
  EXPECT_EQ(path.firstRatio, 10);
  EXPECT_EQ(AddSample(path, kCentre.x + 1, kCentre.y - 12), 12);  // steepness 12: dropped
  EXPECT_EQ(AddSample(path, kCentre.x + 1, kCentre.y - 8), 8);    // 8: dropped
  EXPECT_EQ(AddSample(path, kCentre.x + 1, kCentre.y - 11), 11);  // 11: kept
  ASSERT_EQ(path.sampleCount, 3);
  EXPECT_EQ(path.sampleX[2], 12);
  EXPECT_EQ(path.sampleY[2], -1);
}

TEST(RotationTest, AFullPathKeepsItsSamplesAndTheBallStillClimbs) {
  auto path = Path(0, -3, CalibrationPath::MAX_SAMPLES + 50);
  EXPECT_EQ(path->sampleCount, CalibrationPath::MAX_SAMPLES);
  EXPECT_EQ(AddSample(*path, kCentre.x, kCentre.y - 3), 3);
  EXPECT_EQ(path->sampleY[CalibrationPath::MAX_SAMPLES - 1],
            kCentre.y - 3 * (CalibrationPath::MAX_SAMPLES - 1));
  EXPECT_EQ(FitRotation(*path), 0);
}

}  // namespace
