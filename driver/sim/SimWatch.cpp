/*
 * Keeps an inotify watch on the sim bus folder, creating the folder when needed, and moves the
 * watch when the folder goes away or the folder setting changes. drain empties every pending event
 * and then calls watchFolder, so a watch lost with its folder is set up again on the next drain.
 */
#include "driver/sim/SimWatch.h"

#include "driver/sim/SimBusFolder.h"

#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace Kelo::Driver {

SimWatch::SimWatch() : m_inotify(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
  watchFolder();
}

SimWatch::~SimWatch()
{
  if (m_inotify >= 0)
    close(m_inotify);
}

void SimWatch::watchFolder()
{
  const std::filesystem::path folder = SimBus::folder();
  // Nothing to do when the watch already points at the current folder.
  if (m_inotify < 0 || (m_watch >= 0 && folder == m_folder))
    return;
  if (m_watch >= 0)
    inotify_rm_watch(m_inotify, m_watch);
  m_watch = -1;
  m_folder.clear();
  std::string reason;
  // Creates the folder when missing; an unsafe folder leaves no watch, and the next drain tries
  // again.
  if (!SimBus::prepare(folder, true, reason))
    return;
  // Sockets appear by rename (a device plugs in) and go by unlink (it leaves).
  m_watch = inotify_add_watch(m_inotify, folder.c_str(),
                              IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF);
  if (m_watch >= 0)
    m_folder = folder;
}

void SimWatch::drain()
{
  if (m_inotify < 0)
    return;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t length = read(m_inotify, buffer, sizeof buffer);
    // The descriptor is non-blocking, so the loop ends once the queue is empty.
    if (length <= 0)
      break;
    for (ssize_t at = 0; at < length;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      // The folder itself went away: watch it again once it is back.
      if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
        m_watch = -1;
        m_folder.clear();
      }
      // Each event is a fixed header followed by len bytes of name, so this steps to the next
      // record.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    }
  }
  watchFolder();
}

} // namespace Kelo::Driver
