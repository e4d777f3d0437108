/*
 * Finds a suggested album's songs, or an artist's popular ones, through Apple's search and turns
 * the JSON into an AlbumListing. listing() makes a key from the folded names and lets listings_
 * run album() or popular() for it. Both send their requests through get(), which adds the country,
 * goes through the shared limiter and leaves the transfer to ask(). Transport, status and parse
 * failures become ApplePreviewError, while an empty optional means that nothing fitting was found.
 * The chosen songs are held as pointers into the JSON answer until trackOf() has read them.
 */
#include "app/suggestions/apple_previews.h"

#include "app/artwork/apple_art.h"
#include "app/artwork/artwork_errors.h"
#include "app/artwork/artwork_services.h"
#include "app/artwork/fold_name.h"
#include "app/artwork/name_match.h"
#include "app/suggestions/suggestion_errors.h"
#include "ks_core/base/bounded_json.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// A value that is no object, a missing member and a member of another type all give nothing, so
// callers can pass unchecked results. An empty text still counts as present.
std::optional<QString> appleText(const nlohmann::json& value, const char* key) {
    if (!value.is_object()) return std::nullopt;
    const auto found = value.find(key);
    if (found == value.end() || !found->is_string()) return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// A member that is a whole number (a number cut to one).
std::optional<qint64> appleWhole(const nlohmann::json& value, const char* key) {
    if (!value.is_object()) return std::nullopt;
    const auto found = value.find(key);
    if (found == value.end() || !found->is_number()) return std::nullopt;
    if (found->is_number_integer()) return found->get<qint64>();
    const double number = found->get<double>();
    // The range is checked before the cast because converting a double that does not fit qint64 is
    // undefined. Within the limit 3.9 becomes 3 and -3.9 becomes -3.
    if (!std::isfinite(number) || std::abs(number) > 1e15) return std::nullopt;
    return qint64(std::trunc(number));
}

// Narrows to int without wrapping: 1,000,000 passes, 1,000,001 gives nothing. It takes an optional
// so that the result of appleWhole() can be handed straight in.
std::optional<int> appleSmall(std::optional<qint64> number) {
    if (!number || *number < -1'000'000 || *number > 1'000'000) return std::nullopt;
    return int(*number);
}

// Stricter than appleWhole(), since 12.0 is refused. album() reads this member from the picked
// result without another check and relies on that.
bool isCollectionId(const nlohmann::json& value) {
    if (!value.is_object()) return false;
    const auto found = value.find("collectionId");
    return found != value.end() && found->is_number_integer();
}

int gradeOf(NameMatch match) { return valueOf(match); }

// An address from Apple that the program may show: http or https with a host.
std::optional<QUrl> applePage(const nlohmann::json& value, const char* key) {
    const QUrl page(appleText(value, key).value_or(QString()));
    if (!isWebAddress(page)) return std::nullopt;
    return page;
}

} // namespace

// An empty `country` function is replaced here because get() calls country_ without testing it,
// and calling an empty std::function throws.
ApplePreviews::ApplePreviews(QUrl searchHost, WindowLimiter& limiter, std::function<QString()> country, QObject* parent)
    : QObject(parent), searchHost_(std::move(searchHost)), limiter_(limiter),
      country_(country ? std::move(country) : std::function<QString()>(&AppleArt::country)) {}

// Runs before the members are destroyed, so requests end while the object's state still exists.
ApplePreviews::~ApplePreviews() { http_.close(); }

QCoro::Task<std::optional<AlbumListing>> ApplePreviews::listing(QString artist, std::optional<QString> album) {
    const bool hasAlbum = album && !album->trimmed().isEmpty();
    // An absent album and a blank one give the same key, the folded artist followed by "|", and so
    // share one kept listing of popular songs.
    const QString key = foldName(artist) + QLatin1Char('|') + (hasAlbum ? foldName(*album) : QString());
    KeptTasks<std::optional<AlbumListing>>::Compute find;
    // The lambdas hold copies of the names, so they do not depend on this coroutine's parameters.
    // `this->` is needed because the parameter `album` hides the method.
    if (hasAlbum) find = [this, artist, title = *album] { return this->album(artist, title); };
    else find = [this, artist] { return popular(artist); };
    co_return co_await listings_.kept(key, std::move(find));
}

// Translates transport errors only; the HTTP status is left for get() to judge.
QCoro::Task<HttpAnswer> ApplePreviews::ask(QUrl url) {
    try {
        const HttpHeaders none;
        co_return co_await http_.get(url, none, timeoutMs);
    } catch (const ArtworkSearchError&) {
        throw ApplePreviewError(QStringLiteral("Could not reach Apple. Check your connection."));
    } catch (const AnswerTooLarge&) {
        throw ApplePreviewError(QStringLiteral("Apple sent something unreadable."));
    }
}

QCoro::Task<nlohmann::json> ApplePreviews::get(QString path, Query query) {
    Query asked;
    // A country passed in by a caller is dropped, so the query carries exactly one, asked from
    // country_() anew for each request.
    for (const auto& item : query)
        if (item.first != QLatin1String("country")) asked.append(item);
    asked.append({QStringLiteral("country"), country_()});
    const QUrl url = serviceAddress(searchHost_, path, asked);
    std::function<QCoro::Task<HttpAnswer>()> task = [this, url] { return ask(url); };
    const HttpAnswer answer = co_await limiter_.run(std::move(task));
    // These two statuses are told apart before the general test below, so that the user is advised
    // to wait instead of seeing a bare number.
    if (answer.status == 403 || answer.status == 429)
        throw ApplePreviewError(QStringLiteral("Apple is busy. Try again in a minute."));
    if (answer.status != 200) throw ApplePreviewError(QStringLiteral("Apple answered %1.").arg(answer.status));
    nlohmann::json parsed;
    try {
        parsed = ks::BoundedJson::parse<nlohmann::json>(answer.body);
    } catch (const ks::UnreadableJson&) {
        throw ApplePreviewError(QStringLiteral("Apple sent something unreadable."));
    }
    if (parsed.is_object()) {
        const auto results = parsed.find("results");
        if (results != parsed.end() && results->is_array()) co_return *results;
    }
    // Readable JSON without a "results" array counts as no results, so callers can loop over the
    // return value without checking its type.
    co_return nlohmann::json::array();
}

std::optional<nlohmann::json> ApplePreviews::pick(const nlohmann::json& results, const QString& artist, const QString& album) {
    if (!results.is_array()) return std::nullopt;
    const nlohmann::json* held = nullptr;
    int heldScore = 0;
    for (const nlohmann::json& result : results) {
        if (!isCollectionId(result)) continue;
        const std::optional<QString> artistName = appleText(result, "artistName");
        const std::optional<QString> collection = appleText(result, "collectionName");
        // The artist only has to match somehow; how well it matches does not enter the score.
        if (!artistName || !collection || matchName(artist, *artistName) == NameMatch::none) continue;
        const int score = matchName(album, *collection) == NameMatch::exact
                              ? 3
                              : gradeOf(matchName(stripEdition(album), stripEdition(*collection)));
        // Only a higher score replaces the held result, so the earliest wins among equals and a
        // score of 0 is never held.
        if (score > heldScore) {
            held = &result;
            heldScore = score;
        }
        if (score == 3) break;
    }
    if (!held) return std::nullopt;
    // Returns a copy, since `held` points into the caller's results; in album() the catalogue is
    // gone before the picked album is used.
    return *held;
}

ListedTrack ApplePreviews::trackOf(const nlohmann::json& song, bool numbered, const QUrl& searchHost) {
    ListedTrack track;
    track.name = appleText(song, "trackName").value_or(QString());
    // popular() passes false: its songs can come from different albums, where these numbers would
    // give no common order.
    if (numbered) {
        track.trackNumber = appleSmall(appleWhole(song, "trackNumber"));
        track.discNumber = appleSmall(appleWhole(song, "discNumber"));
    }
    if (song.is_object()) {
        const auto length = song.find("trackTimeMillis");
        if (length != song.end() && length->is_number()) track.durationMs = appleWhole(song, "trackTimeMillis");
    }
    // Only clips over https are played, or clips of the configured service itself.
    const QUrl clip(appleText(song, "previewUrl").value_or(QString()));
    const bool secure = clip.scheme() == QLatin1String("https");
    // Scheme, host and port must all agree. QUrl::port() is -1 when none is written, so an address
    // without a port differs from one that spells out 80. With no search host only https clips
    // pass.
    const bool ofService = !searchHost.isEmpty() && clip.scheme() == searchHost.scheme() &&
                           clip.host() == searchHost.host() && clip.port() == searchHost.port();
    if (clip.isValid() && !clip.host().isEmpty() && (secure || ofService)) track.preview = ApplePreview{clip};
    return track;
}

QCoro::Task<nlohmann::json> ApplePreviews::albumsOf(QString artist) {
    const Query artists{{QStringLiteral("term"), artist},
                        {QStringLiteral("media"), QStringLiteral("music")},
                        {QStringLiteral("entity"), QStringLiteral("musicArtist")},
                        {QStringLiteral("limit"), QStringLiteral("5")}};
    const nlohmann::json found = co_await get(QStringLiteral("/search"), artists);
    std::optional<qint64> artistId;
    for (const nlohmann::json& result : found) {
        // The member is tested first because operator[] on a const object must not be used with a
        // missing key.
        if (!result.is_object() || !result.contains("artistId") || !result["artistId"].is_number_integer()) continue;
        const std::optional<QString> name = appleText(result, "artistName");
        // An exact name is required here, unlike in pick(), because the id decides whose whole
        // catalogue is fetched. Without one the empty array makes pick() find nothing.
        if (!name || matchName(artist, *name) != NameMatch::exact) continue;
        artistId = result["artistId"].get<qint64>();
        break;
    }
    if (!artistId) co_return nlohmann::json::array();
    const Query albums{{QStringLiteral("id"), QString::number(*artistId)},
                       {QStringLiteral("entity"), QStringLiteral("album")},
                       {QStringLiteral("limit"), QStringLiteral("200")}};
    co_return co_await get(QStringLiteral("/lookup"), albums);
}

QCoro::Task<std::optional<AlbumListing>> ApplePreviews::album(QString artist, QString album) {
    // The object can be destroyed while a request is awaited; this pointer is tested before each
    // further request is started.
    QPointer<ApplePreviews> self(this);
    const Query search{{QStringLiteral("term"), artist + QLatin1Char(' ') + album},
                       {QStringLiteral("media"), QStringLiteral("music")},
                       {QStringLiteral("entity"), QStringLiteral("album")},
                       {QStringLiteral("limit"), QStringLiteral("10")}};
    const nlohmann::json found = co_await get(QStringLiteral("/search"), search);
    std::optional<nlohmann::json> picked = pick(found, artist, album);
    if (!picked) {
        if (!self) co_return std::nullopt;
        const nlohmann::json catalogue = co_await albumsOf(artist);
        picked = pick(catalogue, artist, album);
    }
    if (!picked || !self) co_return std::nullopt;
    const Query songs{{QStringLiteral("id"), QString::number((*picked)["collectionId"].get<qint64>())},
                      {QStringLiteral("entity"), QStringLiteral("song")}};
    const nlohmann::json answer = co_await get(QStringLiteral("/lookup"), songs);
    QList<const nlohmann::json*> tracks;
    // The lookup returns the album's own entry along with its songs, so entries other than named
    // tracks are left out.
    for (const nlohmann::json& result : answer)
        if (appleText(result, "wrapperType") == QStringLiteral("track") && appleText(result, "trackName"))
            tracks.append(&result);
    // Disc 1 track 12 comes before disc 2 track 1. A missing disc counts as 1 and a missing track
    // number as 0, which puts that song ahead of track 1; ties keep Apple's order.
    std::stable_sort(tracks.begin(), tracks.end(), [](const nlohmann::json* a, const nlohmann::json* b) {
        const auto placeOf = [](const nlohmann::json* song) {
            return std::pair{appleWhole(*song, "discNumber").value_or(1), appleWhole(*song, "trackNumber").value_or(0)};
        };
        return placeOf(a) < placeOf(b);
    });
    const QUrl page(appleText(*picked, "collectionViewUrl").value_or(QString()));
    if (tracks.isEmpty() || !page.isValid()) co_return std::nullopt;
    AlbumListing listing;
    const QString date = appleText(*picked, "releaseDate").value_or(QString());
    // A date such as "1997-05-20" gives "1997"; a text under four characters leaves the year
    // unset.
    if (date.size() >= 4) listing.year = date.left(4);
    for (const nlohmann::json* song : tracks) listing.tracks.append(trackOf(*song, true, searchHost_));
    // Stricter than the validity test above: a valid address that is not a web address still
    // yields a listing, but without the link.
    listing.appleMusicUrl = applePage(*picked, "collectionViewUrl");
    co_return listing;
}

QCoro::Task<std::optional<AlbumListing>> ApplePreviews::popular(QString artist) {
    const Query search{{QStringLiteral("term"), artist},
                       {QStringLiteral("media"), QStringLiteral("music")},
                       {QStringLiteral("entity"), QStringLiteral("song")},
                       {QStringLiteral("limit"), QStringLiteral("25")}};
    const nlohmann::json found = co_await get(QStringLiteral("/search"), search);
    QList<const nlohmann::json*> kept;
    for (const nlohmann::json& song : found) {
        // Up to 25 songs are requested and the first 10 that fit are kept in Apple's order, which
        // leaves room for songs skipped below.
        if (kept.size() >= mostPopular) break;
        const std::optional<QString> name = appleText(song, "artistName");
        if (!name || matchName(artist, *name) == NameMatch::none || !appleText(song, "trackName")) continue;
        kept.append(&song);
    }
    // Must come before the uses of kept.first(), which needs a non-empty list. The artist page is
    // taken from that first song alone.
    if (kept.isEmpty()) co_return std::nullopt;
    const QUrl page(appleText(*kept.first(), "artistViewUrl").value_or(QString()));
    if (!page.isValid()) co_return std::nullopt;
    AlbumListing listing;
    for (const nlohmann::json* song : kept) listing.tracks.append(trackOf(*song, false, searchHost_));
    listing.appleMusicUrl = applePage(*kept.first(), "artistViewUrl");
    co_return listing;
}

} // namespace app
