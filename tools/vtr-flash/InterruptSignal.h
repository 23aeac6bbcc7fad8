#pragma once
// Ctrl-C (SIGINT), SIGTERM and SIGHUP as one event the program handles on its own thread: the
// handler only records the first signal, writes one byte to a pipe and a fixed notice to standard
// error, all async-signal-safe. The program checks the flag between steps and polls the pipe
// while it waits for the transfer, so a terminated or hung-up run stops as orderly as Ctrl-C.

#include <csignal>

namespace Kelo::Flash {

class InterruptSignal {
public:
  // Installs the handler for the three signals; the previous ones are restored by the destructor.
  // One instance at a time.
  InterruptSignal();
  ~InterruptSignal();
  InterruptSignal(const InterruptSignal&) = delete;
  InterruptSignal& operator=(const InterruptSignal&) = delete;

  // The signals handled here, for threads that must leave them to the waiting one.
  static sigset_t handledSignals();

  bool installed() const { return m_installed; }
  // Readable once a signal has arrived; -1 when the pipe could not be made.
  int fd() const;
  bool raised() const;
  // The first signal that arrived (SIGINT, SIGTERM or SIGHUP); 0 while none has.
  int signalNumber() const;
  // Waits until a signal arrives or `milliseconds` pass; true when one has arrived.
  bool waitFor(int milliseconds) const;

private:
  bool m_installed = false;
};

} // namespace Kelo::Flash
