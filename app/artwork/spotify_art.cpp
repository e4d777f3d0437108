/*
 * Finds album covers and artist pictures by opening pages of the Spotify web player in a hidden
 * browser and reading the JSON answers that those pages receive. A search builds a page address
 * and hands it to `fetch` with a test for the wanted answer; static readers then turn that answer
 * into graded hits, and the best of them become candidates. Album covers are also checked for a
 * larger file through `exists`, and an artist search opens a second page for the best hit. The
 * constructor ties `fetch` and `exists` to the browser and the HTTP client, which all searches
 * share.
 */
#include "app/artwork/spotify_art.h"

#include "app/artwork/answer_reading.h"
#include "app/artwork/music_brainz_art.h"
#include "app/artwork/name_match.h"

#include <QHostAddress>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

const QString spotify = QStringLiteral("Spotify");

bool isLoopback(const QUrl& address) {
    const QString host = address.host();
    if (host == QLatin1String("localhost")) return true;
    const QHostAddress ip(host);
    return !ip.isNull() && ip.isLoopback();
}

// A missing size becomes 0, which the comparisons below can use and candidateOf treats as unknown.
// Fractions are cut: 640.7 gives 640.
qint64 wholeNumber(const nlohmann::json* value) {
    if (!value || !value->is_number()) return 0;
    return qint64(std::trunc(value->get<double>()));
}

// The first of equally large sources wins, so when no source tells its size the first in the list
// is taken. Null is returned for an empty list only.
const PictureSource* biggestSource(const QList<PictureSource>& sources) {
    const PictureSource* best = nullptr;
    for (const PictureSource& source : sources)
        if (!best || source.w * source.h > best->w * best->h) best = &source;
    return best;
}

// Takes the smallest picture that is at least 250 wide: of widths 64, 300 and 640 the one of 300.
// When all are narrower, as with 64 and 160, the biggest has to do. The list must not be empty,
// since the last line uses the biggest source without a test.
QUrl thumbOf(const QList<PictureSource>& sources) {
    const PictureSource* best = nullptr;
    for (const PictureSource& source : sources)
        if (source.w >= 250 && (!best || source.w * source.h < best->w * best->h)) best = &source;
    if (best) return best->url;
    return biggestSource(sources)->url;
}

// The list must not be empty. With `sized` off, or a side below 1, the size stays unset, and
// PictureFetch::sizeOf then reads it from the file unless both sides are known.
ks::ArtworkCandidate candidateOf(const QList<PictureSource>& sources, const QString& caption, bool sized) {
    const PictureSource* big = biggestSource(sources);
    ks::ArtworkCandidate made{spotify, thumbOf(sources), big->url, std::nullopt, std::nullopt, caption, std::nullopt};
    if (sized) {
        if (big->w >= 1) made.width = big->w;
        if (big->h >= 1) made.height = big->h;
    }
    return made;
}

// None and an empty list differ: none means that the answer is not of this shape, an empty list
// that the search had no usable items. The tests that choose the answer rely on this, so a search
// without hits is still accepted.
std::optional<QList<nlohmann::json>> itemsOf(const nlohmann::json* value) {
    if (!value || !value->is_object()) return std::nullopt;
    const auto items = value->find("items");
    if (items == value->end() || !items->is_array()) return std::nullopt;
    // The items are copied, so the list does not depend on the answer it was read from.
    QList<nlohmann::json> data;
    for (const nlohmann::json& item : *items) {
        const nlohmann::json* inner = answer::member(item, "data");
        if (inner && inner->is_object()) data.append(*inner);
    }
    return data;
}

// Follows the keys one by one and gives null as soon as a step is missing or is no object. The
// value at the end may be of any type, so callers still test it. The pointer leads into `value`.
const nlohmann::json* stepInto(const nlohmann::json& value, std::initializer_list<const char*> path) {
    const nlohmann::json* here = &value;
    for (const char* key : path) {
        if (!here->is_object()) return nullptr;
        here = answer::member(*here, key);
        if (!here) return nullptr;
    }
    return here;
}

std::optional<QString> textAtPath(const nlohmann::json& value, std::initializer_list<const char*> path) {
    return answer::textIf(stepInto(value, path));
}

} // namespace

SpotifyArt::SpotifyArt(ArtworkServices services, HiddenBrowserSettings browser, ks::Clock& clock)
    : services_(std::move(services)) {
    // These four settings replace whatever the caller passed and must be in place before the
    // settings are moved into the browser. The addresses it may reach thus follow from the
    // services alone.
    browser.idleMs = idleMs;
    browser.blockedUrls = blockedUrls(services_);
    browser.reachable = reachable(services_);
    browser.loopbackPagesOnly = isLoopback(services_.spotifyWebPlayer);
    browser_ = std::make_unique<HiddenBrowser>(std::move(browser), clock);
    // Both functions hold `this`, so they must not be called after this object is gone.
    fetch = [this](QUrl page, Accept accept, std::shared_ptr<ArtworkStop> stop) { return fromBrowser(page, accept, stop); };
    exists = [this](QUrl picture) { return head(picture); };
}

SpotifyArt::~SpotifyArt() = default;

// Keeps the pages from loading pictures and web fonts. The answers carry picture addresses as
// text, so the readers lose nothing by it.
QStringList SpotifyArt::blockedUrls(const ArtworkServices& services) {
    return {QStringLiteral("*") + services.spotifyImages.host() + QStringLiteral("/*"), QStringLiteral("*.woff2*"),
            QStringLiteral("*.woff*")};
}

QStringList SpotifyArt::reachable(const ArtworkServices& services) {
    const auto originOf = [](const QUrl& base) {
        // What remains is the scheme, the host and the port.
        return base.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    };
    QStringList origins{originOf(services.spotifyWebPlayer)};
    // With a web player on the local machine the browser may reach that origin alone, and the
    // public hosts are left out.
    if (isLoopback(services.spotifyWebPlayer)) return origins;
    origins.append(originOf(services.spotifyApi));
    for (const QString& host : services.spotifyPageHosts) origins.append(QStringLiteral("https://") + host);
    return origins;
}

// An answer counts only when its path holds "/pathfinder/" and it comes from the web player or the
// API. For a loopback web player the API is left out, in step with `reachable`.
bool SpotifyArt::answersFrom(const ArtworkServices& services, const QUrl& address) {
    if (!address.path().contains(QLatin1String("/pathfinder/"))) return false;
    return BrowserReach::sameOrigin(address, services.spotifyWebPlayer) ||
           (!isLoopback(services.spotifyWebPlayer) && BrowserReach::sameOrigin(address, services.spotifyApi));
}

void SpotifyArt::close() {
    browser_->kill();
    http_.close();
}

QUrl SpotifyArt::searchPage(const QString& query, const QString& kind) const {
    // The encoding covers slashes as well, so "A/B" becomes "A%2FB" and stays one part of the
    // path.
    return serviceAddress(services_.spotifyWebPlayer, QStringLiteral("/search/") +
                                                          QString::fromLatin1(QUrl::toPercentEncoding(query)) +
                                                          QLatin1Char('/') + kind);
}

QCoro::Task<std::optional<nlohmann::json>> SpotifyArt::fromBrowser(QUrl page, Accept accept,
                                                                   std::shared_ptr<ArtworkStop> stop) {
    // The services are copied into the test, so it does not reach back into this object.
    const HiddenBrowser::Accept wanted = [services = services_](const QString& url) { return answersFrom(services, QUrl(url)); };
    const HiddenBrowser::Parse parse = [accept](const QString& body) -> std::optional<nlohmann::json> {
        try {
            // A body that cannot be decoded, one that `accept` turns down and one on which
            // `accept` throws all give none, so an unrelated response does not end the search with
            // a failure.
            const nlohmann::json parsed = MusicBrainzArt::decode(body.toUtf8());
            if (accept(parsed)) return parsed;
        } catch (...) {
        }
        return std::nullopt;
    };
    co_return co_await browser_->catchResponse(page, wanted, parse, stop);
}

QCoro::Task<bool> SpotifyArt::head(QUrl picture) {
    // A failed request counts as "not there", because the check only decides between two addresses
    // and coverOf keeps the listed one.
    try {
        const HttpHeaders none;
        const int status = co_await http_.head(picture, none, headTimeoutMs);
        co_return status == 200;
    } catch (...) {
        co_return false;
    }
}

// Anything but a list gives an empty result, and an element without a text under "url" is skipped.
// The size is read from "width" and "height", or from "maxWidth" and "maxHeight" where those are
// missing, and is 0 when neither is there.
QList<PictureSource> SpotifyArt::sources(const nlohmann::json* list) {
    QList<PictureSource> found;
    if (!list || !list->is_array()) return found;
    for (const nlohmann::json& element : *list) {
        const std::optional<QString> url = answer::textIf(answer::member(element, "url"));
        if (!url) continue;
        const nlohmann::json* width = answer::member(element, "width");
        const nlohmann::json* height = answer::member(element, "height");
        found.append({QUrl(*url), wholeNumber(width ? width : answer::member(element, "maxWidth")),
                      wholeNumber(height ? height : answer::member(element, "maxHeight"))});
    }
    return found;
}

std::optional<QList<nlohmann::json>> SpotifyArt::albumItems(const nlohmann::json& answer) {
    return itemsOf(stepInto(answer, {"data", "searchV2", "albumsV2"}));
}

std::optional<QList<nlohmann::json>> SpotifyArt::artistItems(const nlohmann::json& answer) {
    return itemsOf(stepInto(answer, {"data", "searchV2", "artists"}));
}

QList<SpotifyAlbum> SpotifyArt::albumHits(const nlohmann::json& answer, const QString& album, const QString& artist) {
    struct Scored {
        SpotifyAlbum hit;
        int score = 0;
    };
    QList<Scored> scored;
    // The title is compared both with and without its edition remarks, and the better grade
    // counts. "Album (Deluxe Edition)" can thus match a plain "Album" exactly as well as the
    // deluxe one.
    const QString stripped = stripEdition(album);
    for (const nlohmann::json& item : albumItems(answer).value_or(QList<nlohmann::json>())) {
        const QString name = textAtPath(item, {"name"}).value_or(QString());
        QStringList credited;
        if (const nlohmann::json* artists = stepInto(item, {"artists", "items"}); artists && artists->is_array())
            for (const nlohmann::json& one : *artists)
                if (const auto credit = textAtPath(one, {"profile", "name"})) credited.append(*credit);
        const QList<PictureSource> covers = sources(stepInto(item, {"coverArt", "sources"}));
        // Must come before the hit is made, since biggestSource and thumbOf need at least one
        // source.
        if (covers.isEmpty()) continue;
        const NameMatch titleGrade = better(matchName(stripped, name), matchName(album, name));
        if (titleGrade == NameMatch::none) continue;
        // A blank artist gives every album the same exact grade, so the title alone decides the
        // order.
        NameMatch artistGrade = NameMatch::exact;
        if (!artist.trimmed().isEmpty()) {
            // The credits are tried joined and one by one: "A, B" can match the joined text, and
            // "A" the first credit alone. The best grade counts.
            artistGrade = matchName(artist, credited.join(QStringLiteral(", ")));
            for (const QString& one : credited) artistGrade = better(artistGrade, matchName(artist, one));
        }
        if (artistGrade == NameMatch::none) continue;
        std::optional<QString> year;
        // The year is a number in the answer and is written without a fraction, so 1973.0 gives
        // "1973".
        if (const nlohmann::json* written = stepInto(item, {"date", "year"}); written && written->is_number())
            year = QString::number(qint64(std::trunc(written->get<double>())));
        scored.append({SpotifyAlbum{name, year, biggestSource(covers)->url, thumbOf(covers)}, valueOf(titleGrade) + valueOf(artistGrade)});
    }
    // Scores run from 2 to 4; an exact title with a partial artist gives 2 + 1 = 3. The stable
    // sort keeps the order of the answer among equal scores.
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });
    QList<SpotifyAlbum> hits;
    for (const Scored& one : scored) hits.append(one.hit);
    return hits;
}

QList<SpotifyArtist> SpotifyArt::artistHits(const nlohmann::json& answer, const QString& artist) {
    struct Graded {
        SpotifyArtist hit;
        int grade = 0;
    };
    QList<Graded> graded;
    for (const nlohmann::json& item : artistItems(answer).value_or(QList<nlohmann::json>())) {
        const QString name = textAtPath(item, {"profile", "name"}).value_or(QString());
        const NameMatch grade = matchName(artist, name);
        if (grade == NameMatch::none) continue;
        const QList<PictureSource> avatar = sources(stepInto(item, {"visuals", "avatarImage", "sources"}));
        const QString uri = textAtPath(item, {"uri"}).value_or(QString());
        // The id is what follows the last colon: "spotify:artist:abc" gives "abc". A text without
        // a colon is taken whole, because lastIndexOf gives -1 and the cut then starts at 0.
        SpotifyArtist hit{uri.isEmpty() ? QString() : uri.mid(uri.lastIndexOf(u':') + 1), name, std::nullopt};
        // Kept with the hit because artistPhotos uses it for the second artist, and for the first
        // when the artist page gives no answer.
        if (!avatar.isEmpty()) hit.avatar = candidateOf(avatar, name + QStringLiteral(" · Profile"), true);
        graded.append({hit, valueOf(grade)});
    }
    std::stable_sort(graded.begin(), graded.end(), [](const Graded& a, const Graded& b) { return a.grade > b.grade; });
    QList<SpotifyArtist> hits;
    for (const Graded& one : graded) hits.append(one.hit);
    return hits;
}

// Serves as the test on the artist page and as the reader of its result. The id must be the one
// asked for, so data about another artist is not taken, and a missing id fails the comparison too.
std::optional<nlohmann::json> SpotifyArt::overviewOf(const nlohmann::json& answer, const QString& artistId) {
    const nlohmann::json* overview = stepInto(answer, {"data", "artistUnion"});
    if (!overview || !overview->is_object()) return std::nullopt;
    if (textAtPath(*overview, {"id"}) != artistId) return std::nullopt;
    const nlohmann::json* visuals = answer::member(*overview, "visuals");
    if (!visuals || !visuals->is_object()) return std::nullopt;
    return *overview;
}

ArtworkCandidates SpotifyArt::profilePhotos(const nlohmann::json& overview, const QString& name) {
    ArtworkCandidates found;
    const nlohmann::json* visualsFound = answer::member(overview, "visuals");
    // Without visuals an empty object stands in, so the lookups below find nothing and the header
    // is still read.
    const nlohmann::json visuals = visualsFound && visualsFound->is_object() ? *visualsFound : nlohmann::json::object();
    const QList<PictureSource> avatar = sources(stepInto(visuals, {"avatarImage", "sources"}));
    if (!avatar.isEmpty()) found.append(candidateOf(avatar, name + QStringLiteral(" · Profile"), true));
    if (const nlohmann::json* gallery = stepInto(visuals, {"gallery", "items"}); gallery && gallery->is_array()) {
        int taken = 0;
        for (const nlohmann::json& picture : *gallery) {
            // Counts the entries looked at and not the pictures found, so an entry without usable
            // sources uses up one of the six places.
            if (taken++ >= 6) break;
            const QList<PictureSource> pictures = sources(answer::member(picture, "sources"));
            // Gallery pictures are passed on without a size, unlike the profile and header
            // pictures.
            if (!pictures.isEmpty()) found.append(candidateOf(pictures, name + QStringLiteral(" · Gallery"), false));
        }
    }
    const QList<PictureSource> header = sources(stepInto(overview, {"headerImage", "data", "sources"}));
    // artistHeaders recognises these pictures by the end of this caption, so the two texts must be
    // changed together.
    if (!header.isEmpty()) found.append(candidateOf(header, name + QStringLiteral(" · Header"), true));
    return found;
}

// Works on the last part of the path, which must be 40 characters: a start of 12, then 4 and 24
// lower-case hexadecimal digits. The first 16 characters are replaced and the last 24 kept, so the
// new name differs in its start only. Any other name gives none. The address is built on
// `imageHost`, whatever host the old one had.
std::optional<QUrl> SpotifyArt::largeCover(const QUrl& address, const QUrl& imageHost) {
    static const QRegularExpression coverName(QStringLiteral("^ab67616d0000[0-9a-f]{4}[0-9a-f]{24}$"));
    const QString segment = address.path().section(u'/', -1);
    if (!coverName.match(segment).hasMatch()) return std::nullopt;
    return serviceAddress(imageHost, QStringLiteral("/image/ab67616d000082c1") + segment.mid(16));
}

QCoro::Task<ks::ArtworkCandidate> SpotifyArt::coverOf(SpotifyAlbum hit) {
    QUrl full = hit.biggest;
    if (const std::optional<QUrl> large = largeCover(hit.biggest, services_.spotifyImages)) {
        // The larger address is derived and not listed in the answer, so it is used only once the
        // check has confirmed it. Otherwise the biggest listed picture stays.
        const bool there = co_await exists(*large);
        if (there) full = *large;
    }
    QString caption = hit.name;
    if (hit.year) caption += QStringLiteral(" · ") + *hit.year;
    // No size is given, so PictureFetch::sizeOf reads it from the file that was chosen.
    co_return ks::ArtworkCandidate{spotify, hit.thumb, full, std::nullopt, std::nullopt, caption, std::nullopt};
}

QCoro::Task<ArtworkCandidates> SpotifyArt::albumCovers(QString artist, QString album, std::shared_ptr<ArtworkStop> stop) {
    QStringList words;
    // Empty parts are left out, so the query has no stray blank when the artist is missing.
    for (const QString& word : {stripEdition(album), artist.trimmed()})
        if (!word.isEmpty()) words.append(word);
    // Accepts an empty list too: a search without hits ends with no candidates and not with the
    // error below.
    const Accept hasAlbums = [](const nlohmann::json& answer) { return albumItems(answer).has_value(); };
    const std::optional<nlohmann::json> answer =
        co_await fetch(searchPage(words.join(QLatin1Char(' ')), QStringLiteral("albums")), hasAlbums, stop);
    if (!answer) throw SpotifyArtError(QStringLiteral("The album search sent nothing in time."));
    QList<SpotifyAlbum> hits = albumHits(*answer, album, artist);
    // Cut before the checks start, so one search makes at most four of them.
    if (hits.size() > 4) hits.resize(4);
    // The picture checks run at the same time; the candidates keep the hits' order.
    std::vector<QCoro::Task<ks::ArtworkCandidate>> checks;
    // A QCoro task starts when it is called, so all the checks are under way before the first is
    // awaited. Each takes its hit by value and keeps its own copy while it waits.
    for (const SpotifyAlbum& hit : hits) checks.push_back(coverOf(hit));
    ArtworkCandidates candidates;
    for (QCoro::Task<ks::ArtworkCandidate>& check : checks) candidates.append(co_await std::move(check));
    co_return candidates;
}

QCoro::Task<ArtworkCandidates> SpotifyArt::artistPhotos(QString artist, std::shared_ptr<ArtworkStop> stop) {
    const Accept hasArtists = [](const nlohmann::json& answer) { return artistItems(answer).has_value(); };
    const std::optional<nlohmann::json> answer =
        co_await fetch(searchPage(artist.trimmed(), QStringLiteral("artists")), hasArtists, stop);
    if (!answer) throw SpotifyArtError(QStringLiteral("The artist search sent nothing in time."));
    QList<SpotifyArtist> hits = artistHits(*answer, artist);
    // The best match is opened for its full set of pictures; the second adds its profile picture
    // only.
    if (hits.size() > 2) hits.resize(2);
    ArtworkCandidates found;
    if (hits.isEmpty()) co_return found;
    const SpotifyArtist first = hits.first();
    // The test is bound to the id of the best hit, so the page's answer is matched to the artist
    // that was searched for.
    const Accept isOverview = [id = first.id](const nlohmann::json& page) { return overviewOf(page, id).has_value(); };
    const QUrl page = serviceAddress(services_.spotifyWebPlayer,
                                     QStringLiteral("/artist/") + QString::fromLatin1(QUrl::toPercentEncoding(first.id)));
    const std::optional<nlohmann::json> overview = co_await fetch(page, isOverview, stop);
    // The answer has already passed the same test with the same id, so overviewOf gives a value
    // here. A page that sends nothing in time is no error: the picture from the search takes its
    // place.
    if (overview) found.append(profilePhotos(*overviewOf(*overview, first.id), first.name));
    else if (first.avatar) found.append(*first.avatar);
    if (hits.size() > 1 && hits.at(1).avatar) found.append(*hits.at(1).avatar);
    co_return found;
}

QCoro::Task<ArtworkCandidates> SpotifyArt::artistHeaders(QString artist, std::shared_ptr<ArtworkStop> stop) {
    // Runs the whole photo search and keeps the headers. They can come from the best hit's page
    // only, so the result is empty when that page gave no answer or has no header.
    const ArtworkCandidates photos = co_await artistPhotos(artist, stop);
    ArtworkCandidates headers;
    for (const ks::ArtworkCandidate& photo : photos)
        if (photo.caption && photo.caption->endsWith(QStringLiteral(" · Header"))) headers.append(photo);
    co_return headers;
}

} // namespace app
