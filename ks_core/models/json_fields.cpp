/*
 * Builds the errors of the JSON readers and writes text lists as arrays. The fail functions always
 * throw, so a reader can use a value right after its check.
 */
#include "ks_core/models/json_fields.h"

namespace ks::jsonfields {

void failKey(const char* record, const char* key, const char* expected) {
    // One arg call fills all the places, so a "%2" inside an inserted text is not replaced in
    // turn.
    throw JsonFormatError(QStringLiteral("The %1 could not be read: \"%2\" is not %3.")
                              .arg(QLatin1String(record), QLatin1String(key), QLatin1String(expected)));
}

void failMissing(const char* record, const char* key) {
    throw JsonFormatError(QStringLiteral("The %1 could not be read: \"%2\" is missing.")
                              .arg(QLatin1String(record), QLatin1String(key)));
}

void failNotObject(const char* record) {
    throw JsonFormatError(
        QStringLiteral("The %1 could not be read: it is not a JSON object.").arg(QLatin1String(record)));
}

nlohmann::ordered_json textArray(const QStringList& texts) {
    // Starting from an array makes an empty list [] and not null.
    auto array = nlohmann::ordered_json::array();
    for (const QString& text : texts) array.push_back(utf8(text));
    return array;
}

} // namespace ks::jsonfields
