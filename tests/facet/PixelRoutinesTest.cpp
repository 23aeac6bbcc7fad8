// The fast pixel routines against their reference loops, on seeded random data.
#include "facet/picture/PixelRoutines.h"
#include "facet/picture/PixelKernels.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

namespace Kelo::Facet::DETAIL {
namespace {

// Every vector level this processor runs, each named for the failure messages.
std::vector<std::pair<const char*, const tPixelKernels*>> availableLevels()
{
  std::vector<std::pair<const char*, const tPixelKernels*>> levels;
  for (const auto& [name, level] :
       {std::pair{"baseline", eVectorLevel::eBaseline}, std::pair{"avx2", eVectorLevel::eAvx2}})
    if (vectorLevelAvailable(level))
      levels.emplace_back(name, &pixelKernels(level));
  return levels;
}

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
    // Around the vector and chunk sizes, where whole chunks end and the rest begins.
    for (const size_t count :
         {size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{63}, size_t{64}, size_t{65}, size_t{130}, size_t{1000}}) {
      const auto source = randomPixels(random, count, opaquePercent);
      const auto destination = randomPixels(random, count, opaquePercent);
      auto reference = destination;
      Reference::overPixels(reference.data(), source.data(), count);
      for (const auto& [level, kernels] : availableLevels()) {
        auto fast = destination;
        kernels->overPixels(fast.data(), source.data(), count);
        EXPECT_EQ(fast, reference) << level << " opaque " << opaquePercent << "% count " << count;
      }
    }
  }
}

TEST(PixelRoutinesTest, OverSolidMatchesReference)
{
  std::mt19937 random(7);
  for (const int opaquePercent : {50, 100}) {
    for (const uint32_t colour : {0x80FF0000u, 0x01020304u, 0xFEFFFFFFu, 0xFF00FF00u, 0x00FFFFFFu}) {
      for (const size_t count : {size_t{3}, size_t{64}, size_t{200}}) {
        const auto destination = randomPixels(random, count, opaquePercent);
        auto reference = destination;
        const std::vector<uint32_t> colours(count, colour);
        Reference::overPixels(reference.data(), colours.data(), count);
        for (const auto& [level, kernels] : availableLevels()) {
          auto fast = destination;
          kernels->overSolidRows(fast.data(), count, count, 1, colour);
          EXPECT_EQ(fast, reference) << level << " " << std::hex << colour << std::dec << " opaque " << opaquePercent
                                     << "% count " << count;
        }
      }
    }
  }
}

TEST(PixelRoutinesTest, FillWritesExactlyTheRun)
{
  for (const auto& [level, kernels] : availableLevels()) {
    // Runs shorter and longer than a vector, at every alignment.
    for (size_t start = 0; start < 9; ++start) {
      for (const size_t count : {size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{33}}) {
        std::vector<uint32_t> pixels(48, 7);
        kernels->fillRows(pixels.data() + start, count, count, 1, 0xCAFEBABE);
        for (size_t i = 0; i < pixels.size(); ++i)
          EXPECT_EQ(pixels[i], i >= start && i < start + count ? 0xCAFEBABEu : 7u)
              << level << " start " << start << " count " << count << " at " << i;
      }
    }
  }
}

// The rectangle forms against the one-run reference, row by row, inside a larger picture whose
// other pixels must stay as they were.
TEST(PixelRoutinesTest, RectangleFormsMatchReference)
{
  std::mt19937 random(99);
  constexpr size_t kStride = 50, kRows = 5, kLeft = 2, kTop = 1;
  for (const size_t width : {size_t{3}, size_t{8}, size_t{45}, size_t{48}}) {
    for (const uint32_t colour : {0x80336699u, 0xFF336699u}) {
      const auto pixels = randomPixels(random, kStride * (kRows + 2), 70);
      auto reference = pixels;
      const std::vector<uint32_t> colours(width, colour);
      for (size_t row = 0; row < kRows; ++row) {
        uint32_t* run = reference.data() + (kTop + row) * kStride + kLeft;
        if ((colour >> 24) == 255)
          Reference::fill32(run, width, colour);
        else
          Reference::overPixels(run, colours.data(), width);
      }
      for (const auto& [level, kernels] : availableLevels()) {
        auto fast = pixels;
        uint32_t* first = fast.data() + kTop * kStride + kLeft;
        if ((colour >> 24) == 255)
          kernels->fillRows(first, kStride, width, kRows, colour);
        else
          kernels->overSolidRows(first, kStride, width, kRows, colour);
        EXPECT_EQ(fast, reference) << level << " width " << width << " " << std::hex << colour;
      }
    }
  }
}

// Blocks inside a larger picture, so that a fast path writing past the block's right edge or
// into the next row shows; widths around the vector sizes (the last vector of a row overlaps).
TEST(PixelRoutinesTest, CoverageMatchesReferenceOnRandomData)
{
  std::mt19937 random(1213);
  std::uniform_int_distribution<uint32_t> byte(0, 255);
  constexpr size_t kStride = 40, kRows = 6, kLeft = 3;
  for (const uint32_t colour : {0xFF102030u, 0x80FFFFFFu, 0x01FF00FFu, 0x00FFFFFFu}) {
    for (size_t width = 0; width <= 20; ++width) {
      const auto pixels = randomPixels(random, kStride * (kRows + 1), 50);
      std::vector<uint8_t> coverage(kRows * 24);
      for (auto& c : coverage) {
        // Mostly the ends of the range, as glyph edges and insides are.
        const uint32_t pick = byte(random);
        c = static_cast<uint8_t>(pick < 80 ? 0 : pick < 160 ? 255 : byte(random));
      }
      auto reference = pixels;
      Reference::blendCoverage(reference.data() + kStride + kLeft, kStride, coverage.data(), 24, width, kRows, colour);
      for (const auto& [level, kernels] : availableLevels()) {
        auto fast = pixels;
        kernels->blendCoverage(fast.data() + kStride + kLeft, kStride, coverage.data(), 24, width, kRows, colour);
        EXPECT_EQ(fast, reference) << level << " " << std::hex << colour << std::dec << " width " << width;
      }
    }
  }
}

TEST(PixelRoutinesTest, CoverageRuleKeyValues)
{
  struct tCase {
    uint32_t destination, colour;
    uint8_t coverage;
    uint32_t expected;
  } cases[] = {
      {0xFF123456, 0xFFABCDEF, 0, 0xFF123456},   // no coverage leaves the pixel
      {0xFF000000, 0xFFFFFFFF, 255, 0xFFFEFEFE}, // full coverage of white: (255·255 + 0·1) >> 8 = 254
      {0x00000000, 0xFF804020, 128, 0x80402010}, // onto nothing: half coverage, half the channels
      {0x80000000, 0x80FFFFFF, 255, 0xFF7F7F7F}, // g = 128: alpha 128 + 128 saturates, (128·255) >> 8 = 127
  };
  for (const auto& c : cases) {
    uint32_t reference = c.destination;
    Reference::blendCoverage(&reference, 1, &c.coverage, 1, 1, 1, c.colour);
    EXPECT_EQ(reference, c.expected) << std::hex << c.destination << " " << c.colour;
  }
}

TEST(PixelRoutinesTest, ResizeMatchesReferenceOnRandomData)
{
  std::mt19937 random(42);
  struct tSize {
    uint32_t sourceWidth, sourceHeight, width, height;
  } sizes[] = {{1, 1, 7, 5},
               {7, 5, 1, 1},
               {3, 3, 5, 5},
               {64, 48, 96, 72},
               {96, 72, 64, 48},
               {33, 17, 100, 9},
               {100, 9, 33, 17},
               {5, 5, 5, 5},
               {2, 200, 300, 3},
               // Enlarging by 1.5 and by a little, where the fast path permutes windows of source
               // pixels, with both clamped edges inside a vector.
               {427, 3, 641, 5},
               {9, 2, 17, 3},
               {61, 4, 67, 4}};
  for (const auto& s : sizes) {
    const auto source = randomPixels(random, size_t{s.sourceWidth} * s.sourceHeight, 50);
    const size_t count = size_t{s.width} * s.height;
    std::vector<uint32_t> nearest(count), linear(count);
    Reference::resizeNearest(source.data(), s.sourceWidth, s.sourceHeight, nearest.data(), s.width, s.height);
    Reference::resizeLinear(source.data(), s.sourceWidth, s.sourceHeight, linear.data(), s.width, s.height);
    for (const auto& [level, kernels] : availableLevels()) {
      for (const bool isNearest : {true, false}) {
        // One pixel more than the picture, which the resize must leave alone.
        std::vector<uint32_t> fast(count + 1, 1);
        (isNearest ? kernels->resizeNearest : kernels->resizeLinear)(source.data(), s.sourceWidth, s.sourceHeight,
                                                                     fast.data(), s.width, s.height);
        EXPECT_EQ(fast.back(), 1u) << level;
        fast.pop_back();
        EXPECT_EQ(fast, isNearest ? nearest : linear)
            << level << (isNearest ? " nearest " : " linear ") << s.sourceWidth << "x" << s.sourceHeight << " to "
            << s.width << "x" << s.height;
      }
    }
  }
}

TEST(PixelRoutinesTest, LinearResizeOfAUniformPictureIsUniform)
{
  const std::vector<uint32_t> source(size_t{6} * 4, 0x80402010);
  std::vector<uint32_t> scaled(size_t{13} * 11);
  resizeLinear(source.data(), 6, 4, scaled.data(), 13, 11);
  EXPECT_EQ(scaled, std::vector<uint32_t>(size_t{13} * 11, 0x80402010));
}

} // namespace
} // namespace Kelo::Facet::DETAIL
