#pragma once
// Device strings (serial numbers, product names) come from the device, so a hostile or broken
// unit can put terminal escape sequences or line breaks in them: a title change, a cleared
// screen, or a forged line such as "vtr-flash: update successful". Every text output shows them
// through these escapes; JSON has its own.

#include <string>
#include <string_view>

namespace Kelo::CliSupport {

// For a terminal or a log: control characters (C0, DEL and the C1 range U+0080-U+009F, which
// some terminals obey) and bytes that are not UTF-8 as \xHH, so nothing the device sent can move
// the cursor or end a line. A backslash stays as it is (device paths are full of them), so a
// device that spells "\x1B" itself reads like an escaped one, which is harmless.
std::string printableText(std::string_view text);

// For one field of tab-separated output: the same, with tab, line feed and carriage return
// written \t, \n and \r as TSV readers expect, so a field can neither end itself nor its row.
std::string tsvField(std::string_view text);

} // namespace Kelo::CliSupport
