/*
 * Turns a list of artist names into ranked suggestions of similar artists, then adds albums,
 * listening links and track lists to them. suggest() hands back a SuggestionSearch at once and
 * leaves search() running detached, which reports through that object as results arrive. The
 * MusicBrainz requests share limiter_, so album lookups for a running search and calls to
 * listenPages() or listingOf() wait on the same pace. pages_ and listings_ are filled only after a
 * request has succeeded, so a failed one can be tried again.
 */
#include "app/suggestions/listen_brainz_suggestions.h"

#include "app/artwork/fold_name.h"
#include "app/suggestions/suggestion_errors.h"
#include "app/suggestions/web_json.h"
#include "ks_core/base/detached_task.h"

#include <QCoroTimer>
#include <QUrlQuery>

#include <algorithm>

namespace app {

namespace {

// Gives a reference into the JSON, or to a shared empty array when the key is absent or holds
// something else. The JSON passed in must therefore outlive the loop over the result.
const nlohmann::json& listAt(const nlohmann::json& json, const char* key) {
    static const nlohmann::json none = nlohmann::json::array();
    if (!json.is_object()) return none;
    const auto found = json.find(key);
    return found != json.end() && found->is_array() ? *found : none;
}

// A name as one phrase of a MusicBrainz search.
QString phrase(const QString& name) {
    // Backslashes have to be doubled before quotes are escaped; in the other order, the backslash
    // added before a quote would itself be doubled and the quote would end the phrase. The name
    // a"b becomes "a\"b".
    QString escaped = name;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// Ids from the services are joined to paths and addresses, so one with a slash, a dot or a
// question mark is refused, as is an empty or overlong one.
bool isId(const QString& text) {
    if (text.isEmpty() || text.size() > 64) return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('-'); });
}

} // namespace

// services_ is declared before the web clients and the limiter, which read it while they are
// built, so that order in the class must stay. The parameter itself has been moved from by then.
ListenBrainzSuggestions::ListenBrainzSuggestions(SuggestionServices services, ks::Clock& clock, QObject* parent)
    : SuggestionFinder(parent), services_(std::move(services)),
      web_(services_.userAgent, QStringLiteral("MusicBrainz"),
           [](const QString& sentence) { return std::make_exception_ptr(SuggestionError(sentence)); }),
      listenBrainzWeb_(services_.userAgent, QStringLiteral("ListenBrainz"),
                       [](const QString& sentence) { return std::make_exception_ptr(SuggestionError(sentence)); }),
      limiter_(services_.musicBrainzGapMs, clock) {}

ListenBrainzSuggestions::~ListenBrainzSuggestions() = default;

// The caller owns the returned object and the coroutine holds only a QPointer to it, so destroying
// the object is how a search is cancelled.
std::unique_ptr<SuggestionSearch> ListenBrainzSuggestions::suggest(QStringList artistNames,
                                                                    QCoro::Task<QSet<QString>> owned) {
    auto made = std::make_unique<SuggestionSearch>();
    ks::runDetached(search(QPointer<SuggestionSearch>(made.get()), seedsOf(artistNames), std::move(owned)),
                    QStringLiteral("suggestions: "));
    return made;
}

// Collects and scores similar artists for each seed, drops the ones to be left out, tells the
// ranked names, and then tells the whole list again after each album found. The pointer is checked
// again after waits, because the caller may have destroyed the search meanwhile.
QCoro::Task<void> ListenBrainzSuggestions::search(QPointer<SuggestionSearch> search, QList<SuggestionSeed> seeds,
                                                  QCoro::Task<QSet<QString>> owned) {
    struct Found {
        Suggestion suggestion;
        double score = 0;
    };
    QList<Found> found;
    // Maps an artist id to its position in found. The positions hold only while found is appended
    // to; the sort below makes them stale, and the map is not used after it.
    QHash<QString, qsizetype> at;
    std::optional<QString> failure;
    bool answered = false;
    const std::chrono::milliseconds noTime(0);
    co_await QCoro::sleepFor(noTime); // the caller connects before anything is told
    for (const SuggestionSeed& seed : seeds) {
        if (!search) co_return;
        try {
            const std::optional<QString> id = co_await artistIdOf(seed.name);
            // An unknown artist does not count as an answer. If one seed is unknown and the other
            // fails, the search fails; if all are unknown, it ends with an empty list.
            if (!id) continue;
            const QList<Similar> similar = co_await similarTo(*id);
            answered = true;
            for (const Similar& artist : similar) {
                // An artist similar to several seeds gathers their scores: 80 at weight 0.5 and 30
                // at weight 1 make 40 + 30 = 70. The suggestion keeps the name of the seed that
                // brought it first.
                const double score = artist.score * seed.weight;
                const auto place = at.constFind(artist.artistId);
                if (place == at.cend()) {
                    at.insert(artist.artistId, found.size());
                    found.append({Suggestion{artist.artistId, artist.name, seed.name, {}, {}, {}}, score});
                } else {
                    found[*place].score += score;
                }
            }
        } catch (const ks::Error& error) {
            // One failed seed does not stop the others. The last message is kept and told only if
            // no seed was answered.
            failure = error.message();
        }
    }
    QSet<QString> left;
    try {
        // The names are compared with folded names below, so they must arrive folded. If this task
        // throws, the set stays empty and only the seeds themselves are left out.
        left = co_await std::move(owned);
    } catch (...) {
    }
    if (!search) co_return;
    if (!answered && failure) {
        search->fail(*failure);
        co_return;
    }
    for (const SuggestionSeed& seed : seeds) left.insert(foldName(seed.name));
    // The stable sort keeps artists with equal scores in the order they were found, so the order
    // of the seeds decides between them.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.score > b.score; });
    QList<Suggestion> list;
    for (const Found& one : found) {
        if (list.size() >= mostSuggestions) break;
        // Left-out artists are skipped before they are counted, so they take no place from the
        // suggestions further down.
        if (left.contains(foldName(one.suggestion.name))) continue;
        list.append(one.suggestion);
    }
    // The names are told before any album is looked up, since those lookups run one by one at the
    // limiter's pace.
    search->tell(list);
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!search) co_return;
        try {
            const std::optional<Suggestion> withAlbum = co_await withTopAlbum(list.at(i));
            if (!search) co_return;
            if (!withAlbum) continue;
            list[i] = *withAlbum;
            search->tell(list);
        } catch (const ks::Error&) {
            // The card goes on without an album.
        }
    }
    if (search) search->end();
}

QCoro::Task<nlohmann::json> ListenBrainzSuggestions::musicBrainz(QString path, QList<std::pair<QString, QString>> query) {
    query.append({QStringLiteral("fmt"), QStringLiteral("json")});
    const QUrl url = WebJson::address(services_.musicBrainz, path, query);
    // The request is handed over as a function, so it starts when the limiter calls it and not
    // before its turn.
    std::function<QCoro::Task<nlohmann::json>()> ask = [this, url]() { return web_.get(url, true); };
    co_return co_await limiter_.run(std::move(ask));
}

QCoro::Task<std::optional<QString>> ListenBrainzSuggestions::artistIdOf(QString name) {
    const QList<std::pair<QString, QString>> answerQuery = {
        {QStringLiteral("query"), QStringLiteral("artist:") + phrase(name)}, {QStringLiteral("limit"), QStringLiteral("1")}};
    const nlohmann::json answer = co_await musicBrainz(QStringLiteral("/ws/2/artist"), answerQuery);
    for (const nlohmann::json& artist : listAt(answer, "artists")) {
        const QString id = WebJson::textOf(artist, "id");
        // A score of 90 is accepted and 89 is not; an artist without a score counts as 100 and is
        // accepted.
        if (isId(id) && WebJson::numberOf(artist, "score").value_or(100) >= 90) co_return id;
    }
    co_return std::nullopt;
}

QCoro::Task<QList<ListenBrainzSuggestions::Similar>> ListenBrainzSuggestions::similarTo(QString artistId) {
    const QUrl url = WebJson::address(services_.listenBrainz, QStringLiteral("/similar-artists/json"),
                               {{QStringLiteral("artist_mbids"), artistId},
                                {QStringLiteral("algorithm"), QString::fromLatin1(algorithm)}});
    const nlohmann::json answer = co_await listenBrainzWeb_.get(url, true);
    QList<Similar> similar;
    if (!answer.is_array()) co_return similar;
    // rows points into answer, which stays in the coroutine's frame until the loop is done.
    const nlohmann::json* rows = &answer;
    // Some versions of the service wrap the rows in a data set object.
    if (!answer.empty() && answer.front().is_object() && answer.front().contains("data")) rows = &answer.front()["data"];
    if (!rows->is_array()) co_return similar;
    for (const nlohmann::json& row : *rows) {
        const QString id = WebJson::textOf(row, "artist_mbid");
        const QString name = WebJson::textOf(row, "name");
        // The data can name the seed itself as a similar artist, and that row is dropped along
        // with those that lack a usable id or name.
        if (!isId(id) || name.trimmed().isEmpty() || id == artistId) continue;
        // A row without a numeric score still becomes a candidate, but adds nothing to its
        // artist's sum.
        const auto score = row.is_object() && row.contains("score") && row["score"].is_number() ? row["score"].get<double>() : 0.0;
        similar.append({id, name, score});
    }
    co_return similar;
}

QCoro::Task<std::optional<Suggestion>> ListenBrainzSuggestions::withTopAlbum(Suggestion suggestion) {
    const QList<std::pair<QString, QString>> answerQuery = {{QStringLiteral("artist"), suggestion.artistId},
                                                            {QStringLiteral("type"), QStringLiteral("album")},
         {QStringLiteral("limit"), QStringLiteral("25")}};
    const nlohmann::json answer = co_await musicBrainz(QStringLiteral("/ws/2/release-group"), answerQuery);
    const nlohmann::json* chosen = nullptr;
    for (const nlohmann::json& group : listAt(answer, "release-groups")) {
        if (!isId(WebJson::textOf(group, "id"))) continue;
        if (!chosen) chosen = &group;
        // A group with secondary types, such as a live album or a compilation, is only a fallback.
        // If the list holds a live album and then a plain one, the plain one is chosen; if it
        // holds only live albums, the first is.
        if (listAt(group, "secondary-types").empty()) {
            chosen = &group;
            break;
        }
    }
    if (!chosen) co_return std::nullopt;
    const QString id = WebJson::textOf(*chosen, "id");
    suggestion.albumTitle = WebJson::textOf(*chosen, "title");
    suggestion.releaseGroupId = id;
    // The address is only put together here. No request is made, so a cover may turn out not to
    // exist.
    suggestion.coverUrl =
        WebJson::address(services_.coverArt, QStringLiteral("/release-group/") + id + QStringLiteral("/front-250")).toString();
    co_return suggestion;
}

std::optional<ListenService> ListenBrainzSuggestions::serviceOf(const QUrl& page) {
    if (!isWebAddress(page)) return std::nullopt;
    const QString host = page.host().toLower();
    // The dot before the domain matters: "open.spotify.com" is under "spotify.com", while
    // "notspotify.com" is not.
    const auto under = [&host](const char* domain) {
        const QString name = QString::fromLatin1(domain);
        return host == name || host.endsWith(QLatin1Char('.') + name);
    };
    if (under("spotify.com")) return ListenService::spotify;
    if (under("tidal.com")) return ListenService::tidal;
    if (host == QLatin1String("music.apple.com") || host == QLatin1String("itunes.apple.com")) return ListenService::appleMusic;
    if (host == QLatin1String("music.youtube.com")) return ListenService::youtubeMusic;
    return std::nullopt;
}

QCoro::Task<QMap<ListenService, QUrl>> ListenBrainzSuggestions::listenPages(Suggestion suggestion) {
    if (!suggestion.releaseGroupId || !isId(*suggestion.releaseGroupId)) co_return {};
    const QString group = *suggestion.releaseGroupId;
    // An album without any known link is kept as an empty map, and that also counts as a hit.
    if (const auto kept = pages_.constFind(group); kept != pages_.cend()) co_return *kept;
    const QList<std::pair<QString, QString>> answerQuery = {{QStringLiteral("inc"), QStringLiteral("url-rels")}};
    const nlohmann::json answer = co_await musicBrainz(QStringLiteral("/ws/2/release-group/") + group, answerQuery);
    QMap<ListenService, QUrl> pages;
    for (const nlohmann::json& relation : listAt(answer, "relations")) {
        if (!relation.is_object() || !relation.contains("url")) continue;
        const QUrl page(WebJson::textOf(relation["url"], "resource"));
        const std::optional<ListenService> service = serviceOf(page);
        // The first link of a service wins, in the order MusicBrainz lists them.
        if (service && !pages.contains(*service)) pages.insert(*service, page);
    }
    pages_.insert(group, pages);
    co_return pages;
}

QCoro::Task<QUrl> ListenBrainzSuggestions::listenLink(Suggestion suggestion, ListenService service) {
    try {
        const QMap<ListenService, QUrl> pages = co_await listenPages(suggestion);
        if (pages.contains(service)) co_return pages.value(service);
    } catch (const SuggestionError&) {
        // A search link stands in.
    }
    // Reached when the lookup failed and also when it had no page for this service. The search
    // text is the artist's name, followed by the album title if there is one.
    QString text = suggestion.name;
    if (suggestion.albumTitle && !suggestion.albumTitle->isEmpty()) text += QLatin1Char(' ') + *suggestion.albumTitle;
    co_return searchPage(service, text);
}

QCoro::Task<std::optional<AlbumListing>> ListenBrainzSuggestions::listingOf(Suggestion suggestion) {
    if (!suggestion.releaseGroupId || !isId(*suggestion.releaseGroupId)) co_return std::nullopt;
    const QString group = *suggestion.releaseGroupId;
    if (const auto kept = listings_.constFind(group); kept != listings_.cend()) co_return *kept;
    const QList<std::pair<QString, QString>> answerQuery = {{QStringLiteral("release-group"), group},
                                          {QStringLiteral("inc"), QStringLiteral("recordings")},
                                          {QStringLiteral("limit"), QStringLiteral("1")}};
    const nlohmann::json answer = co_await musicBrainz(QStringLiteral("/ws/2/release"), answerQuery);
    std::optional<AlbumListing> listing;
    const nlohmann::json& releases = listAt(answer, "releases");
    if (!releases.empty()) {
        const nlohmann::json& release = releases.front();
        AlbumListing made;
        const QString date = WebJson::textOf(release, "date");
        if (date.size() >= 4) made.year = date.left(4);
        for (const nlohmann::json& medium : listAt(release, "media")) {
            // Track positions start again on each medium, so the medium's position is needed too:
            // the first track of the second disc becomes disc 2, track 1.
            const std::optional<qint64> disc = WebJson::numberOf(medium, "position");
            for (const nlohmann::json& track : listAt(medium, "tracks")) {
                ListedTrack listed;
                listed.name = WebJson::textOf(track, "title");
                if (const auto position = WebJson::numberOf(track, "position")) listed.trackNumber = int(*position);
                if (disc) listed.discNumber = int(*disc);
                listed.durationMs = WebJson::numberOf(track, "length");
                made.tracks.append(listed);
            }
        }
        if (!made.tracks.isEmpty()) listing = made;
    }
    // A group with no release, or with a release without tracks, is kept as an empty optional so
    // that it is not asked for again.
    listings_.insert(group, listing);
    co_return listing;
}

} // namespace app
