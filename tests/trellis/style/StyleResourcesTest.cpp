// Compiled "font" and "picture" rules through the resource manager, and the font cache.
#include "tests/trellis/ResourceTestSupport.h"
#include "tests/trellis/style/StyleTestSupport.h"

#include "facet/picture/Picture.h"
#include "facet/text/Font.h"
#include "trellis/LazyPicture.h"
#include "trellis/style/StyleGetters.h"
#include "trellis/style/StylePropertyNames.h"
#include "trellis/style/StyleSheet.h"

#include <gtest/gtest.h>

using namespace Kelo::Trellis;
using namespace Kelo::Trellis::Test;
using Kelo::Facet::FontDescription;
using Kelo::Facet::PictureProperties;

namespace {

// Builds a description from the four fields these tests vary; every other field keeps its default.
FontDescription font(const std::string& name, uint32_t resourceId, uint32_t size, uint32_t flags)
{
  FontDescription description;
  description.name = name;
  description.resourceId = resourceId;
  description.size = size;
  description.styleFlags = flags;
  return description;
}

// findFont returns the very same object for an equal description and a different one when only the
// size changes. A name with resource id 0 loads that file, and takeReports shows that none of
// these made a report.
TEST_F(ResourceTest, FontsAreCreatedOncePerDescription)
{
  auto container = makeContainer(false);
  auto numbered = container->findFont(font("", 1, 14, 0));
  ASSERT_TRUE(numbered);
  EXPECT_TRUE(numbered->hasFace());
  EXPECT_EQ(numbered->size(), 14u);
  EXPECT_EQ(numbered, container->findFont(font("", 1, 14, 0)));
  EXPECT_NE(numbered, container->findFont(font("", 1, 13, 0)));

  auto named = container->findFont(font("testfont.ttf", 0, 12, 0));
  ASSERT_TRUE(named);
  EXPECT_TRUE(named->hasFace());
  EXPECT_TRUE(takeReports().empty());

  // A missing file is reported each time it is asked for: nothing is cached.
  EXPECT_FALSE(container->findFont(font("absent.ttf", 0, 12, 0)));
  EXPECT_FALSE(container->findFont(font("absent.ttf", 0, 12, 0)));
  EXPECT_EQ(takeReports().size(), 2u);
}

// The sheet, the TestChain text of the element, and the description whose cached font the subject
// must receive.
struct tFontCase {
  const char* sheet;
  const char* chain;
  FontDescription expected;
};

// The expectations show the defaults as resource 1, size 12 and no flags. Repeated font-style
// declarations OR their flags together, with underline giving 4 next to eBold. font-name with a
// url sets the file and clears the resource id, and font-family sets the name and adds
// eFamilyName. The order of the two competing styles makes no difference.
TEST_F(ResourceTest, FontRulesFromTheStyleLocalDescriptor)
{
  const uint32_t bold = StyleSheet::eBold, family = StyleSheet::eFamilyName;
  const tFontCase cases[] = {
      {"Label { font-size: 14 }", "Label", font("", 1, 14, 0)},
      {"Label { font-size: 14px; font-style: bold; font-style: underline }", "Label", font("", 1, 14, bold | 4)},
      {"Label { font-resid: 2 }", "Label", font("", 2, 12, 0)},
      {"Label { font-hinting: true }", "Label", font("", 1, 12, StyleSheet::eHinting)},
      {"Label { font-name: url('testfont.ttf'); font-size: 13 }", "Label", font("testfont.ttf", 0, 13, 0)},
      {"Label { font-family: mono; font-style: bold }", "Label", font("mono", 0, 12, family | bold)},
      // A more specific style with a size alone replaces the named font of a less specific one.
      {"Bar Label { font-size: 14 } Label { font-name: url('testfont.ttf') }", "Bar > Label", font("", 1, 14, 0)},
      {"Label { font-name: url('testfont.ttf') } Bar Label { font-size: 14 }", "Bar > Label", font("", 1, 14, 0)},
      // Declarations of other forms leave the descriptor alone.
      {"Label { font-size: 1.5; font-style: wide; font-size: 16% }", "Label", font("", 1, 12, 0)},
  };
  auto container = makeContainer(false);
  for (const tFontCase& c : cases) {
    SCOPED_TRACE(c.sheet);
    StyleSheet sheet(container.get());
    ASSERT_TRUE(sheet.loadString(c.sheet));
    TestChain chain(c.chain);
    // The expected font comes from the same container, so comparing pointers relies on findFont
    // caching per description.
    auto expected = container->findFont(c.expected);
    ASSERT_TRUE(expected);
    EXPECT_EQ(getStyleFont(sheet, chain.subject()), expected);
  }
}

// Label's declarations equal the default description, and the test expects it to get the default
// font with no compiled "font" rule, just like Bar, which has no font declarations at all. font:
// no yields a null font instead.
TEST_F(ResourceTest, DefaultFontWithoutAFontRuleAndNoFontForNo)
{
  auto container = makeContainer(false);
  StyleSheet sheet(container.get());
  ASSERT_TRUE(sheet.loadString("Label { font-size: 12; font-resid: 1 } Button { font: no } Bar { x: 1 }"));
  const auto defaultFont = container->findFont(StyleSheet::defaultFontDescription());
  ASSERT_TRUE(defaultFont);
  for (const char* chain : {"Label", "Bar"}) {
    TestChain element(chain);
    EXPECT_EQ(getStyleFont(sheet, element.subject()), defaultFont) << chain;
    EXPECT_EQ(sheet.lookup(element.subject(), InternedName("font")), nullptr) << chain;
  }
  TestChain button("Button");
  EXPECT_FALSE(getStyleFont(sheet, button.subject()));
}

// The property under which the compiled picture is looked up, and the frame count, fixed-border
// flags and four border widths the resolved picture must report.
struct tPictureCase {
  const char* sheet;
  const char* property;
  uint32_t frameCount, fixedFlags;
  int32_t top, bottom, left, right;
};

// From the expectations: fixed-top and fixed-bottom set flag 1, and fixed-left and fixed-right set
// flag 2, even with a value of 0. fixed alone sets all four widths and no flag. A side property
// overrides fixed for its side, order relative to image does not matter, and px counts as a plain
// number. The dye mask uses dye-mask-animations and not animations, but it shares the fixed sides.
TEST_F(ResourceTest, PictureRulesCarryFramesAndFixedBorders)
{
  const tPictureCase cases[] = {
      {"Label { image: url('frames.png') }", "picture", 1, 0, 0, 0, 0, 0},
      {"Label { image: url('frames.png'); animations: 2 }", "picture", 2, 0, 0, 0, 0, 0},
      // "fixed" alone gives borders but no stretching; only the side properties stretch.
      {"Label { image: url('frames.png'); fixed: 1 }", "picture", 1, 0, 1, 1, 1, 1},
      {"Label { fixed-left: 1; image: url('frames.png'); fixed-right: 2px }", "picture", 1, 2, 0, 0, 1, 2},
      {"Label { image: url('frames.png'); fixed-top: 1; fixed-bottom: 1 }", "picture", 1, 1, 1, 1, 0, 0},
      {"Label { image: url('frames.png'); fixed: 1; fixed-top: 0 }", "picture", 1, 1, 0, 1, 1, 1},
      {"Label { dye-mask: url('frames.png'); dye-mask-animations: 2; animations: 4; fixed-left: 1 }",
       "dye-mask-picture", 2, 2, 0, 0, 1, 0},
      // Forms the aggregation ignores.
      {"Label { image: url('frames.png'); animations: 2px; fixed: 1.5; fixed-left: -1 }", "picture", 1, 0, 0, 0, 0, 0},
  };
  auto container = makeContainer(false);
  for (const tPictureCase& c : cases) {
    SCOPED_TRACE(c.sheet);
    StyleSheet sheet(container.get());
    ASSERT_TRUE(sheet.loadString(c.sheet));
    TestChain chain("Label");
    bool found = false;
    // found tells whether any picture rule applies. The returned reference is resolved at 1.0f to
    // get the picture whose metrics are compared.
    std::shared_ptr<LazyPicture> reference = getStylePicture(sheet, chain.subject(), InternedName(c.property), &found);
    ASSERT_TRUE(found);
    ASSERT_TRUE(reference);
    LazyPicture::PicturePtr picture = reference->resolve(1.0f);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->frameCount(), c.frameCount);
    EXPECT_EQ(picture->fixedFlags(), c.fixedFlags);
    EXPECT_EQ(picture->fixedTop(), c.top);
    EXPECT_EQ(picture->fixedBottom(), c.bottom);
    EXPECT_EQ(picture->fixedLeft(), c.left);
    EXPECT_EQ(picture->fixedRight(), c.right);
  }
}

// image: x is a bare word, not a url, so no picture rule forms and found becomes false. picture:
// no is a rule whose value is no picture, so found is true while the result is empty. found starts
// true to show that the call really clears it.
TEST_F(ResourceTest, NoPictureRuleWithoutAnImageAndNoForNo)
{
  auto container = makeContainer(false);
  StyleSheet sheet(container.get());
  ASSERT_TRUE(sheet.loadString("Label { animations: 2; image: x } Button { picture: no }"));
  TestChain label("Label"), button("Button");
  bool found = true;
  EXPECT_FALSE(getStylePicture(sheet, label.subject(), stylePropertyNames().picture, &found));
  EXPECT_FALSE(found);
  EXPECT_FALSE(getStylePicture(sheet, button.subject(), stylePropertyNames().picture, &found));
  EXPECT_TRUE(found);
}

} // namespace
