/*
 * Keeps the process's current module, which owns the attached application and deletes it on
 * detach. runProgram runs the steps in order: command line, signal watch, language, module init,
 * application run, then shutdown. It then turns the outcome into an exit code.
 */
#include "facet/loop/AppModule.h"

#include "facet/loop/Application.h"
#include "facet/loop/TerminationSignals.h"
#include "orbis/Language.h"
#include "orbis/Preferences.h"

namespace Kelo::Facet {

namespace {
// Set only by the first module constructed, and cleared only by that module's destructor.
AppModule* currentModule = nullptr;
}

AppModule::AppModule()
{
  if (currentModule == nullptr)
    currentModule = this;
}

AppModule::~AppModule()
{
  detachApplication();
  if (currentModule == this)
    currentModule = nullptr;
}

AppModule* AppModule::current()
{
  return currentModule;
}

std::string AppModule::getLocale(bool useStored)
{
  return useStored ? Orbis::readPreference("Locale", "") : std::string();
}

bool AppModule::attachApplication(IApplication* application)
{
  if (m_application)
    return false;
  m_application = application;
  application->setModule(this);
  if (!application->init()) {
    application->shutdown(false);
    return false;
  }
  return true;
}

void AppModule::detachApplication()
{
  if (!m_application)
    return;
  IApplication* application = m_application;
  // The application is shut down with the module's init result, then unlinked and deleted, because
  // the module owns it.
  application->shutdown(m_initSucceeded);
  application->setModule(nullptr);
  m_application = nullptr;
  delete application;
}

Application* currentApplication()
{
  AppModule* module = AppModule::current();
  if (!module || !module->application())
    return nullptr;
  // Null when the attached application is not an Application.
  return dynamic_cast<Application*>(module->application());
}

int runProgram(int argc, char** argv)
{
  AppModule* module = AppModule::current();
  if (!module)
    return 0;
  if (const std::optional<int> status = module->handleCommandLine(argc, argv))
    return *status;
  // Before init, so that every thread the program starts leaves the signals to the loop.
  DETAIL::watchTerminationSignals();
  Orbis::selectLanguage(module->getLocale(module->useStoredLocale()));
  module->m_initSucceeded = module->init();
  if (module->m_initSucceeded && module->application()) {
    module->application()->run();
    if (Application* application = currentApplication())
      module->m_displayLost = application->displayLost();
  }
  // Read before shutdown so that shutdown can report it through terminationSignal().
  module->m_terminationSignal = DETAIL::terminationSignal();
  module->shutdown(module->m_initSucceeded);
  // As a shell reports a process a signal ended, though this one shut down in order first.
  if (module->m_terminationSignal != 0)
    return 128 + module->m_terminationSignal;
  // Reached only with no termination signal, where the line above turns SIGTERM (15) into 143. A
  // lost display (1) outranks the status given to setExitStatus.
  return module->m_displayLost ? 1 : module->m_exitStatus;
}

} // namespace Kelo::Facet
