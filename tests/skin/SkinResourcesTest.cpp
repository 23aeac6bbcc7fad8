// The skin embedded the way the updater embeds it: each picture is found under the name the
// style sheet uses (and its "@2x" name), decodes at its size with its frames, the sheet is
// found and names only resources that exist, and the fonts and the icon load.

#include "facet/picture/Picture.h"
#include "facet/text/Font.h"
#include "facet/text/FontManager.h"
#include "orbis/ResourceStream.h"
#include "orbis/Resources.h"
#include "trellis/style/StyleParser2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace Kelo {
namespace {

using Facet::Picture;

struct PictureCase {
  const char* name; // as the style sheet writes it
  uint32_t width;
  uint32_t frameHeight;
  uint32_t frames;
  bool namedByARule = true; // false: only a constant of the sheet names it
};

// Sizes follow from the window's layout: a 628 x 336 window of a 609 x 39 header and a
// 609 x 270 body, 33-pixel button row, 18-pixel value rows, a 71-pixel status panel.
const PictureCase kPictures[] = {
    {"Bg_Header_FU.png", 609, 39, 1},
    {"Bg_Inner_FU.png", 609, 270, 1},
    {"Bg_Content.png", 571, 92, 1},
    {"Bg_Overlay_FU.png", 434, 264, 1},
    {"Bg_Status.png", 570, 71, 3},
    {"Busywheel.png", 29, 29, 12},
    {"button_forward_FU.png", 120, 33, 7},
    {"button_forward_focus_FU.png", 120, 33, 7},
    {"device.png", 95, 72, 1},
    {"device-vntr-61.png", 95, 72, 1},
    {"device-vntr-88.png", 95, 72, 1},
    {"Icon_Big_Status.png", 25, 25, 2},
    {"Icon_Small_Status.png", 16, 16, 2, false},
    {"Logo_Kelo.png", 30, 21, 1},
    {"Text_Display.png", 80, 18, 4},
};

std::string doubleName(const std::string& name)
{
  const std::filesystem::path path(name);
  return path.stem().string() + "@2x" + path.extension().string();
}

bool loadPicture(const std::string& name, Picture& picture)
{
  Orbis::ResourceStream stream;
  return stream.open(Orbis::programModule(), name, "PICTURE") && picture.load(stream, true);
}

std::vector<uint32_t> framePixels(const Picture& picture, uint32_t frame, uint32_t frameHeight)
{
  std::vector<uint32_t> pixels;
  for (uint32_t y = frame * frameHeight; y < (frame + 1) * frameHeight; ++y)
    for (uint32_t x = 0; x < picture.width(); ++x)
      pixels.push_back(picture.pixel(x, y));
  return pixels;
}

class SkinPicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(SkinPicture, DecodesAtBothScalesWithDistinctFrames)
{
  const PictureCase& c = GetParam();
  for (uint32_t scale : {1u, 2u}) {
    const std::string name = scale == 1 ? c.name : doubleName(c.name);
    SCOPED_TRACE(name);
    Picture picture;
    ASSERT_TRUE(loadPicture(name, picture));
    EXPECT_EQ(picture.width(), c.width * scale);
    EXPECT_EQ(picture.height(), c.frameHeight * c.frames * scale);
    // Every picture has shaped edges or a transparent surround.
    EXPECT_TRUE(picture.hasAlpha());
    // Stacked frames that repeated one another would leave a state without its own look.
    const uint32_t frameHeight = c.frameHeight * scale;
    for (uint32_t first = 0; first < c.frames; ++first)
      for (uint32_t second = first + 1; second < c.frames; ++second)
        EXPECT_NE(framePixels(picture, first, frameHeight), framePixels(picture, second, frameHeight))
            << "frames " << first << " and " << second;
  }
}

// The 2x picture is the same artwork: reduced to 1x by averaging each 2 x 2 block, it differs
// from the 1x picture only by anti-aliasing at edges (premultiplied channels, mean difference).
TEST_P(SkinPicture, DoubleScaleMatchesSingleScale)
{
  const PictureCase& c = GetParam();
  Picture single, twice;
  ASSERT_TRUE(loadPicture(c.name, single));
  ASSERT_TRUE(loadPicture(doubleName(c.name), twice));
  ASSERT_EQ(twice.width(), single.width() * 2);
  ASSERT_EQ(twice.height(), single.height() * 2);
  const auto premultiplied = [](uint32_t pixel, int shift) {
    return double((pixel >> shift) & 0xFF) * double(pixel >> 24) / 255.0;
  };
  double difference = 0;
  for (uint32_t y = 0; y < single.height(); ++y)
    for (uint32_t x = 0; x < single.width(); ++x)
      for (int shift : {0, 8, 16}) {
        double reduced = 0;
        for (uint32_t dy = 0; dy < 2; ++dy)
          for (uint32_t dx = 0; dx < 2; ++dx)
            reduced += premultiplied(twice.pixel(2 * x + dx, 2 * y + dy), shift) / 4;
        difference += std::abs(reduced - premultiplied(single.pixel(x, y), shift));
      }
  difference /= double(single.width()) * single.height() * 3;
  // Measured: 0.01 for the large panels up to 1.7 for the 16-pixel icon.
  EXPECT_LT(difference, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Pictures, SkinPicture, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<PictureCase>& info) {
                           std::string text = info.param.name;
                           for (char& ch : text)
                             if (!std::isalnum(static_cast<unsigned char>(ch)))
                               ch = '_';
                           return text;
                         });

// Distinct frames could differ in shading alone: the brightest spoke must move round the
// wheel clockwise, one twelfth a frame, with its fading trail behind it (anticlockwise), so
// that the wheel is seen turning the way it moves.
TEST(SkinBusyWheel, BrightestSpokeTurnsClockwiseWithItsTrailBehind)
{
  Picture wheel;
  ASSERT_TRUE(loadPicture("Busywheel@2x.png", wheel));
  const uint32_t size = wheel.width();
  const double centre = size / 2.0;
  const double radius = size * 0.33;
  for (uint32_t frame = 0; frame < 12; ++frame) {
    uint32_t alpha[12];
    for (int spoke = 0; spoke < 12; ++spoke) {
      const double angle = (spoke * 30.0 - 90.0) * 3.14159265358979 / 180.0;
      const auto x = static_cast<uint32_t>(centre + radius * std::cos(angle));
      const auto y = static_cast<uint32_t>(centre + radius * std::sin(angle)) + frame * size;
      alpha[spoke] = wheel.pixel(x, y) >> 24;
    }
    const auto brightest = std::max_element(alpha, alpha + 12) - alpha;
    EXPECT_EQ(brightest, static_cast<long>(frame)) << "frame " << frame;
    EXPECT_GT(alpha[(brightest + 11) % 12], alpha[(brightest + 1) % 12]) << "frame " << frame;
  }
}

TEST(SkinStyleSheetResource, NamesOnlyEmbeddedPicturesAndFonts)
{
  Orbis::ResourceStream stream;
  ASSERT_TRUE(stream.open(Orbis::programModule(), "FirmwareUpdaterStyles.txt", "STYLESHEET"));
  Trellis::StyleParser2 parser(nullptr);
  ASSERT_TRUE(parser.parseStream(stream, "FirmwareUpdaterStyles.txt"));
  EXPECT_TRUE(parser.errors().empty());

  std::set<std::string> pictures, fonts;
  for (const auto& style : parser.styles())
    for (const auto& declaration : style.declarations) {
      if (declaration.value.unit != Trellis::Property::eURL)
        continue;
      const auto& text = std::get<std::string>(declaration.value.value);
      (declaration.name.text() == "image" ? pictures : fonts).insert(text);
    }
  // Every picture the table above checks, and nothing else.
  std::set<std::string> expected;
  for (const PictureCase& c : kPictures)
    if (c.namedByARule)
      expected.insert(c.name);
  EXPECT_EQ(pictures, expected);
  // Constants name embedded pictures too, although no rule of the updater uses them all.
  for (const auto& [name, constant] : parser.constants())
    if (constant.value.unit == Trellis::Property::eURL && name != "fontRaldoId") {
      Picture picture;
      EXPECT_TRUE(loadPicture(std::get<std::string>(constant.value.value), picture)) << name;
    }
  EXPECT_EQ(fonts, std::set<std::string>{"raldo.ttf"});
  for (const auto& name : fonts) {
    Orbis::ResourceStream font;
    EXPECT_TRUE(font.open(Orbis::programModule(), name, "TTFd")) << name;
  }
}

TEST(SkinFonts, SheetFontAndDefaultFontLoad)
{
  Facet::FontManager manager;
  Facet::FontDescription byName;
  byName.name = "raldo.ttf";
  byName.size = 12;
  byName.manager = &manager;
  Facet::FontDescription byNumber;
  byNumber.resourceId = 1;
  byNumber.size = 12;
  byNumber.manager = &manager;
  for (const auto& description : {byName, byNumber}) {
    SCOPED_TRACE(description.name.empty() ? std::string("#1") : description.name);
    const auto font = Facet::Font::createFromResource(description);
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(font->hasFace());
    EXPECT_GT(font->lineHeight(), 12);
    EXPECT_LT(font->lineHeight(), 20);
    EXPECT_GT(font->measureText("Installed Firmware"), 80);
  }
}

TEST(SkinIcon, WindowIconIsASquarePictureWithAlpha)
{
  Orbis::ResourceStream stream;
  ASSERT_TRUE(stream.open(Orbis::programModule(), 1u, "ICON"));
  Picture icon;
  ASSERT_TRUE(icon.load(stream, true));
  EXPECT_EQ(icon.width(), 64u);
  EXPECT_EQ(icon.height(), 64u);
  EXPECT_TRUE(icon.hasAlpha());
}

} // namespace
} // namespace Kelo
