#pragma once
// The process-wide key translation tables. `physicalKeys` gives, for a PC set-1 scan code
// (+ 0x80 for keypad keys), the key value at that position on a US keyboard; `virtualKeys`
// gives, for a platform key code, the key value in the current layout: special keys have
// fixed values, character keys the upper-case form of the character they produce with no
// modifier held. −1 means no value. The tables are built at Init and the layout part again
// whenever the keyboard layout changes; both only on the user-interface thread.

#include <array>
#include <cstdint>

namespace Kelo::Facet::DETAIL {

struct tTranslatedKey {
  uint32_t keyCode;    // key value, keypad flag and modifiers
  int32_t physicalKey; // −1 when the position has no value
};

class KeyTables {
public:
  static KeyTables& instance();

  // Fills both tables with −1 and writes the fixed entries; then the layout pass.
  void build(const std::array<uint32_t, 256>& layout);
  // Restores `virtualKeys` from the fixed copy and fills the rest from the layout (the symbol
  // each key code produces with no modifier held).
  void applyLayout(const std::array<uint32_t, 256>& layout);

  // Translates a key of the platform: its key code, its symbol with only Num Lock and the group
  // applied, and its scan code. With `cache` (key releases) a value asked of the layout is kept.
  tTranslatedKey translate(uint32_t keyCode, uint32_t keySymbol, uint32_t scanCode, uint32_t modifiers, bool cache);

  // The fixed value of a special key symbol (keypad flag included), or −1.
  static int32_t fixedValue(uint32_t keySymbol);
  static bool isKeypad(uint32_t keySymbol);

  const std::array<int32_t, 256>& physicalKeys() const { return m_physicalKeys; }
  const std::array<int32_t, 256>& virtualKeys() const { return m_virtualKeys; }

private:
  std::array<int32_t, 256> m_physicalKeys{};
  std::array<int32_t, 256> m_virtualKeys{};
  std::array<int32_t, 256> m_savedVirtualKeys{};
};

// The modifier state from what is held and toggled; the Windows key counts only together with
// one of the other four.
uint32_t modifierState(bool shift, bool ctrl, bool alt, bool capsLock, bool windows);

// The PC set-1 scan code (without the extended prefix) of the key at an X keycode of the evdev
// numbering (Linux input code + 8); 0 when it has none.
uint32_t scanCodeForKeyCode(uint32_t keyCode);

} // namespace Kelo::Facet::DETAIL
