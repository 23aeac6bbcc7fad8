#include "facet/input/KeyTables.h"

#include "facet/input/KeySymbols.h"
#include "facet/loop/EventTypes.h"

namespace Kelo::Facet::DETAIL {

namespace {
// Key values of the US positions by scan code (keypad positions at scan code + 0x80).
void writePhysicalKeys(std::array<int32_t, 256>& keys)
{
  keys.fill(-1);
  keys[0x01] = Key::Escape;
  const char digits[] = "1234567890";
  for (int i = 0; i < 10; ++i)
    keys[0x02 + i] = static_cast<unsigned char>(digits[i]);
  keys[0x0C] = '-';
  keys[0x0D] = '=';
  keys[0x0E] = Key::Backspace;
  keys[0x0F] = Key::Tab;
  const char top[] = "QWERTYUIOP";
  for (int i = 0; i < 10; ++i)
    keys[0x10 + i] = static_cast<unsigned char>(top[i]);
  keys[0x1A] = '[';
  keys[0x1B] = ']';
  keys[0x1C] = Key::Enter;
  const char middle[] = "ASDFGHJKL";
  for (int i = 0; i < 9; ++i)
    keys[0x1E + i] = static_cast<unsigned char>(middle[i]);
  keys[0x27] = ';';
  keys[0x28] = '"';
  keys[0x29] = '~';
  keys[0x2B] = '\\';
  const char bottom[] = "ZXCVBNM";
  for (int i = 0; i < 7; ++i)
    keys[0x2C + i] = static_cast<unsigned char>(bottom[i]);
  keys[0x33] = ',';
  keys[0x34] = '.';
  keys[0x35] = '/';
  keys[0x39] = ' ';
  for (int i = 0; i < 10; ++i)
    keys[0x3B + i] = Key::F1 + i;
  keys[0x47] = Key::Home;
  keys[0x48] = Key::Up;
  keys[0x49] = Key::PageUp;
  keys[0x4B] = Key::Left;
  keys[0x4D] = Key::Right;
  keys[0x4F] = Key::End;
  keys[0x50] = Key::Down;
  keys[0x51] = Key::PageDown;
  keys[0x52] = Key::Insert;
  keys[0x53] = Key::Delete;
  keys[0x57] = Key::F1 + 10;
  keys[0x58] = Key::F1 + 11;
  const struct {
    int index;
    char value;
  } keypad[] = {{0xB5, '/'}, {0xB7, '*'}, {0xC7, '7'}, {0xC8, '8'}, {0xC9, '9'}, {0xCA, '-'}, {0xCB, '4'}, {0xCC, '5'},
                {0xCD, '6'}, {0xCE, '+'}, {0xCF, '1'}, {0xD0, '2'}, {0xD1, '3'}, {0xD2, '0'}, {0xD3, ','}};
  for (const auto& entry : keypad)
    keys[entry.index] = Key::Keypad | entry.value;
  keys[0xC5] = Key::NumLock;
}
} // namespace

KeyTables& KeyTables::instance()
{
  static KeyTables tables;
  return tables;
}

bool KeyTables::isKeypad(uint32_t keySymbol)
{
  return keySymbol >= KeySymbol::KeypadFirst && keySymbol <= KeySymbol::KeypadLast;
}

int32_t KeyTables::fixedValue(uint32_t symbol)
{
  using namespace KeySymbol;
  if (symbol >= Keypad0 && symbol <= Keypad0 + 9)
    return Key::Keypad | int32_t('0' + (symbol - Keypad0));
  if (symbol >= F1 && symbol < F1 + 12)
    return Key::F1 + int32_t(symbol - F1);
  switch (symbol) {
  case BackSpace: return Key::Backspace;
  case Tab:
  case LeftTab: return Key::Tab;
  case Return: return Key::Enter;
  case Escape: return Key::Escape;
  case Prior: return Key::PageUp;
  case Next: return Key::PageDown;
  case End: return Key::End;
  case Home: return Key::Home;
  case Left: return Key::Left;
  case Up: return Key::Up;
  case Right: return Key::Right;
  case Down: return Key::Down;
  case Insert: return Key::Insert;
  case Delete: return Key::Delete;
  case NumLock: return Key::NumLock;
  // The navigation keys of the keypad with Num Lock off.
  case KeypadEnter: return Key::Keypad | Key::Enter;
  case KeypadPrior: return Key::Keypad | Key::PageUp;
  case KeypadNext: return Key::Keypad | Key::PageDown;
  case KeypadEnd: return Key::Keypad | Key::End;
  case KeypadHome: return Key::Keypad | Key::Home;
  case KeypadLeft: return Key::Keypad | Key::Left;
  case KeypadUp: return Key::Keypad | Key::Up;
  case KeypadRight: return Key::Keypad | Key::Right;
  case KeypadDown: return Key::Keypad | Key::Down;
  case KeypadInsert: return Key::Keypad | Key::Insert;
  case KeypadDelete: return Key::Keypad | Key::Delete;
  case KeypadMultiply: return Key::Keypad | '*';
  case KeypadAdd: return Key::Keypad | '+';
  case KeypadSubtract: return Key::Keypad | '-';
  // The keypad decimal key is "," whatever the layout prints on it.
  case KeypadDecimal:
  case KeypadSeparator: return Key::Keypad | ',';
  case KeypadDivide: return Key::Keypad | '/';
  default: return -1;
  }
}

void KeyTables::build(const std::array<uint32_t, 256>& layout)
{
  writePhysicalKeys(m_physicalKeys);
  // Special keys are known by their symbol, which the layout assigns to a key code, so every
  // layout pass classifies the codes afresh and the saved copy holds no per-code entries.
  m_savedVirtualKeys.fill(-1);
  applyLayout(layout);
}

void KeyTables::applyLayout(const std::array<uint32_t, 256>& layout)
{
  m_virtualKeys = m_savedVirtualKeys;
  for (size_t code = 0; code < layout.size(); ++code) {
    const uint32_t symbol = layout[code];
    if (symbol == 0 || m_virtualKeys[code] != -1)
      continue;
    const int32_t fixed = fixedValue(symbol);
    if (fixed != -1) {
      m_virtualKeys[code] = fixed;
      continue;
    }
    const uint32_t character = KeySymbol::toCodePoint(symbol);
    if (character != 0)
      m_virtualKeys[code] = int32_t(KeySymbol::toUpper(character));
  }
}

tTranslatedKey KeyTables::translate(uint32_t keyCode, uint32_t keySymbol, uint32_t scanCode, uint32_t modifiers,
                                    bool cache)
{
  // The symbol decides special keys, because Num Lock turns a keypad key from navigation into a
  // digit without changing its key code.
  int32_t value = fixedValue(keySymbol);
  if (value == -1 && keyCode < 256)
    value = m_virtualKeys[keyCode];
  if (value == -1) {
    const uint32_t character = KeySymbol::toCodePoint(keySymbol);
    value = character != 0 ? int32_t(KeySymbol::toUpper(character)) : 0;
    if (cache && keyCode < 256)
      m_virtualKeys[keyCode] = value;
  }
  const bool keypad = isKeypad(keySymbol);
  const uint32_t index = scanCode + (keypad ? 0x80u : 0u);
  const int32_t physical = index < 256 ? m_physicalKeys[index] : -1;
  const uint32_t code = uint32_t(value & Key::ValueMask) | (keypad ? uint32_t(Key::Keypad) : 0u) | modifiers;
  return {code, physical};
}

uint32_t modifierState(bool shift, bool ctrl, bool alt, bool capsLock, bool windows)
{
  uint32_t state = (shift ? Modifier::Shift : 0u) | (ctrl ? Modifier::Ctrl : 0u) | (alt ? Modifier::Alt : 0u) |
                   (capsLock ? Modifier::CapsLock : 0u);
  if (windows && state != 0)
    state |= Modifier::Windows;
  return state;
}

uint32_t scanCodeForKeyCode(uint32_t keyCode)
{
  if (keyCode < 8)
    return 0;
  const uint32_t input = keyCode - 8;
  // Up to F12 (and the 102nd key) the input codes are the scan codes.
  if (input <= 0x58)
    return input;
  // Keys that send an extended (E0) scan code, by input code.
  switch (input) {
  case 96: return 0x1C;  // keypad Enter
  case 97: return 0x1D;  // right Ctrl
  case 98: return 0x35;  // keypad /
  case 99: return 0x37;  // Print Screen
  case 100: return 0x38; // right Alt
  case 102: return 0x47; // Home
  case 103: return 0x48; // Up
  case 104: return 0x49; // Page Up
  case 105: return 0x4B; // Left
  case 106: return 0x4D; // Right
  case 107: return 0x4F; // End
  case 108: return 0x50; // Down
  case 109: return 0x51; // Page Down
  case 110: return 0x52; // Insert
  case 111: return 0x53; // Delete
  case 119: return 0x45; // Pause
  case 125: return 0x5B; // left Windows
  case 126: return 0x5C; // right Windows
  case 127: return 0x5D; // menu
  default: return 0;
  }
}

} // namespace Kelo::Facet::DETAIL
