// Compiling a parsed sheet: every declaration becomes one rule per selector, and each style's
// font, picture and displacement declarations are folded into the synthesised "font",
// "picture", "dye-mask-picture", "picture-displacement" and "text-displacement" rules.
#include "trellis/style/StyleSheet.h"

#include "facet/text/Font.h"
#include "trellis/LazyPicture.h"
#include "trellis/style/StyleParser2.h"
#include "trellis/style/StylePropertyNames.h"

#include <charconv>
#include <optional>

namespace Kelo::Trellis {

namespace {

using Facet::PictureProperties;

// Gives the integer only when it is a bare number, or pixels when pixelsAllowed is set. A float,
// or an integer with any other unit, gives null, so for example a font-resid written in pixels is
// ignored.
const int32_t* intWithUnit(const tPropertyValue& value, bool pixelsAllowed)
{
  const auto* number = std::get_if<int32_t>(&value.value);
  if (number == nullptr)
    return nullptr;
  if (value.unit == Property::eNumber || (pixelsAllowed && value.unit == Property::ePixels))
    return number;
  return nullptr;
}

// A string with any unit other than URL gives null, so names have to be written as URL values to
// be taken.
const std::string* urlText(const tPropertyValue& value)
{
  const auto* text = std::get_if<std::string>(&value.value);
  return value.unit == Property::eURL ? text : nullptr;
}

// A family name written as a bare number is taken by its text.
std::optional<std::string> familyText(const tPropertyValue& value)
{
  // A string is taken whatever its unit.
  if (const auto* text = std::get_if<std::string>(&value.value))
    return *text;
  if (value.unit != Property::eNumber)
    return std::nullopt;
  if (const auto* number = std::get_if<int32_t>(&value.value))
    return std::to_string(*number);
  // to_chars without a precision writes the shortest text that reads back as the same float, so
  // 2.5f becomes "2.5"; 32 characters hold any float.
  if (const auto* number = std::get_if<float>(&value.value)) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, *number);
    return std::string(buffer, result.ptr);
  }
  return std::nullopt;
}

// The settings one style accumulates from its declarations.
class StyleAggregation {
public:
  // Starts from the default descriptor, so a style without font declarations compares equal to it
  // in fontDescription and gets no font rule. Both pictures start with one frame.
  StyleAggregation() : m_font(StyleSheet::defaultFontDescription())
  {
    m_mainPicture.setFrameCount(1);
    m_dyeMask.setFrameCount(1);
  }

  // Fields are reassigned in declaration order, so a later declaration of the same name overrides
  // an earlier one. Values of the wrong type or unit are skipped without a report.
  void apply(const tDeclaration& declaration)
  {
    const StylePropertyNames& names = stylePropertyNames();
    const InternedName name = declaration.name;
    const tPropertyValue& value = declaration.value;

    if (name == names.fontSize) {
      // Negative sizes would wrap to huge unsigned ones; they are ignored.
      if (const int32_t* size = intWithUnit(value, true); size && *size >= 0)
        m_font.size = static_cast<uint32_t>(*size);
    } else if (name == names.fontHinting) {
      // True sets the hinting bit and false clears it, so a style can turn off the hinting that
      // the default descriptor carries while the switch is on.
      if (const auto* flag = std::get_if<bool>(&value.value))
        m_font.styleFlags =
            *flag ? (m_font.styleFlags | StyleSheet::eHinting) : (m_font.styleFlags & ~StyleSheet::eHinting);
    } else if (name == names.fontStyle) {
      if (const auto* text = std::get_if<std::string>(&value.value)) {
        // Style flags only accumulate: nothing here clears bold, italic or underline, and other
        // words are ignored.
        if (*text == "bold")
          m_font.styleFlags |= StyleSheet::eBold;
        else if (*text == "italic")
          m_font.styleFlags |= StyleSheet::eItalic;
        else if (*text == "underline")
          m_font.styleFlags |= StyleSheet::eUnderline;
      }
    } else if (name == names.fontResid) {
      // Only a bare non-negative number is taken; pixels are refused.
      if (const int32_t* number = intWithUnit(value, false); number && *number >= 0)
        m_font.resourceId = static_cast<uint32_t>(*number);
    } else if (name == names.fontName) {
      // font-name and font-family share one slot. Whichever comes last wins and decides whether
      // eFamilyName is added.
      if (const std::string* text = urlText(value)) {
        m_fontName = *text;
        m_fontNameIsFamily = false;
      }
    } else if (name == names.fontFamily) {
      if (std::optional<std::string> text = familyText(value)) {
        m_fontName = std::move(*text);
        m_fontNameIsFamily = true;
      }
    } else if (name == names.image) {
      if (const std::string* text = urlText(value))
        m_mainPictureName = *text;
    } else if (name == names.dyeMask) {
      if (const std::string* text = urlText(value))
        m_dyeMaskName = *text;
    } else if (name == names.animations) {
      // A picture has at least one frame.
      if (const int32_t* count = intWithUnit(value, false); count && *count >= 1)
        m_mainPicture.setFrameCount(static_cast<uint32_t>(*count));
    } else if (name == names.dyeMaskAnimations) {
      if (const int32_t* count = intWithUnit(value, false); count && *count >= 1)
        m_dyeMask.setFrameCount(static_cast<uint32_t>(*count));
    } else {
      // Every other name ends up here, layout properties included. Those match none of its
      // branches and become only plain rules.
      applyBorderOrDisplacement(name, value);
    }
  }

  // The synthesised declarations, added after the style's own.
  std::vector<tDeclaration> synthesised(IStyleResources* resources) const
  {
    const StylePropertyNames& names = stylePropertyNames();
    std::vector<tDeclaration> declarations;
    // Pictures and fonts need the resources to be made, while displacements do not, so a sheet
    // without resources still gets displacement rules.
    if (resources != nullptr && m_mainPictureName)
      declarations.push_back({names.picture, pictureValue(*resources, *m_mainPictureName, m_mainPicture)});
    if (resources != nullptr && m_dyeMaskName)
      declarations.push_back({names.dyeMaskPicture, pictureValue(*resources, *m_dyeMaskName, m_dyeMask)});
    // One axis is enough. The missing one becomes 0 in pointValue, so relative-top: 4 alone gives
    // (0, 4).
    if (m_pictureX || m_pictureY)
      declarations.push_back({names.pictureDisplacement, pointValue(m_pictureX, m_pictureY)});
    if (m_textX || m_textY)
      declarations.push_back({names.textDisplacement, pointValue(m_textX, m_textY)});
    if (resources != nullptr) {
      if (std::optional<Facet::FontDescription> description = fontDescription())
        declarations.push_back({names.font, tPropertyValue{resources->findFont(*description), Property::eFont}});
    }
    return declarations;
  }

private:
  void applyBorderOrDisplacement(InternedName name, const tPropertyValue& value)
  {
    const StylePropertyNames& names = stylePropertyNames();
    // Non-integer values and other units are dropped before any name is compared.
    const int32_t* number = intWithUnit(value, true);
    if (number == nullptr)
      return;
    const int32_t pixels = *number;
    // The displacements accept negative values; only the fixed borders further down reject them.
    if (name == names.relativeLeft) {
      m_pictureX = pixels;
    } else if (name == names.relativeTop) {
      m_pictureY = pixels;
    } else if (name == names.foregroundRelativeLeft) {
      m_textX = pixels;
    } else if (name == names.foregroundRelativeTop) {
      m_textY = pixels;
    } else if (pixels < 0) {
      // A negative fixed border has no meaning for nine-slice drawing; it is ignored.
      return;
    } else if (name == names.fixed) {
      // Borders go to both the main picture and the dye mask, so the two are sliced alike. The
      // all-sides form sets no vertical or horizontal flag.
      for (PictureProperties* picture : {&m_mainPicture, &m_dyeMask}) {
        picture->setFixedTop(pixels);
        picture->setFixedBottom(pixels);
        picture->setFixedLeft(pixels);
        picture->setFixedRight(pixels);
      }
    } else if (name == names.fixedTop || name == names.fixedBottom) {
      for (PictureProperties* picture : {&m_mainPicture, &m_dyeMask}) {
        if (name == names.fixedTop)
          picture->setFixedTop(pixels);
        else
          picture->setFixedBottom(pixels);
        // The one-sided form also marks its axis as fixed.
        picture->setFixedVertical(true);
      }
    } else if (name == names.fixedLeft || name == names.fixedRight) {
      for (PictureProperties* picture : {&m_mainPicture, &m_dyeMask}) {
        if (name == names.fixedLeft)
          picture->setFixedLeft(pixels);
        else
          picture->setFixedRight(pixels);
        picture->setFixedHorizontal(true);
      }
    }
  }

  // With a name: that font; else a font only when number, size or flags differ from the
  // default descriptor.
  std::optional<Facet::FontDescription> fontDescription() const
  {
    Facet::FontDescription description;
    // A named font takes the size and flags, but the resource number is not copied into the
    // description.
    if (m_fontName) {
      description.name = *m_fontName;
      description.size = m_font.size;
      // For example, font-family: Sans with bold and hinting off gives flags eBold | eFamilyName,
      // which is 9.
      description.styleFlags = m_font.styleFlags | (m_fontNameIsFamily ? StyleSheet::eFamilyName : 0u);
      return description;
    }
    // Without a name, a style whose only font declaration is font-size: 12 equals the default and
    // gets no font rule, while font-size: 14 gets one.
    const Facet::FontDescription defaults = StyleSheet::defaultFontDescription();
    if (m_font.resourceId == defaults.resourceId && m_font.size == defaults.size &&
        m_font.styleFlags == defaults.styleFlags)
      return std::nullopt;
    description.resourceId = m_font.resourceId;
    description.size = m_font.size;
    description.styleFlags = m_font.styleFlags;
    return description;
  }

  static tPropertyValue pictureValue(IStyleResources& resources, const std::string& name,
                                     const PictureProperties& properties)
  {
    // Runs after every declaration of the style has been applied, so the reference carries the
    // frame count and borders of the whole style.
    return tPropertyValue{resources.createPictureReference(name, properties), Property::ePicture};
  }

  static tPropertyValue pointValue(std::optional<int32_t> x, std::optional<int32_t> y)
  {
    return tPropertyValue{tPoint{x.value_or(0), y.value_or(0)}, Property::ePoint};
  }

  Facet::FontDescription m_font;
  std::optional<std::string> m_fontName;
  bool m_fontNameIsFamily = false;
  std::optional<std::string> m_mainPictureName;
  std::optional<std::string> m_dyeMaskName;
  PictureProperties m_mainPicture;
  PictureProperties m_dyeMask;
  std::optional<int32_t> m_pictureX, m_pictureY, m_textX, m_textY;
};

} // namespace

void StyleSheet::compile(const StyleParser2& parser)
{
  // Dropping the rules first removes every pointer into the old storage, the id indexes and the
  // cache in one step.
  clearRules();
  for (const tParsedStyle& style : parser.styles()) {
    std::vector<std::shared_ptr<const tSelector>> selectors;
    // Each selector is copied once into a shared pointer, and all rules of the style share that
    // copy instead of copying it per declaration.
    selectors.reserve(style.selectors.size());
    for (const tSelector& selector : style.selectors)
      selectors.push_back(std::make_shared<const tSelector>(selector));

    StyleAggregation aggregation;
    // The aggregation sees declarations in written order, and each declaration also becomes a
    // plain rule for every selector, including the font and picture declarations it folds.
    for (const tDeclaration& declaration : style.declarations) {
      aggregation.apply(declaration);
      for (const auto& selector : selectors)
        addRule(selector, declaration.name, declaration.value);
    }
    // Synthesised rules are added after the style's own, so at equal specificity they follow them;
    // they reuse the same shared selectors.
    for (const tDeclaration& declaration : aggregation.synthesised(m_resources)) {
      for (const auto& selector : selectors)
        addRule(selector, declaration.name, declaration.value);
    }
  }
  m_candidates.clear();
}

} // namespace Kelo::Trellis
