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
  std::string path; // the device interface path: tells apart units that report one serial number
};

// In the order the system reports them (the last is the one a scan without --serial takes).
std::vector<tUnit> listFamilyUnits();

// One line per unit: serial, product, release, mode, and whether the carried firmware is newer.
void printUnits(FILE* stream, const std::vector<tUnit>& units);
// An array of unit objects.
void writeUnits(CliSupport::JsonWriter& json, const std::vector<tUnit>& units);
// One unit's members, inside an object the caller opened.
void writeUnitMembers(CliSupport::JsonWriter& json, const tUnit& unit);

} // namespace Kelo::Flash
