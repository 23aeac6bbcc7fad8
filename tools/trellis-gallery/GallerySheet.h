#pragma once
// The gallery's look, compiled into the program.

namespace Kelo::Gallery {

extern const char* const kGalleryStyleSheet;

} // namespace Kelo::Gallery
