#pragma once
// Ctrl-C (SIGINT) as an event the program handles on its own thread: the handler only sets a
// flag, writes one byte to a pipe and a fixed notice to standard error, all async-signal-safe.
// The program checks the flag between steps and polls the pipe while it waits for the transfer.

namespace Kelo::Flash {

class InterruptSignal {
public:
  // Installs the handler; the previous one is restored by the destructor. One instance at a time.
  InterruptSignal();
  ~InterruptSignal();
  InterruptSignal(const InterruptSignal&) = delete;
  InterruptSignal& operator=(const InterruptSignal&) = delete;

  bool installed() const { return m_installed; }
  // Readable once SIGINT has arrived; -1 when the pipe could not be made.
  int fd() const;
  bool raised() const;
  // Waits until SIGINT arrives or `milliseconds` pass; true when it has arrived.
  bool waitFor(int milliseconds) const;

private:
  bool m_installed = false;
};

} // namespace Kelo::Flash
