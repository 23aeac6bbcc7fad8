/*
 * Shared fixtures for the wizard tests: a fake update session whose answers and counters the tests
 * set and read, an environment that brings up the headless platform and the style sheet once, and
 * a window wrapper that feeds ticks, scale changes and mouse events to a wizard. FakeLogic::attach
 * hands the wizard the fake's scan and device-info callbacks, its operations and the session.
 * After that, start and finishWorker queue session events, which stay in the events vector until
 * takeEvents hands them over. The toUpdateAvailable, toUpdating and finishTransfer helpers chain
 * into one another, so each state is reached through the same steps the wizard would go through.
 */
#include "WizardTestSupport.h"

#include "TestPictures.h"
#include "app/RevisionText.h"
#include "driver/VendorIds.h"
#include "facet/Init.h"
#include "facet/Platform.h"
#include "facet/loop/AppModule.h"
#include "facet/loop/Application.h"
#include "facet/loop/EventTypes.h"
#include "trellis/Init.h"

#include <cstdlib>

namespace Kelo::Test {

namespace {

// An app module whose init and shutdown do nothing; its static instance exists before the
// environment's SetUp runs.
struct TestModule : Facet::AppModule {
  bool init() override { return true; }
  void shutdown(bool) override {}
};
TestModule module;

// Set in WizardEnvironment::SetUp, where it is attached to the current module.
Facet::Application* application = nullptr;

// Once per test program, for every test file in it.
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new WizardEnvironment);

// The fake updater's own revision. A unit below it gets an update offered, and one that comes back
// at it counts as updated; the tests see it as the text "1.8.7".
const uint16_t kUpdaterRevision = 0x0187;

} // namespace

void FakeLogic::connect(uint16_t productId, uint16_t release, std::string serial)
{
  connected = true;
  info.productId = productId;
  info.revision = release;
  info.serialNumber = std::move(serial);
  installed = revisionText(release);
  // For example, release 0x0180 is below 0x0187, so UPDATE is offered, while 0x0187 gives
  // UpToDate.
  updateAvailable = release < kUpdaterRevision;
}

bool FakeLogic::start(eStart how)
{
  // A second start while a session runs is refused with false, and nothing is counted or reported.
  if (active)
    return false;
  active = true;
  report({.kind = tUpdateSessionEvent::eSwitching});
  // As the session switches: a reopen first after a failed switch, a detach otherwise.
  bool inUpdateMode = false;
  if (how == eStart::eReopen) {
    ++reopens;
    inUpdateMode = reopenAnswer;
  }
  if (!inUpdateMode) {
    ++reboots;
    inUpdateMode = rebootAnswer;
  }
  // The switch failed, so the session ends at once and no start is counted; true is still returned
  // because a session did begin.
  if (!inUpdateMode) {
    report({.kind = tUpdateSessionEvent::eEnded, .outcome = tUpdateSessionEvent::eNoUpdateMode});
    return true;
  }
  report({.kind = tUpdateSessionEvent::eInUpdateMode, .transferSize = 4096});
  // starts counts only the sessions that reached update mode.
  ++starts;
  // With startAnswer false, the transfer and the session end with code -1 straight away, and no
  // worker is left for the test to finish.
  if (!startAnswer) {
    report({.kind = tUpdateSessionEvent::eTransferEnded, .code = -1});
    report({.kind = tUpdateSessionEvent::eEnded, .code = -1, .outcome = tUpdateSessionEvent::eTransferFailed});
  }
  return true;
}

void FakeLogic::report(tUpdateSessionEvent event)
{
  // Only eEnded clears active, so running() stays true through every other event.
  if (event.kind == tUpdateSessionEvent::eEnded)
    active = false;
  events.push_back(std::move(event));
}

void FakeLogic::finishWorker(int32_t code)
{
  report({.kind = tUpdateSessionEvent::eTransferEnded, .code = code});
  // With the unit away, only eTransferEnded is reported and the session stays active; later
  // reports from the test end it, as the reboot-wait test does.
  if (!connected)
    return;
  report({.kind = tUpdateSessionEvent::eBack, .unit = info, .release = installed});
  // Success is judged from the installed text that connect derived from the release: 0x0187 gives
  // eUpdated, while 0x0186 or 0x0180 gives eOtherRelease.
  const bool updated = installed == revisionText(kUpdaterRevision);
  report({.kind = tUpdateSessionEvent::eEnded,
          .code = code,
          .outcome = updated ? tUpdateSessionEvent::eUpdated : tUpdateSessionEvent::eOtherRelease,
          .unitPresent = true});
}

void FakeLogic::attach(UpdateWizardMainWidget& wizard)
{
  // Every hook captures this, so the fake has to outlive the wizard's use of them.
  wizard.setQuitOperation([this] { ++quits; });
  wizard.setAccessDeniedOperation([this] { return accessDenied; });
  wizard.setUdevRuleOperation([this] {
    return udevRuleInstalled ? std::optional<std::filesystem::path>("/usr/lib/udev/rules.d/70-kelo-vantor.rules")
                             : std::nullopt;
  });
  wizard.setSession(this);
  wizard.setCallbacks(
      [this] {
        ++scans;
        return connected;
      },
      // As the logic answers: the updater's revision always, the unit's only while connected.
      [this](Bridge2::USBDeviceInfo& deviceInfo, std::string& installedText, std::string& updaterText,
             bool& available) {
        ++deviceInfos;
        updaterText = revisionText(kUpdaterRevision);
        // With no unit, the device revision is zeroed and no update is offered, while the
        // installed text is left as the caller passed it.
        if (!connected) {
          deviceInfo.revision = 0;
          available = false;
          return;
        }
        deviceInfo = info;
        installedText = installed;
        available = updateAvailable;
      });
}

void WizardEnvironment::SetUp()
{
  ::setenv("KELO_FACET_PLATFORM", "headless", 1);
  ASSERT_TRUE(Facet::Init());
  application = new Facet::Application;
  ASSERT_TRUE(Facet::AppModule::current()->attachApplication(application));
  ASSERT_TRUE(Trellis::Init());
  ASSERT_TRUE(Trellis::setStyleSheet("FirmwareUpdaterStyles.txt"));
}

void WizardEnvironment::TearDown()
{
  // TearDown undoes SetUp's steps in reverse order.
  Trellis::Exit();
  Facet::AppModule::current()->detachApplication();
  Facet::Exit();
}

std::shared_ptr<UpdateWizardMainWidget> makeWizard(const std::string& headline)
{
  // The headline is the fifth text; the long-headline test passes 36 and 37 characters through it.
  return std::make_shared<UpdateWizardMainWidget>(
      // The notice has to fit the 48 pixels the sheet gives it.
      "VANTOR", "VTR", "VTR", "VTR Updater", headline, "\xC2\xA9 Kelo", "3.24.0",
      "Firmware: Mara Lindqvist, Tobias Renner", "Device access: Ines Okafor, Paul Marchetti",
      "User interface: Hana Sato, Jonas Weller", "Quality: Leonie Brandt, Samuel Achterberg", "");
}

WizardWindow::WizardWindow(std::shared_ptr<UpdateWizardMainWidget> wizard, float scale) : m_wizard(std::move(wizard))
{
  // The root widget and its style name are set before the window is created.
  m_window.setRootWidget(m_wizard, Trellis::InternedName("FirmwareUpdaterMainWidget"));
  Facet::WindowCreationParameters parameters;
  parameters.flags = Facet::WindowCreationParameters::eSizeGiven | Facet::WindowCreationParameters::eClientSize |
                     Facet::WindowCreationParameters::eTitleGiven;
  parameters.rect = {0, 0, kClientWidth, kClientHeight};
  parameters.setTitle("VTR Updater");
  EXPECT_TRUE(m_window.createStandalone(parameters));
  m_window.setVisible(true);
  // Lets the platform deliver what creating and showing the window produced before the first
  // ticks.
  Facet::DETAIL::platform()->processEvents();
  if (scale != 1.0f)
    setScale(scale);
  settle();
}

WizardWindow::~WizardWindow()
{
  m_window.destroy();
}

void WizardWindow::tick()
{
  // A tick stands for 40 ms, the step the helper comments state.
  Facet::tTimerTickData data{nullptr, 40};
  m_window.sendEvent(Facet::EventType::TimerTick, &data, nullptr);
}

void WizardWindow::settle()
{
  // A fixed four ticks, whether or not anything is left to do after fewer.
  for (int round = 0; round < 4; ++round)
    tick();
}

void WizardWindow::setScale(float scale)
{
  Facet::tScaleChangedData data{scale};
  m_window.sendEvent(Facet::EventType::WindowScaleChanged, &data, nullptr);
}

void WizardWindow::hover(int32_t x, int32_t y)
{
  Facet::tMousePositionData data{x, y, 0};
  // The qualified call goes straight to the pane's handler, past any override in the window class.
  m_window.Trellis::Pane::onEvent(Facet::EventType::MouseMove, &data, nullptr);
}

void WizardWindow::press(int32_t x, int32_t y)
{
  hover(x, y);
  // press sends only the first of the two button events that click sends; they differ only in
  // their last field.
  Facet::tMouseButtonData data{x, y, 0, 1, 1};
  m_window.Trellis::Pane::onEvent(Facet::EventType::MouseButton, &data, nullptr);
}

void WizardWindow::click(int32_t x, int32_t y)
{
  press(x, y);
  Facet::tMouseButtonData data{x, y, 0, 1, 2};
  m_window.Trellis::Pane::onEvent(Facet::EventType::MouseButton, &data, nullptr);
}

const Facet::Picture& WizardWindow::picture()
{
  return m_window.getCanvas().getPicture();
}

void toUpdateAvailable(UpdateWizardMainWidget& wizard, FakeLogic& logic, WizardWindow& window)
{
  logic.connect(Driver::kFamilyBaseProductId + Driver::kModelStep, 0x0180);
  logic.attach(wizard);
  window.settle();
}

void toUpdating(UpdateWizardMainWidget& wizard, FakeLogic& logic, WizardWindow& window)
{
  toUpdateAvailable(wizard, logic, window);
  wizard.onAction();
  window.settle();
}

void finishTransfer(UpdateWizardMainWidget& wizard, FakeLogic& logic, WizardWindow& window, int32_t code,
                    uint16_t release)
{
  toUpdating(wizard, logic, window);
  logic.connect(Driver::kFamilyBaseProductId + Driver::kModelStep, release);
  logic.finishWorker(code);
  window.settle();
}

std::unique_ptr<Facet::Picture> crop(const Facet::Picture& picture, const Facet::Rect& rect)
{
  // The rectangle has to lie inside the picture; nothing here clips it.
  auto part = std::make_unique<Facet::Picture>();
  part->allocate(uint32_t(rect.width()), uint32_t(rect.height()));
  for (int32_t y = 0; y < rect.height(); ++y)
    for (int32_t x = 0; x < rect.width(); ++x)
      part->row(uint32_t(y))[x] = picture.pixel(uint32_t(rect.left + x), uint32_t(rect.top + y));
  part->setHasAlpha(picture.hasAlpha());
  return part;
}

::testing::AssertionResult matchesGolden(const Facet::Picture& picture, const std::string& name)
{
  // Comparisons go to the golden directory configured for the app tests.
  return Facet::Test::matchesGoldenIn(KELO_APP_GOLDEN_DIR, picture, name);
}

} // namespace Kelo::Test
