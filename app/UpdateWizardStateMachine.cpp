// The update state machine: what the action button does in each state, and how the session's
// events move the wizard through Updating to its end. The session waits on its worker; the
// wizard only takes its events on each tick, so the window stays alive throughout.
#include "app/SpinningProgressWheel.h"
#include "app/UpdateWizardMainWidget.h"
#include "orbis/Diagnostics.h"
#include "orbis/MessageBox.h"
#include "trellis/widgets/Label.h"

#include <fmt/format.h>

namespace Kelo {

namespace {
// Ends with a left double quotation mark after the question mark (91 bytes).
constexpr const char* kRebootWaitQuestion =
    "Your device is taking a long time to reconnect, would you like to try for another 5 min?\xE2\x80\x9C";
constexpr const char* kInUseMessage = "Another program is updating this VANTOR right now. Leave it connected until "
                                      "that update has ended, then click UPDATE again.";
// U+2026, the ellipsis.
constexpr const char* kFinishing = "finishing\xE2\x80\xA6";
// Before this much of the transfer, a time left would be a guess.
constexpr double kShortestEstimate = 2.0;
} // namespace

void UpdateWizardMainWidget::onAction()
{
  if (m_sessionActive)
    return;
  switch (m_state) {
  case eConnect: {
    if (!m_scan()) {
      // A unit without the permission to open it is connected: say so instead of asking for one.
      const bool denied = m_accessDenied && m_accessDenied();
      if (denied != m_showsAccessDenied)
        denied ? showConnectAccessDenied() : showConnect();
      return;
    }
    Bridge2::USBDeviceInfo info;
    std::string installed;
    std::string updater;
    bool updateAvailable = false;
    m_getDeviceInfo(info, installed, updater, updateAvailable);
    showDeviceInfo(info, installed, updater);
    showModel(info.productId);
    if (updateAvailable)
      showUpdateAvailable();
    else
      showUpToDate();
    return;
  }
  case eUpdateAvailable: startSession(IUpdateSession::eStart::eSwitch); return;
  case eUpdateModeFailed: startSession(IUpdateSession::eStart::eReopen); return;
  case eFailed:
    if (m_retryOffered)
      startSession(IUpdateSession::eStart::eRescan);
    return;
  default: return;
  }
}

void UpdateWizardMainWidget::onUnitArrived()
{
  if (m_state == eConnect && !m_sessionActive)
    onAction();
}

void UpdateWizardMainWidget::onUnitRemoved()
{
  if ((m_state == eUpToDate || m_state == eUpdateAvailable) && !m_sessionActive)
    showConnect();
}

void UpdateWizardMainWidget::startSession(IUpdateSession::eStart how)
{
  m_updateResult.store(0, std::memory_order_release);
  m_rebootWaitCount = 0;
  m_retryOffered = false;
  if (!m_session || !m_session->start(how)) {
    m_updateResult.store(-1, std::memory_order_release);
    showFailed();
    return;
  }
  m_sessionActive = true;
  m_pendingEvents.clear();
  // The look of Updating from the click on; the state follows the session's events.
  const int32_t state = m_state;
  showUpdating();
  m_state = state;
  setTimer(kSessionTicks);
}

void UpdateWizardMainWidget::onTimer()
{
  if (!m_sessionActive)
    return;
  for (auto& event : m_session->takeEvents())
    m_pendingEvents.push_back(std::move(event));
  // Every state the session goes through shows for a tick at least, however fast it went.
  const int32_t state = m_state;
  while (!m_pendingEvents.empty() && m_state == state) {
    const tUpdateSessionEvent event = std::move(m_pendingEvents.front());
    m_pendingEvents.pop_front();
    onSessionEvent(event);
  }
  if (!m_sessionActive)
    return;
  m_wheel->onTimer();
  setTimer(kSessionTicks);
}

void UpdateWizardMainWidget::onSessionEvent(const tUpdateSessionEvent& event)
{
  using Event = tUpdateSessionEvent;
  switch (event.kind) {
  case Event::eSwitching: return;
  case Event::eInUpdateMode: showUpdating(); return;
  case Event::eProgress: showProgress(event.sent, event.total, event.seconds); return;
  case Event::eFinishing:
  case Event::eSent:
    setProgressText(kFinishing);
    if (m_progressObserver)
      m_progressObserver(1.0);
    return;
  case Event::eTransferEnded: m_updateResult.store(event.code, std::memory_order_release); return;
  case Event::eLooking:
    m_rebootWaitCount = event.count;
    if (event.count == 1 && m_updateResult.load(std::memory_order_acquire) > 0)
      showRebootWait();
    setProgressText(kFinishing);
    return;
  case Event::eQuestion:
    m_rebootWaitCount = event.count;
    m_session->answer(Orbis::showMessageBox(kRebootWaitQuestion, Orbis::eButtonsYesNo, Orbis::eYes, Orbis::eIconNone,
                                            nullptr) == Orbis::eYes);
    return;
  case Event::eBack: showDeviceInfo(event.unit, event.release, m_updaterRevisionValue->getText()); return;
  case Event::eEnded:
    m_sessionActive = false;
    setProgressText("");
    if (m_progressObserver)
      m_progressObserver(std::nullopt);
    switch (event.outcome) {
    case Event::eUpdated: showSucceeded(); return;
    case Event::eNoUpdateMode: showUpdateModeFailed(); return;
    // The program is ending; its last view stays.
    case Event::eStopped: return;
    // Another of our programs updates this unit: nothing was done, and the unit must be left alone.
    case Event::eInUse:
      Orbis::showMessageBox(kInUseMessage, Orbis::eButtonsOK, Orbis::eOK, Orbis::eIconWarning, nullptr);
      showUpdateAvailable();
      return;
    default: showFailed(event.unitPresent); return;
    }
  }
}

void UpdateWizardMainWidget::setProgressText(const std::string& text)
{
  if (text.empty()) {
    m_progressShownAt.reset();
    if (m_progressLabel->isVisible())
      m_progressLabel->setVisible(false);
    return;
  }
  if (m_progressLabel->getText() != text) {
    // Scripts that drive the window follow the progress through the debug output.
    Orbis::trace("+Kelo.Wizard", "progress " + text);
    m_progressLabel->setText(text);
  }
  if (!m_progressLabel->isVisible())
    m_progressLabel->setVisible(true);
  centreMessage();
}

void UpdateWizardMainWidget::showProgress(uint64_t sent, uint64_t total, double seconds)
{
  if (total == 0)
    return;
  const auto now = Orbis::Clock::now();
  if (m_progressShownAt && now - *m_progressShownAt < kProgressPeriod)
    return;
  m_progressShownAt = now;
  if (m_progressObserver)
    m_progressObserver(double(sent) / double(total));
  const auto percent = unsigned(sent * 100 / total);
  if (seconds < kShortestEstimate || sent == 0)
    return setProgressText(fmt::format("{} %", percent));
  const double left = double(total - sent) * seconds / double(sent);
  // U+00B7, the middle dot, between the two figures.
  if (left < 60)
    return setProgressText(fmt::format("{} % \xC2\xB7 less than a minute left", percent));
  setProgressText(fmt::format("{} % \xC2\xB7 about {} min left", percent, unsigned(left / 60 + 0.5)));
}

} // namespace Kelo
