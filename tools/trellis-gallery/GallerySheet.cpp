/*
 * Holds the gallery's style sheet text, which the application loads into Trellis's global style
 * sheet before it builds the window.
 */
#include "GallerySheet.h"

namespace Kelo::Gallery {

// Rules name a widget type, then a style class after a dot or a state after a colon; title, row
// and counter match the classes GalleryWindow passes to init, and widgets given an empty class
// take the plain type rules.
const char* const kGalleryStyleSheet = R"(
Bar { background-color: rgb(244, 246, 250); margin: 12; spacing: 10; }
Bar.row { background-color: no; margin: 0; spacing: 12; height: 32; }
Label { background-color: no; foreground-color: rgb(30, 34, 44); height: 22; }
Label.title { font-size: 18; height: 28; }
Label.counter { background-color: rgb(255, 255, 255); background-border-color: rgb(200, 204, 214);
  margin-left: 8; height: 26; }
MultilineLabel { background-color: no; foreground-color: rgb(70, 74, 84); height: 64; line-spacing: 1; }
Button { width: 110; background-color: rgb(220, 226, 238); background-border-color: rgb(120, 130, 150);
  foreground-color: rgb(20, 24, 34); horizontal-alignment: center; }
Button:over { background-color: rgb(200, 214, 240); }
Button:down { background-color: rgb(150, 176, 226); foreground-relative-top: 1; }
)";

} // namespace Kelo::Gallery
