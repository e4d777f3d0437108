/*
 * These stateless functions turn a pointer position, a pick or a key into a whole rating, and a
 * rating into text, glyph choices and positions. Text and picks pass through clampedRating, which
 * settles NaN and out-of-range input.
 */
#include "app/ui/fx/controls/star_rating_rules.h"

#include <algorithm>
#include <cmath>

namespace app::star_rating {

int clampedRating(double x) {
    if (std::isnan(x)) return 0;
    return int(std::lround(std::clamp(x, 0.0, 10.0)));
}

QString starsText(double x) {
    const int r = clampedRating(x);
    if (r == 0) return QStringLiteral("Not rated");
    QString figure;
    if (r % 2 == 1) figure = r == 1 ? QStringLiteral("½") : QString::number(r / 2) + QStringLiteral("½");
    else figure = QString::number(r / 2);
    return figure + (r > 2 ? QStringLiteral(" stars") : QStringLiteral(" star"));
}

QString starsFigure(double x) {
    if (clampedRating(x) == 0) return {};
    QString text = starsText(x);
    // Cuts the unit off at the last space. The unrated text has a space too, so it is ruled out
    // first.
    return text.left(text.lastIndexOf(QLatin1Char(' ')));
}

// With size 13 and gap 2 the step is 15: x = 20 leaves 5 in star 1, under 6.5, and gives 3, while
// x = 22 leaves 7 and gives 4. Positions left or right of the row give 1 or 10.
int ratingAt(double x, double size, double gap) {
    const double step = size + gap;
    const int d = step > 0 ? std::clamp(int(std::floor(x / step)), 0, 4) : 0;
    const double rest = x - d * step;
    return rest >= size / 2 ? 2 * d + 2 : 2 * d + 1;
}

int ratingAfterPick(double picked, double current) {
    const int n = clampedRating(picked);
    return n == int(std::lround(current)) ? 0 : n;
}

std::optional<int> ratingAfterKey(int key, double current) {
    const int c = int(std::lround(current));
    switch (key) {
    case Qt::Key_Right:
    case Qt::Key_Up: return std::clamp(c + 1, 0, 10);
    case Qt::Key_Left:
    case Qt::Key_Down: return std::clamp(c - 1, 0, 10);
    case Qt::Key_Delete:
    case Qt::Key_Backspace: return 0;
    default: return std::nullopt;
    }
}

StarGlyph glyphOf(int star, int rating) {
    if (rating >= 2 * star + 2) return StarGlyph::filled;
    if (rating == 2 * star + 1) return StarGlyph::half;
    return StarGlyph::outlined;
}

bool isLit(int star, int rating) {
    return rating > 2 * star;
}

double rowWidth(double size, double gap) {
    return 5 * size + 4 * gap;
}

QPointF pickerPosition(QPointF anchor, QSizeF overlay) {
    // The lower bound is applied last, so an overlay too small for the picker puts it at 4.
    const auto hold = [](double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); };
    return {hold(anchor.x() - pickerWidth / 2, 4, overlay.width() - pickerWidth - 4),
            hold(anchor.y() - pickerHeight / 2, 4, overlay.height() - pickerHeight - 4)};
}

} // namespace app::star_rating
