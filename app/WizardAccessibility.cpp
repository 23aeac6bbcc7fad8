/*
 * Tells assistive technology what the wizard's widgets are: the registered describer recognises
 * each widget by its address among the wizard's parts and sets role, name, value or state, while
 * spokenModelName and progressPercentOf turn the picture's product code and the progress line into
 * spoken name and bar value.
 */
#include "app/WizardAccessibility.h"

#include "app/SpinningProgressWheel.h"
#include "app/UpdateWizardMainWidget.h"
#include "app/WizardAttributes.h"
#include "trellis/accessibility/AccessibleDescriber.h"
#include "trellis/widgets/Button.h"
#include "trellis/widgets/Label.h"
#include "trellis/widgets/MultilineLabel.h"

#include <cctype>

namespace Kelo {

namespace {
using Trellis::eAccessibleRole;
using Trellis::tAccessibleNode;
using Trellis::Widget;

constexpr const char* kFamilyCode = "VTR";
constexpr const char* kFamilyName = "Vantor";
constexpr const char* kFinishingWord = "finishing";

// Starts at the parent, so a widget is never below itself; with a null ancestor the answer is
// false.
bool isBelow(const Widget& widget, const Widget* ancestor)
{
  for (const Widget* parent = widget.getParent(); parent; parent = parent->getParent())
    if (parent == ancestor)
      return true;
  return false;
}

void describe(const UpdateWizardMainWidget& wizard, const Widget& widget, tAccessibleNode& node)
{
  if (&widget == wizard.deviceImage().get()) {
    node.role = eAccessibleRole::eImage;
    const std::string* product = widget.getAttribute(WizardAttribute::product());
    // Without a product attribute the family code is used, which spokenModelName turns into the
    // bare family name.
    node.name = spokenModelName(product ? *product : kFamilyCode);
  } else if (&widget == wizard.deviceImageOverlay().get() || &widget == wizard.infoIcon().get() ||
             &widget == wizard.wheel().get()) {
    // The message says what the icon's colour and the turning wheel show.
    node.role = eAccessibleRole::eNone;
  } else if (&widget == wizard.infoLabel().get()) {
    node.liveness = Trellis::eAccessibleLiveness::ePolite;
  } else if (&widget == wizard.progressLabel().get()) {
    node.role = eAccessibleRole::eProgressBar;
    node.name = "Update progress";
    const int percent = progressPercentOf(node.text);
    // A line with no figure, where progressPercentOf gives -1, reads as 0 percent.
    node.value = Trellis::tAccessibleValue{.minimum = 0, .maximum = 100, .current = percent < 0 ? 0.0 : percent};
    node.valueText = node.text;
  } else if (&widget == wizard.overlay().get()) {
    node.role = eAccessibleRole::ePanel;
    node.name = "About";
    node.description = "Click to close";
  } else if (isBelow(widget, wizard.overlay().get())) {
    // The overlay's texts are disabled only so that a click anywhere closes it.
    node.states |= Trellis::AccessibleState::Enabled;
  }
}
} // namespace

void describeWizardForAccessibility(const std::shared_ptr<UpdateWizardMainWidget>& wizard)
{
  Trellis::setAccessibleDescriber(
      wizard, [weak = std::weak_ptr<UpdateWizardMainWidget>(wizard)](const Widget& widget, tAccessibleNode& node) {
        if (const auto locked = weak.lock())
          describe(*locked, widget, node);
      });
}

std::string spokenModelName(const std::string& productCode)
{
  const std::string family = kFamilyCode;
  // A shorter code or any other prefix fails the comparison and is returned unchanged: "VTR61"
  // gives "Vantor 61", "VTR" gives "Vantor", "ABC" stays "ABC".
  if (productCode.compare(0, family.size(), family) != 0)
    return productCode;
  const std::string model = productCode.substr(family.size());
  return model.empty() ? kFamilyName : std::string(kFamilyName) + " " + model;
}

int progressPercentOf(const std::string& line)
{
  if (line.compare(0, std::char_traits<char>::length(kFinishingWord), kFinishingWord) == 0)
    return 100;
  int percent = -1;
  // Reads leading digits only: "42 % · about 3 min left" gives 4, then 42, and stops at the space;
  // an empty line or one starting otherwise stays -1.
  for (const char c : line) {
    if (!std::isdigit(static_cast<unsigned char>(c)))
      break;
    percent = (percent < 0 ? 0 : percent * 10) + (c - '0');
  }
  return percent;
}

} // namespace Kelo
