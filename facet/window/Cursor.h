#pragma once
// The shapes of the standard cursor table that windows show (WindowBase::setCursor). The values
// are the table's indices, which the platform halves receive.

namespace Kelo::Facet {

enum eCursor : int {
  eCursorDefault = -1, // the window's default arrow, no shape of the table asked for
  eCursorArrow = 0,
  eCursorCross = 1,
  eCursorHand = 2,
  eCursorIBeam = 3,
  eCursorNo = 4,
  eCursorSizeAll = 5,
  eCursorSizeNESW = 6,
  eCursorSizeNS = 7,
  eCursorSizeNWSE = 8,
  eCursorSizeWE = 9,
  eCursorUpArrow = 10,
  eCursorWait = 11,
  eCursorNone = 12, // hidden
  eCursorHand2 = 13,
  eCursorHand3 = 14,
  eCursorArrow2 = 15,
  eCursorArrow3 = 16,
};
constexpr int kCursorCount = 17;

} // namespace Kelo::Facet
