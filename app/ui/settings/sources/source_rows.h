#pragma once

#include "app/ui/fx/rows/keyed_list_model.h"

#include <QVariantMap>

namespace app {

// The rows of a sources panel as a list model keyed by one member of each row ("id" of a folder,
// "tag" of a server): a row that stays keeps its delegate, so that an open rename lives through
// scan progress and the other changes. Each row is the role "row".
class SourceRows : public KeyedListModel<QVariantMap> {
    Q_OBJECT

public:
    explicit SourceRows(QString keyName, QObject* parent = nullptr)
        : KeyedListModel<QVariantMap>(parent), keyName_(std::move(keyName)) {}

    void showRows(const QList<QVariantMap>& rows) { show(rows); }
    QHash<int, QByteArray> roleNames() const override { return {{Qt::UserRole, "row"}}; }

protected:
    QString keyOf(const QVariantMap& row) const override { return row.value(keyName_).toString(); }
    QVariant valueOf(const QVariantMap& row, int, int role) const override {
        return role == Qt::UserRole ? QVariant(row) : QVariant();
    }

private:
    QString keyName_;
};

} // namespace app
