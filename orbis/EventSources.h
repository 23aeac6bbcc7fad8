#pragma once
// Orbis's event sources: file descriptors whose readiness Orbis serves on the user-interface
// thread (device arrivals and removals, volume changes). The Facet loop polls them beside its
// own descriptors and calls dispatchEventSource for each ready one; tests pump them directly.

#include <functional>
#include <string>
#include <vector>

namespace Kelo::Orbis {

struct tEventSource {
  int id;
  int fd;
  std::string name;
  std::function<void()> onReady; // runs on the user-interface thread when fd is readable
};

// Registers a source and returns its id (never 0). User-interface thread only.
int addEventSource(int fd, std::string name, std::function<void()> onReady);
// Removes a source; unknown ids are ignored. Safe to call from a source's own callback.
void removeEventSource(int id);

// The sources now registered (a copy).
std::vector<tEventSource> eventSources();
// Grows whenever a source is added or removed, so a loop knows when to rebuild its poll set.
unsigned eventSourcesVersion();

// Calls the callback of the source with this id, if it is still registered.
void dispatchEventSource(int id);

// Waits up to timeoutMs (0: do not wait) for any source to become readable and dispatches every
// ready one; returns how many were dispatched. For tests and programs without a Facet loop.
int pumpEventSources(int timeoutMs);

} // namespace Kelo::Orbis
