/*
 * Turns the palette's maps into rows numbered separately for headings and hits, then builds from
 * kind and number the key the base model knows each row by.
 */
#include "app/ui/search_palette/search_palette_rows.h"

namespace app {

void SearchPaletteRows::showRows(const QVariantList& rows) {
    QList<SearchPaletteRow> next;
    next.reserve(rows.size());
    int headings = 0;
    int hits = 0;
    for (const QVariant& row : rows) {
        SearchPaletteRow made{row.toMap()};
        made.heading = made.entry.value(QStringLiteral("type")).toString() == QLatin1String("label");
        // Label, hit, hit, label become heading.0, hit.0, hit.1, heading.1.
        made.ordinal = made.heading ? headings++ : hits++;
        next.append(std::move(made));
    }
    show(std::move(next));
}

QString SearchPaletteRows::keyOf(const SearchPaletteRow& row) const {
    return (row.heading ? QStringLiteral("heading.") : QStringLiteral("hit.")) + QString::number(row.ordinal);
}

} // namespace app
