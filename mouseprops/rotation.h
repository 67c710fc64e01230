// The rotation calibration's measurement: the pointer path the user draws
// by moving a finger straight "up", and the pad's rotation fitted to it.
// The Options page runs the calibration and owns one path.
#pragma once

#include <windows.h>

struct CalibrationPath {
  static constexpr int MAX_SAMPLES = 1000;
  POINT reference{0, 0};  // where the pointer was after the last re-centring
  int sampleCount = 0;
  int firstRatio = 0;  // steepness of the second sample, truncated
  int sampleX[MAX_SAMPLES] = {};
  int sampleY[MAX_SAMPLES] = {};
};

// Adds the move from the reference to (x, y) to the path, unless its
// steepness strays from the second sample's; the first sample is the point
// itself. The movement the ball climbs by.
int AddSample(CalibrationPath &path, int x, int y);
// The rotation in degrees (0 to 360, steps of 10) that turns the path
// straight up.
WORD FitRotation(const CalibrationPath &path);
