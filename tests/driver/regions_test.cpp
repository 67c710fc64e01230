// Tests of the driver part in regions.cpp.
#include "driver_fixture.h"
