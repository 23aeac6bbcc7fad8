#pragma once
// The Vantor family's USB identity as the application sees it: the numbers are the driver's (one
// definition for the catalogue, the driver and the simulated controller), handed on here so that
// the application reaches the driver only through Bridge2.

#include "driver/VendorIds.h"

namespace Kelo::Bridge2 {

using Driver::dfuModeProductId;
using Driver::kFamilyBaseProductId;
using Driver::kVendorId;
using Driver::modelKeys;
using Driver::runTimeProductId;

} // namespace Kelo::Bridge2
