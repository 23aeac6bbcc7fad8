/*
 * Asks a yes/no question on the stream: yes while --yes answers remain, no without a terminal,
 * otherwise the first character of a line read from standard input, with an interrupt counting as
 * no.
 */
#include "tools/vtr-flash/TerminalQuestion.h"

#include "tools/vtr-flash/InterruptSignal.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include <string>

namespace Kelo::Flash {

int TerminalQuestion::ask(const Orbis::tMessageBoxRequest& request)
{
  std::fprintf(m_stream, "vtr-flash: %s [y/N] ", request.text.c_str());
  // Each question uses up one of the counted --yes answers.
  if (m_yesLeft > 0) {
    --m_yesLeft;
    std::fprintf(m_stream, "y (--yes)\n");
    std::fflush(m_stream);
    return Orbis::eYes;
  }
  if (!::isatty(STDIN_FILENO)) {
    std::fprintf(m_stream, "n (no terminal)\n");
    std::fflush(m_stream);
    return Orbis::eNo;
  }
  std::fflush(m_stream);
  // Read the answer while watching for Ctrl-C, which answers No.
  std::string answer;
  for (;;) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {m_interrupt.fd(), POLLIN, 0}};
    // Waits without timeout on standard input and, if the pipe exists, the interrupt pipe, which a
    // signal makes readable.
    const int ready = ::poll(fds, m_interrupt.fd() >= 0 ? 2 : 1, -1);
    if (m_interrupt.raised())
      return Orbis::eNo;
    if (ready < 0) {
      if (errno == EINTR)
        continue;
      return Orbis::eNo;
    }
    char c = 0;
    // Reads one byte at a time up to a newline, end of input or error; only the first character
    // decides, so an empty line means no.
    if (::read(STDIN_FILENO, &c, 1) != 1 || c == '\n')
      break;
    answer += c;
  }
  return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y') ? Orbis::eYes : Orbis::eNo;
}

} // namespace Kelo::Flash
