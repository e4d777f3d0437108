#pragma once

#include "app/ui/fx/rows/keyed_list_model.h"

#include <QVariantList>
#include <QVariantMap>

namespace app {

// One row of the palette's list: a group heading ({type: "label", …}) or a hit ({type: "hit",
// …}), and its place among the rows of its kind.
struct SearchPaletteRow {
    QVariantMap entry;
    bool heading = false;
    int ordinal = 0;
    bool operator==(const SearchPaletteRow&) const = default;
};

// The palette's result rows for its list. A row is known by its kind and its place among the
// rows of that kind, so the answer to the next key changes the rows in place and the list keeps
// its delegates (a heading stays a heading) instead of making every row again for each key.
class SearchPaletteRows : public KeyedListModel<SearchPaletteRow> {
    Q_OBJECT

public:
    enum Role { entryRole = Qt::UserRole + 1 };

    using KeyedListModel::KeyedListModel;

    QHash<int, QByteArray> roleNames() const override { return {{entryRole, "entry"}}; }
    // The rows as the palette lists them (maps with their "type").
    void showRows(const QVariantList& rows);

protected:
    QString keyOf(const SearchPaletteRow& row) const override;
    QVariant valueOf(const SearchPaletteRow& row, int, int role) const override {
        return role == entryRole ? QVariant(row.entry) : QVariant();
    }
};

} // namespace app
