// Tests of the driver part in taps.cpp.
#include "driver_fixture.h"
