#pragma once
// Key symbols as the platforms report them: the X keysym numbering (Latin-1 characters are their
// code points, other Unicode characters 0x01000000 + code point), so the headless platform and
// X11 speak the same language. Only the symbols Facet gives a meaning of its own are named.

#include <cstdint>
#include <string>

namespace Kelo::Facet::DETAIL::KeySymbol {

constexpr uint32_t BackSpace = 0xFF08;
constexpr uint32_t Tab = 0xFF09;
constexpr uint32_t LeftTab = 0xFE20;
constexpr uint32_t Return = 0xFF0D;
constexpr uint32_t Escape = 0xFF1B;
constexpr uint32_t Home = 0xFF50;
constexpr uint32_t Left = 0xFF51;
constexpr uint32_t Up = 0xFF52;
constexpr uint32_t Right = 0xFF53;
constexpr uint32_t Down = 0xFF54;
constexpr uint32_t Prior = 0xFF55;
constexpr uint32_t Next = 0xFF56;
constexpr uint32_t End = 0xFF57;
constexpr uint32_t Insert = 0xFF63;
constexpr uint32_t NumLock = 0xFF7F;
constexpr uint32_t KeypadFirst = 0xFF80; // KP_Space
constexpr uint32_t KeypadEnter = 0xFF8D;
constexpr uint32_t KeypadHome = 0xFF95;
constexpr uint32_t KeypadLeft = 0xFF96;
constexpr uint32_t KeypadUp = 0xFF97;
constexpr uint32_t KeypadRight = 0xFF98;
constexpr uint32_t KeypadDown = 0xFF99;
constexpr uint32_t KeypadPrior = 0xFF9A;
constexpr uint32_t KeypadNext = 0xFF9B;
constexpr uint32_t KeypadEnd = 0xFF9C;
constexpr uint32_t KeypadBegin = 0xFF9D;
constexpr uint32_t KeypadInsert = 0xFF9E;
constexpr uint32_t KeypadDelete = 0xFF9F;
constexpr uint32_t KeypadMultiply = 0xFFAA;
constexpr uint32_t KeypadAdd = 0xFFAB;
constexpr uint32_t KeypadSeparator = 0xFFAC;
constexpr uint32_t KeypadSubtract = 0xFFAD;
constexpr uint32_t KeypadDecimal = 0xFFAE;
constexpr uint32_t KeypadDivide = 0xFFAF;
constexpr uint32_t Keypad0 = 0xFFB0;    // to Keypad9 = 0xFFB9
constexpr uint32_t KeypadLast = 0xFFBD; // KP_Equal
constexpr uint32_t F1 = 0xFFBE;         // to F12 = 0xFFC9
constexpr uint32_t ShiftLeft = 0xFFE1;
constexpr uint32_t ShiftRight = 0xFFE2;
constexpr uint32_t ControlLeft = 0xFFE3;
constexpr uint32_t ControlRight = 0xFFE4;
constexpr uint32_t CapsLock = 0xFFE5;
constexpr uint32_t AltLeft = 0xFFE9;
constexpr uint32_t AltRight = 0xFFEA;
constexpr uint32_t SuperLeft = 0xFFEB;
constexpr uint32_t SuperRight = 0xFFEC;
constexpr uint32_t Delete = 0xFFFF;
constexpr uint32_t DeadFirst = 0xFE50; // dead_grave
constexpr uint32_t DeadLast = 0xFE8F;

// The character a symbol stands for, or 0 (function keys, dead keys, unknown legacy symbols).
uint32_t toCodePoint(uint32_t symbol);
// The spacing character shown for a dead key, or 0.
uint32_t deadKeyCharacter(uint32_t symbol);
// The upper-case form of Latin and other simple cased letters; others unchanged.
uint32_t toUpper(uint32_t codePoint);

} // namespace Kelo::Facet::DETAIL::KeySymbol
