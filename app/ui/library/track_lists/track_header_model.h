#pragma once

#include "app/state/track_column.h"
#include "app/state/track_sort.h"

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace app {

class AppSettings;
class CombinedBackend;

// What the column headings of a track list show and do: the drawn columns, the page's sort, the
// next sort of a clicked heading (ascending, descending, then the list's own order; the title
// heading without an artist column also walks through the artist), and the columns menu.
class TrackHeaderModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the pages' view-models")
    Q_PROPERTY(QStringList columns READ columns NOTIFY changed)
    // The sorted column's name, "" for the list's own order.
    Q_PROPERTY(QString column READ column NOTIFY changed)
    Q_PROPERTY(bool ascending READ ascending NOTIFY changed)

public:
    TrackHeaderModel(AppSettings* settings, CombinedBackend* library, QObject* parent = nullptr);

    void setSort(const TrackSort& sort);
    const TrackSort& sort() const { return sort_; }
    QList<TrackColumn> columnList() const;
    QStringList columns() const;
    QString column() const;
    bool ascending() const { return sort_.ascending; }

    // The sort after a click on the column's heading, as {column, ascending}.
    Q_INVOKABLE QVariantMap next(const QString& column) const;
    TrackSort nextOf(TrackColumn column) const;
    Q_INVOKABLE QJSValue columnsMenu(const QString& column) const;

    static QVariantMap toMap(const TrackSort& sort);
    static TrackSort fromMap(const QVariantMap& map);

Q_SIGNALS:
    void changed();

private:
    QPointer<AppSettings> settings_;
    QPointer<CombinedBackend> library_;
    TrackSort sort_;
};

} // namespace app
