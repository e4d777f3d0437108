#pragma once

// A hash map for ids gathered on the UI thread while a library is read. A QHash that passes its
// capacity moves everything it holds to a table twice as large in one go, some 10 ms at 65,000
// ids. This one starts the larger table empty beside the full one and moves the entries over a
// few at each later insert, so that every call costs about the same at any size.

#include <QHash>
#include <QtGlobal>

#include <algorithm>
#include <utility>

namespace ks {

template <typename Key, typename Value>
class GrowingHash {
public:
    // Entries moved to the larger table at each insert. Any number from 1 on empties the smaller
    // table before the larger one is full: it is made with room for twice the entries moved.
    static constexpr int movedPerInsert = 4;

    GrowingHash() = default;
    GrowingHash(const GrowingHash&) = delete;
    GrowingHash& operator=(const GrowingHash&) = delete;
    GrowingHash(GrowingHash&& other) noexcept { *this = std::move(other); }
    GrowingHash& operator=(GrowingHash&& other) noexcept {
        if (this == &other) return *this;
        // An iterator into a moved table stays valid: the table's data moves with the QHash.
        fresh_ = std::move(other.fresh_);
        moving_ = std::move(other.moving_);
        next_ = moving_.isEmpty() ? typename QHash<Key, Value>::iterator() : other.next_;
        other.fresh_ = {};
        other.moving_ = {};
        other.next_ = {};
        return *this;
    }

    qsizetype size() const { return fresh_.size() + moving_.size(); }
    bool isEmpty() const { return size() == 0; }
    bool contains(const Key& key) const { return fresh_.contains(key) || moving_.contains(key); }

    // The value of the key, or null; valid until the next insert.
    const Value* find(const Key& key) const {
        if (const auto at = fresh_.constFind(key); at != fresh_.constEnd()) return &at.value();
        if (const auto at = moving_.constFind(key); at != moving_.constEnd()) return &at.value();
        return nullptr;
    }

    Value value(const Key& key, const Value& fallback = Value()) const {
        const Value* found = find(key);
        return found ? *found : fallback;
    }

    // Sets the key's value, replacing the one it had.
    void insert(const Key& key, const Value& value) {
        // A key lives in one of the two tables; one still waiting to move is changed where it is.
        if (!moving_.isEmpty()) {
            if (const auto at = moving_.find(key); at != moving_.end()) {
                at.value() = value;
                moveSome();
                return;
            }
        }
        if (fresh_.size() >= fresh_.capacity() && !fresh_.contains(key)) startLargerTable();
        fresh_.insert(key, value);
        moveSome();
    }

    void clear() { *this = GrowingHash(); }

private:
    void startLargerTable() {
        while (!moving_.isEmpty()) moveSome();
        moving_ = std::move(fresh_);
        fresh_ = QHash<Key, Value>();
        fresh_.reserve(std::max<qsizetype>(64, 2 * moving_.size()));
        if (!moving_.isEmpty()) next_ = moving_.begin();
    }

    void moveSome() {
        for (int i = 0; i < movedPerInsert && !moving_.isEmpty(); ++i) {
            fresh_.insert(next_.key(), next_.value());
            next_ = moving_.erase(next_);
        }
        if (moving_.isEmpty()) {
            moving_ = QHash<Key, Value>(); // lets go of its empty table
            next_ = {};
        }
    }

    QHash<Key, Value> fresh_;
    QHash<Key, Value> moving_;
    typename QHash<Key, Value>::iterator next_; // the next entry of moving_ to move
};

} // namespace ks
