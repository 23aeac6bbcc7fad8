/*
 * Tests PictureProperties and Picture: setter notifications, the 33-byte serialised form, frame
 * geometry, buffer allocation, and filling, flipping and scaling. CountingProperties overrides
 * changed() to count notifications, showing that each setter calls it once after storing its
 * value. Pictures come from the TestPictures helpers and are compared pixel by pixel.
 */
#include "TestPictures.h"

#include "facet/picture/Picture.h"
#include "facet/picture/PictureProperties.h"
#include "orbis/MemoryStorage.h"
#include "orbis/Stream.h"

#include <gtest/gtest.h>

#include <functional>

namespace Kelo::Facet {
namespace {

using namespace Kelo::Facet::Test;

class CountingProperties : public PictureProperties {
public:
  void changed() override { ++m_changes; }
  int m_changes = 0;
};

TEST(PicturePropertiesTest, EverySetterStoresThenCallsChanged)
{
  // Each case pairs a setter with a check of its getter; the fixed flags use bit 1 for vertical
  // and bit 2 for horizontal, and side by side means frame layout 2.
  const std::vector<std::pair<std::function<void(PictureProperties&)>, std::function<bool(const PictureProperties&)>>>
      cases = {
          {[](auto& p) { p.setHasAlpha(true); }, [](const auto& p) { return p.hasAlpha(); }},
          {[](auto& p) { p.setFramesSideBySide(true); }, [](const auto& p) { return p.frameLayout() == 2; }},
          {[](auto& p) { p.setFrameLayout(7); }, [](const auto& p) { return p.frameLayout() == 7; }},
          {[](auto& p) { p.setFrameCount(3); }, [](const auto& p) { return p.frameCount() == 3; }},
          {[](auto& p) { p.setFixedVertical(true); }, [](const auto& p) { return p.fixedFlags() == 1; }},
          {[](auto& p) { p.setFixedHorizontal(true); }, [](const auto& p) { return p.fixedFlags() == 2; }},
          {[](auto& p) { p.setFixedTop(-4); }, [](const auto& p) { return p.fixedTop() == -4; }},
          {[](auto& p) { p.setFixedBottom(5); }, [](const auto& p) { return p.fixedBottom() == 5; }},
          {[](auto& p) { p.setFixedLeft(6); }, [](const auto& p) { return p.fixedLeft() == 6; }},
          {[](auto& p) { p.setFixedRight(7); }, [](const auto& p) { return p.fixedRight() == 7; }},
      };
  for (size_t i = 0; i < cases.size(); ++i) {
    // A fresh object per case, so the count must be exactly one for each setter.
    CountingProperties properties;
    cases[i].first(properties);
    EXPECT_TRUE(cases[i].second(properties)) << "setter " << i;
    EXPECT_EQ(properties.m_changes, 1) << "setter " << i;
  }
}

TEST(PicturePropertiesTest, FixedFlagSettersClearOnlyTheirBitAndSideBySideFalseStacks)
{
  PictureProperties properties;
  properties.setFixedVertical(true);
  properties.setFixedHorizontal(true);
  properties.setFixedVertical(false);
  EXPECT_EQ(properties.fixedFlags(), 2u);
  properties.setFramesSideBySide(true);
  properties.setFramesSideBySide(false);
  // Passing false sets the stacked layout 1; it does not merely undo an earlier true.
  EXPECT_EQ(properties.frameLayout(), 1u);
}

TEST(PicturePropertiesTest, SerialisedFormIsLittleEndianAndReadsBack)
{
  PictureProperties original;
  original.setHasAlpha(true);
  original.setFramesSideBySide(true);
  original.setFrameCount(4);
  original.setFixedVertical(true);
  original.setFixedTop(1);
  original.setFixedBottom(-2);
  original.setFixedLeft(0x01020304);
  original.setFixedRight(9);

  Orbis::MemoryStorage storage;
  storage.create(0, 64);
  Orbis::Stream stream(&storage);
  ASSERT_TRUE(original.write(stream));
  // One byte for hasAlpha, then seven 32-bit little-endian fields: layout, count, fixed flags,
  // top, bottom, left, right, giving 1 + 7 × 4 = 29; the eight-byte gap is checked by the expected
  // bytes.
  ASSERT_EQ(storage.tell(), 33);
  const std::vector<uint8_t> expected = {1, 0, 0, 0, 1,    2,    0,    0,    0, 4, 0, 0, 0, 1, 0, 0, 0,
                                         1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 9, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(storage.data(), storage.data() + 33), expected);

  // Rewinding the storage under the stream makes read start at byte 0.
  storage.seek(0, Orbis::IStorage::eBegin);
  PictureProperties copy;
  EXPECT_TRUE(copy.read(stream));
  EXPECT_TRUE(copy.hasAlpha());
  EXPECT_EQ(copy.frameLayout(), 2u);
  EXPECT_EQ(copy.frameCount(), 4u);
  EXPECT_EQ(copy.fixedFlags(), 1u);
  EXPECT_EQ(copy.fixedTop(), 1);
  EXPECT_EQ(copy.fixedBottom(), -2);
  EXPECT_EQ(copy.fixedLeft(), 0x01020304);
  EXPECT_EQ(copy.fixedRight(), 9);
}

// Stacked frames divide the height by the count and side-by-side frames divide the width; a count
// of 0 counts as one frame, and integer division rounds down, so 10 / 3 gives 3.
TEST(PictureTest, FrameSizes)
{
  struct tCase {
    uint32_t width, height, layout, count, frameWidth, frameHeight;
  } cases[] = {
      {100, 200, 1, 4, 100, 50},                         // stacked
      {100, 200, 1, 0, 100, 200},                        // a count of 0 is one frame
      {120, 30, 2, 3, 40, 30},                           // side by side
      {10, 10, 2, 0, 10, 10},     {10, 10, 1, 3, 10, 3}, // rounds down
  };
  for (const auto& c : cases) {
    Picture picture;
    picture.allocate(c.width, c.height);
    picture.setFrameLayout(c.layout);
    picture.setFrameCount(c.count);
    EXPECT_EQ(picture.frameWidth(), c.frameWidth) << c.width << "x" << c.height << " layout " << c.layout;
    EXPECT_EQ(picture.frameHeight(), c.frameHeight) << c.width << "x" << c.height << " layout " << c.layout;
  }
}

TEST(PictureTest, FreshPictureIsEmpty)
{
  Picture picture;
  EXPECT_EQ(picture.pixels(), nullptr);
  EXPECT_EQ(picture.width(), 0u);
  EXPECT_FALSE(picture.clipped());
  EXPECT_EQ(picture.originX(), 0);
  EXPECT_FALSE(picture.hasAlpha());
  EXPECT_EQ(picture.frameLayout(), 1u);
}

// The allocation holds 40 bytes ahead of the pixels plus width × height × 4: 40 + 400 for 10 × 10.
// A smaller request keeps the larger block unless always is true; a request beyond the current
// pixels, 6 × 5 = 120 bytes, reallocates to the exact size.
TEST(PictureTest, EnsureBufferKeepsALargerAllocationUnlessAlways)
{
  Picture picture;
  ASSERT_TRUE(picture.ensureBuffer(10, 10, false));
  EXPECT_EQ(picture.allocationSize(), 40u + 400u);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(picture.pixels()), picture.allocation() + 40);
  const uint8_t* first = picture.allocation();
  ASSERT_TRUE(picture.ensureBuffer(5, 5, false));
  EXPECT_EQ(picture.allocation(), first);
  EXPECT_EQ(picture.allocationSize(), 440u);
  ASSERT_TRUE(picture.ensureBuffer(5, 5, true));
  EXPECT_EQ(picture.allocationSize(), 40u + 100u);
  ASSERT_TRUE(picture.ensureBuffer(6, 5, false));
  EXPECT_EQ(picture.allocationSize(), 40u + 120u);
}

TEST(PictureTest, EnsureBufferFailsCleanlyWhenMemoryCannotBeHad)
{
  Picture picture;
  ASSERT_TRUE(picture.allocate(4, 4));
  // 0xFFFFFFFF² × 4 bytes does not even fit 64 bits.
  EXPECT_FALSE(picture.allocate(0xFFFFFFFFu, 0xFFFFFFFFu));
  // The failed allocation also releases the earlier 4 × 4 buffer, leaving an empty picture on
  // which fill does nothing.
  EXPECT_EQ(picture.allocationSize(), 0u);
  EXPECT_EQ(picture.pixels(), nullptr);
  EXPECT_EQ(picture.width(), 0u);
  picture.fill(1); // must not touch anything
}

TEST(PictureTest, AllocateResetsOriginAndClip)
{
  Picture picture;
  picture.allocate(10, 10);
  picture.setOrigin(3, 4);
  picture.setClip({0, 0, 2, 2});
  // Reallocating resets the origin to 0, 0 and the clip to the whole new picture.
  picture.allocate(20, 8);
  EXPECT_FALSE(picture.clipped());
  EXPECT_EQ(picture.originX(), 0);
  EXPECT_EQ(picture.originY(), 0);
  EXPECT_EQ(picture.clipRect(), (Rect{0, 0, 20, 8}));
}

TEST(PictureTest, FillAndFlip)
{
  // pictureOf takes rows from top to bottom, and flipVertically reverses their order.
  auto picture = pictureOf({{1, 2}, {3, 4}, {5, 6}});
  picture->flipVertically();
  EXPECT_EQ(pixelsOf(*picture), (std::vector<uint32_t>{5, 6, 3, 4, 1, 2}));
  picture->fill(0xDEADBEEF);
  EXPECT_EQ(pixelsOf(*picture), std::vector<uint32_t>(6, 0xDEADBEEF));
}

TEST(PictureTest, ScaledRoundsHalvesAwayFromZeroAndScalesBorders)
{
  auto picture = makePicture(3, 3, 0xFF102030);
  picture->setFixedTop(1);
  picture->setFixedBottom(1);
  picture->setFixedLeft(1);
  picture->setFixedRight(3);
  picture->setFixedVertical(true);
  picture->setFrameCount(1);
  picture->setHasAlpha(true);
  for (const bool nearest : {true, false}) {
    // 3 × 1.5 = 4.5 rounds to 5 pixels and fixed top 1 × 1.5 rounds to 2; fixed flags and alpha
    // are carried over, and a solid colour stays exact in both modes.
    const auto scaled = picture->scaled(1.5f, nearest);
    EXPECT_EQ(scaled->width(), 5u);
    EXPECT_EQ(scaled->height(), 5u);
    EXPECT_EQ(scaled->fixedTop(), 2);
    EXPECT_EQ(scaled->fixedRight(), 5); // 4.5 rounds up
    EXPECT_EQ(scaled->fixedFlags(), 1u);
    EXPECT_TRUE(scaled->hasAlpha());
    EXPECT_EQ(pixelsOf(*scaled), std::vector<uint32_t>(25, 0xFF102030)) << "nearest " << nearest;
  }
}

TEST(PictureTest, ScaledNearestPicksPixelCentres)
{
  const auto picture = pictureOf({{1, 2, 3}});
  // Each target pixel samples the source at its centre, (x + 0.5) / scale: at 0.5, target 0 reads
  // source 1 and target 1 reads source 3, giving 2 and 4.
  EXPECT_EQ(pixelsOf(*picture->scaled(2.0f, true)), (std::vector<uint32_t>{1, 1, 2, 2, 3, 3, 1, 1, 2, 2, 3, 3}));
  const auto wide = pictureOf({{1, 2, 3, 4}});
  EXPECT_EQ(pixelsOf(*wide->scaled(0.5f, true)), (std::vector<uint32_t>{2, 4}));
}

TEST(PictureTest, ScaledLinearInterpolatesAndReplicatesEdges)
{
  // Two pixels, doubled: centres at 0.25 and 0.75 of each source pixel.
  const auto picture = pictureOf({{0xFF000000, 0xFF0000FF}});
  const auto scaled = picture->scaled(2.0f, false);
  ASSERT_EQ(scaled->width(), 4u);
  EXPECT_EQ(scaled->pixel(0, 0), 0xFF000000u); // edge replicated
  // Target pixel 1 maps to source coordinate 0.75, which is 0.25 beyond the first centre: 0.25 ×
  // 255 = 63.75 rounds to 0x40, and pixel 2 gives 191.25, rounded to 0xBF.
  EXPECT_EQ(scaled->pixel(1, 0), 0xFF000040u); // 0.25 of 255, rounded
  EXPECT_EQ(scaled->pixel(2, 0), 0xFF0000BFu);
  EXPECT_EQ(scaled->pixel(3, 0), 0xFF0000FFu);
}

} // namespace
} // namespace Kelo::Facet
