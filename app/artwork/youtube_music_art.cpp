/*
 * Finds album covers with one search of the YouTube Music web API and reads them out of the JSON
 * it answers. albumCovers joins the names into a query, search posts it and fails unless the
 * answer has the expected tabs, and albumHits grades the rows, for which image and the small
 * readers at the top pick out the fields. The readers keep no state between calls. An image
 * address travels without its size until albumCovers appends the sizes it wants.
 */
#include "app/artwork/youtube_music_art.h"

#include "app/artwork/answer_reading.h"
#include "app/artwork/artwork_errors.h"
#include "app/artwork/music_brainz_art.h"
#include "app/artwork/name_match.h"

#include <QRegularExpression>

#include <algorithm>

namespace app {

namespace {

const QString youTubeMusic = QStringLiteral("YouTube Music");

// Goes through the whole tree below a node and collects rows by their key alone, so a row is found
// however deeply the page nests it. A collected row is searched too, and rows inside it follow it
// in the list. Array elements keep their order.
void walk(const nlohmann::json& node, QList<nlohmann::json>& rows) {
    if (node.is_object()) {
        for (auto entry = node.begin(); entry != node.end(); ++entry) {
            if (entry.key() == "musicResponsiveListItemRenderer") rows.append(entry.value());
            walk(entry.value(), rows);
        }
    } else if (node.is_array()) {
        for (const nlohmann::json& element : node) walk(element, rows);
    }
}

// Follows the link of a run down to its page type. A run without a link, such as a year or a
// separator, stops at the first missing step and has no type.
std::optional<QString> pageType(const nlohmann::json& run) {
    const nlohmann::json* here = &run;
    for (const char* key : {"navigationEndpoint", "browseEndpoint", "browseEndpointContextSupportedConfigs",
                            "browseEndpointContextMusicConfig"}) {
        here = answer::member(*here, key);
        if (!here || !here->is_object()) return std::nullopt;
    }
    return answer::text(*here, "pageType");
}

// The runs of one flex column: the objects among them whose "text" is a text.
QList<nlohmann::json> runsOf(const nlohmann::json& column) {
    QList<nlohmann::json> runs;
    const nlohmann::json* renderer = answer::objectMember(column, "musicResponsiveListItemFlexColumnRenderer");
    const nlohmann::json* text = renderer ? answer::objectMember(*renderer, "text") : nullptr;
    const nlohmann::json* list = text ? answer::list(*text, "runs") : nullptr;
    if (!list) return runs;
    for (const nlohmann::json& run : *list)
        if (answer::textIf(answer::member(run, "text"))) runs.append(run);
    return runs;
}

// The run must come from runsOf, which keeps only runs with a text: the value is taken without a
// check.
QString runText(const nlohmann::json& run) { return *answer::textIf(answer::member(run, "text")); }

} // namespace

YouTubeMusicArt::YouTubeMusicArt(ArtworkServices services, QString userAgent)
    : services_(std::move(services)), userAgent_(std::move(userAgent)) {}

// Nothing returned means the answer has another shape, which search reports as unreadable; an
// empty list means a readable answer without rows. A row that is not an object is dropped here.
std::optional<QList<nlohmann::json>> YouTubeMusicArt::items(const nlohmann::json& answer) {
    const nlohmann::json* tabs = answer::at(answer, {"contents", "tabbedSearchResultsRenderer", "tabs"});
    if (!tabs || !tabs->is_array()) return std::nullopt;
    QList<nlohmann::json> all;
    walk(*tabs, all);
    QList<nlohmann::json> rows;
    for (const nlohmann::json& row : all)
        if (row.is_object()) rows.append(row);
    return rows;
}

std::optional<QString> YouTubeMusicArt::image(const nlohmann::json& row, const QString& imageHostSuffix) {
    const nlohmann::json* thumbnails = answer::at(row, {"thumbnail", "musicThumbnailRenderer", "thumbnail", "thumbnails"});
    if (!thumbnails || !thumbnails->is_array() || thumbnails->empty()) return std::nullopt;
    const std::optional<QString> address = answer::textIf(answer::member(thumbnails->back(), "url"));
    if (!address) return std::nullopt;
    const QUrl url(*address, QUrl::StrictMode);
    // A row whose address fails this test counts as having no cover, and albumHits then drops it.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || !url.host().endsWith(imageHostSuffix))
        return std::nullopt;
    // Cuts off a size at the end of the name: "abc=w60-h60" becomes "abc". An equals sign before
    // the last slash belongs to the path and stays, and without any the index is -1, so the
    // address is returned whole.
    const qsizetype equals = address->lastIndexOf(u'=');
    if (equals > address->lastIndexOf(u'/')) return address->left(equals);
    return *address;
}

// Turns each row into a hit, grades its title and artist against the wanted names and returns the
// hits with the best first. A row with fewer than two columns, no title, no usable cover or a
// grade of none is left out.
QList<YouTubeMusicArt::AlbumHit> YouTubeMusicArt::albumHits(const nlohmann::json& answer, const QString& album,
                                                            const QString& artist, const QString& imageHostSuffix) {
    static const QRegularExpression fourDigits(QStringLiteral("^\\d{4}$"));
    const QString strippedAlbum = stripEdition(album);
    struct Scored {
        AlbumHit hit;
        int score = 0;
    };
    QList<Scored> scored;
    const QList<nlohmann::json> rows = items(answer).value_or(QList<nlohmann::json>());
    for (const nlohmann::json& row : rows) {
        QList<QList<nlohmann::json>> columns;
        if (const nlohmann::json* flex = answer::list(row, "flexColumns"))
            for (const nlohmann::json& column : *flex) columns.append(runsOf(column));
        if (columns.size() < 2 || columns.first().isEmpty()) continue;
        AlbumHit hit;
        hit.title = runText(columns.first().first());
        const QList<nlohmann::json>& second = columns.at(1);
        for (const nlohmann::json& run : second)
            if (pageType(run) == QStringLiteral("MUSIC_PAGE_TYPE_ARTIST")) hit.artists.append(runText(run));
        // The last run of four digits wins: with "1975" as the artist and "2013" after it, the
        // year is 2013.
        for (const nlohmann::json& run : second)
            if (fourDigits.match(runText(run)).hasMatch()) hit.year = runText(run);
        // Without a linked artist, the plain texts after the first run stand in, less blanks,
        // bullets and the year: "Album", "•", "Some Band", "•", "2013" leaves "Some Band".
        if (hit.artists.isEmpty()) {
            for (qsizetype i = 1; i < second.size(); ++i) {
                const QString text = runText(second.at(i)).trimmed();
                if (text.isEmpty() || text == QStringLiteral("\u2022") || (hit.year && text == *hit.year)) continue;
                hit.artists.append(text);
            }
        }
        const std::optional<QString> cover = image(row, imageHostSuffix);
        if (!cover) continue;
        hit.image = *cover;
        // Compared both with and without the edition, and the better grade counts, so neither an
        // extra edition mark nor a full match is held against the row.
        const NameMatch titleGrade =
            better(matchName(strippedAlbum, stripEdition(hit.title)), matchName(album, hit.title));
        // With no artist asked for, each row gets the same artist grade, and the title alone
        // decides the order.
        NameMatch artistGrade = NameMatch::exact;
        if (!artist.trimmed().isEmpty()) {
            // The joined names serve an artist text that lists several people, the single names
            // one that gives just one of them.
            artistGrade = matchName(artist, hit.artists.join(QStringLiteral(", ")));
            for (const QString& one : hit.artists) artistGrade = better(artistGrade, matchName(artist, one));
        }
        if (titleGrade == NameMatch::none || artistGrade == NameMatch::none) continue;
        scored.append({hit, valueOf(titleGrade) + valueOf(artistGrade)});
    }
    // A stable sort keeps the service's own order among rows with equal scores.
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });
    QList<AlbumHit> hits;
    for (const Scored& one : scored) hits.append(one.hit);
    return hits;
}

QCoro::Task<nlohmann::json> YouTubeMusicArt::search(QString query) {
    const QUrl url = serviceAddress(services_.youTubeMusic, QStringLiteral("/youtubei/v1/search"),
                                    {{QStringLiteral("prettyPrint"), QStringLiteral("false")}});
    const QByteArray origin = "https://" + services_.youTubeMusic.authority().toUtf8();
    const HttpHeaders headers{{"Content-Type", "application/json"},
                              {"User-Agent", userAgent_.toUtf8()},
                              {"Origin", origin},
                              {"Referer", origin + "/"}};
    // Ordered JSON sends the members in the order they are written here.
    nlohmann::ordered_json body;
    body["context"]["client"] = {{"clientName", "WEB_REMIX"}, {"clientVersion", clientVersion}, {"hl", "en"}, {"gl", "US"}};
    body["query"] = query.toStdString();
    body["params"] = albumsOnly;
    const QByteArray sent = QByteArray::fromStdString(body.dump());
    HttpAnswer answer;
    try {
        answer = co_await http_.post(url, headers, sent, timeoutMs);
    } catch (const AnswerTooLarge&) {
        throw ArtworkSourceError(youTubeMusic, QStringLiteral("The search answer could not be read."));
    }
    // A 400 gets its own failure because clientVersion is the likely cause; another status is
    // reported by its number.
    if (answer.status == 400)
        throw ArtworkSourceError(youTubeMusic, QStringLiteral("The search was refused (400): the client version may be too old."));
    if (answer.status != 200)
        throw ArtworkSearchError(QStringLiteral("YouTube Music answered %1.").arg(answer.status), false);
    nlohmann::json parsed;
    try {
        parsed = MusicBrainzArt::decode(answer.body);
    } catch (...) {
        throw ArtworkSourceError(youTubeMusic, QStringLiteral("The search answer could not be read."));
    }
    // Valid JSON without the tabs fails here, so albumCovers never mistakes it for a search
    // without hits.
    if (!items(parsed)) throw ArtworkSourceError(youTubeMusic, QStringLiteral("The search answer could not be read."));
    co_return parsed;
}

QCoro::Task<ArtworkCandidates> YouTubeMusicArt::albumCovers(QString artist, QString album) {
    QStringList words;
    for (const QString& word : {stripEdition(album), artist.trimmed()})
        if (!word.isEmpty()) words.append(word);
    const nlohmann::json answer = co_await search(words.join(QLatin1Char(' ')));
    QList<AlbumHit> hits = albumHits(answer, album, artist, services_.youTubeImageHostSuffix);
    // The hits are sorted by now, so the cut keeps the best four.
    if (hits.size() > 4) hits.resize(4);
    ArtworkCandidates candidates;
    for (const AlbumHit& hit : hits) {
        QString caption = hit.title;
        if (hit.year) caption += QStringLiteral(" · ") + *hit.year;
        // The first address is the small picture and the second the full one, both made from the
        // same bare address.
        candidates.append(ks::ArtworkCandidate{youTubeMusic, QUrl(hit.image + QStringLiteral("=w300-h300")),
                                               QUrl(hit.image + QStringLiteral("=s0")), std::nullopt, std::nullopt,
                                               caption, std::nullopt});
    }
    co_return candidates;
}

} // namespace app
