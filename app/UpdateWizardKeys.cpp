// The wizard from the keyboard: the view's default button has the focus when the view appears,
// the focus ring follows the focus, Escape closes the About card or presses QUIT, and the About
// card keeps the focus while it shows. Tab, Enter and Space are the pane's and the buttons'.
#include "app/UpdateWizardMainWidget.h"
#include "app/WizardAttributes.h"
#include "facet/loop/EventTypes.h"
#include "facet/window/DialogLook.h"
#include "orbis/Diagnostics.h"
#include "trellis/Pane.h"
#include "trellis/WidgetFlags.h"
#include "trellis/style/StyleGetters.h"
#include "trellis/widgets/Button.h"
#include "trellis/widgets/MultilineLabel.h"

namespace Kelo {

void UpdateWizardMainWidget::onAttachChanged(bool attached)
{
  Bar::onAttachChanged(attached);
  Trellis::Pane* pane = getPane();
  if (pane == nullptr)
    return;
  if (!attached) {
    pane->setFocusHook(nullptr);
    return;
  }
  // As the pane's input widget the wizard hears every key before the focused button does.
  setFlag(Trellis::WidgetFlag::InputCapable, true);
  pane->setInput(this);
  pane->setFocusHook([this](Trellis::Widget* focus) { followFocus(focus); });
  focusViewButton();
  shareLookWithDialogs();
}

void UpdateWizardMainWidget::shareLookWithDialogs()
{
  // The questions the program asks (quit while updating, the reboot wait) wear the window's
  // font and colours: the skin's font resource, the window's background, the message's text and
  // the buttons' lettering.
  using Trellis::getStyleColor;
  using Trellis::InternedName;
  static const InternedName background("background-color");
  static const InternedName foreground("foreground-color");
  Facet::tDialogLook look;
  look.fontResource = "RALDO.TTF";
  look.fontSize = 13;
  look.background = getStyleColor(*this, background, look.background) | 0xFF000000u;
  look.text = getStyleColor(*m_infoLabel, foreground, look.text);
  look.buttonText = getStyleColor(*m_quitButton, foreground, look.buttonText);
  look.buttonFace = 0xFFFFFFFFu;
  look.buttonBorder = 0xFF8FB0CFu; // the skin's button edge
  look.focus = 0xFF2F80C8u;        // the skin's focus ring
  Facet::setDialogLook(look);
}

void UpdateWizardMainWidget::focusViewButton()
{
  Trellis::Pane* pane = getPane();
  if (pane == nullptr || m_viewFocus == nullptr)
    return;
  // The About card keeps the focus; the view's button gets it when the card closes.
  if (m_overlay->isVisible()) {
    m_focusBeforeAbout = m_viewFocus;
    return;
  }
  pane->setFocus(m_viewFocus);
}

void UpdateWizardMainWidget::followFocus(Trellis::Widget* focus)
{
  // No focus (the window is away) and the About card leave the ring where it is.
  if (focus == nullptr)
    return;
  // Scripts that drive the window from the keyboard follow the focus through the debug output.
  const std::string name = focus == m_overlay.get()        ? std::string("About card")
                           : focus == m_aboutButton.get()  ? std::string("About")
                           : focus == m_actionButton.get() ? m_actionButton->getText()
                           : focus == m_quitButton.get()   ? m_quitButton->getText()
                                                           : std::string("other");
  Orbis::trace("+Kelo.Wizard", "focus " + name);
  if (focus == m_overlay.get())
    return;
  const bool action = focus == m_actionButton.get();
  const bool quit = focus == m_quitButton.get();
  const auto mark = [](Trellis::Button& button, bool on) {
    const std::string value = on ? "true" : "false";
    const std::string* current = button.getAttribute(WizardAttribute::hasFocus());
    if (current == nullptr || *current != value)
      button.setAttribute(WizardAttribute::hasFocus(), value);
  };
  mark(*m_actionButton, action);
  mark(*m_quitButton, quit);
}

bool UpdateWizardMainWidget::onKey(uint32_t type, void* data)
{
  if (type != Facet::EventType::KeyDown || data == nullptr)
    return false;
  const auto* key = static_cast<const Facet::tKeyDownData*>(data);
  const uint32_t value = key->keyCode & uint32_t(Facet::Key::ValueMask & ~Facet::Key::Keypad);
  const bool plain = (key->keyCode & Facet::Modifier::Mask & ~Facet::Modifier::CapsLock) == 0;
  if (m_overlay->isVisible()) {
    if (value == uint32_t(Facet::Key::Escape) && key->firstPress) {
      hideAbout();
      return true;
    }
    // The card is modal: Tab does not wander to the buttons under it.
    return value == uint32_t(Facet::Key::Tab);
  }
  if (value == uint32_t(Facet::Key::Escape) && plain && key->firstPress && m_quitButton->isVisible() &&
      m_quitButton->isEffectivelyEnabled()) {
    onQuit();
    return true;
  }
  return false;
}

} // namespace Kelo
