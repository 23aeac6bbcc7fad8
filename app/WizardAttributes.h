#pragma once
// The text attributes through which the wizard steers its style sheet, each interned once.

#include "trellis/style/InternedName.h"

namespace Kelo::WizardAttribute {

const Trellis::InternedName& background();
const Trellis::InternedName& hasFocus();
const Trellis::InternedName& icon();
const Trellis::InternedName& product();
const Trellis::InternedName& state();
const Trellis::InternedName& step();
const Trellis::InternedName& titleLength();

} // namespace Kelo::WizardAttribute
