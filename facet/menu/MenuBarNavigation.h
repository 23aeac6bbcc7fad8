#pragma once
// Which title of a menu bar is selected and whether the bar holds the keyboard, as keys and menus
// change it. It only decides; the strip draws and opens the menus it names.
//
// Keys the bar takes: F10 (without Shift, Ctrl or Alt) enters keyboard mode on the first title,
// and Alt released with no other key between press and release does the same (or leaves when
// the bar holds the keyboard already); Alt + the access key of a title opens that title's menu.
// In keyboard mode every key belongs to the bar: Left and Right move (wrapping, passing over
// greyed titles), Down, Up, Enter and Space open, an access key (with or without Alt) opens its
// title, Escape and F10 leave, anything else is swallowed.

#include <cstdint>
#include <vector>

namespace Kelo::Facet::DETAIL {

class MenuBarNavigation {
public:
  struct tTitle {
    uint32_t mnemonic = 0; // upper case; 0 for none
    bool enabled = true;
  };
  enum eAction { eNothing, eRedraw, eOpen };
  struct tStep {
    eAction action = eNothing;
    int title = -1; // the title to open
  };
  // How an opened menu of the bar ended.
  enum eMenuEnd {
    eMenuChosen,    // a command was chosen
    eMenuCancelled, // a click elsewhere, the window going
    eMenuEscaped,   // Escape in the bar's own menu: the title stays selected
  };

  void setTitles(std::vector<tTitle> titles);
  int selected() const { return m_selected; }
  bool keyboardMode() const { return m_keyboard; }

  // Whether the bar takes this key press (a KeyDown key code with its modifier bits).
  bool takesKey(uint32_t keyCode) const;
  tStep key(uint32_t keyCode);
  // Alt was pressed and released with nothing else between.
  tStep altAlone();
  // The title whose menu opens now, by pointer or by key.
  void opened(int title);
  // The enabled title after `from` in the direction (+1, -1), wrapping; -1 when none is.
  int next(int from, int step) const;
  void menuEnded(eMenuEnd end);
  // Leaves keyboard mode and selects nothing.
  tStep leave();

private:
  int titleWithMnemonic(uint32_t character) const;
  tStep enter();

  std::vector<tTitle> m_titles;
  int m_selected = -1;
  bool m_keyboard = false;
};

} // namespace Kelo::Facet::DETAIL
