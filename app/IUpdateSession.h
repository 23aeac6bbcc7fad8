#pragma once
// What the window needs of an update session: start it, take its events on each tick, answer
// its question, ask it to stop. The real one runs on a worker (UpdateSession.h); the wizard's
// tests script one.

#include "app/UpdateSessionEvent.h"

#include <vector>

namespace Kelo {

class IUpdateSession {
public:
  // Where the road starts.
  enum class eStart {
    eSwitch, // the unit found by the last scan: detach it (or use it as it is in update mode)
    eReopen, // after a failed switch: look for it in update mode first (power-cycled by hand),
             // else scan and switch
    eRescan, // after a failed update: scan for it by serial number, then switch
  };

  virtual ~IUpdateSession() = default;
  // False while one runs.
  virtual bool start(eStart how) = 0;
  // True from start until eEnded has been reported.
  virtual bool running() const = 0;
  // The events since the last call, oldest first.
  virtual std::vector<tUpdateSessionEvent> takeEvents() = 0;
  // The answer to eQuestion: true waits longer.
  virtual void answer(bool waitLonger) = 0;
  // Returns at once; eEnded follows.
  virtual void requestStop() = 0;
};

} // namespace Kelo
