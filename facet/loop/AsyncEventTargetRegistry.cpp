/*
 * Keeps an id-to-target map under a recursive mutex and an (id, type) queue under its own mutex.
 * postEvent queues and signals. deliverPending later looks each id up, so an event for a removed
 * id is skipped.
 */
#include "facet/loop/AsyncEventTargetRegistry.h"

#include <atomic>

namespace Kelo::Facet {

namespace {
std::atomic<AsyncEventTargetRegistry*> registryInstance{nullptr};
}

AsyncEventTargetRegistry::AsyncEventTargetRegistry() = default;
AsyncEventTargetRegistry::~AsyncEventTargetRegistry() = default;

AsyncEventTargetRegistry* AsyncEventTargetRegistry::instance()
{
  return registryInstance.load();
}

void AsyncEventTargetRegistry::setInstance(AsyncEventTargetRegistry* registry)
{
  registryInstance.store(registry);
}

uint32_t AsyncEventTargetRegistry::addTarget(EventTarget* target)
{
  std::lock_guard lock(m_mutex);
  // Skips 0, and any id still registered once the counter wraps.
  do
    ++m_counter;
  while (m_counter == 0 || m_targets.count(m_counter) != 0);
  m_targets[m_counter] = target;
  return m_counter;
}

void AsyncEventTargetRegistry::removeTarget(uint32_t id)
{
  std::lock_guard lock(m_mutex);
  m_targets.erase(id);
}

void AsyncEventTargetRegistry::postEvent(uint32_t id, uint32_t type)
{
  {
    std::lock_guard lock(m_queueMutex);
    m_queue.emplace_back(id, type);
  }
  m_wakeup.signal();
}

void AsyncEventTargetRegistry::deliverPending()
{
  m_wakeup.drain();
  std::deque<std::pair<uint32_t, uint32_t>> batch;
  {
    std::lock_guard lock(m_queueMutex);
    batch.swap(m_queue);
  }
  for (const auto& [id, type] : batch) {
    // Locked per event, so removeTarget on another thread waits while a target runs. Because the
    // mutex is recursive, a target may add or remove targets from sendEvent.
    std::lock_guard lock(m_mutex);
    const auto found = m_targets.find(id);
    if (found != m_targets.end())
      found->second->sendEvent(type, nullptr, nullptr);
  }
}

} // namespace Kelo::Facet
