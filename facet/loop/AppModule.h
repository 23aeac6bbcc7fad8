#pragma once
// The process frame: one module per process owns start-up and shut-down and the application.

#include <optional>
#include <string>

namespace Kelo::Facet {

class IApplication;
class Application;

class AppModule {
public:
  // The first module constructed becomes the current one.
  AppModule();
  // Shuts down, detaches and deletes an attached application.
  virtual ~AppModule();
  AppModule(const AppModule&) = delete;
  AppModule& operator=(const AppModule&) = delete;

  // Options that end the program before anything starts (--help, --version, a mistyped one):
  // the exit status to end with; nothing to go on and run.
  virtual std::optional<int> handleCommandLine(int /*argc*/, char** /*argv*/) { return std::nullopt; }
  virtual bool init() = 0;
  virtual void shutdown(bool initSucceeded) = 0;
  virtual bool useStoredLocale() { return false; }
  // The "Locale" preference when useStored, else the empty text.
  virtual std::string getLocale(bool useStored);

  // Refuses (false) when an application is attached; otherwise attaches it and runs its init,
  // shutting it down again when that fails.
  bool attachApplication(IApplication* application);
  void detachApplication();

  IApplication* application() const { return m_application; }
  bool initSucceeded() const { return m_initSucceeded; }
  // Why the loop ended, for shutdown to tell the user: the display went away, or a termination
  // signal (SIGTERM, SIGHUP, SIGINT) arrived (its number; 0 when none did).
  bool displayLost() const { return m_displayLost; }
  int terminationSignal() const { return m_terminationSignal; }

  // What the program ends with when neither the display nor a signal ended it (0 by default):
  // a module whose start-up failed says so here.
  void setExitStatus(int status) { m_exitStatus = status; }

  static AppModule* current();

private:
  friend int runProgram(int argc, char** argv);

  bool m_initSucceeded = false;
  bool m_displayLost = false;
  int m_exitStatus = 0;
  int m_terminationSignal = 0;
  IApplication* m_application = nullptr;
};

// The current module's application as the object, or null.
Application* currentApplication();

// The program entry: finds the module, selects the language, runs init, the loop and shutdown.
// The exit code is 0, or 1 when the display was lost, or 128 + the termination signal's number.
int runProgram(int argc, char** argv);

} // namespace Kelo::Facet
