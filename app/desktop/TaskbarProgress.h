#pragma once
// The update's progress on the program's taskbar or dock entry, for desktops that draw a bar
// there. Without a session bus it gives up quietly: the window shows the progress anyway.
//
// Meant for the user-interface thread: a call waits at most 20 ms for the bus, and destruction at
// most a quarter of a second, only while the bus has not taken the messages before it. One
// thread at a time uses an instance.

#include <memory>
#include <string>

namespace Kelo {

class TaskbarProgress {
public:
  class OSImpl;

  // `desktopFileId` names the program's desktop entry, e.g. "com.kelo.vtrupdater.desktop".
  explicit TaskbarProgress(std::string desktopFileId);
  // Takes the bar away when it is shown.
  ~TaskbarProgress();
  TaskbarProgress(const TaskbarProgress&) = delete;
  TaskbarProgress& operator=(const TaskbarProgress&) = delete;

  // Shows the bar filled to `fraction` (0 to 1; values outside are clamped).
  void show(double fraction);
  // Takes the bar away.
  void clear();

private:
  std::unique_ptr<OSImpl> m_impl;
};

} // namespace Kelo
