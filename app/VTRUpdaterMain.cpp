// vtr-updater: the window program. Facet's program entry finds this module and runs it.
#include "app/VTRUpdaterAppModule.h"

namespace {
Kelo::VTRUpdaterAppModule updaterModule;
} // namespace
