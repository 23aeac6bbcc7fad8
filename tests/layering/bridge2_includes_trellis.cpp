// Bridge2 knows nothing of widgets: this include must not be found.
#include "trellis/Widget.h"
