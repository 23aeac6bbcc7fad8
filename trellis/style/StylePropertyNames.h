#pragma once
// The property names the library reads, interned once. Names of the colour roles are in
// ColorRole.h.

#include "trellis/style/InternedName.h"

namespace Kelo::Trellis {

struct StylePropertyNames {
  // Layout and geometry, read with the typed getters when a widget's style is applied.
  InternedName width{"width"}, height{"height"};
  InternedName minWidth{"min-width"}, maxWidth{"max-width"}, minHeight{"min-height"}, maxHeight{"max-height"};
  InternedName x{"x"}, y{"y"}, zIndex{"z-index"};
  InternedName margin{"margin"}, marginLeft{"margin-left"}, marginRight{"margin-right"}, marginTop{"margin-top"},
      marginBottom{"margin-bottom"};
  InternedName outerMargin{"outer-margin"}, outerMarginLeft{"outer-margin-left"},
      outerMarginRight{"outer-margin-right"}, outerMarginTop{"outer-margin-top"},
      outerMarginBottom{"outer-margin-bottom"};
  InternedName spacing{"spacing"}, lineSpacing{"line-spacing"};
  InternedName drawForeground{"draw_foreground"};

  // Declarations the compiler folds into fonts and pictures.
  InternedName fontSize{"font-size"}, fontHinting{"font-hinting"}, fontStyle{"font-style"}, fontResid{"font-resid"},
      fontName{"font-name"}, fontFamily{"font-family"};
  InternedName image{"image"}, dyeMask{"dye-mask"}, animations{"animations"}, dyeMaskAnimations{"dye-mask-animations"};
  InternedName fixed{"fixed"}, fixedTop{"fixed-top"}, fixedBottom{"fixed-bottom"}, fixedLeft{"fixed-left"},
      fixedRight{"fixed-right"};
  InternedName relativeLeft{"relative-left"}, relativeTop{"relative-top"};
  InternedName foregroundRelativeLeft{"foreground-relative-left"}, foregroundRelativeTop{"foreground-relative-top"};

  // Synthesised by the compiler, and the other paint properties.
  InternedName font{"font"}, picture{"picture"}, dyeMaskPicture{"dye-mask-picture"};
  InternedName pictureDisplacement{"picture-displacement"}, textDisplacement{"text-displacement"};
  InternedName animationIndex{"animation-index"}, dyeMaskAnimationIndex{"dye-mask-animation-index"};
  InternedName horizontalAlignment{"horizontal-alignment"}, verticalAlignment{"vertical-alignment"};
  InternedName pictureIncludesMargin{"picture-includes-margin"};
};

// Interned at first use; the table lives until the process ends.
const StylePropertyNames& stylePropertyNames();

} // namespace Kelo::Trellis
