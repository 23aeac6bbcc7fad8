/*
 * Simulates typing on fixed tables that map each key code to a plain and a shifted symbol, with
 * German entries overriding US ones. stroke folds a key event into the held modifiers and lock
 * states, then builds the tKeyStroke and the text it types. levelZero exposes the plain level of
 * every code, and modifiers gives the held state to the injectors of pointer and key events.
 */
#include "facet/headless/HeadlessKeyboard.h"

#include "facet/input/KeySymbols.h"
#include "facet/input/KeyTables.h"
#include "facet/window/NativeWindow.h"
#include "orbis/Utf.h"

namespace Kelo::Facet::DETAIL {

namespace {
namespace KS = KeySymbol;

// Key codes of the evdev numbering (Linux input code + 8).
struct tKeyEntry {
  uint32_t code;
  // These are the two levels; stroke picks between them by Shift, CapsLock and NumLock.
  uint32_t plain;
  uint32_t shifted;
};

// Codes absent from the table, such as 78 and 92 to 94, yield no symbol at all.
constexpr tKeyEntry kUsKeys[] = {
    {9, KS::Escape, KS::Escape},
    {10, '1', '!'},
    {11, '2', '@'},
    {12, '3', '#'},
    {13, '4', '$'},
    {14, '5', '%'},
    {15, '6', '^'},
    {16, '7', '&'},
    {17, '8', '*'},
    {18, '9', '('},
    {19, '0', ')'},
    {20, '-', '_'},
    {21, '=', '+'},
    {22, KS::BackSpace, KS::BackSpace},
    {23, KS::Tab, KS::LeftTab},
    {24, 'q', 'Q'},
    {25, 'w', 'W'},
    {26, 'e', 'E'},
    {27, 'r', 'R'},
    {28, 't', 'T'},
    {29, 'y', 'Y'},
    {30, 'u', 'U'},
    {31, 'i', 'I'},
    {32, 'o', 'O'},
    {33, 'p', 'P'},
    {34, '[', '{'},
    {35, ']', '}'},
    {36, KS::Return, KS::Return},
    {37, KS::ControlLeft, KS::ControlLeft},
    {38, 'a', 'A'},
    {39, 's', 'S'},
    {40, 'd', 'D'},
    {41, 'f', 'F'},
    {42, 'g', 'G'},
    {43, 'h', 'H'},
    {44, 'j', 'J'},
    {45, 'k', 'K'},
    {46, 'l', 'L'},
    {47, ';', ':'},
    {48, '\'', '"'},
    {49, '`', '~'},
    {50, KS::ShiftLeft, KS::ShiftLeft},
    {51, '\\', '|'},
    {52, 'z', 'Z'},
    {53, 'x', 'X'},
    {54, 'c', 'C'},
    {55, 'v', 'V'},
    {56, 'b', 'B'},
    {57, 'n', 'N'},
    {58, 'm', 'M'},
    {59, ',', '<'},
    {60, '.', '>'},
    {61, '/', '?'},
    {62, KS::ShiftRight, KS::ShiftRight},
    {63, KS::KeypadMultiply, KS::KeypadMultiply},
    {64, KS::AltLeft, KS::AltLeft},
    {65, ' ', ' '},
    {66, KS::CapsLock, KS::CapsLock},
    {67, KS::F1, KS::F1},
    {68, KS::F1 + 1, KS::F1 + 1},
    {69, KS::F1 + 2, KS::F1 + 2},
    {70, KS::F1 + 3, KS::F1 + 3},
    {71, KS::F1 + 4, KS::F1 + 4},
    {72, KS::F1 + 5, KS::F1 + 5},
    {73, KS::F1 + 6, KS::F1 + 6},
    {74, KS::F1 + 7, KS::F1 + 7},
    {75, KS::F1 + 8, KS::F1 + 8},
    {76, KS::F1 + 9, KS::F1 + 9},
    {77, KS::NumLock, KS::NumLock},
    {79, KS::KeypadHome, KS::Keypad0 + 7},
    {80, KS::KeypadUp, KS::Keypad0 + 8},
    {81, KS::KeypadPrior, KS::Keypad0 + 9},
    {82, KS::KeypadSubtract, KS::KeypadSubtract},
    {83, KS::KeypadLeft, KS::Keypad0 + 4},
    {84, KS::KeypadBegin, KS::Keypad0 + 5},
    {85, KS::KeypadRight, KS::Keypad0 + 6},
    {86, KS::KeypadAdd, KS::KeypadAdd},
    {87, KS::KeypadEnd, KS::Keypad0 + 1},
    {88, KS::KeypadDown, KS::Keypad0 + 2},
    {89, KS::KeypadNext, KS::Keypad0 + 3},
    {90, KS::KeypadInsert, KS::Keypad0},
    {91, KS::KeypadDelete, KS::KeypadDecimal},
    {95, KS::F1 + 10, KS::F1 + 10},
    {96, KS::F1 + 11, KS::F1 + 11},
    {104, KS::KeypadEnter, KS::KeypadEnter},
    {105, KS::ControlRight, KS::ControlRight},
    {106, KS::KeypadDivide, KS::KeypadDivide},
    {108, KS::AltRight, KS::AltRight},
    {110, KS::Home, KS::Home},
    {111, KS::Up, KS::Up},
    {112, KS::Prior, KS::Prior},
    {113, KS::Left, KS::Left},
    {114, KS::Right, KS::Right},
    {115, KS::End, KS::End},
    {116, KS::Down, KS::Down},
    {117, KS::Next, KS::Next},
    {118, KS::Insert, KS::Insert},
    {119, KS::Delete, KS::Delete},
    {133, KS::SuperLeft, KS::SuperLeft},
    {134, KS::SuperRight, KS::SuperRight},
};

// Where the German layout differs from the US one.
constexpr tKeyEntry kGermanKeys[] = {
    {12, '3', 0xA7}, {20, 0xDF, '?'},  {21, 0xFE51, 0xFE50}, {29, 'z', 'Z'},     {34, 0xFC, 0xDC},
    {35, '+', '*'},  {47, 0xF6, 0xD6}, {48, 0xE4, 0xC4},     {49, 0xFE52, 0xB0}, {51, '#', '\''},
    {52, 'y', 'Y'},  {59, ',', ';'},   {60, '.', ':'},       {61, '-', '_'},
};

// A symbol counts as a letter when its code point has a distinct upper case, so 'a' qualifies
// while '1' and symbols without a code point do not; only letters are flipped by CapsLock.
bool isLetter(uint32_t symbol)
{
  const uint32_t c = KeySymbol::toCodePoint(symbol);
  return c != 0 && KeySymbol::toUpper(c) != c;
}
} // namespace

void HeadlessKeyboard::setLayout(const std::string& name)
{
  m_layout = name == "de" ? "de" : "us";
}

HeadlessKeyboard::tLevels HeadlessKeyboard::levels(uint32_t keyCode) const
{
  // The German table lists only the keys that differ, so a code it lacks falls through to the US
  // table: in "de", code 52 gives 'y'/'Y' while code 10 still gives '1'/'!'.
  if (m_layout == "de") {
    for (const auto& entry : kGermanKeys)
      if (entry.code == keyCode)
        return {entry.plain, entry.shifted};
  }
  for (const auto& entry : kUsKeys)
    if (entry.code == keyCode)
      return {entry.plain, entry.shifted};
  return {};
}

std::array<uint32_t, 256> HeadlessKeyboard::levelZero() const
{
  // Every code from 0 to 255 is looked up, and those without an entry hold 0.
  std::array<uint32_t, 256> layout{};
  for (uint32_t code = 0; code < 256; ++code)
    layout[code] = levels(code).plain;
  return layout;
}

void HeadlessKeyboard::reset()
{
  // Keys held at this moment are forgotten, so their later release is treated as a plain release.
  m_shift = m_ctrl = m_alt = m_super = m_capsLock = m_numLock = false;
  m_down.fill(false);
}

uint32_t HeadlessKeyboard::modifiers() const
{
  return modifierState(m_shift, m_ctrl, m_alt, m_capsLock, m_super);
}

tKeyStroke HeadlessKeyboard::stroke(uint32_t keyCode, bool pressed, bool repeat, std::string& text, std::string& dead)
{
  text.clear();
  dead.clear();
  const tLevels key = levels(keyCode);
  const uint32_t index = keyCode & 0xFF;
  // wasDown tells a first press from a press that arrives while the key is still held.
  const bool wasDown = m_down[index];
  m_down[index] = pressed;
  // Modifiers are switched on the plain level before the stroke is built, so a Shift press already
  // reports Shift in its own modifiers and its release no longer does.
  switch (key.plain) {
  case KS::ShiftLeft:
  case KS::ShiftRight: m_shift = pressed; break;
  case KS::ControlLeft:
  case KS::ControlRight: m_ctrl = pressed; break;
  case KS::AltLeft:
  case KS::AltRight: m_alt = pressed; break;
  case KS::SuperLeft:
  case KS::SuperRight: m_super = pressed; break;
  case KS::CapsLock:
    // Locks toggle only on a fresh press, so an auto-repeated CapsLock press does not flip it
    // back.
    if (pressed && !wasDown)
      m_capsLock = !m_capsLock;
    break;
  case KS::NumLock:
    if (pressed && !wasDown)
      m_numLock = !m_numLock;
    break;
  default: break;
  }

  tKeyStroke result;
  result.keyCode = keyCode;
  // With NumLock on, a keypad key reports its shifted level when isKeypad accepts that level: code
  // 79 then gives Keypad0 + 7 instead of KeypadHome.
  const bool keypadDigitLevel = m_numLock && KeyTables::isKeypad(key.shifted);
  result.keySymbol = keypadDigitLevel ? key.shifted : key.plain;
  result.scanCode = scanCodeForKeyCode(keyCode);
  result.pressed = pressed;
  // A press while the key is already down counts as a repeat even when the caller passes false;
  // releases never do.
  result.repeat = pressed && (repeat || wasDown);
  result.modifiers = modifiers();

  if (pressed) {
    bool upper = m_shift;
    // CapsLock inverts Shift for letters only, so code 38 with both Shift and CapsLock types 'a'.
    if (isLetter(key.plain) && m_capsLock)
      upper = !upper;
    // Keypad keys ignore CapsLock: NumLock and Shift cancel each other, so NumLock on with Shift
    // held types from the plain level.
    if (KeyTables::isKeypad(key.shifted))
      upper = m_numLock != m_shift;
    const uint32_t symbol = upper ? key.shifted : key.plain;
    // Dead keys fill only `dead`, and only when deadKeyCharacter knows a character for the symbol.
    if (symbol >= KeySymbol::DeadFirst && symbol <= KeySymbol::DeadLast) {
      if (const uint32_t c = KeySymbol::deadKeyCharacter(symbol))
        dead = Orbis::utf8(c);
    } else if (!m_ctrl && !m_alt) {
      if (const uint32_t c = KeySymbol::toCodePoint(symbol))
        text = Orbis::utf8(c);
      else if (symbol == KS::Return || symbol == KS::KeypadEnter)
        text.clear();
    }
  }
  return result;
}

} // namespace Kelo::Facet::DETAIL
