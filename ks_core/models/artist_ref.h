#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace ks {

// A performing artist as a name and, when the source knows one, its id.
struct ArtistRef {
    QString name;
    std::optional<QString> id;

    friend bool operator==(const ArtistRef&, const ArtistRef&) = default;

    // {"name"} plus "id" only when there is one.
    nlohmann::ordered_json toJson() const;
    // Fails with a JsonFormatError unless "name" is a text and "id" a text or absent.
    static ArtistRef fromJson(const nlohmann::json& map);
    static ArtistRef fromJson(const nlohmann::ordered_json& map);

    // The names inside one artist line, cut at "feat", "feat.", "ft", "ft." or "featuring" between
    // white space (any case) and at semicolons; pieces trimmed, empty ones dropped, repeats kept.
    static QStringList split(const QString& line);
};

inline size_t qHash(const ArtistRef& ref, size_t seed = 0) {
    return qHashMulti(seed, ref.name, ref.id.has_value(), ref.id.value_or(QString()));
}

} // namespace ks
