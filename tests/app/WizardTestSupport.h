#pragma once
// The wizard under test: fake upgrade-logic operations whose answers a test sets, the headless
// library set-up with the updater's embedded skin, and a headless window that shows a wizard.

#include "app/UpdateWizardMainWidget.h"
#include "facet/picture/Picture.h"
#include "facet/window/StandaloneWindow.h"
#include "trellis/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Kelo::Test {

// Stands in for the upgrade logic and its update session: a unit is "connected" or not, the
// answers of the switch into update mode are set by the test, and the test reports the rest of
// the session's events as its worker would.
struct FakeLogic : IUpdateSession {
  bool connected = false;
  bool accessDenied = false;      // a unit is there that this user may not open
  bool udevRuleInstalled = false; // the rule is in /usr/lib/udev/rules.d
  Bridge2::USBDeviceInfo info;
  std::string installed = "1.8.0";
  bool updateAvailable = true;
  bool rebootAnswer = true;
  bool reopenAnswer = false;
  bool startAnswer = true;

  int scans = 0;
  int reboots = 0;
  int reopens = 0;
  int starts = 0;
  int deviceInfos = 0;
  int quits = 0;
  bool active = false;
  std::vector<tUpdateSessionEvent> events;
  std::vector<bool> answers;

  // A connected unit of the given product id and release, with the logic's texts.
  void connect(uint16_t productId, uint16_t release, std::string serial = "VT61-000123");
  // Hands the operations, the session and the quit hook to the wizard (which runs its first scan).
  void attach(UpdateWizardMainWidget& wizard);
  // As the session reports the transfer's end after its hold and its first look: the unit back
  // (when connected) and the outcome, or nothing more while it is away.
  void finishWorker(int32_t code);
  // Reports an event, and ends the session when it is eEnded.
  void report(tUpdateSessionEvent event);

  // The session.
  bool start(eStart how) override;
  bool running() const override { return active; }
  std::vector<tUpdateSessionEvent> takeEvents() override { return std::exchange(events, {}); }
  void answer(bool waitLonger) override { answers.push_back(waitLonger); }
  void requestStop() override {}
};

// Facet on the headless platform with an application, Trellis with the skin's style sheet;
// installed once for the whole test program.
class WizardEnvironment : public ::testing::Environment {
public:
  void SetUp() override;
  void TearDown() override;
};

// The texts of the application record; the headline can be replaced.
std::shared_ptr<UpdateWizardMainWidget> makeWizard(const std::string& headline = "VANTOR UPDATER");

// A headless window of the updater's client size whose root is the wizard.
class WizardWindow {
public:
  static constexpr int32_t kClientWidth = 627;
  static constexpr int32_t kClientHeight = 335;

  explicit WizardWindow(std::shared_ptr<UpdateWizardMainWidget> wizard, float scale = 1.0f);
  ~WizardWindow();

  // One 40 ms tick: posted calls, widget timers, update and paint into the canvas.
  void tick();
  // Ticks until nothing is left to update or paint (at most a few rounds).
  void settle();
  void setScale(float scale);
  void click(int32_t x, int32_t y);
  void hover(int32_t x, int32_t y);
  void press(int32_t x, int32_t y);
  const Facet::Picture& picture();
  Trellis::Window<Facet::StandaloneWindow>& window() { return m_window; }
  Trellis::Pane& pane() { return m_window; }

private:
  Trellis::Window<Facet::StandaloneWindow> m_window;
  std::shared_ptr<UpdateWizardMainWidget> m_wizard;
};

// The part of a picture in device pixels (for goldens of one widget).
std::unique_ptr<Facet::Picture> crop(const Facet::Picture& picture, const Facet::Rect& rect);

// The wizard brought to a state through the fakes, settled in its window.
void toUpdateAvailable(UpdateWizardMainWidget& wizard, FakeLogic& logic, WizardWindow& window);
void toUpdating(UpdateWizardMainWidget& wizard, FakeLogic& logic, WizardWindow& window);
// Updating, then the worker ends with `code` and the unit comes back with `release`.
void finishTransfer(UpdateWizardMainWidget& wizard, FakeLogic& logic, WizardWindow& window, int32_t code,
                    uint16_t release);

// Compared with tests/data/app/golden/<name>.png; KELO_UPDATE_GOLDEN=1 rewrites it instead.
::testing::AssertionResult matchesGolden(const Facet::Picture& picture, const std::string& name);

} // namespace Kelo::Test
