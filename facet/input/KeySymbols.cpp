/*
 * Converts X keysym numbers to characters and cases letters. Printable Latin-1 symbols map to
 * themselves, symbols offset by 0x01000000 map to their code point, and keypad character keys map
 * to the ASCII they type. deadKeyCharacter gives the spacing mark shown for a dead key. toUpper
 * covers a fixed set of cased ranges by arithmetic on code points, with no Unicode table.
 */
#include "facet/input/KeySymbols.h"

namespace Kelo::Facet::DETAIL::KeySymbol {

uint32_t toCodePoint(uint32_t symbol)
{
  if ((symbol >= 0x20 && symbol <= 0x7E) || (symbol >= 0xA0 && symbol <= 0xFF))
    return symbol;
  // Offset symbols start at 0x01000100, so offset forms of code points below U+0100 give 0; for
  // example 0x010020AC gives 0x20AC and 0x01000041 gives 0.
  if (symbol >= 0x01000100 && symbol <= 0x0110FFFF)
    return symbol - 0x01000000;
  // Keypad symbols that type a character.
  if (symbol >= Keypad0 && symbol <= Keypad0 + 9)
    return '0' + (symbol - Keypad0);
  switch (symbol) {
  case KeypadMultiply: return '*';
  case KeypadAdd: return '+';
  case KeypadSubtract: return '-';
  case KeypadDecimal: return '.';
  case KeypadSeparator: return ',';
  case KeypadDivide: return '/';
  // The bare value 0x20AC is accepted as a symbol of its own and returned unchanged, alongside the
  // offset form handled above.
  case 0x20AC: return 0x20AC; // EuroSign
  default: return 0;
  }
}

uint32_t deadKeyCharacter(uint32_t symbol)
{
  // Symbols in the dead-key range without a case here give 0, just like symbols that are not dead
  // keys.
  switch (symbol) {
  case 0xFE50: return '`';   // dead_grave
  case 0xFE51: return 0xB4;  // dead_acute
  case 0xFE52: return '^';   // dead_circumflex
  case 0xFE53: return '~';   // dead_tilde
  case 0xFE54: return 0xAF;  // dead_macron
  case 0xFE55: return 0x2D8; // dead_breve
  case 0xFE56: return 0x2D9; // dead_abovedot
  case 0xFE57: return 0xA8;  // dead_diaeresis
  case 0xFE58: return 0xB0;  // dead_abovering
  case 0xFE59: return 0x2DD; // dead_doubleacute
  case 0xFE5A: return 0x2C7; // dead_caron
  case 0xFE5B: return 0xB8;  // dead_cedilla
  case 0xFE5C: return 0x2DB; // dead_ogonek
  default: return 0;
  }
}

// Latin-1 lower case sits 0x20 above upper case, so 0xE9 gives 0xC9; 0xF7 is skipped because it is
// not a letter, and 0xFF has its capital outside Latin-1, at 0x178.
uint32_t toUpper(uint32_t c)
{
  if (c >= 'a' && c <= 'z')
    return c - 0x20;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
    return c - 0x20;
  if (c == 0xFF)
    return 0x178;
  // Latin Extended-A pairs upper/lower on even/odd code points.
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
    // In these two runs the capital is the odd code point, so 0x13A gives 0x139; everywhere else
    // in the block the capital is even, so 0x101 gives 0x100.
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (oddUpper)
      return (c % 2 == 0) ? c - 1 : c;
    return (c % 2 == 1) ? c - 1 : c;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) // Greek
    return c - 0x20;
  if (c >= 0x430 && c <= 0x44F) // Cyrillic
    return c - 0x20;
  // The 0x450–0x45F lower-case letters have their capitals 0x50 lower, at 0x400–0x40F, unlike the
  // main run of the alphabet, which is 0x20 apart.
  if (c >= 0x450 && c <= 0x45F)
    return c - 0x50;
  return c;
}

} // namespace Kelo::Facet::DETAIL::KeySymbol
