#pragma once
// The family's units on the bus, each with its identity and mode, for --list and for telling the
// user that several are connected.

#include "tools/cli-support/JsonWriter.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace Kelo::Flash {

struct tUnit {
  std::string serial;
  std::string manufacturer;
  std::string product;
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t release = 0;
  bool updateMode = false;
  std::string path;     // the device interface path, the driver's name for the unit
  std::string portPath; // the USB port ("1-2.3"): tells apart units that report one serial number
  std::string node;     // the device file, /dev/bus/usb/BBB/DDD (a socket for a simulated unit)
  // Why this user cannot use the unit now ("in use by vtr-updater (pid 1234)", "no permission:
  // …"); empty when it can. Such a unit has no strings: it could not be opened to read them.
  std::string unusable;
};

// "update-mode" or "run-time", the same word in text and JSON.
const char* modeName(bool updateMode);
// The words a person knows a unit by: "VTR61-0001 at 1-2.3".
std::string unitLabel(const std::string& serial, const std::string& portPath);

// In the order the system reports them (the last is the one a scan without --serial takes).
// With `withUnusable`, also the units that could not be opened, each with its reason.
std::vector<tUnit> listFamilyUnits(bool withUnusable = false);

// A header row, then one line per unit: serial, port, product, ids, release, mode, and whether the
// carried firmware is newer.
void printUnits(FILE* stream, const std::vector<tUnit>& units);
// An array of unit objects.
void writeUnits(CliSupport::JsonWriter& json, const std::vector<tUnit>& units);
// One unit's members, inside an object the caller opened.
void writeUnitMembers(CliSupport::JsonWriter& json, const tUnit& unit);

} // namespace Kelo::Flash
