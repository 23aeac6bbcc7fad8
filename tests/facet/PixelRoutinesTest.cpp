// The fast pixel routines against their reference loops, on seeded random data.
#include "facet/PixelRoutines.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace Kelo::Facet::DETAIL {
namespace {

// Pixels whose alphas favour the special values 0 and 255, where the fast paths branch.
std::vector<uint32_t> randomPixels(std::mt19937& random, size_t count, int opaquePercent)
{
  std::vector<uint32_t> pixels(count);
  std::uniform_int_distribution<uint32_t> any;
  std::uniform_int_distribution<int> percent(0, 99);
  for (auto& p : pixels) {
    p = any(random);
    const int choice = percent(random);
    if (choice < opaquePercent)
      p |= 0xFF000000u;
    else if (choice < opaquePercent + 10)
      p &= 0x00FFFFFFu;
  }
  return pixels;
}

TEST(PixelRoutinesTest, OverRuleKeyValues)
{
  struct tCase {
    uint32_t destination, source, expected;
  } cases[] = {
      {0xFF000000, 0x80FF0000, 0xFF800000}, // opaque stays opaque: (255·128 + 127) ÷ 255 = 128
      {0xFF123456, 0xFFABCDEF, 0xFFABCDEF}, // opaque source replaces
      {0xFF123456, 0x00ABCDEF, 0xFF123456}, // clear source leaves an opaque pixel
      {0x40123456, 0x00ABCDEF, 0x40123456}, // ... and a translucent one
      {0x00123456, 0x00ABCDEF, 0x00000000}, // nothing at all becomes 0
      {0x00000000, 0x80FF0000, 0x80FF0000}, // onto nothing: the source itself
      {0x80000000, 0x80FFFFFF, 0xC0AAAAAA}, // A = 128 + (128·127 + 127) ÷ 255 = 192
  };
  for (const auto& c : cases) {
    EXPECT_EQ(overPixel(c.destination, c.source), c.expected) << std::hex << c.destination << " " << c.source;
    uint32_t fast = c.destination;
    overPixels(&fast, &c.source, 1);
    EXPECT_EQ(fast, c.expected) << std::hex << c.destination << " " << c.source;
  }
}

TEST(PixelRoutinesTest, OverMatchesReferenceOnRandomData)
{
  std::mt19937 random(20261213);
  for (const int opaquePercent : {0, 50, 90, 100}) {
    for (const size_t count : {size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{1000}}) {
      const auto source = randomPixels(random, count, opaquePercent);
      auto fast = randomPixels(random, count, opaquePercent);
      auto reference = fast;
      overPixels(fast.data(), source.data(), count);
      Reference::overPixels(reference.data(), source.data(), count);
      EXPECT_EQ(fast, reference) << "opaque " << opaquePercent << "% count " << count;
    }
  }
}

TEST(PixelRoutinesTest, OverSolidMatchesReference)
{
  std::mt19937 random(7);
  for (const int opaquePercent : {50, 100}) {
    for (const uint32_t colour : {0x80FF0000u, 0x01020304u, 0xFEFFFFFFu, 0xFF00FF00u, 0x00FFFFFFu}) {
      auto fast = randomPixels(random, 200, opaquePercent);
      auto reference = fast;
      overSolid(fast.data(), fast.size(), colour);
      const std::vector<uint32_t> colours(reference.size(), colour);
      Reference::overPixels(reference.data(), colours.data(), reference.size());
      EXPECT_EQ(fast, reference) << std::hex << colour << " opaque " << opaquePercent << "%";
    }
  }
}

TEST(PixelRoutinesTest, FillWritesExactlyTheRun)
{
  std::vector<uint32_t> pixels(40, 7);
  fill32(pixels.data() + 3, 33, 0xCAFEBABE);
  for (size_t i = 0; i < pixels.size(); ++i)
    EXPECT_EQ(pixels[i], i >= 3 && i < 36 ? 0xCAFEBABEu : 7u) << i;
}

TEST(PixelRoutinesTest, ResizeMatchesReferenceOnRandomData)
{
  std::mt19937 random(42);
  struct tSize {
    uint32_t sourceWidth, sourceHeight, width, height;
  } sizes[] = {{1, 1, 7, 5}, {7, 5, 1, 1}, {3, 3, 5, 5}, {64, 48, 96, 72}, {96, 72, 64, 48},
               {33, 17, 100, 9}, {100, 9, 33, 17}, {5, 5, 5, 5}, {2, 200, 300, 3}};
  for (const auto& s : sizes) {
    const auto source = randomPixels(random, size_t{s.sourceWidth} * s.sourceHeight, 50);
    const size_t count = size_t{s.width} * s.height;
    std::vector<uint32_t> fast(count, 1), reference(count, 2);
    resizeNearest(source.data(), s.sourceWidth, s.sourceHeight, fast.data(), s.width, s.height);
    Reference::resizeNearest(source.data(), s.sourceWidth, s.sourceHeight, reference.data(), s.width, s.height);
    EXPECT_EQ(fast, reference) << "nearest " << s.sourceWidth << "x" << s.sourceHeight << " to " << s.width << "x"
                               << s.height;
    resizeLinear(source.data(), s.sourceWidth, s.sourceHeight, fast.data(), s.width, s.height);
    Reference::resizeLinear(source.data(), s.sourceWidth, s.sourceHeight, reference.data(), s.width, s.height);
    EXPECT_EQ(fast, reference) << "linear " << s.sourceWidth << "x" << s.sourceHeight << " to " << s.width << "x"
                               << s.height;
  }
}

TEST(PixelRoutinesTest, LinearResizeOfAUniformPictureIsUniform)
{
  const std::vector<uint32_t> source(6 * 4, 0x80402010);
  std::vector<uint32_t> scaled(13 * 11);
  resizeLinear(source.data(), 6, 4, scaled.data(), 13, 11);
  EXPECT_EQ(scaled, std::vector<uint32_t>(13 * 11, 0x80402010));
}

} // namespace
} // namespace Kelo::Facet::DETAIL
