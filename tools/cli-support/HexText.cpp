/*
 * Formats a 16-bit number as exactly four zero-padded lower-case hex digits.
 */
#include "tools/cli-support/HexText.h"

#include <fmt/format.h>

namespace Kelo::CliSupport {

std::string hex4(uint16_t value)
{
  return fmt::format("{:04x}", value);
}

} // namespace Kelo::CliSupport
