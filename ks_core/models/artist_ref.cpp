/*
 * Converts artist references to and from JSON and cuts an artist line into single names.
 */
#include "ks_core/models/artist_ref.h"

#include "ks_core/models/json_fields.h"

#include <QRegularExpression>

namespace ks {
namespace {

constexpr const char* artistRefRecord = "artist reference";

template <class J>
ArtistRef readArtistRef(const J& map) {
    jsonfields::requireObject(map, artistRefRecord);
    // Filled by position, so the order must match the members of ArtistRef: name, then id.
    return ArtistRef{jsonfields::requiredText(map, "name", artistRefRecord), jsonfields::optionalText(map, "id", artistRefRecord)};
}

} // namespace

nlohmann::ordered_json ArtistRef::toJson() const {
    nlohmann::ordered_json json = {{"name", jsonfields::utf8(name)}};
    jsonfields::putPresent(json, "id", id);
    return json;
}

ArtistRef ArtistRef::fromJson(const nlohmann::json& map) { return readArtistRef(map); }
ArtistRef ArtistRef::fromJson(const nlohmann::ordered_json& map) { return readArtistRef(map); }

QStringList ArtistRef::split(const QString& line) {
    // The words need white space on both sides, so "Daft" is not cut, while "A feat. B;C" gives A,
    // B and C. Unicode properties let \s match spaces beyond ASCII.
    static const QRegularExpression separator(
        QStringLiteral(R"(\s+(?:feat\.?|ft\.?|featuring)\s+|\s*;\s*)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QStringList names;
    for (const QString& piece : line.split(separator)) {
        QString name = piece.trimmed();
        // Leading, trailing or doubled semicolons produce empty pieces.
        if (!name.isEmpty()) names.append(name);
    }
    return names;
}

} // namespace ks
