/*
 * Lists the USB interfaces of each class through USBDeviceFactory, one factory per entry of
 * classFilters, and with a watch keeps those factories alive while event sources are pumped. Each
 * factory calls printFound with "+" for an interface it finds and prints a "-" line for a removal.
 * Every line is flushed at once, so a reader on a pipe sees each event as it happens. Device
 * notifications are started before any factory enumerates with watching on, and are stopped only
 * after every factory has been destroyed.
 */
#include "tools/vtr-devices/FactoryListing.h"

#include "bridge2/DeviceIdentity.h"
#include "bridge2/USBDeviceFactory.h"
#include "orbis/DeviceNotifications.h"
#include "orbis/EventSources.h"
#include "tools/cli-support/PrintableText.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace Kelo::DeviceTools {

namespace {

using namespace Bridge2;

// Set by the SIGINT and SIGTERM handlers and read by the pump loop; volatile sig_atomic_t is the
// type a signal handler may write.
volatile std::sig_atomic_t interrupted = 0;

struct tClassFilter {
  Driver::eInterfaceClass interfaceClass;
  USBDeviceFilter filter;
};

// Ids 0 with a magic key: every interface of the class that can be opened, without probing.
const std::vector<tClassFilter>& classFilters()
{
  static const std::vector<tClassFilter> filters{
      {Driver::eInterfaceClass::eUsbDevice, {eFilterKindUsb, 0, 0, "usb-guid-magic", "IOUSBDevice"}},
      {Driver::eInterfaceClass::eHid, {eFilterKindHid, 0, 0, "hid-guid-magic", "IOHIDDevice"}},
      {Driver::eInterfaceClass::eKeloDfu, {eFilterKindDfu, 0, 0, "kelodfu-guid-magic", "IOUSBDevice"}},
      {Driver::eInterfaceClass::eKeloIap, {eFilterKindDfu, 0, 0, "keloiap-guid-magic", "IOUSBDevice"}},
      {Driver::eInterfaceClass::eKeloBd, {eFilterKindDfu, 0, 0, "kelobd-guid-magic", "IOUSBDevice"}},
  };
  return filters;
}

std::string releaseText(uint16_t release)
{
  char text[16];
  // The release is a bcdDevice value, the high byte and then one nibble each: 0x0180 prints as
  // "1.8.0".
  std::snprintf(text, sizeof text, "%d.%d.%d", release >> 8, (release >> 4) & 0xF, release & 0xF);
  return text;
}

void printFound(const char* event, const USBDeviceOSHandle& handle, const USBDeviceFilter& filter)
{
  USBDeviceInfo info;
  // When the device's information cannot be read, the line still names the interface key and the
  // path.
  if (readDeviceInfo(handle.path(), filter.kind, info, true))
    std::printf("%s %-20s %04x:%04x  release %s  serial \"%s\"  %s\n", event, filter.interfaceKey.c_str(),
                info.vendorId, info.productId, releaseText(info.revision).c_str(),
                CliSupport::printableText(info.serialNumber).c_str(), CliSupport::printableText(handle.path()).c_str());
  else
    std::printf("%s %-20s %s\n", event, filter.interfaceKey.c_str(), CliSupport::printableText(handle.path()).c_str());
  std::fflush(stdout);
}

} // namespace

int runFactoryListing(std::optional<Driver::eInterfaceClass> only, int watchSeconds)
{
  const bool watch = watchSeconds != 0;
  if (watch && !Orbis::startDeviceNotifications()) {
    std::fprintf(stderr, "vtr-devices: device notifications cannot be started\n");
    return 1;
  }
  std::vector<std::unique_ptr<USBDeviceFactory>> factories;
  for (const auto& entry : classFilters()) {
    if (only && entry.interfaceClass != *only)
      continue;
    auto factory = std::make_unique<USBDeviceFactory>();
    factory->setCallbacks(
        [](const USBDeviceOSHandle& handle, const USBDeviceFilter& filter) { printFound("+", handle, filter); },
        [](const USBDeviceOSHandle& handle, const USBDeviceFilter& filter) {
          std::printf("- %-20s %s\n", filter.interfaceKey.c_str(), handle.path().c_str());
          std::fflush(stdout);
        });
    // A class whose interfaces cannot be listed is reported, and its factory is still kept so the
    // other classes carry on.
    if (!factory->enumerate(entry.filter, watch))
      std::fprintf(stderr, "vtr-devices: the interfaces of %s cannot be listed\n", entry.filter.interfaceKey.c_str());
    factories.push_back(std::move(factory));
  }
  if (!watch)
    return 0;

  std::signal(SIGINT, [](int) { interrupted = 1; });
  std::signal(SIGTERM, [](int) { interrupted = 1; });
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(watchSeconds);
  // A negative watchSeconds ignores the deadline and runs until a signal arrives; each pump waits
  // at most 200 ms, so an interrupt is seen within about that time.
  while (!interrupted && (watchSeconds < 0 || std::chrono::steady_clock::now() < end))
    Orbis::pumpEventSources(200);
  // The factories are destroyed before the notifications they were watching are stopped.
  factories.clear();
  Orbis::stopDeviceNotifications();
  return 0;
}

} // namespace Kelo::DeviceTools
