// Decoding the generated PNG, TGA and JPEG fixtures.
#include "FixtureImages.h"
#include "TestPictures.h"

#include "facet/picture/Picture.h"
#include "orbis/MemoryStorage.h"
#include "orbis/Stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

namespace Kelo::Facet {
namespace {

using namespace Test;

// Expected pixels of the colour fixtures, row by row. The alpha from colourAlpha is used only for
// the alpha variant; otherwise every pixel is opaque.
std::vector<uint32_t> colourImage(bool withAlpha)
{
  std::vector<uint32_t> pixels;
  for (uint32_t y = 0; y < kColourHeight; ++y)
    for (uint32_t x = 0; x < kColourWidth; ++x)
      pixels.push_back(colourPixel(x, y, withAlpha ? colourAlpha(x, y) : 0xFF));
  return pixels;
}

TEST(DecoderTest, PngColourTypes)
{
  struct tCase {
    const char* file;
    bool hasAlpha;
  } cases[] = {{"rgb.png", false},
               {"rgb16.png", false},
               {"rgb_interlaced.png", false},
               {"rgba.png", true},
               {"rgba_opaque.png", false}};
  for (const auto& c : cases) {
    const auto picture = loadFixture(c.file);
    ASSERT_TRUE(picture) << c.file;
    EXPECT_EQ(picture->hasAlpha(), c.hasAlpha) << c.file;
    EXPECT_EQ(pixelsOf(*picture), colourImage(std::string(c.file) == "rgba.png")) << c.file;
  }
}

TEST(DecoderTest, PngAlphaIsOnlyDetectedWhenAsked)
{
  // With alpha detection off, the flag stays false but the alpha bytes are still stored: pixel
  // (1,1) keeps 0x80.
  const auto picture = loadFixture("rgba.png", false);
  ASSERT_TRUE(picture);
  EXPECT_FALSE(picture->hasAlpha());
  EXPECT_EQ(picture->pixel(1, 1) >> 24, 0x80u);
}

TEST(DecoderTest, PngPaletteWithTransparency)
{
  for (const bool withTransparency : {false, true}) {
    const auto picture = loadFixture(withTransparency ? "palette_trns.png" : "palette.png");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->hasAlpha(), withTransparency);
    for (uint32_t y = 0; y < kGreyHeight; ++y)
      for (uint32_t x = 0; x < kGreyWidth; ++x) {
        const uint32_t index = paletteIndex(x, y);
        // Colours come from the palette. Alpha comes from the transparency table only when the
        // file has one, otherwise it is opaque.
        const uint32_t alpha = withTransparency ? kPaletteAlpha[index] : 0xFF;
        EXPECT_EQ(picture->pixel(x, y), alpha << 24 | kPaletteColours[index]) << x << "," << y;
      }
  }
}

TEST(DecoderTest, PngGrey)
{
  const auto grey = loadFixture("grey.png");
  const auto greyAlpha = loadFixture("grey_alpha.png");
  const auto grey2 = loadFixture("grey2.png");
  ASSERT_TRUE(grey && greyAlpha && grey2);
  EXPECT_FALSE(grey->hasAlpha());
  EXPECT_TRUE(greyAlpha->hasAlpha());
  for (uint32_t y = 0; y < kGreyHeight; ++y)
    for (uint32_t x = 0; x < kGreyWidth; ++x) {
      const uint32_t g = greyValue(x, y);
      // One grey sample is copied into all three channels.
      EXPECT_EQ(grey->pixel(x, y), 0xFF000000u | g * 0x010101u);
      EXPECT_EQ(greyAlpha->pixel(x, y), (x == 0 && y == 0 ? 200u : 255u) << 24 | g * 0x010101u);
      // 2-bit samples are scaled by 85, so 0..3 become 0, 85, 170 and 255.
      EXPECT_EQ(grey2->pixel(x, y), 0xFF000000u | ((x + y) & 3) * 85 * 0x010101u);
    }
}

TEST(DecoderTest, PngRgbWithTransparentColourHasAlpha)
{
  const auto picture = loadFixture("rgb_trns.png");
  ASSERT_TRUE(picture);
  EXPECT_TRUE(picture->hasAlpha());
  // The pixel matching the transparent colour gets alpha 0, while its neighbour keeps the plain
  // opaque pattern colour.
  EXPECT_EQ(picture->pixel(0, 0) >> 24, 0u);
  EXPECT_EQ(picture->pixel(1, 0), colourPixel(1, 0));
}

TEST(DecoderTest, TgaRowOrdersAndEncodingsGiveTheSamePicture)
{
  // The two files store rows in opposite orders, yet both must give the top-down picture.
  const auto bottomUp = loadFixture("tga24_bottomup.tga");
  const auto topDown = loadFixture("tga24_topdown.tga");
  ASSERT_TRUE(bottomUp && topDown);
  EXPECT_EQ(pixelsOf(*bottomUp), colourImage(false));
  EXPECT_EQ(pixelsOf(*topDown), colourImage(false));
  EXPECT_FALSE(bottomUp->hasAlpha());

  const auto raw = loadFixture("tga32_bottomup.tga");
  const auto rle = loadFixture("tga32_rle.tga");
  ASSERT_TRUE(raw && rle);
  EXPECT_EQ(pixelsOf(*raw), colourImage(true));
  EXPECT_EQ(pixelsOf(*rle), colourImage(true));
  EXPECT_TRUE(raw->hasAlpha());
  EXPECT_TRUE(rle->hasAlpha());
}

TEST(DecoderTest, TgaRunsAndSixteenBitPixels)
{
  const auto runs = loadFixture("tga32_runs.tga");
  ASSERT_TRUE(runs);
  const uint32_t red = 0xFFFF0000, blue = 0xFF0000FF;
  EXPECT_EQ(pixelsOf(*runs), (std::vector<uint32_t>{red, red, red, red, red, red, blue, blue}));

  const auto sixteen = loadFixture("tga16.tga");
  ASSERT_TRUE(sixteen);
  // 5-bit channels are shifted rather than scaled, so a full channel becomes 0xF8. The middle
  // pixel decodes to alpha 0, and the picture reports alpha.
  EXPECT_EQ(pixelsOf(*sixteen), (std::vector<uint32_t>{0xFFF80000, 0x00000000, 0xFF00F800}));
  EXPECT_TRUE(sixteen->hasAlpha());
}

TEST(DecoderTest, UndecodableFilesFail)
{
  // The huge TGA header has no pixels behind it: refused before anything is allocated.
  for (const char* file :
       {"tga_huge.tga", "tga_type1.tga", "truncated.jpg", "rgb_greyprofile.jpg", "cmyk_rgbprofile.jpg"})
    EXPECT_FALSE(loadFixture(file)) << file;
}

TEST(DecoderTest, LoadStartsAtTheStreamPosition)
{
  // Five 0xEE bytes are placed in front of a valid PNG and the storage is seeked past them.
  // Decoding must begin at the current position, not at the start of the storage.
  std::ifstream in(fixturePath("rgb.png"), std::ios::binary);
  std::vector<uint8_t> bytes(5, 0xEE);
  bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  Orbis::MemoryStorage storage;
  ASSERT_TRUE(storage.attach(static_cast<const void*>(bytes.data()), bytes.size()));
  storage.seek(5, Orbis::IStorage::eBegin);
  Orbis::Stream stream(&storage);
  Picture picture;
  ASSERT_TRUE(picture.load(stream, true));
  EXPECT_EQ(pixelsOf(picture), colourImage(false));
}

// Compares each of the four bytes on its own, alpha included, within the tolerance, because JPEG
// decoding is lossy.
void expectNear(uint32_t actual, uint32_t expected, int tolerance, const std::string& what)
{
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = static_cast<int>((actual >> shift) & 0xFF);
    const int e = static_cast<int>((expected >> shift) & 0xFF);
    EXPECT_LE(std::abs(a - e), tolerance) << what << std::hex << ": 0x" << actual << " instead of 0x" << expected;
  }
}

uint32_t jpegPixel(uint32_t x, uint32_t y)
{
  // Expected JPEG colour: red and green come from the generator functions, blue is fixed.
  return 0xFF000000u | uint32_t{jpegRed(x, y)} << 16 | uint32_t{jpegGreen(x, y)} << 8 | kJpegBlue;
}

TEST(DecoderTest, JpegColourSpaces)
{
  // All three RGB encodings must come within 8 per channel of the pattern, checked on every fifth
  // pixel in each direction.
  for (const char* file : {"ycbcr.jpg", "rgb.jpg", "rgb_srgb.jpg"}) {
    const auto picture = loadFixture(file);
    ASSERT_TRUE(picture) << file;
    EXPECT_FALSE(picture->hasAlpha());
    ASSERT_EQ(picture->width(), kJpegSize);
    for (uint32_t y = 0; y < kJpegSize; y += 5)
      for (uint32_t x = 0; x < kJpegSize; x += 5)
        expectNear(picture->pixel(x, y), jpegPixel(x, y), 8,
                   std::string(file) + " at " + std::to_string(x) + "," + std::to_string(y));
  }
  const auto grey = loadFixture("grey.jpg");
  ASSERT_TRUE(grey);
  // A grey JPEG must give equal red, green and blue, near the pattern's red at that pixel.
  const uint32_t p = grey->pixel(9, 3);
  EXPECT_EQ(p & 0xFF, (p >> 8) & 0xFF);
  EXPECT_EQ(p & 0xFF, (p >> 16) & 0xFF);
  expectNear(p, 0xFF000000u | jpegRed(9, 3) * 0x010101u, 6, "grey");
}

TEST(DecoderTest, JpegProfileRules)
{
  // A YCbCr file's profile is not applied, even one of the wrong colour space.
  const auto plain = loadFixture("ycbcr.jpg");
  const auto withProfile = loadFixture("ycbcr_greyprofile.jpg");
  ASSERT_TRUE(plain && withProfile);
  EXPECT_EQ(pixelsOf(*withProfile), pixelsOf(*plain));
  // A profile with a missing part is absent: the RGB samples are only reordered.
  const auto rgb = loadFixture("rgb.jpg");
  const auto missingPart = loadFixture("rgb_missingpart.jpg");
  ASSERT_TRUE(rgb && missingPart);
  EXPECT_EQ(pixelsOf(*missingPart), pixelsOf(*rgb));
}

TEST(DecoderTest, AdobeCmykWithoutProfileShowsItsInks)
{
  const auto picture = loadFixture("cmyk_adobe.jpg");
  ASSERT_TRUE(picture);
  // Without a profile, magenta and yellow ink together come out as red within 4 per channel.
  expectNear(picture->pixel(4, 4), 0xFFFF0000u, 4, "magenta + yellow");
}

std::vector<uint8_t> fixtureBytes(const std::string& name)
{
  // A file that cannot be opened yields an empty vector. That vector then fails the first ASSERT
  // in the truncation test.
  std::ifstream in(fixturePath(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Decodes from a heap block of exactly the given size, so that a sanitizer build catches any
// read past its end.
std::shared_ptr<Picture> decodeBytes(const uint8_t* data, size_t size)
{
  // Allocates at least one byte so that a zero size still has a valid block. The storage is still
  // given the real size, 0.
  auto block = std::make_unique<uint8_t[]>(size == 0 ? 1 : size);
  std::copy_n(data, size, block.get());
  Orbis::MemoryStorage storage;
  storage.attach(static_cast<const void*>(block.get()), size);
  Orbis::Stream stream(&storage);
  auto picture = std::make_shared<Picture>();
  return picture->load(stream, true) ? picture : nullptr;
}

// Only files that decode successfully. Each must pass in full before its truncations are tried.
const char* const kDecodableFixtures[] = {"rgb.png",        "rgb16.png",        "rgb_interlaced.png", "rgba.png",
                                          "grey2.png",      "palette_trns.png", "tga24_bottomup.tga", "tga32_rle.tga",
                                          "tga32_runs.tga", "tga16.tga",        "ycbcr.jpg",          "rgb_srgb.jpg",
                                          "cmyk_adobe.jpg", "grey.jpg"};

TEST(DecoderTest, EveryTruncationOfAGoodFileFails)
{
  for (const char* file : kDecodableFixtures) {
    const auto bytes = fixtureBytes(file);
    ASSERT_TRUE(decodeBytes(bytes.data(), bytes.size())) << file;
    // Every prefix from 0 bytes up to one byte short must be refused. Each file is decoded once
    // per byte of its length.
    for (size_t size = 0; size < bytes.size(); ++size)
      ASSERT_FALSE(decodeBytes(bytes.data(), size)) << file << " cut to " << size << " bytes";
  }
}

TEST(DecoderTest, CorruptedFilesDecodeToConsistentPicturesOrFail)
{
  // A fixed seed makes every run overwrite the same bytes. The three overwrites may hit the same
  // index.
  std::mt19937 random(99);
  for (const char* file : kDecodableFixtures) {
    const auto original = fixtureBytes(file);
    for (int round = 0; round < 200; ++round) {
      auto bytes = original;
      for (int flips = 0; flips < 3; ++flips)
        bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
      const auto picture = decodeBytes(bytes.data(), bytes.size());
      if (picture && picture->hasPixels()) {
        // Decoding garbage may fail or succeed. But any picture with pixels must own at least the
        // prefix plus 4 bytes per pixel, with width·height widened to size_t before multiplying.
        ASSERT_GE(picture->allocationSize(), Picture::kPrefixSize + size_t{picture->width()} * picture->height() * 4)
            << file << " round " << round;
      }
    }
  }
}

} // namespace
} // namespace Kelo::Facet
