#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace app {

// The cells of a card grid: how many columns fit, and the size of each card.
struct CardCells {
    int count = 1;
    double cellHeight = 52;
    double cellWidth = 0;

    friend bool operator==(const CardCells&, const CardCells&) = default;
};

// The layout rules of the grids of square picture cards that fill a page's width.
struct CardGrid {
    static constexpr double columnGap = 22;
    static constexpr double rowGap = 28;
    static constexpr double textHeight = 52; // under each square picture
    static constexpr double defaultCardWidth = 168;
    static constexpr double padLeft = 32, padTop = 24, padRight = 32, padBottom = 40;
    static constexpr int maxColumns = 1 << 20;

    // The columns for the available width and the wanted card width, and the cell they give.
    static CardCells cellsOf(double width, double cardWidth);
    // The scroll offset of the row that holds the card at `index`, with the default padding and
    // card width, in a viewport of that width.
    static double offsetOf(int index, double viewportWidth);
};

// The letter rail of the artist pages.
struct AlphaRail {
    // "#" and "A" to "Z", in the order the rail shows them.
    static const QStringList& keys();
    // For each key that has names, the position of its first name: the first character of the
    // trimmed name, upper-cased, when it is a plain letter A to Z; "#" for anything else.
    static QMap<QString, int> indexOf(const QStringList& names);
    static QString keyOf(const QString& name);
};

} // namespace app
