#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>

namespace app {

// A list model whose rows are a list of items told apart by a key. Handing it the next list
// takes out the rows whose key went, moves and inserts the others and tells of changed items
// row by row, so that the delegates of rows that stay keep their state (hover, animations) and
// a list of hundreds of rows is never made again for one play more. `Item` must be comparable.
template <typename Item>
class KeyedListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size()) return {};
        return valueOf(rows_.at(index.row()), index.row(), role);
    }

    const QList<Item>& rows() const { return rows_; }

protected:
    virtual QString keyOf(const Item& item) const = 0;
    virtual QVariant valueOf(const Item& item, int row, int role) const = 0;

    void show(QList<Item> next) {
        QSet<QString> nextKeys;
        nextKeys.reserve(next.size());
        for (const Item& item : next) nextKeys.insert(keyOf(item));
        // Rows whose key went, in runs from the end.
        for (qsizetype end = rows_.size(); end > 0;) {
            if (nextKeys.contains(keyOf(rows_.at(end - 1)))) {
                --end;
                continue;
            }
            qsizetype start = end - 1;
            while (start > 0 && !nextKeys.contains(keyOf(rows_.at(start - 1)))) --start;
            beginRemoveRows({}, int(start), int(end - 1));
            rows_.remove(start, end - start);
            endRemoveRows();
            end = start;
        }
        QSet<QString> kept;
        kept.reserve(rows_.size());
        for (const Item& item : rows_) kept.insert(keyOf(item));
        for (qsizetype at = 0; at < next.size(); ++at) {
            const QString key = keyOf(next.at(at));
            if (at < rows_.size() && keyOf(rows_.at(at)) == key) {
                if (!(rows_.at(at) == next.at(at))) {
                    rows_[at] = next.at(at);
                    Q_EMIT dataChanged(index(int(at)), index(int(at)));
                }
                continue;
            }
            if (kept.contains(key)) {
                qsizetype from = at + 1;
                while (from < rows_.size() && keyOf(rows_.at(from)) != key) ++from;
                if (from < rows_.size()) {
                    beginMoveRows({}, int(from), int(from), {}, int(at));
                    rows_.move(from, at);
                    endMoveRows();
                    if (!(rows_.at(at) == next.at(at))) {
                        rows_[at] = next.at(at);
                        Q_EMIT dataChanged(index(int(at)), index(int(at)));
                    }
                    continue;
                }
            }
            beginInsertRows({}, int(at), int(at));
            rows_.insert(at, next.at(at));
            endInsertRows();
        }
        // Repeated keys in the next list can leave rows beyond it.
        if (rows_.size() > next.size()) {
            beginRemoveRows({}, int(next.size()), int(rows_.size() - 1));
            rows_.resize(next.size());
            endRemoveRows();
        }
    }

private:
    QList<Item> rows_;
};

} // namespace app
