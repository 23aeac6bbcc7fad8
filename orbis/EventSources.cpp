/*
 * Keeps the process-wide list of event sources under one mutex. Each add or remove bumps a version
 * counter, so a loop can tell when its poll set is stale. Dispatch copies the callback under the
 * lock and runs it outside the lock.
 */
#include "orbis/EventSources.h"

#include <algorithm>
#include <mutex>

namespace Kelo::Orbis {

namespace {
std::mutex sourcesMutex;
std::vector<tEventSource> sources;
// Ids start at 1 and only grow, so 0 is never returned as an id.
int nextId = 1;
unsigned version = 0;
} // namespace

int addEventSource(int fd, std::string name, std::function<void()> onReady)
{
  std::lock_guard lock(sourcesMutex);
  const int id = nextId++;
  sources.push_back({id, fd, std::move(name), std::move(onReady)});
  // Bumped on each change so pollers compare versions instead of whole lists.
  ++version;
  return id;
}

void removeEventSource(int id)
{
  std::lock_guard lock(sourcesMutex);
  const auto found = std::find_if(sources.begin(), sources.end(), [id](const auto& s) { return s.id == id; });
  if (found != sources.end()) {
    sources.erase(found);
    // An unknown id leaves the version unchanged, so pollers do not rebuild.
    ++version;
  }
}

std::vector<tEventSource> eventSources()
{
  std::lock_guard lock(sourcesMutex);
  return sources;
}

unsigned eventSourcesVersion()
{
  std::lock_guard lock(sourcesMutex);
  return version;
}

void dispatchEventSource(int id)
{
  std::function<void()> callback;
  {
    std::lock_guard lock(sourcesMutex);
    const auto found = std::find_if(sources.begin(), sources.end(), [id](const auto& s) { return s.id == id; });
    if (found == sources.end())
      return;
    // Copied so the callback stays alive even if it removes its own source while running.
    callback = found->onReady;
  }
  // Called without the lock, so the callback may add or remove sources.
  if (callback)
    callback();
}

} // namespace Kelo::Orbis
