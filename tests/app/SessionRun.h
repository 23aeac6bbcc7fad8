#pragma once
// Runs a started update session to its end for a test: each event goes to `onEvent` as it comes
// (where a test answers the question or asks for a stop), and the events come back in order.

#include "app/UpdateSession.h"

#include <chrono>
#include <functional>
#include <vector>

namespace Kelo::TestSupport {

inline std::vector<tUpdateSessionEvent>
runSessionToEnd(UpdateSession& session, const std::function<void(const tUpdateSessionEvent&)>& onEvent = {})
{
  std::vector<tUpdateSessionEvent> events;
  // Virtual time: the worker's waits take no real time; this bounds a session gone wrong.
  for (int i = 0; i < 20000 && (events.empty() || events.back().kind != tUpdateSessionEvent::eEnded); ++i) {
    session.waitForEvent(std::chrono::milliseconds(5));
    for (auto& event : session.takeEvents()) {
      if (onEvent)
        onEvent(event);
      events.push_back(std::move(event));
    }
  }
  session.join();
  return events;
}

} // namespace Kelo::TestSupport
