/*
 * Collects a drawn pointer stroke and turns it into a rotation in tens of degrees. AddSample takes
 * each move relative to path.reference, which the caller keeps current, and chains it onto the
 * last stored point; a sampleCount of zero starts a new path. FitRotation then lays a
 * least-squares line through the points and uses the two ends to tell which way along it the
 * stroke ran.
 */
#include "rotation.h"

#include <cmath>
#include <cstdint>

int AddSample(CalibrationPath &path, int x, int y) {
  if (path.sampleCount <= 0) {
    path.sampleX[0] = x;
    path.sampleY[0] = y;
    path.sampleCount = 1;
    return 1;
  }
  double dx = x - path.reference.x, dy = y - path.reference.y;
  double r;
  if (std::fabs(dx) < std::fabs(dy))
    r = dx != 0 ? dy / dx : dy;
  else
    r = dy != 0 ? dx / dy : dx;
  r = std::fabs(r);
  if (path.sampleCount == 1) path.firstRatio = int(r);
  // A full path keeps its samples; the ball still climbs.
  int n = path.sampleCount;
  // With a first ratio of 4, a move of (1, 5) is kept and one of (1, 6) is not.
  if (std::fabs(path.firstRatio - r) < 2.0 && n < CalibrationPath::MAX_SAMPLES) {
    path.sampleX[n] = int(path.sampleX[n - 1] + dx);
    path.sampleY[n] = int(path.sampleY[n - 1] + dy);
    path.sampleCount = n + 1;
  }
  return int(std::fmax(std::fabs(dx), std::fabs(dy)));
}

namespace {

// Products in 32 bits, wrapping as the pad's own arithmetic does.
double Product(int a, int b) { return double(int32_t(uint32_t(a) * uint32_t(b))); }

}  // namespace

WORD FitRotation(const CalibrationPath &path) {
  int n = path.sampleCount;
  if (n <= 0) return 0;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int i = 0; i < n; ++i) {
    sx += path.sampleX[i];
    sy += path.sampleY[i];
    sxx += Product(path.sampleX[i], path.sampleX[i]);
    sxy += Product(path.sampleX[i], path.sampleY[i]);
  }
  double num = n * sxy - sy * sx;
  double den = n * sxx - sx * sx;
  // The factor is the driver's, slightly off 180/pi.
  int t = int(std::atan2(num, den) * 57.17);
  // Rounds to tens: 44 gives 40, 45 gives 50. For the points (0, 0) and (10, 10), t is 44 and the
  // result 130.
  int a10 = 10 * (t / 10) + (t % 10 >= 5 ? 10 : 0);
  int dX = path.sampleX[n - 1] - path.sampleX[0];
  int dY = path.sampleY[n - 1] - path.sampleY[0];
  if (dX == 0) return dY <= 0 ? 0 : 180;
  return WORD(dX > 0 ? a10 + 90 : a10 + 270);
}
