// Picture references: one decoded picture per scale, scaled copies of the scale-1 picture where
// the loader has none.
#include "TestPictures.h"

#include "trellis/LazyPicture.h"

#include <gtest/gtest.h>

#include <vector>

namespace Kelo::Trellis {
namespace {

using Facet::Test::makePicture;

// Fill colour for every test picture; the tests only compare pixels against this value.
constexpr uint32_t kRed = 0xFFFF0000;

TEST(LazyPictureTest, AMissingScaleIsCopiedFromScaleOneAndAskedForOnce)
{
  std::vector<float> asked;
  // The loader records each scale it is asked for and has a picture only for scale 1.
  LazyPicture reference([&asked](float scale) -> LazyPicture::PicturePtr {
    asked.push_back(scale);
    return scale == 1.0f ? makePicture(3, 2, kRed) : nullptr;
  });
  // Scale 2 has no picture of its own, so resolve asks for 2, gets null, then asks for 1 and
  // doubles the 3 x 2 picture to 6 x 4.
  const auto doubled = reference.resolve(2.0f);
  ASSERT_TRUE(doubled);
  EXPECT_EQ(doubled->width(), 6u);
  EXPECT_EQ(doubled->height(), 4u);
  // (5, 3) is the bottom-right pixel of the 6 x 4 copy, so the whole area was filled.
  EXPECT_EQ(doubled->pixel(5, 3), kRed);
  // The second request for scale 2 returns the same pointer and adds nothing to `asked`.
  EXPECT_EQ(reference.resolve(2.0f), doubled);
  const auto single = reference.resolve(1.0f);
  ASSERT_TRUE(single);
  EXPECT_EQ(single->width(), 3u);
  // Scale 1 is served from the picture already fetched for the fallback, so the loader saw exactly
  // 2, then 1.
  EXPECT_EQ(asked, (std::vector<float>{2.0f, 1.0f}));
}

TEST(LazyPictureTest, TheLoadersOwnPictureForAScaleWins)
{
  LazyPicture reference([](float scale) { return makePicture(scale == 2.0f ? 7 : 3, 1, kRed); });
  // Width 7 instead of a doubled 3 (6) shows that the loader's own scale-2 picture is used.
  EXPECT_EQ(reference.resolve(2.0f)->width(), 7u);
  EXPECT_EQ(reference.resolve(1.0f)->width(), 3u);
}

TEST(LazyPictureTest, APictureWithoutLoaderServesEveryScale)
{
  const auto reference = LazyPicture::fromPicture(makePicture(2, 2, kRed));
  EXPECT_FALSE(reference->empty());
  // A 2 x 2 picture at 1.5 gives width 3, and the second call returns the cached pointer.
  const auto scaled = reference->resolve(1.5f);
  ASSERT_TRUE(scaled);
  EXPECT_EQ(scaled->width(), 3u);
  EXPECT_EQ(reference->resolve(1.5f), scaled);
}

TEST(LazyPictureTest, NothingToResolveAnswersNull)
{
  EXPECT_TRUE(LazyPicture{}.empty());
  EXPECT_EQ(LazyPicture{}.resolve(2.0f), nullptr);
  int asked = 0;
  LazyPicture refusing([&asked](float) {
    ++asked;
    return LazyPicture::PicturePtr{};
  });
  EXPECT_FALSE(refusing.empty());
  EXPECT_EQ(refusing.resolve(2.0f), nullptr);
  // Failures are not remembered: a later attempt asks again.
  EXPECT_EQ(refusing.resolve(2.0f), nullptr);
  // Each of the two resolves asks for scale 2 and then falls back to scale 1, so the loader runs
  // four times.
  EXPECT_EQ(asked, 4);
}

} // namespace
} // namespace Kelo::Trellis
