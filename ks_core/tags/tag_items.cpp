/*
 * Gathers user-defined tag values under normalized keys and derives from them the items that the
 * formats share. A format reader first adds its raw keys and values, then queries them and passes
 * them on for gains, peaks, series and release type.
 */
#include "ks_core/tags/tag_items.h"

#include "ks_core/tags/tag_values.h"

namespace ks::tag_items {

QStringList textsOf(const TagLib::StringList& texts) {
    QStringList result;
    result.reserve(qsizetype(texts.size()));
    for (const auto& text : texts) result.append(fromTagLib(text));
    return result;
}

void KeyedValues::add(const QString& key, const QStringList& values) {
    const QStringList cleaned = tag_values::cleanAll(values);
    // A key whose values all vanish in cleaning is not stored, so has() means that there is at
    // least one value.
    if (cleaned.isEmpty()) return;
    values_[key.trimmed().toUpper()].append(cleaned);
}

// Lookups do not normalize the key: callers must pass it trimmed and in upper case.
QStringList KeyedValues::all(const QString& key) const { return values_.value(key); }

std::optional<QString> KeyedValues::first(const QString& key) const {
    const auto found = values_.constFind(key);
    if (found == values_.constEnd() || found->isEmpty()) return std::nullopt;
    return found->first();
}

std::optional<QString> KeyedValues::firstOf(std::initializer_list<const char*> keys) const {
    for (const char* key : keys) {
        if (auto value = first(QString::fromLatin1(key))) return value;
    }
    return std::nullopt;
}

bool KeyedValues::has(const QString& key) const { return values_.contains(key); }

QStringList listedNames(const QStringList& primary, const QStringList& secondary, const std::optional<QString>& line) {
    if (primary.size() >= 2) return primary;
    if (secondary.size() < 2 || !line) return {};
    // For the line "Ann & Bob" the list Ann, Bob is accepted, but Ann, Cid gives no names, as it
    // does not belong to that line.
    for (const auto& name : secondary) {
        if (!line->contains(name, Qt::CaseInsensitive)) return {};
    }
    return secondary;
}

QStringList itemNames(const QStringList& values, const QStringList& listed) {
    // The empty primary list makes the listed names go first; the item's own values are the
    // fallback.
    QStringList names = listedNames({}, listed, values.join(QStringLiteral(", ")));
    if (names.isEmpty() && values.size() >= 2) names = values;
    return names;
}

void readKeyedItems(const KeyedValues& keyed, std::initializer_list<const char*> releaseTypeKeys, AudioMetadata& into) {
    auto gain = [&](const char* key, const char* r128Key) -> std::optional<double> {
        if (auto text = keyed.first(QString::fromLatin1(key))) {
            // A gain text that cannot be read falls through to the R128 key, just like a missing
            // one.
            if (auto value = tag_values::gainOf(*text)) return value;
        }
        if (auto text = keyed.first(QString::fromLatin1(r128Key))) return tag_values::r128GainOf(*text);
        return std::nullopt;
    };
    auto peak = [&](const char* key) -> std::optional<double> {
        if (auto text = keyed.first(QString::fromLatin1(key))) return tag_values::peakOf(*text);
        return std::nullopt;
    };
    into.trackGain = gain("REPLAYGAIN_TRACK_GAIN", "R128_TRACK_GAIN");
    into.albumGain = gain("REPLAYGAIN_ALBUM_GAIN", "R128_ALBUM_GAIN");
    into.trackPeak = peak("REPLAYGAIN_TRACK_PEAK");
    into.albumPeak = peak("REPLAYGAIN_ALBUM_PEAK");

    into.series = keyed.first(QStringLiteral("SERIES"));
    if (auto part = keyed.firstOf({"SERIES-PART", "SERIES_PART", "SERIESPART"}))
        into.seriesPart = tag_values::leadingNumber(*part);
    into.releaseType = keyed.firstOf(releaseTypeKeys);
}

} // namespace ks::tag_items
