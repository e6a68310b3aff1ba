#pragma once

// The application's own palette: the light one that every colour of the
// style sheets (app/services/palette.h, the *_styles.h headers) was chosen
// against. The application sets it together with the Fusion style, so a
// dark desktop palette never puts those colours on a dark ground
// (docs/DECISIONS.md "Light palette").

#include <QPalette>

namespace kestrova {

// Fusion's light palette, every role of every colour group set, so that
// no role falls back to the desktop's palette.
QPalette light_palette();

}  // namespace kestrova
