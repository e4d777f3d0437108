/*
 * Pairs a list, which holds the order, with a hash set, which answers membership; each change
 * updates both.
 */
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace app {

// A set of texts that keeps the order in which they were added.
class TextSet {
public:
    TextSet() = default;
    explicit TextSet(const QStringList& items) {
        for (const QString& item : items) insert(item);
    }

    bool contains(const QString& item) const { return index_.contains(item); }
    qsizetype size() const { return items_.size(); }
    bool isEmpty() const { return items_.isEmpty(); }
    const QStringList& items() const { return items_; }

    // Whether the set changed.
    bool insert(const QString& item) {
        // A duplicate keeps the place of its first insertion.
        if (index_.contains(item)) return false;
        index_.insert(item);
        items_.append(item);
        return true;
    }
    bool remove(const QString& item) {
        if (!index_.remove(item)) return false;
        // The list is searched only once the hash set has confirmed the item.
        items_.removeOne(item);
        return true;
    }

    // Order is ignored: "a", "b" equals "b", "a".
    friend bool operator==(const TextSet& a, const TextSet& b) { return a.index_ == b.index_; }

private:
    QStringList items_;
    QSet<QString> index_;
};

} // namespace app
