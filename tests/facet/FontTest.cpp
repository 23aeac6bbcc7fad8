// Fonts from the embedded DejaVu faces ("TTFd" #1 proportional, "mono" monospaced).
#include "TestPictures.h"

#include "facet/picture/Picture.h"
#include "facet/text/Font.h"
#include "facet/text/FontManager.h"
#include "orbis/Stream.h"

#include <gtest/gtest.h>

namespace Kelo::Facet {
namespace {

using namespace Kelo::Facet::Test;

// Opaque white, the background of the pictures in this file, so that inkedRows and pixel
// comparisons can tell drawn pixels from untouched ones.
constexpr uint32_t kWhite = 0xFFFFFFFF;

// The fixture owns one FontManager, and every font built through sans or mono names it in its
// description, so fonts made within one test can share its faces and glyph caches.
class FontTest : public ::testing::Test {
protected:
  // Builds a proportional font from resource id 1 at the given pixel size; flags are
  // FontDescription style bits such as eUnderline or eHinting, and fonts that differ only in these
  // bits are compared in the cache test.
  std::shared_ptr<Font> sans(uint32_t size, uint32_t flags = 0)
  {
    FontDescription description;
    description.resourceId = 1;
    description.size = size;
    description.styleFlags = flags;
    description.manager = &m_manager;
    return Font::createFromResource(description);
  }
  // At 17 pixels every glyph of the monospaced face advances 10 pixels.
  std::shared_ptr<Font> mono()
  {
    FontDescription description;
    description.name = "mono";
    description.size = 17;
    description.manager = &m_manager;
    return Font::createFromResource(description);
  }

  // Lives as long as the test, so the pointer placed in each description stays valid while the
  // test's fonts exist.
  FontManager m_manager;
};

// Rows of the picture holding any pixel other than white.
std::vector<uint32_t> inkedRows(const Picture& picture)
{
  std::vector<uint32_t> rows;
  // Stops at the first non-white pixel of each row, so a row is listed at most once and rows come
  // out in ascending order; front() is the topmost ink and back() the lowest.
  for (uint32_t y = 0; y < picture.height(); ++y)
    for (uint32_t x = 0; x < picture.width(); ++x)
      if (picture.pixel(x, y) != kWhite) {
        rows.push_back(y);
        break;
      }
  return rows;
}

TEST_F(FontTest, MetricsOfARealFace)
{
  const auto font = sans(12);
  ASSERT_TRUE(font->hasFace());
  EXPECT_GT(font->ascent(), 8);
  EXPECT_GT(font->lineHeight(), font->ascent());
  EXPECT_LT(font->lineHeight(), 24);
  const auto* glyph = font->glyph('H');
  ASSERT_NE(glyph, nullptr);
  EXPECT_GT(glyph->rows, 0u);
  // The bitmap is stored row by row with pitch bytes per row, so its size must be exactly rows
  // times pitch.
  EXPECT_EQ(glyph->bitmap.size(), size_t{glyph->rows} * glyph->pitch);
  EXPECT_EQ(font->advanceOf('H'), glyph->advancePixels());
}

TEST_F(FontTest, MissingCharacterUsesQuestionMark)
{
  const auto font = sans(12);
  const uint32_t missing = 0x10FFFD; // private use plane: in no face
  EXPECT_EQ(font->glyph(missing), font->glyph('?'));
  auto withMissing = makePicture(40, 20, kWhite);
  auto withQuestion = makePicture(40, 20, kWhite);
  // Drawing 'a' followed by the escaped four-byte character must give exactly the pixels of "a?",
  // so the substitute glyph also takes the question mark's advance.
  font->drawText(*withMissing, {0, 0, 40, 20}, "a\xF4\x8F\xBF\xBD", 0xFF000000, 0, 0);
  font->drawText(*withQuestion, {0, 0, 40, 20}, "a?", 0xFF000000, 0, 0);
  EXPECT_EQ(pixelsOf(*withMissing), pixelsOf(*withQuestion));
}

TEST_F(FontTest, BytesThatFitModes)
{
  const auto font = mono();
  // With a 10-pixel advance, each case below reads as multiples of 10: 'a' ends at 10, 'b' at 20,
  // 'c' at 30.
  ASSERT_EQ(font->advanceOf('a'), 10);
  struct tCase {
    const char* text;
    int32_t width;
    int mode;
    size_t expected;
  } cases[] = {
      {"abc", 15, Font::eFitExclude, 1},
      {"abc", 15, Font::eFitInclude, 2},
      {"abc", 15, Font::eFitNearest, 1},
      {"abc", 16, Font::eFitNearest, 2}, // 4 beyond versus 6 inside
      {"abc", 20, Font::eFitExclude, 2},
      {"abc", 99, Font::eFitExclude, 3},
      {"abc", 0, Font::eFitInclude, 0},
      {"ab\ncd", 99, Font::eFitExclude, 2}, // first line only
      {"\xC3\xA9"
       "b",
       10, Font::eFitExclude, 2}, // whole code points
  };
  // eFitExclude counts only characters that end within the width, eFitInclude also counts the one
  // the width cuts, and eFitNearest takes the closer boundary; at width 15 both boundaries are 5
  // away and the result is 1, so a tie goes to the shorter text. A newline stops the count, and
  // the first character of the last case takes two bytes, so at width 10 both bytes count, never
  // one.
  for (const auto& c : cases)
    EXPECT_EQ(font->bytesThatFit(c.text, c.width, c.mode), c.expected)
        << c.text << " in " << c.width << " mode " << c.mode;
}

// measureLine stops at the first newline, and its optional byte count limits the width ("abcd", 2
// gives 20); measureText returns the widest line, here "wxyz" at 40. With flags 0 the text is
// centred and halves round up: (101 − 30) / 2 = 35.5 gives 36. Right alignment gives 101 − 30 =
// 71, left and right together give 0, and text wider than the space (120 > 101) gets 0 rather than
// a negative offset.
TEST_F(FontTest, MeasuringAndAlignmentOffsets)
{
  const auto font = mono();
  EXPECT_EQ(font->measureLine("abc\nde"), 30);
  EXPECT_EQ(font->measureLine("abcd", 2), 20);
  EXPECT_EQ(font->measureText("ab\nwxyz\nc"), 40);
  EXPECT_EQ(font->horizontalOffset("aaa", 0, 101), 36);
  EXPECT_EQ(font->horizontalOffset("aaa", Font::eAlignRight, 101), 71);
  EXPECT_EQ(font->horizontalOffset("aaa", Font::eAlignLeft | Font::eAlignRight, 101), 0);
  EXPECT_EQ(font->horizontalOffset("aaaaaaaaaaaa", 0, 101), 0); // wider than the space
}

// Glyphs are compared by pointer identity: at scale 2 the font serves a separate set of glyphs
// whose metrics match a 24-pixel font, and going back to scale 1 returns the very same 'W' as
// before, so the 12-pixel glyphs were kept rather than rebuilt.
TEST_F(FontTest, RenderCachesAreSharedPerScale)
{
  const auto font = sans(12);
  const auto* atOne = font->glyph('W');
  const int32_t lineHeightAtOne = font->lineHeight();
  font->setScale(2.0f);
  const auto* atTwo = font->glyph('W');
  ASSERT_NE(atTwo, nullptr);
  EXPECT_NE(atTwo, atOne);
  EXPECT_EQ(font->lineHeight(), sans(24)->lineHeight());
  EXPECT_GT(atTwo->rows, atOne->rows);
  font->setScale(1.0f);
  EXPECT_EQ(font->glyph('W'), atOne);
  EXPECT_EQ(font->lineHeight(), lineHeightAtOne);
  // Another font of the same face, size and hinting shares the cache while this one lives.
  EXPECT_EQ(sans(12)->glyph('W'), atOne);
  // The hinting flag alone is enough to give a separate glyph set at the same face and size.
  EXPECT_NE(sans(12, FontDescription::eHinting)->glyph('W'), atOne);
}

TEST_F(FontTest, FontFromStreamMeasuresLikeTheResource)
{
  // Needs DejaVuSans installed at this system path; equal measures show the file and the embedded
  // proportional face yield the same metrics.
  Orbis::FileStream stream;
  ASSERT_TRUE(stream.open("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", Orbis::IStorage::eRead));
  FontDescription description;
  description.name = "from file";
  description.size = 12;
  description.manager = &m_manager;
  const auto font = Font::createFromStream(stream, description);
  ASSERT_TRUE(font->hasFace());
  EXPECT_EQ(font->measureText("Hello, world"), sans(12)->measureText("Hello, world"));
}

TEST_F(FontTest, AFaceTheManagerHasIsNotReadAgain)
{
  FontDescription description;
  description.name = "from file";
  description.size = 12;
  description.manager = &m_manager;
  Orbis::FileStream first;
  ASSERT_TRUE(first.open("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", Orbis::IStorage::eRead));
  const auto font = Font::createFromStream(first, description);
  ASSERT_TRUE(font->hasFace());

  // Only the size changes between the two descriptions; the manager supplies the face it already
  // holds, so the second stream is never read and stays at position 0.
  Orbis::FileStream second;
  ASSERT_TRUE(second.open("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", Orbis::IStorage::eRead));
  description.size = 15;
  const auto larger = Font::createFromStream(second, description);
  EXPECT_TRUE(larger->hasFace());
  EXPECT_EQ(second.storage()->tell(), 0);
}

// An unknown resource id still yields a font object, but without a face: measures are zero,
// glyph() returns null and drawing leaves all 20 × 20 = 400 pixels white.
TEST_F(FontTest, FontWithoutFaceMeasuresZeroAndDrawsNothing)
{
  FontDescription description;
  description.resourceId = 4711; // no such resource
  description.size = 12;
  description.manager = &m_manager;
  const auto font = Font::createFromResource(description);
  EXPECT_FALSE(font->hasFace());
  EXPECT_EQ(font->measureText("abc"), 0);
  EXPECT_EQ(font->lineHeight(), 0);
  EXPECT_EQ(font->glyph('a'), nullptr);
  auto picture = makePicture(20, 20, kWhite);
  font->drawText(*picture, {0, 0, 20, 20}, "abc", 0xFF000000, 0, 0);
  EXPECT_EQ(pixelsOf(*picture), std::vector<uint32_t>(400, kWhite));
}

TEST_F(FontTest, SecondLineIsLineHeightPlusSpacingBelow)
{
  const auto font = sans(16);
  ASSERT_EQ(font->glyph('E')->top, font->glyph('F')->top); // same cap height, so ink tops compare
  auto one = makePicture(60, 80, kWhite);
  font->drawText(*one, {0, 0, 60, 80}, "E", 0xFF000000, Font::eAlignTop | Font::eAlignLeft, 4);
  auto two = makePicture(60, 80, kWhite);
  // The last drawText argument is the line spacing, here 4 pixels added between lines.
  font->drawText(*two, {0, 0, 60, 80}, "E\nF", 0xFF000000, Font::eAlignTop | Font::eAlignLeft, 4);
  const auto first = inkedRows(*one);
  const auto both = inkedRows(*two);
  ASSERT_FALSE(first.empty());
  // The second line's ink starts where the first's does, lineHeight + 4 further down.
  const uint32_t secondTop = first.front() + static_cast<uint32_t>(font->lineHeight() + 4);
  EXPECT_NE(std::find(both.begin(), both.end(), secondTop), both.end());
  // The row just above must stay blank, so the second line's ink begins exactly at secondTop and
  // not earlier.
  EXPECT_EQ(std::find(both.begin(), both.end(), secondTop - 1), both.end());
}

TEST_F(FontTest, TextNeverTouchesPixelsOutsideItsRectangle)
{
  // Underlined so that the underline, which reaches below the text, must also be kept inside the
  // rectangle.
  const auto font = sans(20, FontDescription::eUnderline);
  for (const uint32_t flags : {0u, 0x1000u | 0x100u, 0x1u | 0x10u}) {
    auto picture = makePicture(80, 60, kWhite);
    // Rect fields are left, top, right, bottom, with right and bottom exclusive, as the inside
    // test below uses them.
    const Rect rect{10, 10, 50, 42};
    font->drawText(*picture, rect, "Wide text\nthat overflows\nits box", 0xFF000000, flags, 2);
    bool inked = false;
    for (uint32_t y = 0; y < 60; ++y)
      for (uint32_t x = 0; x < 80; ++x) {
        const bool inside = static_cast<int32_t>(x) >= rect.left && static_cast<int32_t>(x) < rect.right &&
                            static_cast<int32_t>(y) >= rect.top && static_cast<int32_t>(y) < rect.bottom;
        if (!inside) {
          ASSERT_EQ(picture->pixel(x, y), kWhite) << x << "," << y << " flags " << flags;
        }
        inked = inked || picture->pixel(x, y) != kWhite;
      }
    EXPECT_TRUE(inked) << flags;
    // After drawing, the picture must report no clip.
    EXPECT_FALSE(picture->clipped());
  }
}

TEST_F(FontTest, UnderlineIsDrawnUnderTheBaseline)
{
  const auto plain = sans(20);
  const auto underlined = sans(20, FontDescription::eUnderline);
  auto a = makePicture(60, 40, kWhite);
  auto b = makePicture(60, 40, kWhite);
  // Both fonts draw the same text with the same flags and no spacing, so any extra low rows in the
  // second picture come from the underline.
  plain->drawText(*a, {0, 0, 60, 40}, "ace", 0xFF000000, 0x1000 | 0x100, 0);
  underlined->drawText(*b, {0, 0, 60, 40}, "ace", 0xFF000000, 0x1000 | 0x100, 0);
  const auto rowsA = inkedRows(*a);
  const auto rowsB = inkedRows(*b);
  ASSERT_FALSE(rowsA.empty());
  EXPECT_GT(rowsB.back(), static_cast<uint32_t>(underlined->ascent())); // below the baseline
  EXPECT_GT(rowsB.back(), rowsA.back());
}

TEST_F(FontTest, ShortenHandsTheFontsMeasuresToTheMethod)
{
  const auto font = mono();
  // Both noShortening() and an empty TextShortener return the text unchanged, although 60 pixels
  // exceed the width of 20.
  EXPECT_EQ(font->shorten("abcdef", 20, noShortening()), "abcdef");
  EXPECT_EQ(font->shorten("abcdef", 20, TextShortener{}), "abcdef");
  // The shortener gets the text, the width and measures backed by the font: it drops bytes until
  // the prefix fits 25 pixels ("ab", 20) and appends the full width, 60, giving "ab|60".
  const TextShortener cut = [](std::string_view text, int32_t width, const tTextMeasures& measures) {
    size_t bytes = text.size();
    while (bytes > 0 && measures.prefixWidth(text, bytes) > width)
      --bytes;
    return std::string(text.substr(0, bytes)) + "|" + std::to_string(measures.textWidth(text));
  };
  EXPECT_EQ(font->shorten("abcdef", 25, cut), "ab|60");
}

} // namespace
} // namespace Kelo::Facet
