/*
 * Sets up a single-text widget that paints its background and text through TextPanel's paint hook.
 */
#include "trellis/widgets/Label.h"

namespace Kelo::Trellis {

void Label::init(std::string_view text, std::string_view styleClass)
{
  installTextPaintHook();
  requestRepaint();
  setText(text);
  setStyleClass(styleClass);
}

InternedName Label::getClassName() const
{
  static const InternedName name("Label");
  return name;
}

} // namespace Kelo::Trellis
