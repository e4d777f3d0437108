#pragma once

#include <QHashFunctions>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace ks {

enum class CreditRole { composer, conductor, performer, lyricist, arranger, producer, engineer, mixer, remixer, other };

// The role's name in lower case, its JSON and text form ("composer").
QString toString(CreditRole role);
// The role whose name equals the text trimmed and lower-cased; nothing for nothing or an unknown name.
std::optional<CreditRole> creditRoleNamed(const std::optional<QString>& text);

// A person in a role on a track.
struct Credit {
    CreditRole role = CreditRole::other;
    QString name;
    std::optional<QString> id;         // the person's artist id in the source
    std::optional<QString> instrument; // for performers

    friend bool operator==(const Credit&, const Credit&) = default;

    // For logs: "Credit(performer: Ann on violin)".
    QString toString() const;

    // {"role", "name"} plus "id" and "instrument" only when present.
    nlohmann::ordered_json toJson() const;
    // "name" must be a text, "id" and "instrument" texts or absent; a missing, unknown or
    // non-text role reads as other.
    static Credit fromJson(const nlohmann::json& map);
    static Credit fromJson(const nlohmann::ordered_json& map);
};

inline size_t qHash(const Credit& credit, size_t seed = 0) {
    return qHashMulti(seed, static_cast<int>(credit.role), credit.name, credit.id.has_value(),
                      credit.id.value_or(QString()), credit.instrument.has_value(),
                      credit.instrument.value_or(QString()));
}

} // namespace ks
