/*
 * Formats a 16-bit release as three dotted numbers: its high byte, then two nibbles.
 */
#include "app/RevisionText.h"

#include <cstdio>

namespace Kelo {

std::string revisionText(uint16_t release)
{
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d.%d", release >> 8, (release >> 4) & 0xF, release & 0xF);
  return text;
}

} // namespace Kelo
