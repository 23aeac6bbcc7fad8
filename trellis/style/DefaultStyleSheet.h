#pragma once
// The built-in sheet that every widget resolves in until an application sheet is loaded: grey
// widgets, lighter when hovered, darker when pressed, dark bars.

namespace Kelo::Trellis {

extern const char* const kDefaultStyleSheetText;

} // namespace Kelo::Trellis
