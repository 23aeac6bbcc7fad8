#pragma once
// One text on the widget's background.

#include "trellis/widgets/TextPanel.h"

#include <string_view>

namespace Kelo::Trellis {

class Label : public TextPanel<Label> {
public:
  Label() = default;

  // Installs the painter, then takes the text and the style class.
  virtual void init(std::string_view text, std::string_view styleClass);
  InternedName getClassName() const override;

private:
  friend class TextPanel<Label>;
};

} // namespace Kelo::Trellis
