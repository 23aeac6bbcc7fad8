#pragma once
// The menu bar strip drawn across the top of a window: the bar's titles in a row in the look of
// Facet's menus, the selected or opened title highlighted, the one under the pointer tinted, the
// access keys underlined while the bar holds the keyboard. Sizes are physical pixels: the
// logical sizes below times the window's coordinate scale.

#include "facet/geometry/Rect.h"
#include "facet/picture/Picture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kelo::Facet {

class Font;
class HMenu;

namespace DETAIL {

class MenuBarStrip {
public:
  static constexpr int32_t kHeight = 24;      // logical, the bottom line included
  static constexpr int32_t kTitlePadding = 8; // logical, each side of a title's text
  static constexpr int32_t kLeftMargin = 4;   // logical

  struct tLook {
    int selected = -1; // keyboard selection or the open title
    int hot = -1;      // under the pointer
    bool underline = false;
  };

  // Lays the bar's titles out at the scale; a null bar gives an empty strip of height 0.
  void layout(const HMenu* bar, float scale);
  int32_t height() const { return m_height; }
  int titleCount() const { return int(m_titles.size()); }
  Rect titleRect(int title) const;
  // The title at the strip point, or -1.
  int titleAt(int32_t x, int32_t y) const;
  // Draws the strip `width` pixels wide.
  const Picture& draw(int32_t width, const tLook& look);

private:
  struct tTitle {
    std::string shown;
    size_t mnemonicOffset = 0;
    uint32_t mnemonic = 0;
    bool enabled = true;
    Rect rect;
  };
  int32_t scaled(int32_t logical) const;

  std::shared_ptr<Font> m_font;
  float m_scale = 1.0f;
  int32_t m_height = 0;
  std::vector<tTitle> m_titles;
  Picture m_picture;
};

} // namespace DETAIL
} // namespace Kelo::Facet
