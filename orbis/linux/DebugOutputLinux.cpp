// Debug output on Linux: standard error, when a tracer is attached or KELO_DEBUG_OUTPUT=1.
#include "orbis/DebugOutput.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>

namespace Kelo::Orbis {

namespace {
std::mutex captureMutex;
std::function<void(std::string_view)> capture;

bool tracerAttached()
{
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("TracerPid:", 0) == 0)
      return std::strtol(line.c_str() + 10, nullptr, 10) != 0;
  }
  return false;
}

bool enabledByEnvironment()
{
  const char* value = std::getenv("KELO_DEBUG_OUTPUT");
  return value && std::strcmp(value, "1") == 0;
}
} // namespace

bool debugOutputAttached()
{
  {
    std::lock_guard lock(captureMutex);
    if (capture)
      return true;
  }
  return enabledByEnvironment() || tracerAttached();
}

void outputDebugString(std::string_view text)
{
  std::function<void(std::string_view)> sink;
  {
    std::lock_guard lock(captureMutex);
    sink = capture;
  }
  if (sink) {
    sink(text);
    return;
  }
  if (!enabledByEnvironment() && !tracerAttached())
    return;
  // One write call, so lines from several threads do not interleave.
  [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
}

void setDebugOutputCapture(std::function<void(std::string_view)> newCapture)
{
  std::lock_guard lock(captureMutex);
  capture = std::move(newCapture);
}

} // namespace Kelo::Orbis
