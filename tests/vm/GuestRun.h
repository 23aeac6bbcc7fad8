#pragma once
// One boot of the test guest: the image is assembled (or taken from the cache), one bridge per
// simulated unit is started, QEMU boots the guest with an emulated xHCI controller and one
// usb-redir device per bridge, and the guest runs its scenarios and powers off.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace Kelo::VmTests {

struct tBridgedUnit {
  std::string serial;               // also the name of the bridge's log
  std::vector<std::string> options; // vtr-device-sim unit options
};

struct tGuestRun {
  bool qemuUnavailable = false;                  // QEMU cannot run on this machine at all
  std::string failure;                           // what went wrong (empty when the guest finished its scenarios)
  std::string console;                           // the guest's serial console
  std::map<std::string, std::string> bridgeLogs; // by serial: the bridge's and the unit's event lines
  double wallSeconds = 0;                        // QEMU's whole run on the host
};

tGuestRun bootGuest(const std::filesystem::path& folder, const std::vector<tBridgedUnit>& units);

} // namespace Kelo::VmTests
