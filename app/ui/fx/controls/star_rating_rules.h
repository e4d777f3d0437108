#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <Qt>

#include <optional>

namespace app {

// Ratings are whole numbers 0 to 10, ten half stars; 0 is not rated.
namespace star_rating {

// round(clamp(x, 0, 10)); NaN counts as 0.
int clampedRating(double x);

// "Not rated", "½ star", "1 star", "1½ stars" ... "5 stars".
QString starsText(double x);
// The figure alone ("½", "1", "1½" ... "5"), or empty when not rated.
QString starsFigure(double x);

// The rating at x in the five-star row: the left half of a star gives its half star, the right
// half and the gap after it the full star.
int ratingAt(double x, double size, double gap);

// The rating a click on `picked` sets when the current rating is `current`: picking the current
// rating clears it.
int ratingAfterPick(double picked, double current);

// The rating a key press gives (Right/Up one more, Left/Down one less, Delete/Backspace 0), or
// none for a key the stars do not handle. The caller reports a handled key even when the result
// equals the current rating, and passes it on only when it differs.
std::optional<int> ratingAfterKey(int key, double current);

enum class StarGlyph { filled, half, outlined };

// Star i of five (0 based) for the shown rating r.
StarGlyph glyphOf(int star, int rating);
// Whether star i shows any fill (else it is drawn in `dim`).
bool isLit(int star, int rating);

// The width of the five-star row.
double rowWidth(double size, double gap);

// The floating picker: 205 × 42 px, centred on the anchor and kept 4 px inside the overlay.
constexpr double pickerWidth = 205;
constexpr double pickerHeight = 42;
QPointF pickerPosition(QPointF anchor, QSizeF overlay);

} // namespace star_rating

} // namespace app
