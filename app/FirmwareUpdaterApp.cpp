#include "app/FirmwareUpdaterApp.h"

#include "app/UpdateWizardMainWidget.h"
#include "app/UpdaterAppInfo.h"
#include "app/UpdaterCommandLine.h"
#include "app/WizardAccessibility.h"
#include "facet/loop/AppModule.h"
#include "facet/loop/EventTypes.h"
#include "facet/window/DialogLook.h"
#include "facet/window/WindowCreationParameters.h"
#include "orbis/MessageBox.h"
#include "trellis/Init.h"

#include <boost/bind/bind.hpp>

#include <cstdio>

namespace Kelo {

namespace {
constexpr const char* kStyleSheet = "FirmwareUpdaterStyles.txt";
constexpr const char* kQuitQuestion = "An update is currently in progress. Interrupting the update process may damage "
                                      "the device.\nDo you really want to quit ?";
} // namespace

FirmwareUpdaterApp::FirmwareUpdaterApp(UpdaterAppInfo* appInfo) : m_appInfo(appInfo) {}

FirmwareUpdaterApp::~FirmwareUpdaterApp()
{
  if (m_window) {
    Facet::setDialogOwner(nullptr);
    m_window->destroy();
    m_window.reset();
  }
  m_unitWatch.stop();
  aboutHook.clear();
  m_wizard.reset();
}

bool FirmwareUpdaterApp::init()
{
  setApplicationName(m_appInfo->headline.c_str());
  Application::init();
  if (activateRunningInstance(m_appInfo->instanceKey, 0)) {
    // Said, so that someone starting it from a terminal (or a script) knows where the window is.
    std::fprintf(stderr, "vtr-updater: already running; its window was brought to the front\n");
    return false;
  }

  Trellis::setStyleSheet(kStyleSheet);
  const UpdaterAppInfo& info = *m_appInfo;
  m_wizard = std::make_shared<UpdateWizardMainWidget>(
      info.productName, info.productCode, info.productCode2, info.appName, info.headline, info.legalNotice,
      info.version, info.contributors1, info.contributors2, info.contributors3, info.contributors4, info.contributors5);
  aboutHook = boost::bind(&UpdateWizardMainWidget::showAbout, m_wizard);
  describeWizardForAccessibility(m_wizard);
  // QUIT and FINISH go through the quit query like a close request of the window.
  m_wizard->setQuitOperation([this] { quit(); });
  m_wizard->setAccessDeniedOperation(info.accessDenied);
  m_wizard->setProgressObserver([this](std::optional<double> fraction) {
    if (fraction)
      m_taskbarProgress.show(*fraction);
    else
      m_taskbarProgress.clear();
  });
  m_wizard->setSession(info.session);
  // The first scan runs here, so a connected controller is found before the window shows.
  m_wizard->setCallbacks(info.scan, info.getDeviceInfo);
  // Plugging and unplugging need no RESCAN.
  m_unitWatch.start([this](const std::string&) { m_wizard->onUnitArrived(); },
                    [this](const std::string& path) {
                      // While a session runs, its worker owns the device: its ups and downs are the
                      // session's.
                      if (!m_wizard->sessionActive() && m_appInfo->isOpenUnit && m_appInfo->isOpenUnit(path))
                        m_wizard->onUnitRemoved();
                    });

  m_window = std::make_unique<Trellis::Window<Facet::StandaloneWindow>>();
  m_window->setRootWidget(m_wizard, Trellis::InternedName("FirmwareUpdaterMainWidget"));
  Facet::WindowCreationParameters parameters;
  parameters.flags = Facet::WindowCreationParameters::eSizeGiven | Facet::WindowCreationParameters::eClientSize |
                     Facet::WindowCreationParameters::eTitleGiven;
  parameters.options = Facet::WindowCreationParameters::eFixedSize;
  parameters.rect = {0, 0, kClientWidth, kClientHeight};
  parameters.setTitle(info.windowTitle);
  if (!m_window->createStandalone(parameters)) {
    // Without a window there is nothing to run; say why instead of ending silently.
    std::fprintf(stderr, "%s: cannot open a window (no display?)\n", info.appName.c_str());
    if (Facet::AppModule* module = Facet::AppModule::current())
      module->setExitStatus(kUpdaterNoWindowStatus);
    return false;
  }
  m_window->setIcon(kIconResource);
  // The questions the program asks belong to its window.
  Facet::setDialogOwner(m_window.get());
  m_window->setVisible(true);
  return true;
}

bool FirmwareUpdaterApp::onEvent(uint32_t type, void* data, void* source)
{
  if (type != Facet::EventType::QueryQuit)
    return Application::onEvent(type, data, source);
  // Copies: answering the question runs the loop, which may replace the record's callables.
  boost::function<bool()> isUpdateRunning = m_appInfo->isUpdateRunning;
  if (!isUpdateRunning())
    return Application::onEvent(type, data, source);
  if (Orbis::showMessageBox(kQuitQuestion, Orbis::eButtonsYesNo, Orbis::eNo, Orbis::eIconQuestion, nullptr) ==
      Orbis::eNo) {
    static_cast<Facet::tQueryQuitData*>(data)->allow = false;
    return true;
  }
  boost::function<void()> stopUpdate = m_appInfo->stopUpdate;
  stopUpdate();
  return true;
}

} // namespace Kelo
