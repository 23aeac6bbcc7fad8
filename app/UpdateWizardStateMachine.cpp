// The update state machine: what the action button does in each state, Updating's entry step,
// and the timer that polls the worker's result and waits for the controller to come back.
#include "app/SpinningProgressWheel.h"
#include "app/UpdateWizardMainWidget.h"
#include "orbis/MessageBox.h"

namespace Kelo {

namespace {
// Ends with a left double quotation mark after the question mark (91 bytes).
constexpr const char* kRebootWaitQuestion =
    "Your device is taking a long time to reconnect, would you like to try for another 5 min?\xE2\x80\x9C";
} // namespace

void UpdateWizardMainWidget::onAction()
{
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
  case eUpdateAvailable:
    if (m_rebootIntoUpdateMode())
      enterUpdating();
    else
      showUpdateModeFailed();
    return;
  case eUpdateModeFailed: {
    // A unit power-cycled by hand may already wait in update mode; otherwise detach it again.
    bool inUpdateMode = m_reopenInUpdateMode();
    if (!inUpdateMode) {
      m_scan();
      inUpdateMode = m_rebootIntoUpdateMode();
    }
    if (inUpdateMode)
      enterUpdating();
    return;
  }
  default: return;
  }
}

void UpdateWizardMainWidget::enterUpdating()
{
  showUpdating();
  m_updateResult.store(0, std::memory_order_release);
  m_rebootWaitCount = 0;
  if (m_startUpdate(m_updateResult))
    setTimer(kTransferTicks);
  else
    showFailed();
}

void UpdateWizardMainWidget::onTimer()
{
  if (m_state != eUpdating)
    return;
  const int32_t result = m_updateResult.load(std::memory_order_acquire);
  if (result == 0) {
    m_wheel->onTimer();
    setTimer(kTransferTicks);
  } else if (result < 0) {
    showFailed();
  } else {
    onTransferDone();
  }
}

void UpdateWizardMainWidget::onTransferDone()
{
  if (m_scan()) {
    Bridge2::USBDeviceInfo info;
    std::string installed;
    std::string updater;
    bool updateAvailable = false;
    m_getDeviceInfo(info, installed, updater, updateAvailable);
    showDeviceInfo(info, installed, updater);
    if (installed == updater)
      showSucceeded();
    else
      showFailed();
    return;
  }
  if (m_rebootWaitCount < kRebootWaitSteps) {
    if (m_rebootWaitCount == 0)
      showRebootWait();
    ++m_rebootWaitCount;
    m_wheel->onTimer();
    setTimer(kRebootWaitTicks);
    return;
  }
  if (Orbis::showMessageBox(kRebootWaitQuestion, Orbis::eButtonsYesNo, Orbis::eYes, Orbis::eIconNone, nullptr) ==
      Orbis::eYes) {
    // The question counts as the first step of the next wait.
    m_rebootWaitCount = 1;
    setTimer(kRebootWaitTicks);
  } else {
    showFailed();
  }
}

} // namespace Kelo
