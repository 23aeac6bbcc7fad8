/*
 * Collects a profile's parts by sequence number into slots sized by the first profile marker's
 * total, then joins them in order.
 */
#include "facet/picture/IccProfile.h"

#include <cstring>

namespace Kelo::Facet::DETAIL {

namespace {
constexpr char kTag[] = "ICC_PROFILE"; // followed by its terminating zero in the marker
// The tag with its zero byte, then one sequence byte and one count byte.
constexpr size_t kHeaderSize = sizeof kTag + 2;
} // namespace

std::optional<std::vector<uint8_t>> assembleIccProfile(const std::vector<std::span<const uint8_t>>& app2Markers)
{
  std::vector<std::span<const uint8_t>> parts;
  unsigned total = 0;
  for (const auto& marker : app2Markers) {
    if (marker.size() < kHeaderSize || std::memcmp(marker.data(), kTag, sizeof kTag) != 0)
      continue;
    const unsigned sequence = marker[sizeof kTag];
    const unsigned count = marker[sizeof kTag + 1];
    // The first profile marker fixes the total; every later one must agree with it.
    if (total == 0) {
      total = count;
      parts.assign(total, {});
    }
    // A filled slot has a non-null pointer, so a second part with the same number fails; a first
    // count of 0 fails here as well.
    if (count != total || sequence == 0 || sequence > total || parts[sequence - 1].data() != nullptr)
      return std::nullopt;
    parts[sequence - 1] = marker.subspan(kHeaderSize);
  }
  if (total == 0)
    return std::nullopt;
  std::vector<uint8_t> profile;
  for (const auto& part : parts) {
    // An empty slot means a sequence number never arrived.
    if (part.data() == nullptr)
      return std::nullopt;
    profile.insert(profile.end(), part.begin(), part.end());
  }
  return profile;
}

} // namespace Kelo::Facet::DETAIL
