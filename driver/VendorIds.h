#pragma once
// The maker's USB identity: one vendor id and the product ids of the Vantor family. The device
// catalogue, the driver stand-in and the simulated controller all take their numbers from here.

#include <cstdint>
#include <optional>

namespace Kelo::Driver {

// The maker's vendor id (a value of our own; it belongs to no registered vendor).
inline constexpr uint16_t kVendorId = 0xCE1A;

// Run-time product id of the 49-key model; the other models follow in steps of 0x10, so the low
// four bits of every run-time id are zero.
inline constexpr uint16_t kFamilyBaseProductId = 0x4C40;
inline constexpr uint16_t kModelStep = 0x10;
// A unit in DFU mode reports its run-time product id plus this offset.
inline constexpr uint16_t kDfuModeOffset = 0x02;

inline constexpr uint16_t kVantor49ProductId = kFamilyBaseProductId;
inline constexpr uint16_t kVantor61ProductId = kFamilyBaseProductId + kModelStep;
inline constexpr uint16_t kVantor88ProductId = kFamilyBaseProductId + 2 * kModelStep;

// The run-time product id of a unit from its current product id (either mode).
constexpr uint16_t runTimeProductId(uint16_t productId)
{
  return productId & 0xFFF0;
}
constexpr uint16_t dfuModeProductId(uint16_t productId)
{
  return runTimeProductId(productId) + kDfuModeOffset;
}

// Run-time product id of a model given by its key count (49, 61, 88); nothing for other counts.
constexpr std::optional<uint16_t> modelProductId(int keys)
{
  switch (keys) {
  case 49: return kVantor49ProductId;
  case 61: return kVantor61ProductId;
  case 88: return kVantor88ProductId;
  default: return std::nullopt;
  }
}

// Key count of the model a product id (either mode) belongs to; 0 when it is not a Vantor.
constexpr int modelKeys(uint16_t productId)
{
  switch (runTimeProductId(productId)) {
  case kVantor49ProductId: return 49;
  case kVantor61ProductId: return 61;
  case kVantor88ProductId: return 88;
  default: return 0;
  }
}

} // namespace Kelo::Driver
