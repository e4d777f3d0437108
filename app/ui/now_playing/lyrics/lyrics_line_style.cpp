/*
 * Derives the style of a lyric line from the theme's body style, setting the weight in both weight
 * fields.
 */
#include "app/ui/now_playing/lyrics/lyrics_line_style.h"

#include "app/theme/fx_theme.h"

namespace app {

FxTextStyle lyricsLineStyle(const FxTheme& theme, const QColor& colour, int weight, double size) {
    FxTextStyle style = theme.body().withSize(size).withColour(colour);
    style.lineFactor = 1.35;
    style.weight = weight;
    style.wght = weight;
    return style;
}

} // namespace app
