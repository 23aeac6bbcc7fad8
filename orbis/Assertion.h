#pragma once
// Fatal assertions: the user is told, C streams are closed, the process ends with exit code 1.

#include <exception>

namespace Kelo::Orbis {

class Assertion {
public:
  // Thrown for programming errors. Its text is "Assertion in %s:%d %s", or "Assertion in %s:%d"
  // without a message, formatted into a buffer of 1024 bytes owned by the exception.
  class exception : public std::exception {
  public:
    exception(const char* file, int line, const char* message = nullptr);
    const char* what() const noexcept override { return m_text; }
    const char* file() const noexcept { return m_file; }
    int line() const noexcept { return m_line; }
    const char* message() const noexcept { return m_message; }

  private:
    const char* m_file;
    int m_line;
    const char* m_message;
    char m_text[1024];
  };
};

// Shows "Error %s:%d\n\n%s" (or "Error %s:%d" without a message) in a message box captioned
// with the application name, closes all C streams and ends the process with exit code 1.
// Only the first assertion of a process reaches the box; a later one, nested or from another
// thread, ends the process at once. Never returns.
[[noreturn]] int assertionFailed(const char* file, int line, const char* message);

} // namespace Kelo::Orbis

#define KELO_ASSERT(condition)                                                                                         \
  ((condition) ? void(0) : void(::Kelo::Orbis::assertionFailed(__FILE__, __LINE__, #condition)))
