// Facet sits beside Bridge2, not above it: this include must not be found.
#include "bridge2/USBDevice.h"
