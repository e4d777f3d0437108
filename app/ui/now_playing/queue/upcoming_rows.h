#pragma once

#include "app/playback/queue_entry.h"
#include "app/ui/fx/rows/keyed_list_model.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace app {

class CombinedBackend;

// One up-next row of the queue card as it draws it.
struct UpcomingRow {
    qint64 entryId = 0;
    QString title;
    QString artist;
    QString length; // minutes and seconds, hours in front from one hour on
    QString cover;  // empty: the disc glyph

    // The row of an entry, its cover from the library (none without one).
    static UpcomingRow of(const QueueEntry& entry, const CombinedBackend* library);
    friend bool operator==(const UpcomingRow&, const UpcomingRow&) = default;
};

// The up-next rows the queue card shows, one per entry, told apart by the entry's id.
class UpcomingRows : public KeyedListModel<UpcomingRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The queue card makes its rows.")

public:
    enum Role { entryIdRole = Qt::UserRole + 1, titleRole, artistRole, lengthRole, coverRole };
    static constexpr int coverSize = 72;

    using KeyedListModel::KeyedListModel;

    QHash<int, QByteArray> roleNames() const override;
    void showRows(QList<UpcomingRow> rows) { show(std::move(rows)); }

protected:
    QString keyOf(const UpcomingRow& row) const override { return QString::number(row.entryId); }
    QVariant valueOf(const UpcomingRow& row, int index, int role) const override;
};

} // namespace app
