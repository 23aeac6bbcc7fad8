#pragma once
// The machine's volumes, keyed by mount point, kept up to date from volume broadcasts. Scans run
// on a worker thread of the list's own, so a slow mount table never holds up the user interface.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Kelo::Orbis {

enum eDriveType : int {
  eDriveUnknown = 0,
  eDriveNoRootDir = 1,
  eDriveRemovable = 2,
  eDriveFixed = 3,
  eDriveRemote = 4,
  eDriveOptical = 5,
  eDriveRamDisk = 6,
};

struct tVolume {
  std::string mountPoint;
  std::string device;     // the mount source ("/dev/sdb1", "server:/export", "tmpfs")
  std::string fileSystem; // "ext4", "vfat", "nfs4", ...
  eDriveType type = eDriveUnknown;
  bool operator==(const tVolume&) const = default;
};

class VolumeList {
public:
  // Answers the volumes present now, in mount-point order.
  using Scanner = std::function<std::vector<tVolume>()>;

  // The platform's scanner (the mount table) when none is given.
  explicit VolumeList(Scanner scanner = {});
  ~VolumeList();
  VolumeList(const VolumeList&) = delete;
  VolumeList& operator=(const VolumeList&) = delete;

  // Scans on the calling thread and replaces the list.
  void rescan();
  // Asks the worker for a scan and returns at once; requests made while one runs fold into one
  // more scan.
  void requestRescan();
  // Waits at most `timeoutMs` until every scan requested so far has finished; true when they have.
  bool waitUntilCurrent(int timeoutMs);

  std::vector<tVolume> volumes() const;
  // The volume mounted at that point; false when there is none.
  bool find(const std::string& mountPoint, tVolume& volume) const;

private:
  void serve();

  Scanner m_scanner;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<tVolume> m_volumes;
  uint64_t m_requested = 0;
  uint64_t m_finished = 0;
  bool m_stopping = false;
  std::thread m_worker;
};

namespace DETAIL {
// The platform's volumes now.
std::vector<tVolume> scanVolumes();
} // namespace DETAIL

} // namespace Kelo::Orbis
