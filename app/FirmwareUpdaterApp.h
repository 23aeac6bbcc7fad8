#pragma once
// The updater's application object: checks that no other copy runs, loads the style sheet,
// creates the wizard and the one fixed-size window, and answers the quit query.

#include "app/UnitWatch.h"
#include "app/desktop/TaskbarProgress.h"
#include "facet/loop/Application.h"
#include "facet/window/StandaloneWindow.h"
#include "trellis/Window.h"

#include <boost/function.hpp>

#include <memory>

namespace Kelo {

struct UpdaterAppInfo;
class UpdateWizardMainWidget;

class FirmwareUpdaterApp : public Facet::Application {
public:
  // The window's client area: one pixel narrower and lower than the wizard's 628 × 336.
  static constexpr int32_t kClientWidth = 627;
  static constexpr int32_t kClientHeight = 335;
  static constexpr uint32_t kIconResource = 1;

  explicit FirmwareUpdaterApp(UpdaterAppInfo* appInfo);
  // The window goes first, then the wizard it shows.
  ~FirmwareUpdaterApp() override;

  bool init() override;
  bool onEvent(uint32_t type, void* data, void* source) override;

  // Shows the About overlay; set by init.
  boost::function<void()> aboutHook;

  const std::shared_ptr<UpdateWizardMainWidget>& wizard() const { return m_wizard; }
  Trellis::Window<Facet::StandaloneWindow>* window() const { return m_window.get(); }

private:
  UpdaterAppInfo* m_appInfo;
  std::shared_ptr<UpdateWizardMainWidget> m_wizard;
  std::unique_ptr<Trellis::Window<Facet::StandaloneWindow>> m_window;
  UnitWatch m_unitWatch;
  // The transfer's progress on the desktop's task bar or dock.
  TaskbarProgress m_taskbarProgress{"com.kelo.vtrupdater.desktop"};
};

} // namespace Kelo
