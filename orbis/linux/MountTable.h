#pragma once
// The mount points of /proc/self/mountinfo, the Linux stand-in for drive letters.

#include "orbis/DeviceNotifications.h"
#include "orbis/VolumeList.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Kelo::Orbis::DETAIL {

// The mount point field (the fifth) of each line, with the octal escapes of the kernel
// ("\040" for a blank) undone. Malformed lines are skipped.
std::set<std::string> parseMountPoints(std::string_view mountinfo);

struct tMountEntry {
  std::string mountPoint;
  std::string fileSystem;
  std::string source;
};

// Mount point, file-system type and source of each line, in table order (escapes undone).
// Malformed lines are skipped.
std::vector<tMountEntry> parseMounts(std::string_view mountinfo);

// What kind of volume a mount is: remote, optical and RAM file systems by type, block devices
// removable or fixed by their "removable" attribute; eDriveUnknown for what is not a volume.
eDriveType driveTypeOf(const tMountEntry& entry);

// The volume broadcasts between two readings of the mount table: one removal with the mount
// points gone, then one arrival with those new, each in order; none for an empty side.
std::vector<tDeviceBroadcast> mountChanges(const std::set<std::string>& before, const std::set<std::string>& after);

} // namespace Kelo::Orbis::DETAIL
