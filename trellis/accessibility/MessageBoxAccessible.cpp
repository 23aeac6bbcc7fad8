/*
 * Builds the message box's whole accessible tree once, from the request, and never changes it
 * afterwards. The dialog takes the top id, and its text and then its buttons draw fresh ids from
 * the shared counter in that order.
 */
#include "trellis/accessibility/MessageBoxAccessible.h"

#include "facet/window/MessageBoxDialog.h"

namespace Kelo::Trellis {

namespace S = AccessibleState;

MessageBoxAccessible::MessageBoxAccessible(const Orbis::tMessageBoxRequest& request)
{
  tAccessibleNode dialog;
  dialog.id = m_topId;
  const bool warns = request.icon == Orbis::eIconError || request.icon == Orbis::eIconWarning;
  dialog.role = warns ? eAccessibleRole::eAlert : eAccessibleRole::eDialog;
  dialog.name = request.caption;
  dialog.states = S::Enabled | S::Visible | S::Showing | S::Active | S::Modal;

  tAccessibleNode text;
  text.id = newId();
  text.parent = dialog.id;
  text.role = eAccessibleRole::eLabel;
  text.name = request.text;
  text.text = request.text;
  text.hasText = true;
  text.states = S::Enabled | S::Visible | S::Showing | S::MultiLine;
  dialog.children.push_back(text.id);
  m_nodes.emplace(text.id, std::move(text));

  for (size_t i = 0; i < request.buttons.size(); ++i) {
    tAccessibleNode button;
    button.id = newId();
    button.parent = dialog.id;
    button.role = eAccessibleRole::ePushButton;
    button.name = Facet::DETAIL::MessageBoxDialog::buttonLabel(request.buttons[i]);
    button.states = S::Enabled | S::Visible | S::Showing | S::Focusable;
    // A defaultButton that matches no index, such as -1, leaves every button unfocused. With
    // buttons {OK, Cancel} and defaultButton 1, Cancel alone is Focused and Default.
    if (int(i) == request.defaultButton)
      button.states |= S::Focused | S::Default;
    dialog.children.push_back(button.id);
    m_nodes.emplace(button.id, std::move(button));
  }
  // The dialog goes in last because its children list is only complete after the loop.
  m_nodes.emplace(dialog.id, std::move(dialog));
}

} // namespace Kelo::Trellis
