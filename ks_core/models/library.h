#pragma once

#include <QHashFunctions>
#include <QString>

#include <nlohmann/json.hpp>

namespace ks {

// A library of a source: a folder set, a server section.
struct Library {
    QString id;   // within its source; tagged by the combined library
    QString name; // as shown

    // Two libraries are the same when their ids are.
    friend bool operator==(const Library& a, const Library& b) { return a.id == b.id; }

    nlohmann::ordered_json toJson() const;
    // Fails with a JsonFormatError unless "id" and "name" are both texts.
    static Library fromJson(const nlohmann::json& map);
    static Library fromJson(const nlohmann::ordered_json& map);
};

inline size_t qHash(const Library& library, size_t seed = 0) { return qHash(library.id, seed); }

} // namespace ks
