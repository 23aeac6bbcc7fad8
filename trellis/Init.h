#pragma once
// Trellis' initialisation and shutdown, after Orbis's and Facet's.

#include <string>

namespace Kelo::Trellis {

class ManagerContainer;
class StyleSheet;

// Creates the process-wide resource manager with its sheet manager (the default sheet). A
// second Init without Exit is a fatal assertion.
bool Init();
// Destroys the resource manager with its sheets and caches.
void Exit();
bool initialised();

// Turns the skin folder search on or off; only has an effect before the first resource request.
void setSkinLookup(bool enabled);

// The process-wide resource manager and the global sheet, or null outside Init/Exit.
ManagerContainer* managerContainer();
StyleSheet* globalStyleSheet();
// setStyleSheet of the process-wide sheet manager; false outside Init/Exit or when the sheet was
// not replaced.
bool setStyleSheet(const std::string& name);

} // namespace Kelo::Trellis
