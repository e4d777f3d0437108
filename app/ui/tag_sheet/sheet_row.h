#pragma once

#include "app/ui/tag_sheet/sheet_column.h"
#include "ks_core/models/library.h"
#include "ks_core/models/metadata_edit.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// One track of the tag sheet: its values as loaded (or as last saved) and the user's pending
// edits, a column being among the edits only while its text differs from the loaded one.
struct SheetRow {
    // Implicitly shared, so that the undo history's snapshots share the rows that did not change.
    using Edits = QMap<SheetColumn, QString>;

    QString id;
    ks::Library library;
    // The fields this track's source lets the app edit; none when every track of the sheet has
    // one source, whose set then applies to the whole sheet.
    std::optional<ks::MetadataFieldSet> editable;
    QSet<SheetColumn> kept; // values the app keeps rather than the source
    std::optional<QString> file;
    QHash<SheetColumn, QString> loaded;
    QStringList genres; // before any pending edit
    Edits edits;

    // The pending edit, else the loaded value, else the empty text.
    QString text(SheetColumn column) const {
        if (const auto edit = edits.constFind(column); edit != edits.constEnd()) return *edit;
        return loaded.value(column);
    }
    bool changed(SheetColumn column) const { return edits.contains(column); }
    // The part of the path after its last slash or backslash; empty without a file.
    QString fileName() const {
        if (!file) return {};
        const qsizetype cut = std::max(file->lastIndexOf(u'/'), file->lastIndexOf(u'\\'));
        return file->mid(cut + 1);
    }
};

// A row's pending edits as the values to store, field by field.
struct RowChange {
    int row = 0; // index among the model's loaded rows
    ks::MetadataValues fields;
};

} // namespace app
