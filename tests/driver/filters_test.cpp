// Tests of the driver part in filters.cpp.
#include "driver_fixture.h"
