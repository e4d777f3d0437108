/*
 * Turns parsed MusicBrainz answers into plain values: one album out of a release-group list, the
 * tracks of one release, and the links of all releases. The public functions walk the JSON through
 * the small readers in the unnamed namespace, which answer a missing or mistyped member with null,
 * none or an empty list. A gap in the answer therefore leads to a default or a skipped entry.
 * Apart from one constant empty array, nothing is kept between calls.
 */
#include "app/artwork/music_brainz_releases.h"

#include <cmath>
#include <limits>

namespace app {

namespace {

// Null means that `value` is no object or lacks the key; a member that is present but JSON null
// still gives a pointer, so callers test the type as well. The pointer leads into `value` and is
// good only as long as `value` is.
const nlohmann::json* releaseMember(const nlohmann::json& value, const char* key) {
    if (!value.is_object()) return nullptr;
    const auto found = value.find(key);
    return found == value.end() ? nullptr : &*found;
}

std::optional<QString> releaseText(const nlohmann::json& value, const char* key) {
    const nlohmann::json* found = releaseMember(value, key);
    if (!found || !found->is_string()) return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// Returns a reference in every case, so callers can loop without a check. The empty array is
// static because the reference has to outlive the call.
const nlohmann::json& releaseList(const nlohmann::json& value, const char* key) {
    static const nlohmann::json none = nlohmann::json::array();
    const nlohmann::json* found = releaseMember(value, key);
    return found && found->is_array() ? *found : none;
}

// A JSON number cut to a whole number; none for anything else or a number out of range.
std::optional<qint64> wholeOf(const nlohmann::json* value) {
    if (!value || !value->is_number()) return std::nullopt;
    // Integers are taken as they are; only fractions pass through the cut and the range test.
    // 215.9 gives 215, while 3e9 is above the int limit and gives none.
    if (value->is_number_integer()) return value->get<qint64>();
    const double number = std::trunc(value->get<double>());
    if (!std::isfinite(number) || std::abs(number) > double(std::numeric_limits<int>::max())) return std::nullopt;
    return qint64(number);
}

// A text that is a whole number in decimal.
std::optional<qint64> wholeOfText(const QString& text) {
    bool ok = false;
    // The whole trimmed text must be a number: " 7 " gives 7, but "A1" and an empty text give
    // none.
    const qint64 number = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

// The range is tested before the cast, so a number too big for an int becomes none and not some
// other number.
std::optional<int> smallWhole(std::optional<qint64> number) {
    if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*number);
}

// The count is read from a number or from a text. A group without a readable count has 0 votes, so
// it can still win on its date when no other group has votes.
qint64 votesOf(const nlohmann::json& group) {
    const nlohmann::json* rating = releaseMember(group, "rating");
    const nlohmann::json* votes = rating ? releaseMember(*rating, "votes-count") : nullptr;
    if (!votes) return 0;
    if (votes->is_string()) return wholeOfText(QString::fromStdString(votes->get<std::string>())).value_or(0);
    return wholeOf(votes).value_or(0);
}

} // namespace

std::optional<ReleaseGroupPick> bestStudioAlbum(const nlohmann::json& answer) {
    std::optional<ReleaseGroupPick> held;
    qint64 heldVotes = 0;
    QString heldDate;
    for (const nlohmann::json& group : releaseList(answer, "release-groups")) {
        const std::optional<QString> id = releaseText(group, "id");
        const std::optional<QString> title = releaseText(group, "title");
        if (!id || !title) continue;
        // A missing type is an empty optional, which differs from "Album", so such a group is
        // skipped. A missing "secondary-types" list reads as empty and passes the next test.
        if (releaseText(group, "primary-type") != QStringLiteral("Album")) continue;
        if (!releaseList(group, "secondary-types").empty()) continue;
        const qint64 votes = votesOf(group);
        const QString date = releaseText(group, "first-release-date").value_or(QString());
        // Dates are compared as text, which works because the year comes first. With 12 votes
        // each, an undated group gives way to one of "1973", and a later one of "1975" changes
        // nothing. The strict comparisons keep the earlier entry on a full tie.
        const bool better = !held || votes > heldVotes ||
                            (votes == heldVotes && !date.isEmpty() && (heldDate.isEmpty() || date < heldDate));
        if (!better) continue;
        held = ReleaseGroupPick{*id, *title};
        heldVotes = votes;
        heldDate = date;
    }
    return held;
}

ReleaseTracks releaseTracksOf(const nlohmann::json& answer) {
    // Both pointers lead into `answer`, so nothing is copied while choosing. `chosen` stays null
    // until a dated release turns up, and the first release with media then fills in.
    const nlohmann::json* chosen = nullptr;
    const nlohmann::json* firstWithMedia = nullptr;
    QString chosenDate;
    for (const nlohmann::json& release : releaseList(answer, "releases")) {
        if (!release.is_object() || releaseList(release, "media").empty()) continue;
        if (!firstWithMedia) firstWithMedia = &release;
        const QString date = releaseText(release, "date").value_or(QString());
        if (date.isEmpty()) continue;
        if (!chosen || date < chosenDate) {
            chosen = &release;
            chosenDate = date;
        }
    }
    if (!chosen) chosen = firstWithMedia;
    ReleaseTracks made;
    if (!chosen) return made;
    made.date = releaseText(*chosen, "date").value_or(QString());
    int count = 0;
    for (const nlohmann::json& medium : releaseList(*chosen, "media")) {
        if (!medium.is_object()) continue;
        // A medium without a usable position takes its place among the media read so far: with one
        // medium counted already, the next becomes disc 2.
        const int disc = smallWhole(wholeOf(releaseMember(medium, "position"))).value_or(count + 1);
        ++count;
        for (const nlohmann::json& track : releaseList(medium, "tracks")) {
            const std::optional<QString> title = releaseText(track, "title");
            if (!title) continue;
            ReleaseTrack listed;
            listed.disc = disc;
            listed.title = *title;
            // The number may be a text or a plain JSON value, and both are read as text: "7" and 7
            // give 7. A number such as "A1" is no whole number, so the track's position is used in
            // its place.
            if (const nlohmann::json* number = releaseMember(track, "number"); number && !number->is_null()) {
                const QString text = number->is_string() ? QString::fromStdString(number->get<std::string>())
                                                         : QString::fromStdString(number->dump());
                listed.number = smallWhole(wholeOfText(text));
            }
            if (!listed.number) listed.number = smallWhole(wholeOf(releaseMember(track, "position")));
            if (const nlohmann::json* length = releaseMember(track, "length"); length && length->is_number())
                listed.lengthMs = wholeOf(length);
            made.tracks.append(listed);
        }
    }
    return made;
}

QList<ReleaseLink> releaseLinksOf(const nlohmann::json& answer) {
    QList<ReleaseLink> links;
    for (const nlohmann::json& release : releaseList(answer, "releases")) {
        if (!release.is_object()) continue;
        const QString date = releaseText(release, "date").value_or(QString());
        for (const nlohmann::json& relation : releaseList(release, "relations")) {
            const nlohmann::json* url = releaseMember(relation, "url");
            if (!url || !url->is_object()) continue;
            // Repeats are kept: an address that two releases link to appears twice, each time with
            // the date of its own release.
            if (const std::optional<QString> resource = releaseText(*url, "resource")) links.append({*resource, date});
        }
    }
    return links;
}

} // namespace app
