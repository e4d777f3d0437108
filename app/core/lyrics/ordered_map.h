#pragma once

#include <QHash>

#include <list>
#include <optional>
#include <utility>

namespace app {

// A map that keeps its entries in the order they were put in, oldest first; putting a key in
// again moves it to the end. Keys need qHash and ==.
template <typename Key, typename Value>
class OrderedMap {
public:
    using Entry = std::pair<Key, Value>;

    OrderedMap() = default;
    OrderedMap(const OrderedMap& other) : entries_(other.entries_) { reindex(); }
    OrderedMap& operator=(const OrderedMap& other) {
        if (this != &other) {
            entries_ = other.entries_;
            reindex();
        }
        return *this;
    }
    OrderedMap(OrderedMap&&) noexcept = default; // list nodes move with their iterators
    OrderedMap& operator=(OrderedMap&&) noexcept = default;

    qsizetype size() const { return qsizetype(entries_.size()); }
    bool isEmpty() const { return entries_.empty(); }
    bool contains(const Key& key) const { return index_.contains(key); }

    const Value* find(const Key& key) const {
        const auto found = index_.constFind(key);
        return found == index_.constEnd() ? nullptr : &(*found)->second;
    }
    Value* find(const Key& key) {
        const auto found = index_.find(key);
        return found == index_.end() ? nullptr : &(*found)->second;
    }

    // Puts the entry at the end, in place of the key's earlier entry.
    void putLast(const Key& key, Value value) {
        remove(key);
        entries_.emplace_back(key, std::move(value));
        index_.insert(key, std::prev(entries_.end()));
    }

    // Sets the value, keeping the key's place when it is there already.
    void set(const Key& key, Value value) {
        if (Value* existing = find(key)) {
            *existing = std::move(value);
            return;
        }
        putLast(key, std::move(value));
    }

    // Moves the key's entry to the end; false when there is none.
    bool touch(const Key& key) {
        const auto found = index_.find(key);
        if (found == index_.end()) return false;
        entries_.splice(entries_.end(), entries_, *found);
        return true;
    }

    bool remove(const Key& key) {
        const auto found = index_.find(key);
        if (found == index_.end()) return false;
        entries_.erase(*found);
        index_.erase(found);
        return true;
    }

    void removeFirst() {
        if (entries_.empty()) return;
        index_.remove(entries_.front().first);
        entries_.pop_front();
    }

    void clear() {
        entries_.clear();
        index_.clear();
    }

    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    void reindex() {
        index_.clear();
        for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) index_.insert(entry->first, entry);
    }

    std::list<Entry> entries_;
    QHash<Key, typename std::list<Entry>::iterator> index_;
};

} // namespace app
