#pragma once
// The gallery's window: a title, a wrapped paragraph, a row of buttons and a line that counts
// their clicks. Every click is also printed ("clicked <name> <count>"), so scripts can follow.

#include "trellis/Window.h"

#include <array>
#include <memory>

namespace Kelo::Trellis {
class Button;
class Label;
} // namespace Kelo::Trellis

namespace Kelo::Gallery {

class GalleryWindow : public Trellis::Window<Facet::StandaloneWindow> {
public:
  static constexpr int32_t kWidth = 420;
  static constexpr int32_t kHeight = 240;
  static constexpr size_t kButtonCount = 3;

  GalleryWindow();

  // Creates and shows the native window, then prints each button's rectangle in client
  // coordinates ("button <name> <left> <top> <width> <height>") and "ready".
  bool open();

private:
  void onClicked(size_t index);
  void showCounts();

  std::array<std::shared_ptr<Trellis::Button>, kButtonCount> m_buttons;
  std::array<int, kButtonCount> m_clicks{};
  std::shared_ptr<Trellis::Label> m_counter;
};

} // namespace Kelo::Gallery
