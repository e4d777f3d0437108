/*
 * Turns a page width and a wanted card width into a column count and cell size, finds the scroll
 * offset of a card's row, and files names under the keys of a letter rail. The offset is built on
 * the same cell sizes as the grid, and the rail's index on the same key rule as a single name, so
 * the pairs agree.
 */
#include "app/ui/fx/cards/card_grid.h"

#include <algorithm>
#include <cmath>

namespace app {

CardCells CardGrid::cellsOf(double width, double cardWidth) {
    // The divisor adds the gap twice: a card wants its own width and room on both sides.
    const double wanted = cardWidth + 2 * columnGap;
    // Rounding up lets cards shrink below the wanted width: 736 px at 168 gives ceil(736 / 212) =
    // 4 columns of 167.5 px. An infinite or NaN width falls back to one column.
    double columns = wanted > 0 && std::isfinite(width) ? std::ceil(width / wanted) : 1;
    if (!std::isfinite(columns)) columns = maxColumns;
    const int count = int(std::clamp(columns, 1.0, double(maxColumns)));
    const double cellWidth = std::max(0.0, std::isfinite(width) ? width - (count - 1) * columnGap : 0.0) / count;
    return CardCells{count, cellWidth + textHeight, cellWidth};
}

double CardGrid::offsetOf(int index, double viewportWidth) {
    const CardCells cells = cellsOf(viewportWidth - padLeft - padRight, defaultCardWidth);
    // The integer division picks the row before the cast, so cards 4 to 7 of four columns share
    // one offset.
    return padTop + double(std::max(0, index) / cells.count) * (cells.cellHeight + rowGap);
}

const QStringList& AlphaRail::keys() {
    static const QStringList all = [] {
        QStringList list{QStringLiteral("#")};
        for (char letter = 'A'; letter <= 'Z'; ++letter) list.append(QString(QLatin1Char(letter)));
        return list;
    }();
    return all;
}

QString AlphaRail::keyOf(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("#");
    // The first character, a surrogate pair taken whole.
    const qsizetype length = trimmed.size() > 1 && trimmed.at(0).isHighSurrogate() && trimmed.at(1).isLowSurrogate() ? 2 : 1;
    // Upper-casing can lengthen the text ("ß" becomes "SS"), hence the size check before the
    // letter test.
    const QString upper = trimmed.left(length).toUpper();
    if (upper.size() == 1 && upper.at(0) >= QLatin1Char('A') && upper.at(0) <= QLatin1Char('Z')) return upper;
    return QStringLiteral("#");
}

QMap<QString, int> AlphaRail::indexOf(const QStringList& names) {
    QMap<QString, int> index;
    for (int i = 0; i < names.size(); ++i) {
        const QString key = keyOf(names.at(i));
        if (!index.contains(key)) index.insert(key, i);
    }
    return index;
}

} // namespace app
