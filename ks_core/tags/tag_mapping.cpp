/*
 * Turns the raw metadata of one file into the field values of a track row. fileTagsOf drives the
 * work: it cleans each text, applies fallbacks where cleaning leaves nothing, widens numbers and
 * hands artist lines and credits to the functions below it. Order matters there, since the album
 * artist can fall back on the artist text settled before it, and the series part is set only once
 * a series is known. creditsFor decides how a displayed line and its separate names fit together,
 * and albumCreditsFor builds on its result. The functions keep no state between calls that could
 * change a result.
 */
#include "ks_core/tags/tag_mapping.h"

#include "ks_core/base/case_folding.h"
#include "ks_core/tags/tag_values.h"
#include "ks_core/models/artist_ref.h"
#include "ks_core/models/release_types.h"
#include "ks_core/names.h"

#include <QSet>

#include <nlohmann/json.hpp>

#include <cmath>

namespace ks {
namespace {

// A text that clean rejects becomes no value, just like a missing one, so a single check at the
// caller covers both before a fallback is used.
std::optional<QString> cleaned(const std::optional<QString>& text) {
    return text ? tag_values::clean(*text) : std::nullopt;
}

std::optional<qint64> widened(const std::optional<int>& value) {
    if (!value) return std::nullopt;
    return qint64(*value);
}

// Order and repeats are kept: " Rock ", "" and "Rock" give "Rock" twice.
QStringList trimmedNonBlank(const QStringList& values) {
    QStringList kept;
    for (const auto& value : values) {
        const QString trimmed = value.trimmed();
        if (!trimmed.isEmpty()) kept.append(trimmed);
    }
    return kept;
}

// Each chapter becomes an object with its start and title, in that order, as ordered_json keeps
// the order of insertion. No chapters gives no value rather than an empty array.
std::optional<QString> chaptersJson(const std::vector<MetadataChapter>& chapters) {
    if (chapters.empty()) return std::nullopt;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& chapter : chapters)
        list.push_back({{"start", chapter.startMs}, {"title", chapter.title.toStdString()}});
    return QString::fromStdString(list.dump());
}

// A bit rate above 10000 is taken as bits per second, anything else as kilobits per second.
std::optional<qint64> kilobitsOf(const std::optional<int>& bitrate) {
    if (!bitrate) return std::nullopt;
    // 320000 becomes 320 and 1411 stays 1411. The division drops the remainder, so 127999 becomes
    // 127, and exactly 10000 is left as it is.
    return *bitrate > 10000 ? qint64(*bitrate / 1000) : qint64(*bitrate);
}

std::optional<QString> mediaKindName(const std::optional<MediaKind>& kind) {
    if (!kind) return std::nullopt;
    switch (*kind) {
    case MediaKind::Audiobook: return QStringLiteral("audiobook");
    case MediaKind::Podcast: return QStringLiteral("podcast");
    }
    return std::nullopt;
}

} // namespace

// A file without metadata is mapped like one with empty metadata, so the fallbacks still apply and
// the duration becomes 0.
FileTags fileTagsOf(const std::optional<AudioMetadata>& metadata, const std::optional<QString>& fallbackTitle,
                    const std::optional<QString>& fallbackAlbum, const std::optional<QString>& fallbackArtist) {
    static const AudioMetadata nothing;
    const AudioMetadata& read = metadata ? *metadata : nothing;
    FileTags tags;

    std::optional<QString> artistText = cleaned(read.artist);
    if (!artistText) artistText = fallbackArtist;
    // Without an artist line or a fallback for it, both artist fields stay unset, even if separate
    // names were tagged.
    if (artistText) {
        const auto credits = creditsFor(*artistText, read.artists);
        tags.artist = credits.line;
        tags.artists = credits.names;
    }

    tags.compilation = read.compilation.value_or(false);

    std::optional<QString> albumArtistText = cleaned(read.albumArtist);
    // A compilation without an album artist does not take over the track's artist, which would
    // give the tracks of one album different album artists. A tagged album artist wins over this.
    if (!albumArtistText && tags.compilation) {
        tags.albumArtist = QStringLiteral("Various Artists");
    } else {
        // The artist text may itself be the fallback. It is combined with the album artist names,
        // not with the track's separately tagged artists.
        if (!albumArtistText) albumArtistText = artistText;
        if (albumArtistText) {
            const auto credits = albumCreditsFor(*albumArtistText, read.albumArtists);
            tags.albumArtist = credits.line;
            tags.albumArtists = credits.names;
        }
    }

    tags.bitrate = kilobitsOf(read.bitrate);
    tags.chapters = chaptersJson(read.chapters);

    tags.series = cleaned(read.series);
    // A movement name can act as the series. The part number is filled in only when a series was
    // found, and an explicit part goes before the movement number.
    if (!tags.series) tags.series = cleaned(read.movementName);
    if (tags.series) tags.seriesPart = read.seriesPart ? read.seriesPart : read.movementNumber;

    tags.title = cleaned(read.title);
    if (!tags.title) tags.title = fallbackTitle;
    tags.album = cleaned(read.album);
    if (!tags.album) tags.album = fallbackAlbum;

    tags.trackNumber = widened(read.trackNumber);
    tags.discNumber = widened(read.discNumber);
    tags.sampleRate = widened(read.sampleRate);
    tags.bitDepth = widened(read.bitDepth);
    tags.movementCount = widened(read.movementCount);
    tags.originalYear = widened(read.originalYear);
    tags.bpm = widened(read.bpm);
    tags.year = widened(read.year);
    tags.genres = trimmedNonBlank(read.genres);
    // Fractions of a millisecond are dropped: 1234.9 becomes 1234. An unknown duration is stored
    // as 0, not as missing.
    tags.durationMs = read.durationMs ? qint64(std::floor(*read.durationMs)) : 0;

    tags.gain = read.trackGain;
    tags.albumGain = read.albumGain;
    tags.peak = read.trackPeak;
    tags.albumPeak = read.albumPeak;

    tags.mediaKind = mediaKindName(read.mediaKind);
    tags.podcastFeed = read.podcastFeed;
    tags.episodeId = read.episodeId;
    tags.description = read.description;

    tags.credits = creditsOf(metadata);

    tags.work = cleaned(read.work);
    tags.movementName = cleaned(read.movementName);
    tags.grouping = cleaned(read.grouping);
    tags.discSubtitle = cleaned(read.discSubtitle);
    tags.comment = cleaned(read.comment);
    tags.label = cleaned(read.label);

    if (read.movementNumber) tags.movementNumber = tag_values::wholeNumberOf(*read.movementNumber);

    tags.moods = trimmedNonBlank(read.moods);

    const auto releaseType = cleaned(read.releaseType);
    tags.releaseType = releaseTypeOf(releaseType ? QStringList{*releaseType} : QStringList{});
    return tags;
}

// Fewer than two tagged names say nothing about how the line divides, so the line itself is split;
// a split into one part gives an empty list.
ArtistCredits creditsFor(const QString& names, const QStringList& tagged) {
    if (tagged.size() < 2) {
        const QStringList parts = ArtistRef::split(names);
        return {names, parts.size() >= 2 ? parts : QStringList{}};
    }
    // The line is kept as written if it mentions every tagged name, whatever the case: "A feat. B"
    // with A and B stays. If one is missing, as in "A" with A and B, the line is rebuilt as "A,
    // B".
    const QString folded = caseFolded(names);
    const bool allNamed = std::all_of(tagged.cbegin(), tagged.cend(),
                                      [&](const QString& name) { return folded.contains(caseFolded(name)); });
    if (allNamed) return {names, tagged};
    return {tagged.join(QStringLiteral(", ")), tagged};
}

// The first spelling of a repeated name is kept, and the line is left as creditsFor gave it. When
// removing repeats leaves one name, as with "Abc" and "ABC", the list becomes empty, in keeping
// with the rule of ArtistCredits.
ArtistCredits albumCreditsFor(const QString& names, const QStringList& tagged) {
    const ArtistCredits credits = creditsFor(names, tagged);
    QStringList unique;
    QSet<QString> seen;
    for (const auto& name : credits.names) {
        const QString key = caseFolded(name);
        if (seen.contains(key)) continue;
        seen.insert(key);
        unique.append(name);
    }
    return {credits.line, unique.size() >= 2 ? unique : QStringList{}};
}

QList<Credit> creditsOf(const std::optional<AudioMetadata>& metadata) {
    QList<Credit> credits;
    if (!metadata) return credits;
    for (const auto& entry : metadata->credits) {
        // A role that is not recognised is kept as "other" instead of losing the credit.
        const CreditRole role = creditRoleNamed(entry.role).value_or(CreditRole::other);
        const QStringList names =
            role == CreditRole::performer ? QStringList{entry.name.trimmed()} : splitNames({entry.name});
        for (const auto& name : names) {
            if (name.isEmpty()) continue;
            const Credit credit{role, name, std::nullopt, entry.instrument};
            // Compares the whole credit, so one performer with two instruments keeps both entries
            // while an exact repeat is dropped. The order of first appearance is kept.
            if (!credits.contains(credit)) credits.append(credit);
        }
    }
    return credits;
}

} // namespace ks
