#pragma once
// A text that reacts to the pointer: it emits signals for presses, clicks, double clicks, hover
// and auto-repeat while the primary button is held, and can take Enter and Space as a click.

#include "trellis/Signal.h"
#include "trellis/WidgetMouse.h"
#include "trellis/widgets/TextPanel.h"

#include <cstdint>
#include <string_view>

namespace Kelo::Trellis {

namespace ButtonImpl {
// What click slots receive.
struct tSignalData {
  uint32_t modifiers = 0;  // pointer: the event's modifier state; key: the key code's bits 24–31
  uint8_t firstPress = 0;  // 1 for the pointer; for a key, whether it is not an auto-repeat
  uint8_t doubleClick = 0; // 1 when the action belongs to a double click
};
} // namespace ButtonImpl

class Button : public TextPanel<Button> {
public:
  // What Enter (and, unless nothing, Space) does: nothing, emit clicked, or emit doubleClicked.
  enum eEnterKeyAction : int32_t { eEnterDoesNothing = 0, eEnterClicks = 1, eEnterDoubleClicks = 2 };

  Button() = default;

  // Repaints on hover and press, installs the painter, then takes the style class and the text.
  virtual void init(std::string_view text, std::string_view styleClass);
  InternedName getClassName() const override;

  void onMouse(uint32_t code, const tWidgetMouseData& data) override;
  void onTimer() override;
  bool onKey(uint32_t type, void* data) override;

  Signal<const ButtonImpl::tSignalData*, const tWidgetMouseData*> pressed;
  Signal<const ButtonImpl::tSignalData*> clicked;
  Signal<const ButtonImpl::tSignalData*> doubleClicked;
  Signal<> entered;
  Signal<const ButtonImpl::tSignalData*> rightClicked;
  Signal<> repeated;
  Signal<> hoverElapsed;
  Signal<> exited;
  Signal<> released;

  void setEnterKeyAction(int32_t action) { m_enterKeyAction = action; }
  // Ticks the pointer must rest on the button before hoverElapsed; 0 turns hover timing off.
  void setHoverDelay(int32_t ticks) { m_hoverDelay = ticks; }
  void setDoubleClickSignalEnabled(bool on) { m_doubleClickSignalEnabled = on; }

private:
  friend class TextPanel<Button>;

  void endHover();
  void armRepeat();

  int32_t m_enterKeyAction = eEnterDoesNothing;
  int32_t m_hoverDelay = 0;
  bool m_inDoubleClick = false;
  bool m_hoverPending = false;
  bool m_doubleClickSignalEnabled = false;
};

} // namespace Kelo::Trellis
