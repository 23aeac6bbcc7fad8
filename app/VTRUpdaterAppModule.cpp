#include "app/VTRUpdaterAppModule.h"

#include "app/FirmwareUpdaterApp.h"
#include "app/UpdateSession.h"
#include "app/UpdaterAppInfo.h"
#include "app/UpdaterCommandLine.h"
#include "app/VTRUpdaterUpgradeLogic.h"
#include "facet/Init.h"
#include "orbis/Init.h"
#include "trellis/Init.h"

#include <cstdio>
#include <cstring>

namespace Kelo {

namespace {
// The application name of Orbis and Facet, and the default caption of message boxes.
constexpr const char* kApplicationName = "VANTOR UPDATER";
} // namespace

VTRUpdaterAppModule::VTRUpdaterAppModule() = default;

VTRUpdaterAppModule::~VTRUpdaterAppModule()
{
  // An application still attached goes first, with the wizard that takes the session's events;
  // the worker must have stopped before that.
  if (m_session)
    m_session->stop();
  if (m_logic)
    m_logic->stopWorker();
  detachApplication();
  m_appInfo.reset();
  m_session.reset();
  m_logic.reset();
}

std::optional<int> VTRUpdaterAppModule::handleCommandLine(int argc, char** argv)
{
  return answerCommandLine(argc, argv, stdout, stderr);
}

bool VTRUpdaterAppModule::init()
{
  Orbis::Init_Orbis(kApplicationName);
  Facet::Init();
  Trellis::Init();
  // A skin folder beside the program (or in the current folder) wins over the built-in look.
  Trellis::setSkinLookup(true);
  m_logic = std::make_unique<VTRUpdaterUpgradeLogic>();
  m_session = std::make_unique<UpdateSession>(*m_logic);
  m_appInfo = std::make_unique<UpdaterAppInfo>(*m_logic);
  m_appInfo->useSession(*m_session);
  return attachApplication(new FirmwareUpdaterApp(m_appInfo.get()));
}

void VTRUpdaterAppModule::shutdown(bool /*initSucceeded*/)
{
  // Whatever ended the loop (the quit question, the window closed, the display lost), the
  // worker writes into the wizard's result cell: stop it at a block boundary and wait for it
  // before the wizard goes with the application.
  const bool updating = (m_session && m_session->running()) || (m_logic && m_logic->isUpdateRunning());
  if (m_session)
    m_session->stop();
  if (m_logic)
    m_logic->stopWorker();
  // Nobody may be looking at the window any more: say on standard error why the program ended
  // and what became of an update that was running.
  const char* stopped = updating ? "; the update was stopped at a safe point: run vtr-flash to finish it" : "";
  if (displayLost())
    std::fprintf(stderr, "vtr-updater: the connection to the display was lost%s\n", stopped);
  else if (terminationSignal() != 0)
    std::fprintf(stderr, "vtr-updater: ended by signal %d (%s)%s\n", terminationSignal(),
                 sigabbrev_np(terminationSignal()), stopped);
  detachApplication();
  m_appInfo.reset();
  m_session.reset();
  m_logic.reset();
  Trellis::Exit();
  Facet::Exit();
  Orbis::Exit_Orbis();
}

} // namespace Kelo
