/*
 * Turns mouse codes, timer ticks and key presses into the button's signals. One timer serves both
 * the hover delay and auto-repeat, and m_hoverPending tells onTimer which of the two a tick
 * belongs to. m_inDoubleClick records that the current press began as a double click, so the click
 * that follows is marked as such.
 */
#include "trellis/widgets/Button.h"

#include "facet/loop/EventTypes.h"
#include "trellis/Pane.h"

namespace Kelo::Trellis {

namespace {
// Each code combines an event kind with a button, so one switch in onMouse matches both.
constexpr uint32_t kPrimaryPressed = WidgetMouse::Pressed + WidgetMouse::PrimaryButton;
constexpr uint32_t kPrimaryReleased = WidgetMouse::Released + WidgetMouse::PrimaryButton;
constexpr uint32_t kPrimaryClicked = WidgetMouse::Clicked + WidgetMouse::PrimaryButton;
constexpr uint32_t kSecondaryClicked = WidgetMouse::Clicked + 2;
constexpr uint32_t kPrimaryDoubleClicked = WidgetMouse::DoubleClicked + WidgetMouse::PrimaryButton;
// The key value with modifiers and the keypad bit masked off.
constexpr uint32_t kKeyValueMask = 0x1FFFF;
} // namespace

void Button::init(std::string_view text, std::string_view styleClass)
{
  setHoverRepaint(true);
  installTextPaintHook();
  requestRepaint();
  setStyleClass(styleClass);
  setText(text);
}

InternedName Button::getClassName() const
{
  static const InternedName name("Button");
  return name;
}

void Button::endHover()
{
  // A pending hover is cut short by emitting hoverElapsed at once, not dropped.
  if (m_hoverPending) {
    m_hoverPending = false;
    hoverElapsed();
  }
}

void Button::armRepeat()
{
  // The first repeat waits for the pane's auto-repeat delay, and later ones wait for the interval
  // set in onTimer.
  setTimer(getPane() ? getPane()->autoRepeatDelay() : 5);
}

void Button::onMouse(uint32_t code, const tWidgetMouseData& data)
{
  switch (code) {
  case WidgetMouse::Entered:
    entered();
    if (m_hoverDelay > 0) {
      m_hoverPending = true;
      setTimer(m_hoverDelay);
    }
    break;
  case WidgetMouse::Left:
    exited();
    m_inDoubleClick = false;
    // Leaving ends a pending hover and the auto-repeat of a held button alike.
    m_hoverPending = false;
    setTimer(0);
    break;
  case kPrimaryPressed: {
    m_inDoubleClick = false;
    // The hover must end before armRepeat reuses the timer. A pending hover flag would otherwise
    // make the first repeat tick emit hoverElapsed.
    endHover();
    armRepeat();
    const ButtonImpl::tSignalData signal{data.modifiers, 1, 0};
    pressed(&signal, &data);
    break;
  }
  case kPrimaryReleased:
    endHover();
    setTimer(0);
    m_inDoubleClick = false;
    released();
    break;
  case kPrimaryClicked: {
    endHover();
    setTimer(0);
    // The doubleClick field is 1 when this release ends a press that began as a double click.
    const ButtonImpl::tSignalData signal{data.modifiers, 1, static_cast<uint8_t>(m_inDoubleClick ? 1 : 0)};
    clicked(&signal);
    m_inDoubleClick = false;
    break;
  }
  case kSecondaryClicked: {
    // Slots take the click record; the pointer's modifiers go into it.
    const ButtonImpl::tSignalData signal{data.modifiers, 1, 0};
    rightClicked(&signal);
    break;
  }
  case kPrimaryDoubleClicked: {
    m_inDoubleClick = true;
    endHover();
    armRepeat();
    const ButtonImpl::tSignalData signal{data.modifiers, 1, 1};
    pressed(&signal, &data);
    // Without the double-click signal, a double click is delivered as a second click.
    if (m_doubleClickSignalEnabled)
      doubleClicked(&signal);
    else
      clicked(&signal);
    break;
  }
  default: break;
  }
}

void Button::onTimer()
{
  // A hover tick fires once and does not rearm the timer. A repeat tick rearms it with the
  // interval.
  if (m_hoverPending) {
    m_hoverPending = false;
    hoverElapsed();
    return;
  }
  repeated();
  setTimer(getPane() ? getPane()->autoRepeatInterval() : 1);
}

bool Button::onKey(uint32_t type, void* data)
{
  if (type != Facet::EventType::KeyDown || data == nullptr)
    return false;
  const auto* key = static_cast<const Facet::tKeyDownData*>(data);
  const uint32_t value = key->keyCode & kKeyValueMask;
  // Space presses a button that takes keys, as it does on every desktop; Ctrl or Alt with it
  // belong to someone else.
  const bool space = value == ' ' && m_enterKeyAction != eEnterDoesNothing &&
                     (key->keyCode & (Facet::Modifier::Ctrl | Facet::Modifier::Alt)) == 0;
  // Enter is taken whatever the modifiers and action are. It returns true even with
  // eEnterDoesNothing, so the key is consumed without a signal.
  if (value != static_cast<uint32_t>(Facet::Key::Enter) && !space)
    return false;
  const ButtonImpl::tSignalData signal{key->keyCode & 0xFF000000u, static_cast<uint8_t>(key->firstPress ? 1 : 0), 0};
  if (m_enterKeyAction == eEnterClicks)
    clicked(&signal);
  else if (m_enterKeyAction == eEnterDoubleClicks)
    doubleClicked(&signal);
  return true;
}

} // namespace Kelo::Trellis
