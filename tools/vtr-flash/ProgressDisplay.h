#pragma once
// Shows how far the transfer is: on a terminal one bar redrawn in place (percent, MB/s, time
// left); elsewhere (a log file, a pipe) a plain line at each tenth of the payload, so that logs
// stay short and readable.

#include <cstdint>
#include <cstdio>
#include <string>

namespace Kelo::Flash {

struct tProgress {
  uint64_t sent = 0;
  uint64_t total = 0;
  double seconds = 0; // since the transfer began
};

// "[#####.....]  42%  12.3 MB/s  0:07 left" with a bar of `width` cells; rate and time left show
// "--" until something was sent.
std::string progressBarText(const tProgress& progress, int width);
// "sent 12.0 of 383.5 MB (3%), 12.3 MB/s, 0:30 left"
std::string progressLineText(const tProgress& progress);

class ProgressDisplay {
public:
  ProgressDisplay(FILE* stream, bool terminal) : m_stream(stream), m_terminal(terminal) {}
  void update(const tProgress& progress);
  // Ends the bar's line on a terminal.
  void finish();

private:
  FILE* m_stream;
  bool m_terminal;
  bool m_drawn = false;
  int m_tenthsShown = 0;
};

} // namespace Kelo::Flash
