// The wizard's views: the message, the look of the information panel, the two buttons, the
// installed revision's box, the veil over the model picture, the icon, the wheel and the focus.
#include "app/SpinningProgressWheel.h"
#include "app/UpdateWizardMainWidget.h"
#include "app/WizardAttributes.h"
#include "bridge2/VantorFamily.h"
#include "driver/UdevRule.h"
#include "orbis/Diagnostics.h"
#include "trellis/widgets/Button.h"
#include "trellis/widgets/Label.h"
#include "trellis/widgets/MultilineLabel.h"

#include <boost/format.hpp>

namespace Kelo {

namespace {

constexpr const char* kTraceTag = "+Kelo.Wizard";

// Texts are replaced only when they differ, so repeated views cause no repaint.
template <typename TextWidget> void setTextIfChanged(TextWidget& widget, const std::string& text)
{
  if (widget.getText() != text)
    widget.setText(text);
}

void setAttributeIfChanged(Trellis::Widget& widget, const Trellis::InternedName& name, const std::string& text)
{
  const std::string* current = widget.getAttribute(name);
  if (current == nullptr || *current != text)
    widget.setAttribute(name, text);
}

constexpr const char* kDisabledAction = "<disabled>";
constexpr const char* kRebootWaitMessage = "Update successful, waiting for reboot...";

} // namespace

void UpdateWizardMainWidget::setMessage(const char* format)
{
  // Messages name only some of the three values; the rest are not an error.
  boost::format message(format);
  message.exceptions(boost::io::all_error_bits ^ (boost::io::too_many_args_bit | boost::io::too_few_args_bit));
  message % m_productName % m_updateResult.load(std::memory_order_acquire) % m_appName;
  setTextIfChanged(*m_infoLabel, message.str());
}

void UpdateWizardMainWidget::setLook(eLook look)
{
  static const std::string error = "error";
  static const std::string info = "info";
  static const std::string ok = "ok";
  const std::string& background = look == eLook::eError ? error : look == eLook::eInfo ? info : ok;
  const std::string& icon = look == eLook::eOk ? ok : error;
  setAttributeIfChanged(*m_infoPanel, WizardAttribute::background(), background);
  setAttributeIfChanged(*m_infoIcon, WizardAttribute::icon(), icon);
}

void UpdateWizardMainWidget::show(const tView& view)
{
  static constexpr const char* kStateNames[] = {"Connect",          "UpToDate",  "UpdateAvailable", "Updating",
                                                "UpdateModeFailed", "Succeeded", "Failed"};
  // Scripts that drive the window (the demo) follow the views through the debug output.
  Orbis::trace(kTraceTag, std::string("view ") + kStateNames[view.state]);
  m_state = view.state;
  setMessage(view.message);
  setLook(view.look);

  if (view.actionText != nullptr) {
    setTextIfChanged(*m_actionButton, view.actionText);
    m_actionButton->setVisible(true);
  } else {
    setTextIfChanged(*m_actionButton, kDisabledAction);
    m_actionButton->setVisible(false);
  }
  m_quitButton->setVisible(view.quitShown);
  if (view.quitText != nullptr)
    setTextIfChanged(*m_quitButton, view.quitText);

  if (view.revisionState != nullptr)
    setAttributeIfChanged(*m_installedRevisionValue, WizardAttribute::state(), view.revisionState);
  if (view.hideVeil)
    m_deviceImageOverlay->setVisible(false);
  m_infoIcon->setVisible(view.iconShown);

  if (view.wheelRunning) {
    m_wheel->setVisible(true);
    // Updating shows from the click on; the session's switch does not start the wheel over.
    if (!m_wheel->isRunning())
      m_wheel->start();
  } else {
    m_wheel->setVisible(false);
    m_wheel->stop();
  }

  if (view.focus != eFocus::eUnchanged) {
    const bool actionFocused = view.focus == eFocus::eAction;
    setAttributeIfChanged(*m_actionButton, WizardAttribute::hasFocus(), actionFocused ? "true" : "false");
    setAttributeIfChanged(*m_quitButton, WizardAttribute::hasFocus(), actionFocused ? "false" : "true");
    m_viewFocus = actionFocused ? m_actionButton.get() : m_quitButton.get();
    focusViewButton();
  }
}

void UpdateWizardMainWidget::showConnect()
{
  // The revision boxes start over: no unit yet, and the revision this updater installs.
  Bridge2::USBDeviceInfo ignored;
  std::string installed;
  std::string updater;
  bool updateAvailable = false;
  m_getDeviceInfo(ignored, installed, updater, updateAvailable);
  setTextIfChanged(*m_installedRevisionValue, "-");
  setTextIfChanged(*m_serialNumberValue, "-");
  setTextIfChanged(*m_updaterRevisionValue, updater);

  m_showsAccessDenied = false;
  show({eConnect, "Please connect your %1% and click RESCAN.", eLook::eInfo, "RESCAN", true, nullptr, nullptr, false,
        true, false, eFocus::eAction});
}

void UpdateWizardMainWidget::showConnectAccessDenied()
{
  showConnect();
  m_showsAccessDenied = true;
  // Lines of their own, so that the rule's path is never broken. With the rule installed (by the
  // package, say), another copy would not help: reconnecting does, in a session at the seat.
  const bool installed = m_udevRule ? m_udevRule().has_value() : Driver::installedUdevRule().has_value();
  show({eConnect,
        installed ? "Your %1% is connected, but this user may not open it yet.\nThe udev rule is installed: "
                    "reconnect the %1%,\nlog in at this computer's own screen, and click RESCAN."
                  : "Your %1% is connected, but this user may not open it.\nInstall the udev rule\n"
                    "/usr/lib/udev/rules.d/70-kelo-vantor.rules (the package does),\nthen reconnect the %1% and "
                    "click RESCAN.",
        eLook::eError, "RESCAN", true, nullptr, nullptr, false, true, false, eFocus::eAction});
}

void UpdateWizardMainWidget::showUpToDate()
{
  show({eUpToDate, "Currently there is no newer firmware for your %1%.", eLook::eOk, nullptr, true, nullptr, "success",
        true, true, false, eFocus::eQuit});
}

void UpdateWizardMainWidget::showUpdateAvailable()
{
  show({eUpdateAvailable,
        "A firmware update is available for your %1%. To update the firmware now, click UPDATE. To update the "
        "firmware later, click QUIT.",
        eLook::eInfo, "UPDATE", true, nullptr, "fail", true, true, false, eFocus::eAction});
}

void UpdateWizardMainWidget::showUpdating()
{
  show({eUpdating, "Please stand by while your %1% is being updated and do not disconnect it from USB.", eLook::eInfo,
        nullptr, false, nullptr, "neutral", false, false, true, eFocus::eUnchanged});
}

void UpdateWizardMainWidget::showUpdateModeFailed()
{
  show({eUpdateModeFailed,
        "Your %1% failed to boot into firmware update mode and could not be properly updated. To boot your %1% into "
        "firmware update mode, please power-cycle it and click RETRY.",
        eLook::eError, "RETRY", true, nullptr, "neutral", false, true, false, eFocus::eAction});
}

void UpdateWizardMainWidget::showSucceeded()
{
  show({eSucceeded, "The firmware of your %1% was successfully updated.", eLook::eOk, nullptr, true, "FINISH",
        "success", false, true, false, eFocus::eQuit});
}

void UpdateWizardMainWidget::showFailed(bool retry)
{
  // With the unit still attached, running the update again brings it back: RETRY offers that.
  m_retryOffered = retry;
  show({eFailed,
        "An error occurred while updating your %1% (error %2%). Please disconnect the %1%, unpower it and quit the "
        "%3%. Then reconnect the %1%, restart %3% and try performing the update again. Alternatively contact the "
        "Kelo Technical Support.",
        eLook::eError, retry ? "RETRY" : nullptr, true, nullptr, nullptr, false, true, false, eFocus::eQuit});
}

void UpdateWizardMainWidget::showRebootWait()
{
  Orbis::trace(kTraceTag, "view RebootWait");
  setMessage(kRebootWaitMessage);
  setLook(eLook::eInfo);
}

void UpdateWizardMainWidget::showDeviceInfo(const Bridge2::USBDeviceInfo& info, const std::string& installed,
                                            const std::string& updater)
{
  setTextIfChanged(*m_serialNumberValue, info.serialNumber);
  setTextIfChanged(*m_installedRevisionValue, installed);
  setTextIfChanged(*m_updaterRevisionValue, updater);
}

void UpdateWizardMainWidget::showModel(uint16_t productId)
{
  const char* product = nullptr;
  switch (Bridge2::modelKeys(productId)) {
  case 49: product = "VTR49"; break;
  case 61: product = "VTR61"; break;
  case 88: product = "VTR88"; break;
  default: break;
  }
  if (product != nullptr)
    setAttributeIfChanged(*m_deviceImage, WizardAttribute::product(), product);
}

} // namespace Kelo
