/*
 * Keeps a process-wide, mutex-guarded vector of (handle, function) pairs. Registration hands out
 * increasing handles starting at 1, and removal erases by handle. Notification copies the vector
 * under the lock, then calls each non-empty function in insertion order outside the lock.
 */
#include "trellis/style/StyleErrorListeners.h"

#include <mutex>
#include <utility>
#include <vector>

namespace Kelo::Trellis {
namespace {

struct ListenerList {
  std::mutex mutex;
  uint64_t nextHandle = 1;
  std::vector<std::pair<uint64_t, StyleErrorListener>> listeners;
};

ListenerList& listenerList()
{
  static ListenerList list;
  return list;
}

} // namespace

uint64_t addStyleErrorListener(StyleErrorListener listener)
{
  ListenerList& list = listenerList();
  std::lock_guard lock(list.mutex);
  // Handles go up by one per registration and are not handed out again.
  uint64_t handle = list.nextHandle++;
  list.listeners.emplace_back(handle, std::move(listener));
  return handle;
}

bool removeStyleErrorListener(uint64_t handle)
{
  ListenerList& list = listenerList();
  std::lock_guard lock(list.mutex);
  for (auto entry = list.listeners.begin(); entry != list.listeners.end(); ++entry) {
    if (entry->first == handle) {
      list.listeners.erase(entry);
      return true;
    }
  }
  return false;
}

void notifyStyleErrorListeners(const std::string& text)
{
  // Called outside the lock so that a listener may change the list without deadlocking.
  std::vector<std::pair<uint64_t, StyleErrorListener>> snapshot;
  {
    ListenerList& list = listenerList();
    std::lock_guard lock(list.mutex);
    snapshot = list.listeners;
  }
  for (const auto& entry : snapshot) {
    // Empty std::function objects can be registered; they are skipped here.
    if (entry.second) {
      entry.second(text);
    }
  }
}

} // namespace Kelo::Trellis
