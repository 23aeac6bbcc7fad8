/*
 * Lists the family's units and shows them as a table or as JSON. listFamilyUnits scans the bus
 * through the device factory, keeping units whose information it can read. When asked, it then
 * walks the driver's interface registry for family units the scan missed that fail to open, giving
 * each a reason from unusableReason. printUnits and writeUnits judge an update the same way:
 * update mode, or a release older than the carried firmware.
 */
#include "tools/vtr-flash/UnitListing.h"

#include "app/RevisionText.h"
#include "app/VTRUpdaterUpgradeLogic.h"
#include "bridge2/DeviceIdentity.h"
#include "bridge2/USBDeviceFactory.h"
#include "driver/DeviceHandle.h"
#include "driver/ErrorCodes.h"
#include "driver/ITransport.h"
#include "driver/InterfaceRegistry.h"
#include "driver/UdevRule.h"
#include "driver/VendorIds.h"
#include "tools/cli-support/DeviceHolder.h"
#include "tools/cli-support/HexText.h"
#include "tools/cli-support/PrintableText.h"

#include <algorithm>
#include <optional>

namespace Kelo::Flash {

namespace {

// Why a unit could not be opened, in a few words for a list row.
std::string unusableReason(uint32_t openError, const Driver::tDeviceLocation& location)
{
  // Another program's hold names that holder only when the device file is known; without a node
  // there is nothing to look it up by.
  if (openError == Driver::kErrorSharingViolation)
    return CliSupport::inUseText(location.node.empty() ? std::nullopt : CliSupport::deviceHolder(location.node));
  // The advice depends on whether the udev rule is installed: with it, reconnecting is left to
  // try; without it, the packaged rule is named.
  if (openError == Driver::kErrorAccessDenied)
    return Driver::installedUdevRule()
               ? "no permission: reconnect it, in the session at this computer's own screen"
               : std::string("no permission: install the udev rule ") + Driver::kPackagedUdevRule;
  return "cannot be opened (error " + std::to_string(openError) + ")";
}

} // namespace

std::vector<tUnit> listFamilyUnits(bool withUnusable)
{
  std::vector<tUnit> units;
  const Bridge2::USBDeviceFilter* family = VTRUpdaterUpgradeLogic::familyFilter();
  if (!family)
    return units;
  Bridge2::USBDeviceFactory factory;
  factory.setCallbacks(
      [&units](const Bridge2::USBDeviceOSHandle& handle, const Bridge2::USBDeviceFilter& filter) {
        Bridge2::USBDeviceInfo info;
        // A unit whose information cannot be read, or whose product id is not of the family, stays
        // off this list; the second pass may still show it with a reason.
        if (!Bridge2::readDeviceInfo(handle.path(), filter.kind, info, true) ||
            !VTRUpdaterUpgradeLogic::isFamilyProductId(info.productId))
          return;
        const auto location = Driver::locateDevice(handle.path());
        // Update mode is told by the product id alone: the unit is in update mode when its id
        // equals the family's update-mode id for it.
        units.push_back({info.serialNumber,
                         info.manufacturer,
                         info.product,
                         info.vendorId,
                         info.productId,
                         info.revision,
                         info.productId == Driver::dfuModeProductId(info.productId),
                         handle.path(),
                         location.portPath,
                         location.node,
                         {}});
      },
      nullptr);
  Bridge2::USBDeviceFilter filter = *family;
  filter.productId = 0; // every device of the maker on that class, as the logic's scan
  factory.enumerate(filter, false);
  factory.stop();
  if (!withUnusable)
    return units;

  // The scan passes over units it cannot open; ask the driver for the rest and say why. What the
  // interface record holds (ids, release, place) is enough to show them.
  Driver::InterfaceRegistry registry;
  for (const auto& interface : registry.present(Driver::eInterfaceClass::eKeloDfu)) {
    if (interface.vendorId != Driver::kVendorId || !VTRUpdaterUpgradeLogic::isFamilyProductId(interface.productId))
      continue;
    // The scan's paths and the registry's are compared as USBDeviceOSHandle values, not as raw
    // strings.
    const bool listed = std::any_of(units.begin(), units.end(), [&interface](const tUnit& unit) {
      return Bridge2::USBDeviceOSHandle(unit.path) == Bridge2::USBDeviceOSHandle(interface.path);
    });
    uint32_t openError = 0;
    // Only an unlisted unit whose open fails with a nonzero code is added; one that opens now, or
    // fails without a code, is left out.
    if (listed || Driver::DeviceHandle::open(interface.path, openError) || openError == 0)
      continue;
    // Serial, manufacturer and product stay empty because the unit could not be opened to read
    // them; ids, release and place come from the interface record.
    units.push_back({{},
                     {},
                     {},
                     interface.vendorId,
                     interface.productId,
                     interface.release,
                     interface.productId == Driver::dfuModeProductId(interface.productId),
                     interface.path,
                     interface.location.portPath,
                     interface.location.node,
                     unusableReason(openError, interface.location)});
  }
  return units;
}

const char* modeName(bool updateMode)
{
  return updateMode ? "update-mode" : "run-time";
}

std::string unitLabel(const std::string& serial, const std::string& portPath)
{
  // An empty serial becomes a fixed phrase, so such a unit at 1-2.3 reads "unit without serial
  // number at 1-2.3"; an empty port drops the " at" part.
  const std::string shown = serial.empty() ? "unit without serial number" : CliSupport::printableText(serial);
  return portPath.empty() ? shown : shown + " at " + portPath;
}

void printUnits(FILE* stream, const std::vector<tUnit>& units)
{
  // Header widths match the rows: %04x:%04x is nine characters like ID's %-9s, and "firmware "
  // plus %-8s fills FIRMWARE's 17.
  std::fprintf(stream, "%-16s %-9s %-14s %-9s  %-17s %-11s %s\n", "SERIAL", "PORT", "PRODUCT", "ID", "FIRMWARE", "MODE",
               "STATE");
  for (const tUnit& unit : units) {
    const bool older = unit.release < VTRUpdaterUpgradeLogic::updaterFirmwareRevision;
    // The unit's own strings, escaped: a serial number must not drive the terminal.
    const std::string serial = unit.serial.empty() ? "-" : CliSupport::printableText(unit.serial);
    const std::string product = unit.product.empty() ? "-" : CliSupport::printableText(unit.product);
    const std::string port = unit.portPath.empty() ? "-" : unit.portPath;
    // The state's order: an unusable unit shows its reason, update mode is "update needed"
    // whatever its release, then an older release is "update available".
    std::fprintf(stream, "%-16s %-9s %-14s %04x:%04x  firmware %-8s %-11s %s\n", serial.c_str(), port.c_str(),
                 product.c_str(), unit.vendorId, unit.productId, revisionText(unit.release).c_str(),
                 modeName(unit.updateMode),
                 !unit.unusable.empty() ? unit.unusable.c_str()
                 : unit.updateMode      ? "update needed"
                 : older                ? "update available"
                                        : "up to date");
  }
}

void writeUnitMembers(CliSupport::JsonWriter& json, const tUnit& unit)
{
  json.key("serial").value(unit.serial);
  json.key("manufacturer").value(unit.manufacturer);
  json.key("product").value(unit.product);
  json.key("vendor_id").value(CliSupport::hex4(unit.vendorId));
  json.key("product_id").value(CliSupport::hex4(unit.productId));
  json.key("release").value(revisionText(unit.release));
  json.key("mode").value(modeName(unit.updateMode));
  const auto unlessEmpty = [](const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
  };
  // An empty port path or node goes to the writer as an empty optional rather than as an empty
  // string.
  json.key("port_path").value(unlessEmpty(unit.portPath));
  json.key("node").value(unlessEmpty(unit.node));
}

void writeUnits(CliSupport::JsonWriter& json, const std::vector<tUnit>& units)
{
  json.beginArray();
  for (const tUnit& unit : units) {
    json.beginObject();
    writeUnitMembers(json, unit);
    // The table's rule, applied whether or not the unit is usable.
    json.key("update_available")
        .value(unit.updateMode || unit.release < VTRUpdaterUpgradeLogic::updaterFirmwareRevision);
    json.key("usable").value(unit.unusable.empty());
    if (!unit.unusable.empty())
      json.key("reason").value(unit.unusable);
    json.endObject();
  }
  json.endArray();
}

} // namespace Kelo::Flash
