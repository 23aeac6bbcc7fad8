#pragma once
// One watcher's inotify watch of the sim bus folder.

#include "driver/ITransport.h"

#include <filesystem>

namespace Kelo::Driver {

class SimWatch : public ITransportWatch {
public:
  SimWatch();
  ~SimWatch() override;
  SimWatch(const SimWatch&) = delete;
  SimWatch& operator=(const SimWatch&) = delete;

  int fd() const override { return m_inotify; }
  void drain() override;

private:
  // Points the watch at the bus folder in force (KELO_USB_SIM_DIR may change between calls in
  // tests); the watcher makes the folder, since it must exist before any device plugs in.
  void watchFolder();

  int m_inotify;
  int m_watch = -1;
  std::filesystem::path m_folder;
};

} // namespace Kelo::Driver
