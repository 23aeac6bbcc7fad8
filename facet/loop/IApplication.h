#pragma once
// The application as the module and the rest of the system see it.

#include <cstdint>
#include <functional>

namespace Kelo::Facet {

class AppModule;

class IApplication {
public:
  using Callable = std::function<void()>;
  using TimerId = uint64_t;

  virtual ~IApplication() = default;
  virtual void setModule(AppModule* module) = 0;
  // The message loop; returns when it ends.
  virtual int run() = 0;
  virtual bool init() = 0;
  virtual void shutdown(bool initSucceeded) = 0;
  virtual void quit() = 0;
  // Runs the callable on the user-interface thread; any thread.
  virtual void post(Callable callable) = 0;
  virtual void setTimerGranularity(int milliseconds) = 0;
  virtual int getTimerGranularity() = 0;
  // Runs the callable once on the user-interface thread after the delay; any thread.
  virtual TimerId startTimer(TimerId& id, int64_t delayMicroseconds, Callable callable) = 0;
  virtual void stopTimer(TimerId id) = 0;
};

} // namespace Kelo::Facet
