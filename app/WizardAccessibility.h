#pragma once
// What the wizard's widgets are to assistive technology beyond their texts: the model picture
// is an image named after the unit shown ("Vantor 61"), the message is a live region, the
// progress line is a progress bar with the transfer's percentage as its value, the About overlay
// is a panel named "About" that closes on click, and decoration (the veil, the icon, the wheel)
// is left out.

#include <memory>
#include <string>

namespace Kelo {

class UpdateWizardMainWidget;

// Registers the description for the wizard's tree; it lapses with the wizard.
void describeWizardForAccessibility(const std::shared_ptr<UpdateWizardMainWidget>& wizard);

// The model's spoken name from the product code the picture shows: "VTR61" is "Vantor 61".
std::string spokenModelName(const std::string& productCode);
// The percentage a progress line starts with ("42 % · about 3 min left" is 42); finishing is
// 100; -1 when the line holds no figure.
int progressPercentOf(const std::string& line);

} // namespace Kelo
