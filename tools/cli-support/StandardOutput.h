#pragma once
// The end of a tool's standard output. A report written to a full disk or a closed pipe is lost
// only when the last flush or the close fails, so every tool ends through this check and says so
// on standard error instead of exiting 0 with its report gone.

namespace Kelo::CliSupport {

// The exit status of a tool whose standard output could not be written (sysexits' EX_IOERR,
// beside the 64 of a bad command line).
inline constexpr int kExitOutputFailed = 74;

// Flushes and closes standard output; false, after a line on standard error naming `program`
// and the cause, when anything written to it was lost.
bool closeStandardOutput(const char* program);

} // namespace Kelo::CliSupport
