#pragma once
// Where and how a download ended without success, so that a failure can be reported with more
// than a code: the step, the block, the driver's error and the unit's own status and state.

#include "driver/Dfu.h"

#include <cstdint>
#include <string>

namespace Kelo::Bridge2 {

struct tDownloadFailure {
  enum eStep : int {
    eNone = 0,      // no failure, or the download was stopped on request
    eStart,         // refused before the first block (no image, not in DFU mode, transfer size)
    eSendBlock,     // DNLOAD of a data block
    eAwaitBlock,    // GETSTATUS while the unit writes a block
    eEndOfImage,    // the empty DNLOAD that ends the image, and its status
    eManifestation, // the wait for the unit to take the image and restart
  };
  eStep step = eNone;
  uint32_t block = 0;       // the data block concerned (from 0, counted past 16-bit wraps)
  uint32_t blocks = 0;      // the image's data blocks
  uint32_t driverError = 0; // the driver's code of the request that failed; 0 when it succeeded
  bool busyTooLong = false; // the unit stayed busy past the bound its announced time gives
  bool statusKnown = false; // the unit answered a status request during this download
  Driver::Dfu::eStatus status = Driver::Dfu::eStatus::eOk; // its last answer
  Driver::Dfu::eState state = Driver::Dfu::eState::eDfuIdle;
};

// One line for people: "at block 500 of 93638 (waiting for the unit to write it): the unit
// reported errVERIFY in dfuERROR", "... the request was not answered (driver error 258)". Empty
// for eNone.
std::string describeDownloadFailure(const tDownloadFailure& failure);
// The step's name for machines ("send-block", "await-block", ...).
const char* downloadStepName(tDownloadFailure::eStep step);

} // namespace Kelo::Bridge2
