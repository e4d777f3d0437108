/*
 * Serves the list of compact rows to QML views, one role per drawn field. Content changes in two
 * ways: setRows swaps the whole list under a model reset, while mark edits rows in place and
 * announces single rows, so views keep their delegates. A row's source index has no role and is
 * reached through rows().
 */
#include "app/ui/collapsed/compact_rows_model.h"

namespace app {

QVariant CompactRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const CompactRow& row = rows_.at(index.row());
    switch (role) {
    case KindRole: return row.kind;
    case IdRole: return row.id;
    case TitleRole: return row.title;
    case SubtitleRole: return row.subtitle;
    case ArtRole: return row.art;
    case PlaceholderRole: return row.placeholder;
    case CircularRole: return row.circular;
    case LeadingGlyphRole: return row.leadingGlyph;
    case NumberRole: return row.number;
    case TrailingTextRole: return row.trailingText;
    case ChevronRole: return row.chevron;
    case CurrentRole: return row.current;
    case OffRole: return row.off;
    case AlbumRole: return row.album;
    default: return {};
    }
}

QHash<int, QByteArray> CompactRowsModel::roleNames() const {
    // QML reserves `id`, so a delegate finds that field as itemId.
    return {{KindRole, "kind"},         {IdRole, "itemId"},         {TitleRole, "title"},
            {SubtitleRole, "subtitle"}, {ArtRole, "art"},           {PlaceholderRole, "placeholder"},
            {CircularRole, "circular"}, {LeadingGlyphRole, "leadingGlyph"}, {NumberRole, "number"},
            {TrailingTextRole, "trailingText"}, {ChevronRole, "chevron"}, {CurrentRole, "current"},
            {OffRole, "off"},           {AlbumRole, "album"}};
}

void CompactRowsModel::setRows(QList<CompactRow> rows) {
    // Compared before the move overwrites the old list. Replacing 5 rows with 5 others resets the
    // model but leaves countChanged silent.
    const bool counted = rows.size() != rows_.size();
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    if (counted) Q_EMIT countChanged();
}

void CompactRowsModel::mark(const std::function<void(CompactRow&)>& update) {
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        CompactRow& row = rows_[i];
        // Only these two marks are compared and announced, so an update must leave the other
        // fields alone: views would keep drawing their old values.
        const bool current = row.current;
        const bool off = row.off;
        update(row);
        if (row.current != current || row.off != off)
            Q_EMIT dataChanged(index(int(i)), index(int(i)), {CurrentRole, OffRole});
    }
}

} // namespace app
