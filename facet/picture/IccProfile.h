#pragma once
// Reassembles an ICC colour profile that a JPEG file carries in APP2 markers.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Kelo::Facet::DETAIL {

// Each profile marker holds "ICC_PROFILE", a zero byte, its sequence number (from 1), the total
// number of markers, then its part of the profile. Other APP2 markers are ignored. The profile
// is absent when there is no profile marker, when the markers disagree about the total, when a
// sequence number is 0 or above the total, or when a part is missing or comes twice.
std::optional<std::vector<uint8_t>> assembleIccProfile(const std::vector<std::span<const uint8_t>>& app2Markers);

} // namespace Kelo::Facet::DETAIL
