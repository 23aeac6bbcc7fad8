/*
 * Keeps a sorted copy of the volumes behind one mutex, with a worker thread that is started in the
 * constructor and joined in the destructor. Requests and completions are counted: requestRescan
 * raises m_requested, and serve scans whenever m_finished lags behind it. After each scan, serve
 * sets m_finished to the request count it saw when the scan began. waitUntilCurrent waits until
 * m_finished reaches the count at the time of its call.
 */
#include "orbis/VolumeList.h"

#include <algorithm>
#include <chrono>

namespace Kelo::Orbis {

// An empty Scanner is replaced by DETAIL::scanVolumes. m_worker is declared last, so every other
// member is set up before the worker starts.
VolumeList::VolumeList(Scanner scanner) : m_scanner(scanner ? std::move(scanner) : Scanner(DETAIL::scanVolumes))
{
  m_worker = std::thread([this] { serve(); });
}

VolumeList::~VolumeList()
{
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_changed.notify_all();
  m_worker.join();
}

void VolumeList::rescan()
{
  // The scanner runs without the lock, so readers are not held up by a slow scan; only the swap of
  // the sorted result is locked.
  std::vector<tVolume> found = m_scanner();
  std::sort(found.begin(), found.end(), [](const tVolume& a, const tVolume& b) { return a.mountPoint < b.mountPoint; });
  std::lock_guard lock(m_mutex);
  m_volumes = std::move(found);
}

void VolumeList::requestRescan()
{
  {
    std::lock_guard lock(m_mutex);
    ++m_requested;
  }
  m_changed.notify_all();
}

bool VolumeList::waitUntilCurrent(int timeoutMs)
{
  std::unique_lock lock(m_mutex);
  const uint64_t wanted = m_requested;
  // Example: after two requests m_requested is 2, so the wait ends once a scan that began with
  // m_requested at 2 has finished. On timeout it returns false.
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_finished >= wanted; });
}

void VolumeList::serve()
{
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [&] { return m_stopping || m_finished < m_requested; });
    if (m_stopping)
      return;
    // Everything requested up to here is answered by the one scan that starts now.
    const uint64_t answered = m_requested;
    lock.unlock();
    rescan();
    lock.lock();
    // If requestRescan ran during the scan, m_requested now exceeds answered, and the next pass
    // scans again.
    m_finished = answered;
    m_changed.notify_all();
  }
}

std::vector<tVolume> VolumeList::volumes() const
{
  std::lock_guard lock(m_mutex);
  return m_volumes;
}

bool VolumeList::find(const std::string& mountPoint, tVolume& volume) const
{
  std::lock_guard lock(m_mutex);
  for (const tVolume& candidate : m_volumes) {
    if (candidate.mountPoint == mountPoint) {
      volume = candidate;
      return true;
    }
  }
  return false;
}

} // namespace Kelo::Orbis
