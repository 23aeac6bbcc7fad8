/*
 * Keeps the application name and turns report messages and trace lines into text for the debug
 * output. Reports are filtered by level and, for level 1, by channel. Traces are filtered by their
 * tag's first character.
 */
#include "orbis/Diagnostics.h"

#include "orbis/DebugOutput.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace Kelo::Orbis {

namespace {
constexpr size_t kMaxApplicationName = 255;
constexpr size_t kReportBufferSize = 1024;

std::string& storedApplicationName()
{
  static std::string name = "Kelomark";
  return name;
}

// Cuts UTF-8 text to at most `limit` bytes without leaving half a sequence at the end.
std::string cutUtf8(std::string_view text, size_t limit)
{
  // Example with limit 3 and the 4 bytes "ab" followed by a 2-byte sequence: byte 3 is a
  // continuation byte (10xxxxxx), so end steps back to 2 and the result is "ab".
  if (text.size() <= limit)
    return std::string(text);
  size_t end = limit;
  // text[end] is the first byte past the cut; stepping back while it is a continuation byte drops
  // the whole straddling sequence.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  return std::string(text.substr(0, end));
}
} // namespace

int reportThreshold = 2;
std::vector<std::string> reportChannels;

const std::string& applicationName()
{
  return storedApplicationName();
}

void setApplicationName(const char* name)
{
  storedApplicationName() = name ? cutUtf8(name, kMaxApplicationName) : std::string();
}

bool reportEnabled(int level, std::string_view channel)
{
  if (level < reportThreshold)
    return false;
  // With the default threshold of 2, level 1 passes only after the threshold is lowered.
  if (level != 1)
    return true;
  // binary_search needs reportChannels kept sorted; an unsorted list can miss a listed channel.
  return std::binary_search(reportChannels.begin(), reportChannels.end(), channel);
}

void reportMessage(int /*level*/, const char* format, ...)
{
  if (!debugOutputAttached())
    return;
  char buffer[kReportBufferSize];
  va_list arguments;
  va_start(arguments, format);
  // vsnprintf returns the length the whole text would need, which can exceed the buffer.
  const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  if (length < 0)
    return;
  // Clamps to 1023, the characters that fit before the terminator.
  outputDebugString(std::string_view(buffer, std::min<size_t>(length, sizeof buffer - 1)));
}

bool traceEnabled(const char* tag)
{
  return tag == nullptr || tag[0] == '\0' || tag[0] == '+';
}

void trace(const char* tag, std::string_view text)
{
  if (!traceEnabled(tag))
    return;
  std::string line;
  std::string_view name = tag ? tag : "";
  // For tag "+usb" the line becomes "usb: text\n".
  if (!name.empty() && (name.front() == '+' || name.front() == '-'))
    name.remove_prefix(1);
  if (!name.empty()) {
    line.append(name);
    line.append(": ");
  }
  line.append(text);
  line.push_back('\n');
  outputDebugString(line);
}

} // namespace Kelo::Orbis
