// The picture loader behind picture references: scale variants, shared decodes, properties and
// the masks of transparent nine-slice areas.
#include "tests/trellis/ResourceTestSupport.h"
#include "tests/trellis/TestPng.h"

#include "facet/picture/Picture.h"
#include "trellis/LazyPicture.h"

#include <gtest/gtest.h>

using namespace Kelo::Trellis;
using namespace Kelo::Trellis::Test;
using Kelo::Facet::Picture;
using Kelo::Facet::PictureProperties;

namespace {

// Scale 1 keeps the name. Every other scale, 1.5 and 3 included, inserts "@2x" before the last
// extension. Results use backslashes, and a dot in a folder name is not an extension.
TEST(PictureNames, HighDensityNameForEveryScaleButOne)
{
  struct tCase {
    const char* name;
    float scale;
    const char* expected;
  };
  const tCase cases[] = {
      {"button.png", 1.0f, "button.png"},
      {"button.png", 2.0f, "button@2x.png"},
      {"button.png", 1.5f, "button@2x.png"},
      {"button.png", 3.0f, "button@2x.png"},
      {"icons/a.png", 2.0f, "icons\\a@2x.png"},
      {"icons\\a.b.png", 2.0f, "icons\\a.b@2x.png"},
      {"noext", 2.0f, "noext@2x"},
      {"dir.v2/noext", 2.0f, "dir.v2\\noext@2x"},
  };
  for (const tCase& c : cases)
    EXPECT_EQ(ManagerContainer::pictureNameForScale(c.name, c.scale), c.expected) << c.name << " " << c.scale;
}

// Properties that set only the frame count.
PictureProperties frames(uint32_t count)
{
  PictureProperties properties;
  properties.setFrameCount(count);
  return properties;
}

TEST_F(ResourceTest, MissingHighDensityPictureIsNotReportedAndScaleOneIs)
{
  writeFile(skin() / "pictures" / "icons" / "b.png", solidPng(3, 2, 0xFF112233));
  auto container = makeContainer(true);

  EXPECT_FALSE(container->loadPicture("icons/b.png", frames(1), 2.0f));
  EXPECT_TRUE(takeReports().empty());
  EXPECT_FALSE(container->loadPicture("icons/missing.png", frames(1), 1.0f));
  EXPECT_EQ(takeReports().size(), 1u);

  // The reference falls back to the scale-1 picture, scaled up.
  std::shared_ptr<LazyPicture> reference = container->createPictureReference("icons/b.png", frames(1));
  // Resolve at 2 finds no dense picture, so it doubles the 3 x 2 scale-1 picture to 6 x 4, still
  // without a report.
  LazyPicture::PicturePtr twice = reference->resolve(2.0f);
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->width(), 6u);
  EXPECT_EQ(twice->height(), 4u);
  EXPECT_TRUE(takeReports().empty());
}

TEST_F(ResourceTest, HighDensityPictureIsUsedWithItsFixedBordersScaled)
{
  writeFile(skin() / "pictures" / "c.png", solidPng(4, 4, 0xFF000000));
  writeFile(skin() / "pictures" / "c@2x.png", solidPng(8, 8, 0xFFFFFFFF));
  PictureProperties properties;
  properties.setFrameCount(1);
  properties.setFixedLeft(1);
  properties.setFixedTop(2);
  properties.setFixedHorizontal(true);
  auto container = makeContainer(true);
  auto reference = container->createPictureReference("c.png", properties);

  LazyPicture::PicturePtr dense = reference->resolve(2.0f);
  ASSERT_TRUE(dense);
  EXPECT_EQ(dense->width(), 8u);
  // A white pixel shows the @2x file was used rather than the black one scaled up.
  EXPECT_EQ(dense->pixel(0, 0), 0xFFFFFFFFu);
  // The fixed borders are doubled (left 1 → 2, top 2 → 4), and the fixed flags are kept.
  EXPECT_EQ(dense->fixedLeft(), 2);
  EXPECT_EQ(dense->fixedTop(), 4);
  EXPECT_EQ(dense->fixedFlags(), uint32_t{PictureProperties::eFixedHorizontal});

  LazyPicture::PicturePtr oneAndHalf = container->loadPicture("c.png", properties, 1.5f);
  ASSERT_TRUE(oneAndHalf);
  EXPECT_EQ(oneAndHalf->fixedLeft(), 2); // 1 × 1.5 rounded to nearest
  EXPECT_EQ(oneAndHalf->fixedTop(), 3);  // 2 × 1.5
}

TEST_F(ResourceTest, EqualRequestsShareOneDecodeAndOtherFrameCountsDecodeAgain)
{
  writeFile(skin() / "pictures" / "strip.png", solidPng(2, 6, 0xFF0000FF));
  auto container = makeContainer(true);
  // first and second ask with the same name and frame count; other differs only in frame count.
  auto first = container->createPictureReference("strip.png", frames(3));
  auto second = container->createPictureReference("strip.png", frames(3));
  auto other = container->createPictureReference("strip.png", frames(2));

  LazyPicture::PicturePtr a = first->resolve(1.0f);
  ASSERT_TRUE(a);
  EXPECT_EQ(a, second->resolve(1.0f));
  // Two references with equal requests leave one cached decode.
  EXPECT_EQ(container->cachedPictureCount(), 1u);
  LazyPicture::PicturePtr b = other->resolve(1.0f);
  ASSERT_TRUE(b);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->frameCount(), 3u);
  EXPECT_EQ(b->frameCount(), 2u);
  // A 6-pixel-high strip split into 3 frames gives frames 2 pixels high.
  EXPECT_EQ(a->frameHeight(), 2u);
  EXPECT_EQ(container->cachedPictureCount(), 2u);
}

TEST_F(ResourceTest, ReferencesLoadNothingOnceTheContainerIsGone)
{
  writeFile(skin() / "pictures" / "d.png", solidPng(1, 1, 0xFF000000));
  auto container = makeContainer(true);
  auto reference = container->createPictureReference("d.png", frames(1));
  // Once the container is released, resolving the reference yields null.
  container.reset();
  EXPECT_FALSE(reference->resolve(1.0f));
}

// A 5×5 frame with 2-pixel borders on every side: a transparent centre (the 1×1 middle) in
// frame 0, everything opaque in frame 1, and in frame 2 only the top-right corner opaque.
std::vector<uint32_t> nineSliceFrames()
{
  // Five pixels wide and fifteen high: three 5 x 5 frames stacked vertically, all starting opaque
  // grey.
  std::vector<uint32_t> pixels(size_t{5} * 15, 0xFF808080);
  pixels[2 * 5 + 2] = 0x00000000; // frame 0 centre
  // Rows 10 to 14 make up frame 2, which is cleared entirely.
  for (size_t index = size_t{10} * 5; index < size_t{15} * 5; ++index)
    pixels[index] = 0;
  pixels[10 * 5 + 4] = 0x01000000; // frame 2, row 0, column 4: barely visible still counts
  return pixels;
}

// Applies the same border to all four sides; the bits of fixedFlags choose which axes are fixed.
PictureProperties nineSlice(uint32_t fixedFlags, int32_t border)
{
  PictureProperties properties;
  properties.setFrameCount(3);
  properties.setFixedTop(border);
  properties.setFixedBottom(border);
  properties.setFixedLeft(border);
  properties.setFixedRight(border);
  properties.setFixedVertical((fixedFlags & PictureProperties::eFixedVertical) != 0);
  properties.setFixedHorizontal((fixedFlags & PictureProperties::eFixedHorizontal) != 0);
  return properties;
}

TEST_F(ResourceTest, TransparentAreasOfNineSliceFramesAreMasked)
{
  writeFile(skin() / "pictures" / "nine.png", encodePng(5, 15, nineSliceFrames()));
  auto container = makeContainer(true);

  // Set mask bits mark fully transparent areas: frame 0 only the centre, frame 1 none, frame 2 all
  // but the top-right corner.
  LazyPicture::PicturePtr both = container->loadPicture("nine.png", nineSlice(3, 2), 1.0f);
  ASSERT_TRUE(both);
  ASSERT_EQ(both->sliceMasks().size(), 3u);
  EXPECT_EQ(both->sliceMask(0), uint32_t{Picture::eCentre});
  EXPECT_EQ(both->sliceMask(1), 0u);
  EXPECT_EQ(both->sliceMask(2), 0x1FFu & ~uint32_t{Picture::eTopRight});

  // Only horizontal borders: one band of three columns; rows of the missing bands count as 0.
  LazyPicture::PicturePtr horizontal = container->loadPicture("nine.png", nineSlice(2, 2), 1.0f);
  ASSERT_TRUE(horizontal);
  ASSERT_EQ(horizontal->sliceMasks().size(), 3u);
  EXPECT_EQ(horizontal->sliceMask(0), 0x1FFu & ~uint32_t{Picture::eLeft | Picture::eCentre | Picture::eRight});
  // In frame 2 only the right column band holds the barely visible pixel, so only its bit is
  // clear.
  EXPECT_EQ(horizontal->sliceMask(2), 0x1FFu & ~uint32_t{Picture::eRight});

  // No masks without fixed flags, or when the borders leave no middle.
  EXPECT_TRUE(container->loadPicture("nine.png", nineSlice(0, 2), 1.0f)->sliceMasks().empty());
  EXPECT_TRUE(container->loadPicture("nine.png", nineSlice(3, 3), 1.0f)->sliceMasks().empty());
}

TEST_F(ResourceTest, OpaquePicturesKeepNoMasks)
{
  writeFile(skin() / "pictures" / "opaque.png", solidPng(5, 15, 0xFF808080));
  auto container = makeContainer(true);
  LazyPicture::PicturePtr picture = container->loadPicture("opaque.png", nineSlice(3, 2), 1.0f);
  ASSERT_TRUE(picture);
  // An opaque picture reports no alpha and gets no masks even with fixed borders.
  EXPECT_FALSE(picture->hasAlpha());
  EXPECT_TRUE(picture->sliceMasks().empty());
}

TEST_F(ResourceTest, EmbeddedPictureDecodesWithItsFrames)
{
  auto container = makeContainer(false);
  // With executable resources, the upper-case name still loads. Two frames of height 4 mean row 4
  // is the first row of frame 1, whose top byte the last check reads.
  LazyPicture::PicturePtr picture = container->loadPicture("FRAMES.PNG", frames(2), 1.0f);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->frameHeight(), 4u);
  EXPECT_EQ(picture->pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(picture->pixel(0, 4) >> 24, 128u);
}

} // namespace
