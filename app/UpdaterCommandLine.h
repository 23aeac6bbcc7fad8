#pragma once
// The window program's command line: --help and --version answer and end the program; anything
// else is a mistake reported with status 64, as the command-line tools do. No option: the
// window opens.

#include <cstdio>
#include <optional>

namespace Kelo {

// Status when the command line was not understood (as in every tool of the package).
inline constexpr int kUpdaterUsageStatus = 64;
// Status when no window could be opened (no display, say); the reason is on standard error.
inline constexpr int kUpdaterNoWindowStatus = 1;

// The exit status when the command line ends the program, writing the answer to `out` and a
// mistake to `err`; nothing when the window should open.
std::optional<int> answerCommandLine(int argc, char** argv, std::FILE* out, std::FILE* err);

} // namespace Kelo
