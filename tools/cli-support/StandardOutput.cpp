#include "tools/cli-support/StandardOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Kelo::CliSupport {

bool closeStandardOutput(const char* program)
{
  // An earlier failed write sets the error flag and errno is long gone; the flush of what is
  // still buffered and the close report their own cause.
  const bool earlier = std::ferror(stdout) != 0;
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int flushError = errno;
  const bool closed = std::fclose(stdout) == 0;
  const int closeError = errno;
  if (!earlier && flushed && closed)
    return true;
  const int cause = !flushed ? flushError : !closed ? closeError : 0;
  std::fprintf(stderr, "%s: cannot write to standard output%s%s\n", program, cause ? ": " : "",
               cause ? std::strerror(cause) : "");
  return false;
}

} // namespace Kelo::CliSupport
