// vtr-devices: lists the device interfaces the driver sees, with each device's identity, like
// lsusb for the driver stand-in. With --watch it then reports arrivals and removals.

#include "driver/DeviceHandle.h"
#include "driver/Dfu.h"
#include "driver/ErrorCodes.h"
#include "driver/InterfaceRegistry.h"
#include "driver/RequestCodes.h"
#include "driver/sim/SimBusFolder.h"
#include "tools/cli-support/DeviceAccessProblem.h"
#include "tools/cli-support/HexText.h"
#include "tools/cli-support/JsonWriter.h"
#include "tools/cli-support/PrintableText.h"
#include "tools/cli-support/StandardOutput.h"
#include "tools/vtr-devices/FactoryListing.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <poll.h>
#include <string>

namespace {

using namespace Kelo::Driver;

// read is true only once the device descriptor came back and parsed, and the strings mean
// something only then. Each string is empty when the device has none or its request failed.
struct tIdentity {
  bool read = false;
  std::string manufacturer;
  std::string product;
  std::string serial;
  std::optional<tDfuInfo> dfu; // when the device answered the DFU information request
};

// Splits bcdDevice into the high byte and two nibbles: 0x0213 gives "2.1.3".
std::string releaseText(uint16_t release)
{
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d.%d", release >> 8, (release >> 4) & 0xF, release & 0xF);
  return text;
}

// The same names as vtr-flash's, in text and JSON alike.
const char* modeText(uint8_t dfuProtocol)
{
  // Any protocol other than the two DFU ones prints "-".
  return dfuProtocol == Dfu::kProtocolRunTime ? "run-time" : dfuProtocol == Dfu::kProtocolDfuMode ? "update-mode" : "-";
}

// A field that may be unknown: "-" keeps the columns of a row in place.
std::string orDash(const std::string& text)
{
  return text.empty() ? "-" : text;
}

std::string readString(DeviceHandle& handle, uint8_t index)
{
  // Index 0 means the device declares no such string, so no request is sent.
  if (index == 0)
    return {};
  tDescriptorRequest request;
  // Type 3 is a USB string descriptor, asked for in language 0x0409, US English.
  request.type = 3;
  request.index = index;
  request.languageId = 0x0409;
  // A string descriptor's length is a single byte, so 258 bytes holds any reply.
  uint8_t reply[258] = {};
  uint32_t returned = 0;
  if (handle.ioControl(kRequestDescriptor, &request, sizeof request, reply, sizeof reply, returned) != kErrorSuccess)
    return {};
  // Only the bytes the driver reported are parsed, and a reply that does not parse gives an empty
  // string, the same as a missing one.
  return parseStringDescriptor(std::span<const uint8_t>(reply, returned)).value_or("");
}

// Asks the device itself, through the driver, as any client would.
tIdentity identify(const std::string& path)
{
  tIdentity identity;
  uint32_t error = 0;
  // A failed open, whatever the reason, returns the identity with read false.
  auto handle = DeviceHandle::open(path, error);
  if (!handle)
    return identity;
  tDescriptorRequest request;
  // Type 1 is the 18-byte USB device descriptor, which carries the indices of the three strings
  // read below.
  request.type = 1;
  uint8_t reply[18] = {};
  uint32_t returned = 0;
  if (handle->ioControl(kRequestDescriptor, &request, sizeof request, reply, sizeof reply, returned) != kErrorSuccess)
    return identity;
  const auto device = parseDeviceDescriptor(std::span<const uint8_t>(reply, returned));
  if (!device)
    return identity;
  identity.read = true;
  identity.manufacturer = readString(*handle, device->iManufacturer);
  identity.product = readString(*handle, device->iProduct);
  identity.serial = readString(*handle, device->iSerialNumber);
  tDfuInfo dfu;
  // The DFU information is optional and is kept only when the reply succeeds with at least 6
  // bytes.
  if (handle->ioControl(kRequestDfuInfo, nullptr, 0, &dfu, sizeof dfu, returned) == kErrorSuccess && returned >= 6)
    identity.dfu = dfu;
  return identity;
}

// The names of the --tsv columns, in order, for the header row.
constexpr const char* kTsvHeader =
    "path\tclass\tvendor_id\tproduct_id\trelease\tserial\tmode\ttransport\tport_path\tnode\n";

// event is printed directly before the path, with no tab: empty in the list, "+" or "-" while
// watching.
void printTsv(const tDeviceInterface& interface, const tIdentity& identity, const char* event)
{
  // Fields a device can fill (its path names its serial number) cannot end a field or a row.
  std::printf("%s%s\t%s\t%04x\t%04x\t%s\t%s\t%s\t%s\t%s\t%s\n", event,
              Kelo::CliSupport::tsvField(interface.path).c_str(), className(interface.interfaceClass),
              interface.vendorId, interface.productId, releaseText(interface.release).c_str(),
              Kelo::CliSupport::tsvField(identity.serial).c_str(), modeText(interface.dfuProtocol),
              interface.transport.c_str(), Kelo::CliSupport::tsvField(orDash(interface.location.portPath)).c_str(),
              Kelo::CliSupport::tsvField(orDash(interface.location.node)).c_str());
}

// One array element per device, with its interfaces; identity strings are null when the device
// could not be asked (another user's device, or one that went away).
void listJson(InterfaceRegistry& registry, std::optional<eInterfaceClass> only)
{
  // Grouping by instance in a std::map gives one element per device, ordered by instance text,
  // with its interfaces in the registry's order.
  const auto interfaces = registry.present(only);
  std::map<std::string, std::vector<tDeviceInterface>> byDevice;
  for (const auto& interface : interfaces)
    byDevice[interface.instance].push_back(interface);
  Kelo::CliSupport::JsonWriter json;
  json.beginArray();
  for (const auto& [instance, group] : byDevice) {
    // Each device is asked once, through its first interface's path.
    const tIdentity identity = identify(group.front().path);
    const auto& first = group.front();
    // Turns a string into JSON null when the device could not be read, so an empty serial read
    // from a device stays distinct from an unknown one.
    const auto known = [&identity](const std::string& text) {
      return identity.read ? std::optional<std::string>(text) : std::nullopt;
    };
    json.beginObject();
    json.key("instance").value(instance);
    json.key("vendor_id").value(Kelo::CliSupport::hex4(first.vendorId));
    json.key("product_id").value(Kelo::CliSupport::hex4(first.productId));
    json.key("release").value(releaseText(first.release));
    json.key("serial").value(known(identity.serial));
    json.key("manufacturer").value(known(identity.manufacturer));
    json.key("product").value(known(identity.product));
    // The mode is a property of the DFU interface; the device's other interfaces have none.
    uint8_t protocol = 0;
    // The largest dfuProtocol in the group stands for the device; only the two DFU protocol values
    // are printed, and anything else becomes null.
    for (const auto& interface : group)
      protocol = std::max(protocol, interface.dfuProtocol);
    json.key("mode");
    if (protocol == Dfu::kProtocolRunTime || protocol == Dfu::kProtocolDfuMode)
      json.value(modeText(protocol));
    else
      json.null();
    json.key("transport").value(first.transport);
    // An empty port path or node becomes null instead of an empty string.
    const auto unlessEmpty = [](const std::string& text) {
      return text.empty() ? std::nullopt : std::optional<std::string>(text);
    };
    json.key("port_path").value(unlessEmpty(first.location.portPath));
    json.key("node").value(unlessEmpty(first.location.node));
    json.key("interfaces").beginArray();
    for (const auto& interface : group) {
      json.beginObject();
      json.key("class").value(className(interface.interfaceClass));
      json.key("path").value(interface.path);
      json.endObject();
    }
    json.endArray();
    json.endObject();
  }
  json.endArray();
  std::printf("%s\n", json.text().c_str());
  std::fflush(stdout);
}

// Groups the interfaces the same way as listJson; the text form prints one block per device, and
// TSV prints one row per interface.
void list(InterfaceRegistry& registry, std::optional<eInterfaceClass> only, bool tsv)
{
  const auto interfaces = registry.present(only);
  std::map<std::string, std::vector<tDeviceInterface>> byDevice;
  for (const auto& interface : interfaces)
    byDevice[interface.instance].push_back(interface);
  // The empty-list message goes only to text output; --tsv still prints its header row.
  if (byDevice.empty() && !tsv)
    std::printf("no devices (sim bus: %s)\n", SimBus::folder().c_str());
  if (tsv)
    std::fputs(kTsvHeader, stdout);
  for (const auto& [instance, group] : byDevice) {
    const tIdentity identity = identify(group.front().path);
    if (tsv) {
      for (const auto& interface : group)
        printTsv(interface, identity, "");
      continue;
    }
    const auto& first = group.front();
    // The text form takes vendor, product, release, mode and transport from the group's first
    // interface, and shows "?" as the serial of an unread identity.
    std::printf("%04x:%04x  release %s  serial %s  %s  transport %s\n", first.vendorId, first.productId,
                releaseText(first.release).c_str(),
                identity.read ? Kelo::CliSupport::printableText(identity.serial).c_str() : "?",
                modeText(first.dfuProtocol), first.transport.c_str());
    std::printf("  port %s  %s\n", Kelo::CliSupport::printableText(orDash(first.location.portPath)).c_str(),
                Kelo::CliSupport::printableText(orDash(first.location.node)).c_str());
    if (identity.read)
      std::printf("  \"%s\" \"%s\"\n", Kelo::CliSupport::printableText(identity.manufacturer).c_str(),
                  Kelo::CliSupport::printableText(identity.product).c_str());
    // Only a device that answered the DFU information request can get this warning.
    if (identity.dfu && identity.dfu->protocol == Dfu::kProtocolDfuMode && identity.dfu->transferSize == 0)
      std::printf("  in update mode with a transfer size of 0: it cannot take firmware\n");
    for (const auto& interface : group)
      std::printf("  %-8s %s\n", className(interface.interfaceClass),
                  Kelo::CliSupport::printableText(interface.path).c_str());
  }
  std::fflush(stdout);
}

void watch(InterfaceRegistry& registry, std::optional<eInterfaceClass> only, bool tsv, int seconds)
{
  // The deadline is fixed, and each poll waits only for what is left, so the watch lasts about
  // that many seconds however many changes arrive.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return;
    pollfd fd{registry.notificationFd(), POLLIN, 0};
    // A timeout or a failed poll goes back round, where the deadline check ends the watch once the
    // time is up.
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0)
      continue;
    for (const auto& change : registry.takeChanges()) {
      // Changes of other classes are taken from the registry and then skipped.
      if (only && change.interface.interfaceClass != *only)
        continue;
      const bool arrival = change.event == tInterfaceChange::eEvent::eArrival;
      if (tsv) {
        // Only an arrival is identified; a removal is printed with an empty identity.
        printTsv(change.interface, arrival ? identify(change.interface.path) : tIdentity{}, arrival ? "+" : "-");
      } else {
        std::printf("%s %-8s %s\n", arrival ? "arrived" : "removed", className(change.interface.interfaceClass),
                    Kelo::CliSupport::printableText(change.interface.path).c_str());
      }
      std::fflush(stdout);
    }
  }
}

const char* kUsage = "usage: vtr-devices [--class KEY] [--tsv | --json] [--factory] [--watch SECONDS]\n"
                     "       vtr-devices --help | --version\n"
                     "  --class KEY      only interfaces of one class: usb, hid, kelodfu, keloiap, kelobd,\n"
                     "                   a \"...-guid-magic\" key or a braced GUID\n"
                     "  --tsv            a header row, then one interface per line: path, class, vendor id,\n"
                     "                   product id, release, serial, mode, transport, port path, node\n"
                     "                   (tab-separated)\n"
                     "  --json           the list as one JSON array of devices, each with its interfaces\n"
                     "                   (not with --tsv, --watch or --factory)\n"
                     "  --watch SECONDS  after the list, report arrivals (+) and removals (-) for that long\n"
                     "  --factory        list and watch through the device library's enumeration (a\n"
                     "                   negative --watch watches until interrupted)\n"
                     "  --help           show this text\n"
                     "  --version        show the program's version\n"
                     "Exit codes: 0 listed, 64 bad command line, 74 standard output not written.\n";

// Option errors end with the status vtr-flash uses for them too (EX_USAGE).
constexpr int kExitUsage = 64;

int usageError(const std::string& message)
{
  std::fprintf(stderr, "vtr-devices: %s\n%s", message.c_str(), kUsage);
  return kExitUsage;
}

int run(int argc, char** argv)
{
  std::optional<eInterfaceClass> only;
  bool tsv = false;
  bool json = false;
  int watchSeconds = 0;
  bool factory = false;
  // Options are read in order, and the first bad one ends the run with status 64.
  for (int at = 1; at < argc; ++at) {
    const std::string option = argv[at];
    if (option == "--tsv") {
      tsv = true;
    } else if (option == "--json") {
      json = true;
    } else if (option == "--factory") {
      factory = true;
    } else if (option == "--class" && at + 1 < argc) {
      only = classFromKey(argv[++at]);
      if (!only)
        return usageError(std::string("unknown class ") + argv[at]);
    } else if (option == "--watch" && at + 1 < argc) {
      const std::string text = argv[++at];
      char* end = nullptr;
      const long seconds = std::strtol(text.c_str(), &end, 10);
      // Bounded by INT_MAX / 1000 and INT_MIN / 1000 so that the remaining time in milliseconds
      // still fits the int that poll takes. The end and empty checks reject text such as "10s" or
      // "".
      if (text.empty() || *end != '\0' || seconds < INT_MIN / 1000 || seconds > INT_MAX / 1000)
        return usageError("--watch needs a whole number of seconds, not " + text);
      watchSeconds = int(seconds);
    } else if (option == "--help" || option == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (option == "--version") {
      std::printf("vtr-devices %s\n", KELO_PROJECT_VERSION);
      return 0;
    } else if (option == "--class" || option == "--watch") {
      return usageError(option + " needs a value");
    } else {
      return usageError("unknown option " + option);
    }
  }
  // --json is a single listing, so a watch or another format alongside it is a usage error.
  if (json && (tsv || factory || watchSeconds != 0))
    return usageError("--json lists once, without --tsv, --watch or --factory");
  if (json) {
    InterfaceRegistry registry;
    listJson(registry, only);
    // An access problem is reported on standard error after the list, but the exit status stays 0.
    if (const std::string problem = Kelo::CliSupport::deviceAccessProblem(); !problem.empty())
      std::fprintf(stderr, "vtr-devices: %s\n", problem.c_str());
    return 0;
  }
  // The factory path ignores --tsv and handles a negative --watch itself.
  if (factory)
    return Kelo::DeviceTools::runFactoryListing(only, watchSeconds);
  InterfaceRegistry registry;
  list(registry, only, tsv);
  if (const std::string problem = Kelo::CliSupport::deviceAccessProblem(); !problem.empty())
    std::fprintf(stderr, "vtr-devices: %s\n", problem.c_str());
  // Outside --factory, a negative --watch is accepted but watches nothing.
  if (watchSeconds > 0)
    watch(registry, only, tsv, watchSeconds);
  return 0;
}

} // namespace

int main(int argc, char** argv)
{
  const int code = run(argc, argv);
  // A failure to write or close standard output replaces the run's code with kExitOutputFailed,
  // which the usage text gives as 74.
  return Kelo::CliSupport::closeStandardOutput("vtr-devices") ? code : Kelo::CliSupport::kExitOutputFailed;
}
