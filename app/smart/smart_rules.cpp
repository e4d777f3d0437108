/*
 * Defines what a smart playlist rule can say, how it is stored and worded, and which tracks it
 * selects. summary() writes the rules as JSON behind a marker in the playlist's description,
 * inSummary() reads them back and withoutRules() strips that line. pick() and pickInSlices() both
 * drop repeated ids, match, order and then cut to the limit, the second in slices that give way to
 * the event loop. planChange() turns such a pick into the removals and additions a playlist needs.
 */
#include "app/smart/smart_rules.h"

#include "ks_core/base/bounded_json.h"
#include "ks_core/base/count_text.h"
#include "ks_core/models/enum_names.h"
#include "ks_core/slices.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace app {
namespace {

using nlohmann::ordered_json;

// The name is the stored word and the label the shown one. A label can change freely, but a
// changed name makes fromJson() drop the rules already stored under the old one.
struct FieldInfo {
    SmartField field;
    const char* name;
    const char* label;
    SmartKind kind;
};

// infoOf() indexes this table by the enum's numeric value, so the rows must stand in the order in
// which SmartField declares its values. allSmartFields() hands out the same order.
constexpr std::array<FieldInfo, 21> fields{{
    {SmartField::artist, "artist", "Artist", SmartKind::text},
    {SmartField::composer, "composer", "Composer", SmartKind::text},
    {SmartField::conductor, "conductor", "Conductor", SmartKind::text},
    {SmartField::lyricist, "lyricist", "Lyricist", SmartKind::text},
    {SmartField::album, "album", "Album", SmartKind::text},
    {SmartField::title, "title", "Title", SmartKind::text},
    {SmartField::genre, "genre", "Genre", SmartKind::text},
    {SmartField::mood, "mood", "Mood", SmartKind::text},
    {SmartField::grouping, "grouping", "Grouping", SmartKind::text},
    {SmartField::releaseType, "releaseType", "Release type", SmartKind::text},
    {SmartField::recordLabel, "recordLabel", "Label", SmartKind::text},
    {SmartField::comment, "comment", "Comment", SmartKind::text},
    {SmartField::year, "year", "Year", SmartKind::number},
    {SmartField::originalYear, "originalYear", "Original year", SmartKind::number},
    {SmartField::bpm, "bpm", "BPM", SmartKind::number},
    {SmartField::rating, "rating", "Rating", SmartKind::stars},
    {SmartField::plays, "plays", "Plays", SmartKind::number},
    {SmartField::lastPlayed, "lastPlayed", "Last played", SmartKind::date},
    {SmartField::added, "added", "Added", SmartKind::date},
    {SmartField::length, "length", "Length", SmartKind::minutes},
    {SmartField::format, "format", "Format", SmartKind::text},
}};

// The stored words: a rule whose test is not found here is dropped when read.
constexpr ks::EnumNameTable<SmartOp, 9> opNames{{
    {SmartOp::equals, "equals"},
    {SmartOp::notEquals, "notEquals"},
    {SmartOp::contains, "contains"},
    {SmartOp::lacks, "lacks"},
    {SmartOp::atLeast, "atLeast"},
    {SmartOp::atMost, "atMost"},
    {SmartOp::inLast, "inLast"},
    {SmartOp::notInLast, "notInLast"},
    {SmartOp::never, "never"},
}};

// The wording that SmartRule::describe() sets between the field's label and the value.
constexpr ks::EnumNameTable<SmartOp, 9> opLabels{{
    {SmartOp::equals, "is"},
    {SmartOp::notEquals, "is not"},
    {SmartOp::contains, "contains"},
    {SmartOp::lacks, "does not contain"},
    {SmartOp::atLeast, "is at least"},
    {SmartOp::atMost, "is at most"},
    {SmartOp::inLast, "in the last"},
    {SmartOp::notInLast, "not in the last"},
    {SmartOp::never, "never"},
}};

// The stored words of the orders; the sequence of the rows is also what allSmartSorts() returns.
constexpr ks::EnumNameTable<SmartSort, 9> sortNames{{
    {SmartSort::random, "random"},
    {SmartSort::mostPlayed, "mostPlayed"},
    {SmartSort::recentlyPlayed, "recentlyPlayed"},
    {SmartSort::leastRecentlyPlayed, "leastRecentlyPlayed"},
    {SmartSort::recentlyAdded, "recentlyAdded"},
    {SmartSort::topRated, "topRated"},
    {SmartSort::artist, "artist"},
    {SmartSort::newest, "newest"},
    {SmartSort::oldest, "oldest"},
}};

constexpr ks::EnumNameTable<SmartSort, 9> sortLabels{{
    {SmartSort::random, "Random"},
    {SmartSort::mostPlayed, "Most played"},
    {SmartSort::recentlyPlayed, "Most recently played"},
    {SmartSort::leastRecentlyPlayed, "Least recently played"},
    {SmartSort::recentlyAdded, "Most recently added"},
    {SmartSort::topRated, "Highest rated"},
    {SmartSort::artist, "Artist"},
    {SmartSort::newest, "Newest first"},
    {SmartSort::oldest, "Oldest first"},
}};

const FieldInfo& infoOf(SmartField field) {
    return fields[static_cast<size_t>(field)];
}

QString text(const ordered_json& value) {
    return QString::fromStdString(value.get<std::string>());
}

void addCredits(QStringList& into, const ks::Track& track, ks::CreditRole role) {
    for (const ks::Credit& credit : track.contributorsAs(role)) into.append(credit.name);
}

// The texts a text rule looks at.
QStringList candidatesOf(SmartField field, const ks::Track& track, const SmartContext& context) {
    // A list left empty makes "is" and "contains" fail and "is not" and "does not contain" hold.
    QStringList values;
    switch (field) {
    case SmartField::artist:
        // Both names count, so "is not X" holds only when neither the track's artist nor the
        // album's is X.
        values = {track.artistName, track.albumArtist.value_or(track.artistName)};
        break;
    case SmartField::composer:
        addCredits(values, track, ks::CreditRole::composer);
        // The track's composer line is a further candidate beside the single credits, so a rule
        // can match either form.
        if (const auto line = track.composer()) values.append(*line);
        break;
    case SmartField::conductor: addCredits(values, track, ks::CreditRole::conductor); break;
    case SmartField::lyricist: addCredits(values, track, ks::CreditRole::lyricist); break;
    case SmartField::album: values = {track.albumTitle}; break;
    case SmartField::title: values = {track.title}; break;
    // Already merged with the album's genres by the caller.
    case SmartField::genre: values = context.genres; break;
    case SmartField::mood: values = track.moods; break;
    case SmartField::grouping:
        if (track.grouping) values = {*track.grouping};
        break;
    case SmartField::releaseType:
        // Release type and label belong to the album, so a track whose album is unknown has no
        // candidate here.
        if (context.album && context.album->releaseType) values = {*context.album->releaseType};
        break;
    case SmartField::recordLabel:
        if (context.album && context.album->label) values = {*context.album->label};
        break;
    case SmartField::comment:
        if (track.comment) values = {*track.comment};
        break;
    case SmartField::format: values = {track.codec.value_or(QString())}; break;
    default: break;
    }
    return values;
}

// The number a number, stars or minutes rule looks at, or nothing when the track lacks it.
std::optional<double> numberOf(SmartField field, const ks::Track& track, const SmartContext& context) {
    switch (field) {
    case SmartField::year:
        if (track.year) return double(*track.year);
        return std::nullopt;
    case SmartField::originalYear:
        // The track's own original year wins; the album's is the fallback.
        if (track.originalYear) return double(*track.originalYear);
        if (context.album && context.album->originalYear) return double(*context.album->originalYear);
        return std::nullopt;
    case SmartField::bpm:
        if (track.bpm) return double(*track.bpm);
        return std::nullopt;
    // Ratings are held at twice the number of stars: 7.0 reads as 3.5 stars. An unrated track
    // counts as 0, so "at most 2" takes it in as well.
    case SmartField::rating: return track.rating.value_or(0.0) / 2.0;
    // No play count means 0 plays, whereas a missing year or BPM above gives nothing and fails the
    // rule.
    case SmartField::plays: return double(track.playCount.value_or(0));
    case SmartField::length:
        // Cut to whole seconds first: 3 minutes 45.9 seconds become 225 seconds, which is 3.75
        // minutes.
        return double(std::chrono::duration_cast<std::chrono::seconds>(track.duration).count()) / 60.0;
    default: return std::nullopt;
    }
}

std::optional<double> parsed(const QString& value) {
    bool ok = false;
    // Takes a point as the decimal sign whatever the user's locale: "3.5" is a number, "3,5" is
    // not.
    const double number = value.toDouble(&ok);
    if (!ok) return std::nullopt;
    return number;
}

QString unitOf(SmartKind kind, const QString& value) {
    // Compares the text, not the number, so "1.0" takes the plural.
    const bool one = value == QStringLiteral("1");
    switch (kind) {
    case SmartKind::stars: return one ? QStringLiteral(" star") : QStringLiteral(" stars");
    case SmartKind::minutes: return one ? QStringLiteral(" minute") : QStringLiteral(" minutes");
    case SmartKind::date: return one ? QStringLiteral(" day") : QStringLiteral(" days");
    default: return {};
    }
}

// A missing time becomes 0 and so sorts as older than any time after the epoch: tracks never
// played lead "least recently played" and end "most recently played".
qint64 epochUs(const std::optional<ks::TimePoint>& time) {
    return time ? time->time_since_epoch().count() : 0;
}

// The album artist comes first, so the tracks of a compilation stay together instead of scattering
// by performer.
QString artistKey(const ks::Track& track) {
    return track.albumArtist.value_or(track.artistName).toLower();
}

qint64 placeOf(const ks::Track& track) {
    // Disc 2, track 5 gives 2005. A missing disc counts as the first, and the order holds while
    // track numbers stay below 1000.
    return track.discNumber.value_or(1) * 1000 + track.index.value_or(0);
}

template <typename T>
int against(T a, T b) {
    // Gives -1, 0 or 1 for an ascending order; compareBy() swaps the arguments where the largest
    // should come first.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Negative when a comes first.
int compareBy(SmartSort sort, const ks::Track& a, const ks::Track& b) {
    switch (sort) {
    // Everything is equal here, since pick() and pickInSlices() do the shuffling themselves.
    case SmartSort::random: return 0;
    case SmartSort::mostPlayed: return against(b.playCount.value_or(0), a.playCount.value_or(0));
    case SmartSort::recentlyPlayed: return against(epochUs(b.lastPlayed), epochUs(a.lastPlayed));
    case SmartSort::leastRecentlyPlayed: return against(epochUs(a.lastPlayed), epochUs(b.lastPlayed));
    case SmartSort::recentlyAdded: return against(epochUs(b.added), epochUs(a.added));
    case SmartSort::topRated: return against(b.rating.value_or(0.0), a.rating.value_or(0.0));
    case SmartSort::artist: {
        // A result other than 0 decides at once; the album, and then the place on it, count only
        // among equals.
        if (const int byArtist = artistKey(a).compare(artistKey(b))) return byArtist;
        if (const int byAlbum = a.albumTitle.toLower().compare(b.albumTitle.toLower())) return byAlbum;
        return against(placeOf(a), placeOf(b));
    }
    case SmartSort::newest: return against(b.year.value_or(0), a.year.value_or(0));
    case SmartSort::oldest: return against(a.year.value_or(9999), b.year.value_or(9999));
    }
    return 0;
}

} // namespace

QString toString(SmartField field) {
    return QLatin1String(infoOf(field).name);
}
QString toString(SmartOp op) {
    return ks::nameIn(opNames, op);
}
QString toString(SmartSort sort) {
    return ks::nameIn(sortNames, sort);
}
std::optional<SmartField> smartFieldFromString(const QString& name) {
    for (const FieldInfo& info : fields)
        if (name == QLatin1String(info.name)) return info.field;
    return std::nullopt;
}
std::optional<SmartOp> smartOpFromString(const QString& name) {
    return ks::valueIn(opNames, name);
}
std::optional<SmartSort> smartSortFromString(const QString& name) {
    return ks::valueIn(sortNames, name);
}
QString labelOf(SmartField field) {
    return QLatin1String(infoOf(field).label);
}
QString labelOf(SmartOp op) {
    return ks::nameIn(opLabels, op);
}
QString labelOf(SmartSort sort) {
    return ks::nameIn(sortLabels, sort);
}
SmartKind kindOf(SmartField field) {
    return infoOf(field).kind;
}

// Also the gate for stored rules: fromJson() refuses a test not listed for its field, so taking
// one out here drops the stored rules that use it.
QList<SmartOp> opsOf(SmartField field) {
    switch (kindOf(field)) {
    case SmartKind::text: return {SmartOp::equals, SmartOp::notEquals, SmartOp::contains, SmartOp::lacks};
    case SmartKind::date:
        // Only the last play can be asked for as "never".
        if (field == SmartField::lastPlayed) return {SmartOp::inLast, SmartOp::notInLast, SmartOp::never};
        return {SmartOp::inLast, SmartOp::notInLast};
    default: return {SmartOp::atLeast, SmartOp::atMost, SmartOp::equals};
    }
}

QList<SmartField> allSmartFields() {
    QList<SmartField> all;
    for (const FieldInfo& info : fields) all.append(info.field);
    return all;
}

QList<SmartSort> allSmartSorts() {
    QList<SmartSort> all;
    for (const auto& [sort, name] : sortNames) all.append(sort);
    return all;
}

bool SmartRule::matches(const ks::Track& track, const SmartContext& context) const {
    // A rule that cannot be judged holds for every track: a blank one here, and further down one
    // whose value is not a number. A half-typed value therefore does not empty the playlist.
    if (isBlank()) return true;
    const QString wanted = value.trimmed();
    const SmartKind kind = kindOf(field);
    if (kind == SmartKind::text) {
        const QString lower = wanted.toLower();
        bool equal = false, inside = false;
        // Both results are gathered over all candidates, because the negative tests need to know
        // that none of them matched.
        for (const QString& candidate : candidatesOf(field, track, context)) {
            const QString each = candidate.toLower();
            equal = equal || each == lower;
            inside = inside || each.contains(lower);
        }
        switch (op) {
        case SmartOp::equals: return equal;
        case SmartOp::notEquals: return !equal;
        case SmartOp::contains: return inside;
        case SmartOp::lacks: return !inside;
        default: return true;
        }
    }
    if (kind == SmartKind::date) {
        const std::optional<ks::TimePoint>& time = field == SmartField::lastPlayed ? track.lastPlayed : track.added;
        // Decided before the value is parsed, since this test has none.
        if (op == SmartOp::never) return !time;
        const std::optional<double> days = parsed(wanted);
        if (!days) return true;
        // In doubles, so that a day count beyond what minutes can hold, or not finite, still answers.
        const double windowMinutes = std::round(*days * 24 * 60);
        // The difference is in microseconds, and 60e6 of them make a minute. For "7" days the
        // window is 10080 minutes, so a play 6.5 days ago, at 9360, lies within. A time after now
        // gives a negative figure and lies within too.
        const double elapsedMinutes = time ? double((context.now - *time).count()) / 60e6 : 0;
        const bool within = time && elapsedMinutes <= windowMinutes;
        // A track without a time is never within, so "not in the last 30 days" also takes the
        // tracks never played.
        return op == SmartOp::inLast ? within : !within;
    }
    const std::optional<double> wantedNumber = parsed(wanted);
    if (!wantedNumber) return true;
    const std::optional<double> held = numberOf(field, track, context);
    // A missing number fails every comparison: a track without a year matches neither "at least"
    // nor "at most".
    if (!held) return false;
    const double t = *held, v = *wantedNumber;
    switch (op) {
    case SmartOp::atLeast: return t >= v;
    case SmartOp::atMost: return t <= v;
    // Lengths are compared by whole minutes, so "4" takes everything from 4:00 to 4:59. Without
    // the rounding only a track of exactly 240 seconds would match.
    case SmartOp::equals: return field == SmartField::length ? std::floor(t) == std::floor(v) : t == v;
    default: return true;
    }
}

QString SmartRule::describe() const {
    const QString label = labelOf(field);
    if (op == SmartOp::never) return label + QStringLiteral(" never");
    const QString shown = value.trimmed();
    // The units come from the field's kind, as in "Rating is at least 4 stars" or "Last played in
    // the last 30 days".
    return label + QStringLiteral(" ") + labelOf(op) + QStringLiteral(" ") + shown + unitOf(kindOf(field), shown);
}

ordered_json SmartRule::toJson() const {
    // Three texts, as in ["rating","atLeast","4"]; the value stays text for number fields too, and
    // matches() parses it.
    return ordered_json::array({toString(field).toStdString(), toString(op).toStdString(), value.toStdString()});
}

std::optional<SmartRule> SmartRule::fromJson(const ordered_json& json) {
    if (!json.is_array() || json.size() < 2 || !json[0].is_string() || !json[1].is_string()) return std::nullopt;
    const std::optional<SmartField> field = smartFieldFromString(text(json[0]));
    const std::optional<SmartOp> op = smartOpFromString(text(json[1]));
    // An unknown name, or a test that does not belong to the field, refuses the rule as a whole,
    // so matches() gets no such pair from stored text.
    if (!field || !op || !opsOf(*field).contains(*op)) return std::nullopt;
    SmartRule rule;
    rule.field = *field;
    rule.op = *op;
    // A missing third element, or one that is not text, leaves the value as it is by default and
    // does not refuse the rule.
    if (json.size() >= 3 && json[2].is_string()) rule.value = text(json[2]);
    return rule;
}

// The keys come in a fixed order, and "any" and "limit" appear only when set, so equal rules give
// equal text. SmartPlaylists::keepRules() relies on that when it compares two dumps.
ordered_json SmartRules::toJson() const {
    ordered_json json = ordered_json::object();
    json["v"] = 1;
    if (any) json["any"] = true;
    ordered_json list = ordered_json::array();
    for (const SmartRule& rule : rules) list.push_back(rule.toJson());
    json["rules"] = std::move(list);
    json["sort"] = toString(sort).toStdString();
    if (limit) json["limit"] = *limit;
    return json;
}

std::optional<SmartRules> SmartRules::fromJson(const ordered_json& json) {
    if (!json.is_object()) return std::nullopt;
    const auto list = json.find("rules");
    // The list of rules is the one part that must be there. Other keys that are missing or of the
    // wrong type leave their defaults.
    if (list == json.end() || !list->is_array()) return std::nullopt;
    SmartRules read;
    // An unreadable rule is skipped on its own and the others stay.
    for (const ordered_json& element : *list)
        if (auto rule = SmartRule::fromJson(element)) read.rules.append(*rule);
    if (const auto any = json.find("any"); any != json.end() && any->is_boolean()) read.any = any->get<bool>();
    if (const auto sort = json.find("sort"); sort != json.end() && sort->is_string())
        read.sort = smartSortFromString(text(*sort)).value_or(SmartSort::random);
    if (const auto limit = json.find("limit"); limit != json.end() && limit->is_number_integer()) {
        const qint64 count = limit->get<qint64>();
        // A count below 1 is ignored, and one too large for an int is cut to the largest int.
        if (count >= 1) read.limit = int(std::min<qint64>(count, std::numeric_limits<int>::max()));
    }
    return read;
}

std::optional<SmartRules> SmartRules::inSummary(const std::optional<QString>& description) {
    if (!description) return std::nullopt;
    // When the marker occurs more than once, the last one counts.
    const qsizetype at = description->lastIndexOf(marker);
    if (at < 0) return std::nullopt;
    QString rest = description->mid(at + marker.size());
    // The JSON ends with its line, so text added below it does no harm. A line break inside a
    // value cannot cut it short, because dump() writes one as an escape.
    if (const qsizetype end = rest.indexOf(QLatin1Char('\n')); end >= 0) rest.truncate(end);
    // The description comes from the server that holds the playlist.
    const ordered_json decoded = ks::BoundedJson::parseOrDiscarded(rest.trimmed().toUtf8());
    if (decoded.is_discarded()) return std::nullopt;
    return fromJson(decoded);
}

// Drops each line that starts with the marker, leading spaces aside, and keeps the rest, including
// the readable sentence summary() puts above it. Nothing left gives no description rather than an
// empty one.
std::optional<QString> SmartRules::withoutRules(const std::optional<QString>& description) {
    if (!description) return std::nullopt;
    QStringList kept;
    for (const QString& line : description->split(QLatin1Char('\n'))) {
        qsizetype start = 0;
        while (start < line.size() && line.at(start).isSpace()) ++start;
        if (!QStringView(line).mid(start).startsWith(marker)) kept.append(line);
    }
    const QString left = kept.join(QLatin1Char('\n')).trimmed();
    if (left.isEmpty()) return std::nullopt;
    return left;
}

QString SmartRules::describe() const {
    QStringList parts;
    for (const SmartRule& rule : rules)
        if (!rule.isBlank()) parts.append(rule.describe());
    // Two rules joined by "any" read "Genre is Jazz or Rating is at least 4 stars. By most
    // played." Without a rule that counts, the text is "Every track. At random." or the like.
    const QString head = parts.isEmpty() ? QStringLiteral("Every track") : parts.join(any ? QStringLiteral(" or ") : QStringLiteral(" and "));
    const QString order = labelOf(sort).toLower();
    QString tail;
    if (!limit) tail = sort == SmartSort::random ? QStringLiteral("At random") : QStringLiteral("By ") + order;
    else
        tail = ks::countText(*limit, QStringLiteral("track"), QStringLiteral("tracks")) + QStringLiteral(", ") +
               (sort == SmartSort::random ? QStringLiteral("at random") : QStringLiteral("by ") + order);
    return head + QStringLiteral(". ") + tail + QStringLiteral(".");
}

QString SmartRules::summary() const {
    // The marker must begin a line of its own, because withoutRules() recognises the line by its
    // start.
    return QStringLiteral("Smart playlist: ") + describe() + QStringLiteral("\n") + marker +
           QString::fromStdString(toJson().dump());
}

QString SmartRules::suggestedName() const {
    QStringList parts;
    for (const SmartRule& rule : rules) {
        if (rule.isBlank()) continue;
        // Only a positive text test can be named by its value alone: "Genre is Jazz" gives "Jazz",
        // but the same short form for "Genre is not Jazz" would say the opposite.
        const bool named = kindOf(rule.field) == SmartKind::text && (rule.op == SmartOp::equals || rule.op == SmartOp::contains);
        parts.append(named ? rule.value.trimmed() : rule.describe());
        // Blank rules were skipped above, so this counts three that say something.
        if (parts.size() == 3) break;
    }
    return parts.isEmpty() ? QStringLiteral("Smart playlist") : parts.join(QStringLiteral(" · "));
}

// Rule sets that differ only in blank rules, in spaces around values, or in "any" over fewer than
// two rules come out alike, since none of these changes what matches.
SmartRules SmartRules::effective() const {
    SmartRules counted = *this;
    counted.rules.clear();
    for (const SmartRule& rule : rules)
        if (!rule.isBlank()) counted.rules.append(SmartRule{rule.field, rule.op, rule.value.trimmed()});
    counted.any = any && counted.rules.size() >= 2;
    return counted;
}

bool SmartRules::matches(const ks::Track& track, const SmartContext& context) const {
    bool anyCounted = false;
    for (const SmartRule& rule : rules) {
        if (rule.isBlank()) continue;
        anyCounted = true;
        const bool hit = rule.matches(track, context);
        // Either mode stops at the first rule that settles it: a hit under "any", a miss
        // otherwise.
        if (any && hit) return true;
        if (!any && !hit) return false;
    }
    // Getting here means no miss under "all", which is a match, or no hit under "any", which is
    // none. With no rule that counts, every track matches in both modes.
    return !anyCounted || !any;
}

QList<ks::Track> SmartRules::order(const QList<ks::Track>& tracks) const {
    QList<ks::Track> ordered = tracks;
    if (sort == SmartSort::random) return ordered;
    // Stable, so tracks that compare equal keep the order they came in.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [this](const ks::Track& a, const ks::Track& b) { return compareBy(sort, a, b) < 0; });
    return ordered;
}

QCoro::Task<QList<ks::Track>> SmartRules::orderInSlices(QList<ks::Track> tracks, const ks::Clock& clock) const {
    if (sort == SmartSort::random) co_return tracks;
    // Copied, so that the comparison does not reach back into this object during the waits.
    const SmartSort by = sort;
    const auto compare = [by](const ks::Track& a, const ks::Track& b) { return compareBy(by, a, b); };
    QCoro::Task<QList<ks::Track>> sorting = ks::sortedByInSlices(std::move(tracks), compare, clock);
    QList<ks::Track> sorted = co_await std::move(sorting);
    co_return sorted;
}

QList<ks::Track> SmartRules::pick(const QList<ks::Track>& tracks, const AlbumOf& albumOf, const GenresOf& genresOf,
                                  std::mt19937& random, ks::TimePoint now) const {
    QList<ks::Track> matched;
    QSet<QString> seen;
    for (const ks::Track& track : tracks) {
        // The first track with an id decides; a later one is not tried even when the first did not
        // match.
        if (seen.contains(track.id)) continue;
        seen.insert(track.id);
        if (matches(track, SmartContext{genresOf(track), now, albumOf(track)})) matched.append(track);
    }
    // Ordering comes before the cut below, so a limit takes the top of the order, or a random
    // sample of all matches instead of the first ones found.
    if (sort == SmartSort::random) std::shuffle(matched.begin(), matched.end(), random);
    else matched = order(matched);
    if (limit && *limit < matched.size()) matched.resize(*limit);
    return matched;
}

QCoro::Task<QList<ks::Track>> SmartRules::pickInSlices(QList<ks::Track> tracks, AlbumOf albumOf, QList<ks::Track> current,
                                                       GenresOf genresOf, std::mt19937& random, ks::TimePoint now,
                                                       const ks::Clock& clock, Keep keep) const {
    const SmartRules rules = *this; // the caller's rules may go while this waits
    const QList<ks::Track>& all = tracks; // read only: a write access would copy a shared list at once
    // The work is done on positions in `tracks`: a growing list of whole tracks would copy them
    // all at once each time it grows.
    ks::Slicer slicer(clock);
    // Sized at once: growing would rehash a large set without giving way.
    QSet<QString> seen;
    seen.reserve(all.size());
    QList<qint32> matched;
    for (qint32 i = 0; i < qint32(all.size()); ++i) {
        const ks::Track& track = all[i];
        if (!seen.contains(track.id)) {
            seen.insert(track.id);
            // The filter runs before the rules and their genre and album lookups; an empty one
            // lets everything through.
            if ((!keep || keep(track)) && rules.matches(track, SmartContext{genresOf(track), now, albumOf(track)}))
                matched.append(i);
        }
        if (slicer.isDue()) co_await slicer.pause();
    }
    if (rules.sort == SmartSort::random) {
        // Leads from a track's id to its position, for the matches only, so a present track that
        // no longer matches is not found below.
        QHash<QString, qint32> at;
        at.reserve(matched.size());
        for (const qint32 i : std::as_const(matched)) {
            at.insert(all[i].id, i);
            if (slicer.isDue()) co_await slicer.pause();
        }
        QList<qint32> kept, others;
        QSet<qint32> keptAt;
        // Present tracks that still match stay in front in their present order, and only the
        // others are shuffled. With c, a, x present and a, b, c, d matching, c and a lead and b
        // and d follow in random order; a limit of 3 then lets in one of the two. New tracks enter
        // only where the limit leaves room.
        for (const ks::Track& track : current) {
            const auto found = at.constFind(track.id);
            // The playlist may hold a track twice; its position is taken once.
            if (found != at.constEnd() && !keptAt.contains(*found)) {
                keptAt.insert(*found);
                kept.append(*found);
            }
        }
        for (const qint32 i : std::as_const(matched))
            if (!keptAt.contains(i)) others.append(i);
        std::shuffle(others.begin(), others.end(), random);
        matched = kept + others;
        for (auto it = at.begin(); it != at.end();) {
            it = at.erase(it);
            if (slicer.isDue()) co_await slicer.pause();
        }
    } else {
        const SmartSort by = rules.sort;
        // Sorts positions by looking up their tracks, so only small integers move while the list
        // is rearranged.
        const auto compare = [&all, by](qint32 a, qint32 b) { return compareBy(by, all[a], all[b]); };
        // Named before it is awaited: GCC 12 destroys a temporary inside a co_await twice.
        QCoro::Task<QList<qint32>> sorting = ks::sortedByInSlices(matched, compare, clock);
        matched = co_await std::move(sorting);
    }
    // Cut while these are still positions, so only the tracks that are returned get copied.
    if (rules.limit && *rules.limit < matched.size()) matched.resize(*rules.limit);
    QList<ks::Track> picked;
    picked.reserve(matched.size());
    for (const qint32 i : std::as_const(matched)) {
        picked.append(all[i]);
        if (slicer.isDue()) co_await slicer.pause();
    }
    // Emptied in slices: letting go of a large set at once would hold the loop.
    for (auto it = seen.begin(); it != seen.end();) {
        it = seen.erase(it);
        if (slicer.isDue()) co_await slicer.pause();
    }
    co_return picked;
}

// Compares by track id and leaves the order of the staying entries alone. With entries i1: a, i2:
// b, i3: a and the pick a, c, entry i1 stays, i3 and i2 are removed, and c is added.
SmartChange SmartRules::planChange(const QList<ks::PlaylistItem>& items, const QList<ks::Track>& picked) {
    QSet<QString> wanted;
    for (const ks::Track& track : picked) wanted.insert(track.id);
    SmartChange change;
    QSet<QString> staying;
    for (const ks::PlaylistItem& item : items) {
        // The first entry of a wanted track stays and repeats go. Removals are listed from the
        // last entry to the first, so carrying one out does not shift the places of those still to
        // come.
        if (wanted.contains(item.track.id) && !staying.contains(item.track.id)) staying.insert(item.track.id);
        else change.remove.prepend(item.itemId);
    }
    QSet<QString> added;
    // The pick's order decides only the order of the additions, and an id that occurs twice in it
    // is added once.
    for (const ks::Track& track : picked)
        if (!staying.contains(track.id) && !added.contains(track.id)) {
            added.insert(track.id);
            change.add.append(track.id);
        }
    return change;
}

} // namespace app
