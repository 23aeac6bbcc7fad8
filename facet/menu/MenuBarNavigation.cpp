/*
 * Tracks which menu-bar title is selected and whether the bar holds the keyboard. It turns key
 * presses, lone Alt taps and menu endings into steps (nothing, redraw, or open a title) that the
 * caller carries out. key() asks takesKey() first, so outside keyboard mode only F10 and Alt with
 * an access key act. opened() and menuEnded() report back what the opened menu did.
 */
#include "facet/menu/MenuBarNavigation.h"

#include "facet/loop/EventTypes.h"

namespace Kelo::Facet::DETAIL {

namespace {
// The F-key values run on from F1, so F1 + 9 is F10.
constexpr int32_t kF10 = Key::F1 + 9;

int32_t keyValue(uint32_t keyCode)
{
  // Clears the modifier bits and the Keypad flag, so keypad Enter compares equal to Key::Enter.
  return int32_t(keyCode) & (Key::ValueMask & ~Key::Keypad);
}

// Shift, Ctrl and Alt; Caps Lock and the Windows key change nothing here.
uint32_t chordModifiers(uint32_t keyCode)
{
  return keyCode & (Modifier::Shift | Modifier::Ctrl | Modifier::Alt);
}
} // namespace

void MenuBarNavigation::setTitles(std::vector<tTitle> titles)
{
  m_titles = std::move(titles);
  m_selected = -1;
  m_keyboard = false;
}

int MenuBarNavigation::next(int from, int step) const
{
  const int count = int(m_titles.size());
  for (int i = 1; i <= count; ++i) {
    // The double modulo wraps in both directions. With 3 titles, from -1 step +1 gives 0, and from
    // 0 step -1 gives 2. The last try lands on `from` itself, and an empty list returns -1 without
    // dividing by zero.
    const int position = ((from + step * i) % count + count) % count;
    if (m_titles[size_t(position)].enabled)
      return position;
  }
  return -1;
}

int MenuBarNavigation::titleWithMnemonic(uint32_t character) const
{
  // A mnemonic of 0 means "none", so 0 must never match a title.
  if (character == 0)
    return -1;
  for (size_t i = 0; i < m_titles.size(); ++i)
    if (m_titles[i].enabled && m_titles[i].mnemonic == character)
      return int(i);
  return -1;
}

bool MenuBarNavigation::takesKey(uint32_t keyCode) const
{
  if (m_titles.empty())
    return false;
  if (m_keyboard)
    return true;
  const uint32_t chord = chordModifiers(keyCode);
  if (keyValue(keyCode) == kF10)
    return chord == 0;
  // Alt must be the only chord modifier; Alt+Shift with an access key is not taken.
  return chord == Modifier::Alt && titleWithMnemonic(uint32_t(keyValue(keyCode))) >= 0;
}

MenuBarNavigation::tStep MenuBarNavigation::enter()
{
  const int first = next(-1, 1);
  if (first < 0)
    return {};
  m_keyboard = true;
  m_selected = first;
  return {eRedraw, -1};
}

MenuBarNavigation::tStep MenuBarNavigation::leave()
{
  const bool changed = m_keyboard || m_selected >= 0;
  m_keyboard = false;
  m_selected = -1;
  return {changed ? eRedraw : eNothing, -1};
}

MenuBarNavigation::tStep MenuBarNavigation::altAlone()
{
  return m_keyboard ? leave() : enter();
}

MenuBarNavigation::tStep MenuBarNavigation::key(uint32_t keyCode)
{
  if (!takesKey(keyCode))
    return {};
  const int32_t value = keyValue(keyCode);
  const int byMnemonic = titleWithMnemonic(uint32_t(value));
  if (!m_keyboard) {
    if (value == kF10)
      return enter();
    // takesKey() has already required a matching access key here, so byMnemonic is a valid title.
    m_keyboard = true;
    m_selected = byMnemonic;
    return {eOpen, byMnemonic};
  }
  switch (value) {
  case Key::Left:
  case Key::Right: {
    const int moved = next(m_selected, value == Key::Left ? -1 : 1);
    // moved equals m_selected when the selected title is the only enabled one.
    if (moved < 0 || moved == m_selected)
      return {};
    m_selected = moved;
    return {eRedraw, -1};
  }
  case Key::Down:
  case Key::Up:
  case Key::Enter:
  // Space has no Key constant; its key value is the character itself.
  case ' ': return m_selected >= 0 ? tStep{eOpen, m_selected} : tStep{};
  case Key::Escape:
  case kF10: return leave();
  default: break;
  }
  if (byMnemonic >= 0) {
    m_selected = byMnemonic;
    return {eOpen, byMnemonic};
  }
  return {};
}

void MenuBarNavigation::opened(int title)
{
  m_selected = title;
}

void MenuBarNavigation::menuEnded(eMenuEnd end)
{
  // Escape in the bar's menu keeps the title selected and returns the bar to keyboard mode; every
  // other ending clears both.
  if (end == eMenuEscaped && m_selected >= 0) {
    m_keyboard = true;
    return;
  }
  leave();
}

} // namespace Kelo::Facet::DETAIL
