#pragma once
// What an update session reports, in the order it happens: the switch into update mode, the
// transfer's progress, the unit's check of the image, the worker's result after its hold, every
// look for the unit while it restarts, a question when it takes long, and the outcome.

#include "bridge2/DownloadFailure.h"
#include "bridge2/USBDeviceInfo.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace Kelo {

struct tUpdateSessionEvent {
  enum eKind {
    eSwitching,     // the unit is asked to switch into update mode and looked for there
    eInUpdateMode,  // found there: `transferSize`
    eProgress,      // `sent` of `total` bytes, `seconds` after the first block was sent; the last
                    // one, with sent == total, when the last block was acknowledged
    eFinishing,     // the image was sent whole; the unit checks it and restarts within `bound`
    eSent,          // the unit accepted the image: `sent` bytes in the data phase's `seconds`
    eTransferEnded, // the transfer's `code` (1, or the failure's), after the hold; `failure`;
                    // `sent` bytes in the data phase's `seconds` (0 when it did not end)
    eLooking,       // look `count` (from 1) found no unit: it is still restarting
    eQuestion,      // the unit has been away long: answer with UpdateSession::answer
    eBack,          // the unit is back: `unit` with release `release`
    eEnded,         // `outcome`; nothing follows
  };

  enum eOutcome {
    eUpdated,        // back with the updater's release
    eOtherRelease,   // back with another release, or as another product
    eNotBack,        // not back, and the user stopped waiting (or the wait after a failure ran out)
    eNoUpdateMode,   // the switch into update mode failed (`zeroTransferSize` says how)
    eTransferFailed, // the transfer failed and the unit did not come back updated
    eStopped,        // a stop request ended the session (`stoppedIn` says where)
    eInUse,          // another session of ours updates this unit; nothing was done
  };

  // Where a stop request ended the session, so a front end can say what became of the unit.
  enum ePhase {
    eBeforeTransfer, // nothing written; the unit was sent back to its firmware
    eDuringTransfer, // part of the image sent: the unit needs the update run again
    eAfterTransfer,  // the image was sent whole: the unit restarts with it
  };

  // The transfer rate, everywhere it is shown, is bytes over the data phase: from the first block
  // sent to the last block acknowledged. The switch before it and the unit's check after it are
  // left out, so the figure says how fast the image went over the cable.
  eKind kind = eSwitching;
  uint64_t sent = 0;
  uint64_t total = 0;
  double seconds = 0;
  std::chrono::milliseconds bound{0};
  uint16_t transferSize = 0;
  int32_t code = 0;
  Bridge2::tDownloadFailure failure{};
  int count = 0;
  Bridge2::USBDeviceInfo unit{};
  std::string release{};
  eOutcome outcome = eUpdated;
  bool zeroTransferSize = false;
  bool otherProduct = false;
  ePhase stoppedIn = eBeforeTransfer;
  bool leftInUpdateMode = false; // stopped during the switch, and the unit could not be sent back
  bool unitPresent = false;      // at eEnded: the last look found the unit, so it can be updated again
};

} // namespace Kelo
