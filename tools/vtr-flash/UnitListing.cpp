#include "tools/vtr-flash/UnitListing.h"

#include "app/RevisionText.h"
#include "app/VTRUpdaterUpgradeLogic.h"
#include "bridge2/DeviceIdentity.h"
#include "bridge2/USBDeviceFactory.h"
#include "driver/VendorIds.h"
#include "tools/cli-support/HexText.h"
#include "tools/cli-support/PrintableText.h"

namespace Kelo::Flash {

std::vector<tUnit> listFamilyUnits()
{
  std::vector<tUnit> units;
  const Bridge2::USBDeviceFilter* family = VTRUpdaterUpgradeLogic::familyFilter();
  if (!family)
    return units;
  Bridge2::USBDeviceFactory factory;
  factory.setCallbacks(
      [&units](const Bridge2::USBDeviceOSHandle& handle, const Bridge2::USBDeviceFilter& filter) {
        Bridge2::USBDeviceInfo info;
        if (!Bridge2::readDeviceInfo(handle.path(), filter.kind, info, true) ||
            !VTRUpdaterUpgradeLogic::isFamilyProductId(info.productId))
          return;
        units.push_back({info.serialNumber, info.manufacturer, info.product, info.vendorId, info.productId,
                         info.revision, info.productId == Driver::dfuModeProductId(info.productId), handle.path()});
      },
      nullptr);
  Bridge2::USBDeviceFilter filter = *family;
  filter.productId = 0; // every device of the maker on that class, as the logic's scan
  factory.enumerate(filter, false);
  factory.stop();
  return units;
}

void printUnits(FILE* stream, const std::vector<tUnit>& units)
{
  for (const tUnit& unit : units) {
    const bool older = unit.release < VTRUpdaterUpgradeLogic::updaterFirmwareRevision;
    // The unit's own strings, escaped: a serial number must not drive the terminal.
    const std::string serial = unit.serial.empty() ? "-" : CliSupport::printableText(unit.serial);
    const std::string product = unit.product.empty() ? "-" : CliSupport::printableText(unit.product);
    std::fprintf(stream, "%-16s %-14s %04x:%04x  firmware %-8s %-11s %s\n", serial.c_str(), product.c_str(),
                 unit.vendorId, unit.productId, revisionText(unit.release).c_str(),
                 unit.updateMode ? "update-mode" : "run-time",
                 unit.updateMode ? "update needed"
                 : older         ? "update available"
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
  json.key("mode").value(unit.updateMode ? "dfu" : "run-time");
}

void writeUnits(CliSupport::JsonWriter& json, const std::vector<tUnit>& units)
{
  json.beginArray();
  for (const tUnit& unit : units) {
    json.beginObject();
    writeUnitMembers(json, unit);
    json.key("update_available")
        .value(unit.updateMode || unit.release < VTRUpdaterUpgradeLogic::updaterFirmwareRevision);
    json.endObject();
  }
  json.endArray();
}

} // namespace Kelo::Flash
