// Orbis is the bottom layer: this include must not be found.
#include "facet/picture/Picture.h"
