#pragma once
// The one question vtr-flash may ask (whether to wait longer for the reboot), answered on the
// terminal, by --yes, or with the safe No when there is no terminal or Ctrl-C comes first.

#include "orbis/MessageBox.h"

#include <cstdio>

namespace Kelo::Flash {

class InterruptSignal;

class TerminalQuestion {
public:
  // `yesOnce`: the first question is answered Yes without asking, later ones No, so an
  // unattended run waits one extra period and then ends.
  TerminalQuestion(FILE* stream, bool yesOnce, const InterruptSignal& interrupt)
      : m_stream(stream), m_yesLeft(yesOnce ? 1 : 0), m_interrupt(interrupt)
  {
  }
  int ask(const Orbis::tMessageBoxRequest& request);

private:
  FILE* m_stream;
  int m_yesLeft;
  const InterruptSignal& m_interrupt;
};

} // namespace Kelo::Flash
