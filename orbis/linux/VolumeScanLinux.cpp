// Volumes from the mount table. File systems without storage behind them (proc, sysfs, cgroups,
// overlays, ...) are not volumes. Media presence is not probed: opening an empty drive can block.

#include "orbis/VolumeList.h"
#include "orbis/linux/MountTable.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

namespace Kelo::Orbis::DETAIL {

namespace {

bool oneOf(std::string_view text, std::initializer_list<std::string_view> names)
{
  for (std::string_view name : names)
    if (text == name)
      return true;
  return false;
}

// The block device's "removable" attribute; a partition's lives in its disk's folder.
bool removableBlockDevice(const std::string& source)
{
  char* resolved = realpath(source.c_str(), nullptr);
  if (!resolved)
    return false;
  const std::string device(resolved);
  std::free(resolved);
  const std::string name = device.substr(device.rfind('/') + 1);
  for (const char* relative : {"/removable", "/../removable"}) {
    std::ifstream attribute("/sys/class/block/" + name + relative);
    char flag = 0;
    if (attribute >> flag)
      return flag == '1';
  }
  return false;
}

} // namespace

eDriveType driveTypeOf(const tMountEntry& entry)
{
  const std::string& type = entry.fileSystem;
  if (oneOf(type, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "ceph", "glusterfs", "afs", "davfs", "fuse.sshfs"}))
    return eDriveRemote;
  if (oneOf(type, {"iso9660", "udf"}))
    return eDriveOptical;
  if (oneOf(type, {"tmpfs", "ramfs"}))
    return eDriveRamDisk;
  if (entry.source.rfind("/dev/", 0) == 0)
    return removableBlockDevice(entry.source) ? eDriveRemovable : eDriveFixed;
  return eDriveUnknown;
}

std::vector<tVolume> scanVolumes()
{
  std::ifstream file("/proc/self/mountinfo");
  const std::string table((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<tVolume> volumes;
  for (const tMountEntry& entry : parseMounts(table)) {
    const eDriveType type = driveTypeOf(entry);
    if (type != eDriveUnknown)
      volumes.push_back({entry.mountPoint, entry.source, entry.fileSystem, type});
  }
  return volumes;
}

} // namespace Kelo::Orbis::DETAIL
