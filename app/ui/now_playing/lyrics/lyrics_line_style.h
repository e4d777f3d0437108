#pragma once

#include "app/theme/fx_text_style.h"

#include <QColor>

namespace app {

class FxTheme;

// The style of a line of lyrics, synced or plain: the body text at that size and weight (the
// face of that weight too), lines 1.35 times the size apart, in that colour.
FxTextStyle lyricsLineStyle(const FxTheme& theme, const QColor& colour, int weight, double size);

} // namespace app
