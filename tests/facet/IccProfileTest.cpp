/*
 * Checks how assembleIccProfile joins ICC profile pieces held in APP2 marker payloads. marker()
 * builds each payload from a tag, a one-based sequence number, a part count and data. The result
 * must be the parts' data joined in sequence order, or no value when parts are missing,
 * duplicated, out of range, disagree on the count, or have a truncated header.
 */
#include "facet/picture/IccProfile.h"

#include <gtest/gtest.h>

#include <string>

namespace Kelo::Facet::DETAIL {
namespace {

std::vector<uint8_t> marker(unsigned sequence, unsigned count, const std::string& data,
                            const std::string& tag = std::string("ICC_PROFILE\0", 12))
{
  std::vector<uint8_t> bytes(tag.begin(), tag.end());
  bytes.push_back(static_cast<uint8_t>(sequence));
  // Sequence and count are stored as single bytes, so values above 255 would wrap.
  bytes.push_back(static_cast<uint8_t>(count));
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

TEST(IccProfileTest, AssemblyRules)
{
  struct tCase {
    const char* what;
    std::vector<std::vector<uint8_t>> markers;
    std::optional<std::string> expected;
  } cases[] = {
      {"one part", {marker(1, 1, "abc")}, "abc"},
      {"parts out of order", {marker(2, 3, "cd"), marker(3, 3, "e"), marker(1, 3, "ab")}, "abcde"},
      {"other APP2 markers ignored", {marker(1, 1, "x", "OTHER"), marker(1, 1, "abc")}, "abc"},
      {"no profile marker", {marker(1, 1, "x", "OTHER")}, std::nullopt},
      {"nothing", {}, std::nullopt},
      {"missing part", {marker(1, 3, "ab"), marker(3, 3, "e")}, std::nullopt},
      {"duplicate part", {marker(1, 2, "ab"), marker(1, 2, "ab"), marker(2, 2, "c")}, std::nullopt},
      {"sequence 0", {marker(0, 1, "ab")}, std::nullopt},
      {"sequence above count", {marker(1, 2, "ab"), marker(3, 2, "c")}, std::nullopt},
      {"counts disagree", {marker(1, 2, "ab"), marker(2, 3, "c")}, std::nullopt},
      {"truncated header", {std::vector<uint8_t>{'I', 'C', 'C'}}, std::nullopt},
  };
  for (const auto& c : cases) {
    // The spans view the vectors held in cases, which outlive the call.
    std::vector<std::span<const uint8_t>> spans(c.markers.begin(), c.markers.end());
    const auto profile = assembleIccProfile(spans);
    ASSERT_EQ(profile.has_value(), c.expected.has_value()) << c.what;
    if (profile) {
      EXPECT_EQ(std::string(profile->begin(), profile->end()), *c.expected) << c.what;
    }
  }
}

} // namespace
} // namespace Kelo::Facet::DETAIL
