#pragma once

#include "ks_core/base/clock.h"
#include "ks_core/models/album.h"
#include "ks_core/models/playlist_item.h"
#include "ks_core/models/time_values.h"
#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <random>

namespace app {

// Decides which operators a field offers and the unit words of its sentence.
enum class SmartKind { text, number, stars, minutes, date };

enum class SmartField {
    artist,
    composer,
    conductor,
    lyricist,
    album,
    title,
    genre,
    mood,
    grouping,
    releaseType,
    recordLabel,
    comment,
    year,
    originalYear,
    bpm,
    rating,
    plays,
    lastPlayed,
    added,
    length,
    format,
};

enum class SmartOp { equals, notEquals, contains, lacks, atLeast, atMost, inLast, notInLast, never };

enum class SmartSort { random, mostPlayed, recentlyPlayed, leastRecentlyPlayed, recentlyAdded, topRated, artist, newest, oldest };

// The one place that names the values, as stored in JSON, and labels them for the editor.
QString toString(SmartField field);
QString toString(SmartOp op);
QString toString(SmartSort sort);
std::optional<SmartField> smartFieldFromString(const QString& name);
std::optional<SmartOp> smartOpFromString(const QString& name);
std::optional<SmartSort> smartSortFromString(const QString& name);
QString labelOf(SmartField field);
QString labelOf(SmartOp op);
QString labelOf(SmartSort sort);
SmartKind kindOf(SmartField field);
// The operators the field offers, in the editor's order.
QList<SmartOp> opsOf(SmartField field);
QList<SmartField> allSmartFields();
QList<SmartSort> allSmartSorts();

// What a rule tests a track against besides the track itself.
struct SmartContext {
    QStringList genres; // the track's genres merged with its album's
    ks::TimePoint now{};
    const ks::Album* album = nullptr;
};

struct SmartRule {
    SmartField field = SmartField::artist;
    SmartOp op = SmartOp::contains;
    QString value; // as typed; numbers and days as decimal text

    friend bool operator==(const SmartRule&, const SmartRule&) = default;

    // A rule with nothing typed (other than "never") takes no part in matching.
    bool isBlank() const { return op != SmartOp::never && value.trimmed().isEmpty(); }
    bool matches(const ks::Track& track, const SmartContext& context) const;
    // Its part of the sentence: "Rating is at least 4 stars", "Last played never".
    QString describe() const;

    nlohmann::ordered_json toJson() const; // [field, op, value]
    static std::optional<SmartRule> fromJson(const nlohmann::ordered_json& value);
};

// The item ids to remove (last first) and the track ids to append that bring a playlist's
// entries in line with the picked tracks.
struct SmartChange {
    QStringList remove;
    QStringList add;
    friend bool operator==(const SmartChange&, const SmartChange&) = default;
};

// The rules of a smart playlist: which tracks, in which order, how many.
struct SmartRules {
    static inline const QString marker = QStringLiteral("kestrand-smart:");

    QList<SmartRule> rules;
    bool any = false; // a track needs to meet one rule instead of all
    SmartSort sort = SmartSort::random;
    std::optional<int> limit; // at least 1

    friend bool operator==(const SmartRules&, const SmartRules&) = default;

    nlohmann::ordered_json toJson() const;
    // Nothing unless the value is an object whose "rules" is a list.
    static std::optional<SmartRules> fromJson(const nlohmann::ordered_json& value);
    // The rules after the last marker of a description, or nothing.
    static std::optional<SmartRules> inSummary(const std::optional<QString>& description);
    // The description without its marker lines; nothing when nothing is left.
    static std::optional<QString> withoutRules(const std::optional<QString>& description);

    // "Genre contains jazz. 50 tracks, by highest rated."
    QString describe() const;
    // The description that carries the rules: the sentence, then the marker line.
    QString summary() const;
    QString suggestedName() const;
    // The rules that count: blank ones dropped, values trimmed; `any` only with two or more.
    SmartRules effective() const;

    bool matches(const ks::Track& track, const SmartContext& context) const;
    // Orders by the sort (random keeps the order); ties keep their input order.
    QList<ks::Track> order(const QList<ks::Track>& tracks) const;
    QCoro::Task<QList<ks::Track>> orderInSlices(QList<ks::Track> tracks, const ks::Clock& clock = ks::Clock::system()) const;

    using AlbumOf = std::function<const ks::Album*(const ks::Track&)>;
    using GenresOf = std::function<QStringList(const ks::Track&)>;
    // The matching tracks, each once, ordered and limited; a random sort shuffles them all.
    QList<ks::Track> pick(const QList<ks::Track>& tracks, const AlbumOf& albumOf, const GenresOf& genresOf,
                          std::mt19937& random, ks::TimePoint now) const;
    // The same in time slices; a random sort keeps the tracks of `current` that still match, in
    // their order, and appends the other matches shuffled.
    // `keep`, when given, first chooses the candidates among the tracks.
    using Keep = std::function<bool(const ks::Track&)>;
    QCoro::Task<QList<ks::Track>> pickInSlices(QList<ks::Track> tracks, AlbumOf albumOf, QList<ks::Track> current,
                                               GenresOf genresOf, std::mt19937& random, ks::TimePoint now,
                                               const ks::Clock& clock = ks::Clock::system(), Keep keep = {}) const;

    // Entries whose track is not picked, and repeats, go; picked tracks not held are added.
    static SmartChange planChange(const QList<ks::PlaylistItem>& items, const QList<ks::Track>& picked);
};

} // namespace app
