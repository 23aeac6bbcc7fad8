#pragma once
// Facet's initialisation and clean-up, between Orbis's and Trellis's.

namespace Kelo::Facet {

// Opens the display platform and creates the asynchronous event target registry. Does nothing
// more when already initialised. On failure everything is undone and the result is false.
bool Init();
// Undoes Init.
void Exit();
bool initialised();

} // namespace Kelo::Facet
