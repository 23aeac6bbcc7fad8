#pragma once
// A unit whose download was cut off (Ctrl-C, a lost cable, a power cut) has no firmware to run:
// it stays in update mode and, once reset, reports dfuERROR. It refuses a new download in that
// state until its status is cleared.

#include "bridge2/DFUDevice.h"

namespace Kelo::Flash {

// DFU 1.1 §6.1.3: DFU_CLRSTATUS when the open update-mode unit reports dfuERROR. True when the
// unit is ready for a download (it was not in dfuERROR, or it now reports dfuIDLE).
bool clearErrorState(Bridge2::DFUDevice& device);

} // namespace Kelo::Flash
