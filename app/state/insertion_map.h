#pragma once

#include <QHash>

#include <stdexcept>
#include <utility>
#include <vector>

namespace app {

// A map that keeps its entries in the order their keys were first added, with lookups by hash.
// Unlike nlohmann's ordered_map it can be assigned, so it serves as a value in the stores.
template <typename Key, typename Value>
class InsertionMap {
public:
    using value_type = std::pair<Key, Value>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() {
        entries_.clear();
        index_.clear();
    }

    bool contains(const Key& key) const { return index_.contains(key); }
    iterator find(const Key& key) {
        const auto it = index_.constFind(key);
        return it == index_.constEnd() ? entries_.end() : entries_.begin() + *it;
    }
    const_iterator find(const Key& key) const {
        const auto it = index_.constFind(key);
        return it == index_.constEnd() ? entries_.end() : entries_.begin() + *it;
    }
    const Value& at(const Key& key) const {
        const auto it = find(key);
        if (it == end()) throw std::out_of_range("no such key in the map");
        return it->second;
    }
    // The value under the key, added at the end with a default value when absent.
    Value& operator[](const Key& key) {
        if (const auto it = index_.constFind(key); it != index_.constEnd()) return entries_[size_t(*it)].second;
        index_.insert(key, qsizetype(entries_.size()));
        entries_.emplace_back(key, Value());
        return entries_.back().second;
    }
    size_t erase(const Key& key) {
        const auto it = index_.constFind(key);
        if (it == index_.constEnd()) return 0;
        entries_.erase(entries_.begin() + *it);
        index_.clear();
        for (size_t i = 0; i < entries_.size(); ++i) index_.insert(entries_[i].first, qsizetype(i));
        return 1;
    }

    // Equal when they hold the same entries in the same order.
    friend bool operator==(const InsertionMap& a, const InsertionMap& b) { return a.entries_ == b.entries_; }

private:
    std::vector<value_type> entries_;
    QHash<Key, qsizetype> index_;
};

} // namespace app
