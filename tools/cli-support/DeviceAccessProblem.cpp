#include "tools/cli-support/DeviceAccessProblem.h"

#include "driver/DeviceHandle.h"
#include "driver/ErrorCodes.h"
#include "driver/ITransport.h"
#include "driver/InterfaceRegistry.h"
#include "driver/UdevRule.h"
#include "driver/VendorIds.h"
#include "driver/sim/SimBusFolder.h"

#include <filesystem>

namespace Kelo::CliSupport {

namespace {
// Where the unit is, as Linux names it: its USB port and its device file.
std::string whereIs(const std::string& devicePath)
{
  const Driver::tDeviceLocation location = Driver::locateDevice(devicePath);
  if (location.portPath.empty())
    return location.node.empty() ? std::string("connected") : "connected (" + location.node + ")";
  return "connected at USB port " + location.portPath + (location.node.empty() ? "" : " (" + location.node + ")");
}
} // namespace

std::string deviceAccessProblem()
{
  // The sim transport skips a bus folder it does not trust without a word; say why here.
  const std::filesystem::path folder = Driver::SimBus::folder();
  std::error_code error;
  if (std::filesystem::symlink_status(folder, error).type() != std::filesystem::file_type::not_found) {
    std::string reason;
    if (!Driver::SimBus::prepare(folder, false, reason))
      return "the simulated bus " + folder.string() + " is not used: " + reason;
  }

  Driver::InterfaceRegistry registry;
  for (const auto& interface : registry.present(Driver::eInterfaceClass::eKeloDfu)) {
    if (interface.vendorId != Driver::kVendorId)
      continue;
    uint32_t code = 0;
    if (Driver::DeviceHandle::open(interface.path, code))
      continue;
    if (code == Driver::kErrorSharingViolation)
      return "a controller is " + whereIs(interface.path) +
             ", but it is in use by another program: let that "
             "program finish (an update takes minutes) or close it, then try again";
    if (code != Driver::kErrorAccessDenied)
      continue;
    // A simulated unit refuses only through its access-denied fault, which stands for a missing
    // udev rule (the bus folder is this user's alone), so it gets the same advice as hardware.
    return "a controller is " + whereIs(interface.path) +
           ", but this user may not open it: " + Driver::udevRuleAdvice(Driver::installedUdevRule());
  }
  return {};
}

} // namespace Kelo::CliSupport
