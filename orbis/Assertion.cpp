#include "orbis/Assertion.h"

#include "orbis/Diagnostics.h"
#include "orbis/MessageBox.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace Kelo::Orbis {

namespace {
constexpr size_t kTextLimit = 1024;

// Texts with bytes of 0x80 and above, or without a terminator within 1024 bytes, are treated as
// absent: the box must show something readable even when the caller passed garbage.
const char* usableText(const char* text)
{
  if (text == nullptr)
    return nullptr;
  for (size_t i = 0; i < kTextLimit; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == 0)
      return text;
    if (byte >= 0x80)
      return nullptr;
  }
  return nullptr;
}

std::atomic<bool> assertionInProgress{false};
} // namespace

Assertion::exception::exception(const char* file, int line, const char* message)
    : m_file(file), m_line(line), m_message(message)
{
  if (message)
    std::snprintf(m_text, sizeof m_text, "Assertion in %s:%d %s", file ? file : "", line, message);
  else
    std::snprintf(m_text, sizeof m_text, "Assertion in %s:%d", file ? file : "", line);
}

int assertionFailed(const char* file, int line, const char* message)
{
  if (assertionInProgress.exchange(true)) {
    // A second assertion while the first is shown: the first one ends the process.
    std::fflush(nullptr);
    ::_exit(1);
  }
  file = usableText(file);
  message = usableText(message);

  char text[kTextLimit];
  if (message)
    std::snprintf(text, sizeof text, "Error %s:%d\n\n%s", file ? file : "", line, message);
  else
    std::snprintf(text, sizeof text, "Error %s:%d", file ? file : "", line);

  showMessageBox(text, eButtonsOK, eOK, eIconNone, applicationName().c_str());

  ::fcloseall();
  ::_exit(1);
}

} // namespace Kelo::Orbis
