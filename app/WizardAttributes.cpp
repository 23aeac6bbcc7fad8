/*
 * Defines each wizard attribute accessor through one macro: every accessor returns a
 * function-local static InternedName built from the accessor's own name, so product() interns
 * "product" on first use and hands back that same object afterwards; the language makes that first
 * initialisation happen once even when threads race.
 */
#include "app/WizardAttributes.h"

namespace Kelo::WizardAttribute {

#define KELO_WIZARD_ATTRIBUTE(name)                                                                                    \
  const Trellis::InternedName& name()                                                                                  \
  {                                                                                                                    \
    static const Trellis::InternedName interned(#name);                                                                \
    return interned;                                                                                                   \
  }

KELO_WIZARD_ATTRIBUTE(background)
KELO_WIZARD_ATTRIBUTE(hasFocus)
KELO_WIZARD_ATTRIBUTE(icon)
KELO_WIZARD_ATTRIBUTE(product)
KELO_WIZARD_ATTRIBUTE(state)
KELO_WIZARD_ATTRIBUTE(step)
KELO_WIZARD_ATTRIBUTE(titleLength)

#undef KELO_WIZARD_ATTRIBUTE

} // namespace Kelo::WizardAttribute
