// The updater's own style sheet: it parses cleanly, holds the rules the wizard steers by ids,
// classes and attributes, and is written so that each rule group compiles to the intended
// picture and font.

#include "tests/trellis/style/ParserTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace Kelo::Trellis::Test {
namespace {

// The sheet is parsed once for the whole suite. Every test reads the same parser, so no test may
// change it.
class SkinStyleSheet : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    // No resource manager is given, so the parser gets nothing from one.
    s_parser = new StyleParser2(nullptr);
    // The result is kept so that ParsesWithoutErrors can report a failed parse, while the other
    // tests still use whatever was parsed.
    s_parsed = s_parser->parseFile(KELO_SKIN_STYLE_SHEET);
  }
  static void TearDownTestSuite()
  {
    delete s_parser;
    s_parser = nullptr;
  }

  // The first value each (selector, property) pair is given: among rules of equal weight the
  // earlier one wins.
  static std::map<std::pair<std::string, std::string>, std::string> firstValues()
  {
    // Keys are the describeSelector texts, so two selectors written differently but parsing alike
    // share a key.
    std::map<std::pair<std::string, std::string>, std::string> values;
    for (const auto& style : s_parser->styles()) {
      for (const auto& selector : style.selectors) {
        for (const auto& declaration : style.declarations) {
          // emplace leaves an existing key alone, so the first declaration in parse order wins. A
          // later style repeating a selector and property never replaces it.
          values.emplace(std::make_pair(describeSelector(selector), declaration.name.text()),
                         describeValue(declaration.value));
        }
      }
    }
    return values;
  }

  static std::set<std::string> names(const tParsedStyle& style)
  {
    // The set records whether a property occurs in the style, not how often.
    std::set<std::string> set;
    for (const auto& declaration : style.declarations) {
      set.insert(declaration.name.text());
    }
    return set;
  }

  static std::string describe(const tParsedStyle& style)
  {
    // The first selector and its line identify the style in failure messages.
    return describeSelector(style.selectors.front()) + " (line " + std::to_string(style.selectors.front().line) + ")";
  }

  static StyleParser2* s_parser;
  static bool s_parsed;
};

StyleParser2* SkinStyleSheet::s_parser = nullptr;
bool SkinStyleSheet::s_parsed = false;

TEST_F(SkinStyleSheet, ParsesWithoutErrors)
{
  ASSERT_TRUE(s_parsed);
  // Comparing against an empty list prints every error on failure, not just a count.
  EXPECT_EQ(errorList(*s_parser), std::vector<std::string>{});
  // The count guards against a sheet that parses cleanly but is mostly missing.
  EXPECT_GT(s_parser->styles().size(), 40u);
}

// A selector and property pair with the value expected first for it. Selector and value are
// compared as text, so they must match describeSelector and describeValue exactly.
struct RuleCase {
  const char* selector; // as describeSelector writes it
  const char* property;
  const char* value; // as describeValue writes it
};

TEST_F(SkinStyleSheet, HoldsTheRulesTheWizardDependsOn)
{
  const RuleCase cases[] = {
      {"*.FirmwareUpdaterMainWidget", "background-color", "unsigned FFF2F2F2 unit 6"},
      {"*.FirmwareUpdaterMainWidget", "width", "int 628 unit 0"},
      {"*.FirmwareUpdaterMainWidget", "height", "int 336 unit 0"},
      {"Bar#FirmwareUpdaterTitlePanel", "image", "text 'Bg_Header_FU.png' unit 4"},
      {"Bar#FirmwareUpdaterTitlePanel", "outer-margin", "int 9 unit 0"},
      {"Button#FirmwareUpdaterTitlePanelAbout", "image", "text 'Logo_Kelo.png' unit 4"},
      {"Button#FirmwareUpdaterTitlePanelAbout", "x", "int 570 unit 0"},
      {"Button#FirmwareUpdaterTitlePanelAbout", "y", "int 9 unit 0"},
      {"Label#FirmwareUpdaterTitlePanelHeadline", "font-size", "int 13 unit 0"},
      {"Label#FirmwareUpdaterTitlePanelHeadline", "horizontal-alignment", "text 'center' unit 5"},
      {"Bar#FirmwareUpdaterBodyPanel", "image", "text 'Bg_Inner_FU.png' unit 4"},
      {"Bar#FirmwareUpdaterBodyPanel", "fixed-bottom", "int 5 unit 0"},
      {"Bar#FirmwareUpdaterBodyPanel", "width", "int 609 unit 0"},
      {"Bar#FirmwareUpdaterBodyPanel", "height", "int 270 unit 0"},
      {"Bar#FirmwareUpdaterBodyPanel", "margin-right", "int 18 unit 0"},
      {"Bar#FirmwareUpdaterBodyPanel", "spacing", "int 18 unit 0"},
      {"Bar#FirmwareUpdaterBodyPanel", "picture-includes-margin", "bool true unit 3"},
      {"Bar#FirmwareUpdaterInfoPanel", "animations", "int 3 unit 0"},
      {"Bar#FirmwareUpdaterInfoPanel", "fixed-left", "int 6 unit 0"},
      {"Bar#FirmwareUpdaterInfoPanel", "width", "int 570 unit 0"},
      {"Bar#FirmwareUpdaterInfoPanel", "height", "int 71 unit 0"},
      {"Bar#FirmwareUpdaterInfoPanel[background=error]", "animation-index", "int 0 unit 0"},
      {"Bar#FirmwareUpdaterInfoPanel[background=ok]", "animation-index", "int 1 unit 0"},
      {"Bar#FirmwareUpdaterInfoPanel[background=info]", "animation-index", "int 2 unit 0"},
      {"Label#FirmwareUpdaterInfoPanelIcon", "image", "text 'Icon_Big_Status.png' unit 4"},
      {"Label#FirmwareUpdaterInfoPanelIcon", "animations", "int 2 unit 0"},
      {"Label#FirmwareUpdaterInfoPanelIcon[icon=ok]", "animation-index", "int 0 unit 0"},
      {"Label#FirmwareUpdaterInfoPanelIcon[icon=error]", "animation-index", "int 1 unit 0"},
      {"Bar#FirmwareUpdaterSpinningProgressWheel", "image", "text 'Busywheel.png' unit 4"},
      {"Bar#FirmwareUpdaterSpinningProgressWheel", "animations", "int 12 unit 0"},
      {"Bar#FirmwareUpdaterSpinningProgressWheel[step=S0]", "animation-index", "int 0 unit 0"},
      {"Bar#FirmwareUpdaterSpinningProgressWheel[step=S7]", "animation-index", "int 7 unit 0"},
      {"Bar#FirmwareUpdaterSpinningProgressWheel[step=S11]", "animation-index", "int 11 unit 0"},
      {"Bar#FirmwareUpdaterInfoPanelLabelBar", "width", "int 525 unit 0"},
      {"MultilineLabel#FirmwareUpdaterInfoPanelLabel", "width", "int 520 unit 0"},
      {"MultilineLabel#FirmwareUpdaterInfoPanelLabel", "vertical-alignment", "text 'center' unit 5"},
      {"MultilineLabel#FirmwareUpdaterInfoPanelLabel", "font-name", "text 'raldo.ttf' unit 4"},
      {"Bar#FirmwareUpdaterButtonPanel", "height", "int 33 unit 0"},
      {"Button#FirmwareUpdaterButtonAction", "image", "text 'button_forward_FU.png' unit 4"},
      {"Button#FirmwareUpdaterButtonQuit", "animations", "int 7 unit 0"},
      {"Button#FirmwareUpdaterButtonQuit[hasFocus=true]", "image", "text 'button_forward_focus_FU.png' unit 4"},
      {"Button#FirmwareUpdaterButtonAction[hasFocus=true]", "animations", "int 7 unit 0"},
      {"Button#FirmwareUpdaterButtonAction:selected=1", "animation-index", "int 1 unit 0"},
      {"Button#FirmwareUpdaterButtonAction:down=1", "animation-index", "int 2 unit 0"},
      {"Button#FirmwareUpdaterButtonQuit:selected=1:down=1", "animation-index", "int 3 unit 0"},
      {"Button#FirmwareUpdaterButtonQuit:over=1", "animation-index", "int 4 unit 0"},
      {"Button#FirmwareUpdaterButtonQuit:over=1", "foreground-color", "unsigned FF46647A unit 6"},
      {"Button#FirmwareUpdaterButtonAction:selected=1:over=1", "animation-index", "int 5 unit 0"},
      {"Button#FirmwareUpdaterButtonAction:enabled=0", "animation-index", "int 6 unit 0"},
      {"Button#FirmwareUpdaterButtonQuit:enabled=0", "foreground-color", "unsigned FFB6C3CB unit 6"},
      {"Button#FirmwareUpdaterTitlePanelAbout:focus=1", "background-color", "unsigned 482F80C8 unit 6"},
      {"Bar#FirmwareUpdaterFirmwarePanel", "image", "text 'Bg_Content.png' unit 4"},
      {"Bar#FirmwareUpdaterFirmwarePanel", "fixed-right", "int 6 unit 0"},
      {"Bar#FirmwareUpdaterFirmwarePanel", "height", "int 92 unit 0"},
      {"Bar#FirmwareUpdaterFirmwarePanelRevisions", "width", "int 421 unit 0"},
      {"Label.FirmwareUpdaterInstalledFirmwareRevisionValue", "image", "text 'Text_Display.png' unit 4"},
      {"Label.FirmwareUpdaterInstalledFirmwareRevisionValue", "animations", "int 4 unit 0"},
      {"Label.FirmwareUpdaterSerialNumberValue", "width", "int 200 unit 0"},
      {"Label.FirmwareUpdaterSerialNumberValue", "fixed-left", "int 2 unit 0"},
      {"Label.FirmwareUpdaterInstalledFirmwareRevisionValue[state=neutral]", "animation-index", "int 0 unit 0"},
      {"Label.FirmwareUpdaterInstalledFirmwareRevisionValue[state=success]", "animation-index", "int 1 unit 0"},
      {"Label.FirmwareUpdaterInstalledFirmwareRevisionValue[state=fail]", "animation-index", "int 2 unit 0"},
      {"Label.FirmwareUpdaterSerialNumberLabel", "width", "int 128 unit 0"},
      {"Label.FirmwareUpdaterNewestFirmwareRevisionLabel", "foreground-color", "unsigned E60A141A unit 6"},
      {"Bar#FirmwareUpdaterFirmwarePanelDeviceImage", "image", "text 'device.png' unit 4"},
      {"Bar#FirmwareUpdaterFirmwarePanelDeviceImage[product=VTR61]", "image", "text 'device-vntr-61.png' unit 4"},
      {"Bar#FirmwareUpdaterFirmwarePanelDeviceImage[product=VTR88]", "image", "text 'device-vntr-88.png' unit 4"},
      {"Label#FirmwareUpdaterFirmwarePanelDeviceImageOverlay", "background-color", "unsigned D9FFFFFF unit 6"},
      {"Button#FirmwareUpdaterOverlay", "background-color", "unsigned 80000000 unit 6"},
      {"Bar#FirmwareUpdaterOverlayPanel", "image", "text 'Bg_Overlay_FU.png' unit 4"},
      {"Bar#FirmwareUpdaterOverlayPanel", "outer-margin-left", "int 16 unit 0"},
      {"Label#FirmwareUpdaterAboutTitle", "font-size", "int 16 unit 0"},
      {"Label#FirmwareUpdaterAboutTitle[titleLength=large]", "font-size", "int 14 unit 0"},
      {"Label#FirmwareUpdaterAboutTitle[titleLength=large]", "font-name", "text 'raldo.ttf' unit 4"},
      {"Label#FirmwareUpdaterAboutCopyright", "width", "int 48 unit 0"},
      {"Label#FirmwareUpdaterAboutContributorsLine", "height", "int 16 unit 0"},
  };
  // Built once, then each case is looked up in it.
  const auto values = firstValues();
  for (const RuleCase& c : cases) {
    auto found = values.find({c.selector, c.property});
    // A missing pair is reported by name, and the loop goes on, so one run lists every missing
    // rule.
    if (found == values.end()) {
      ADD_FAILURE() << c.selector << " { " << c.property << " } is missing";
      continue;
    }
    EXPECT_EQ(found->second, c.value) << c.selector << " { " << c.property << " }";
  }
}

// Each style group compiles its own font: a group that sizes text must name the sheet's font
// file too (or it gets the default font), and must not give a resource number beside it.
TEST_F(SkinStyleSheet, EveryFontSizeComesWithTheFontFileAndNoResourceNumber)
{
  for (const auto& style : s_parser->styles()) {
    const auto set = names(style);
    // Sizing text without naming the font file is a failure; naming the file twice in one group is
    // a failure too.
    if (set.count("font-size") != 0) {
      EXPECT_EQ(set.count("font-name"), 1u) << describe(style);
    }
    // font-name and font-resid must not share a group.
    if (set.count("font-name") != 0) {
      EXPECT_EQ(set.count("font-resid"), 0u) << describe(style);
    }
  }
}

// Picture settings only shape the picture named in the same group; stretching comes from the
// side properties, never from "fixed" alone.
TEST_F(SkinStyleSheet, PictureSettingsStayWithTheirImage)
{
  // These settings count only where the same group also names an image.
  const std::set<std::string> pictureSettings{"animations", "fixed-left", "fixed-right", "fixed-top", "fixed-bottom"};
  for (const auto& style : s_parser->styles()) {
    const auto set = names(style);
    const bool hasImage = set.count("image") != 0;
    for (const auto& setting : pictureSettings) {
      if (set.count(setting) != 0) {
        EXPECT_TRUE(hasImage) << describe(style) << " sets " << setting << " without an image";
      }
    }
    if (hasImage) {
      // A group with an image must not use "fixed"; the side properties are the ones to use.
      EXPECT_EQ(set.count("fixed"), 0u) << describe(style) << " uses fixed, which stretches nothing";
    }
  }
}

} // namespace
} // namespace Kelo::Trellis::Test
