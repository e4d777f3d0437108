/*
 * Finds an album's tracks, or an artist's popular ones, through web requests and turns the JSON
 * answers into an AlbumListing. listing() looks in kept_ first, then goes to albumListing(), which
 * needs a search and a lookup by id, or to popularListing(), which needs one search. A lookup that
 * finds nothing is kept as an empty optional and not asked again, while an exception leaves before
 * anything is kept, so the next call asks anew.
 */
#include "app/suggestions/itunes_previews.h"

#include "app/artwork/fold_name.h"
#include "app/suggestions/suggestion_errors.h"
#include "app/suggestions/web_json.h"

#include <QUrlQuery>

namespace app {

namespace {

// The result refers either into the answer or to one shared empty array, so the caller must hold
// the answer in a variable for as long as it walks the results. An answer of an unexpected shape
// simply gives a loop with no rounds.
const nlohmann::json& resultsOf(const nlohmann::json& answer) {
    static const nlohmann::json none = nlohmann::json::array();
    if (!answer.is_object()) return none;
    const auto found = answer.find("results");
    return found != answer.end() && found->is_array() ? *found : none;
}

ListedTrack listedTrack(const nlohmann::json& song) {
    ListedTrack track;
    track.name = WebJson::textOf(song, "trackName");
    if (const auto number = WebJson::numberOf(song, "trackNumber")) track.trackNumber = int(*number);
    if (const auto disc = WebJson::numberOf(song, "discNumber")) track.discNumber = int(*disc);
    track.durationMs = WebJson::numberOf(song, "trackTimeMillis");
    // Only clips on the web are played.
    const QUrl clip(WebJson::textOf(song, "previewUrl"));
    // A song without a usable clip address is still listed, just without a preview.
    if (isWebAddress(clip)) track.preview = ApplePreview{clip};
    return track;
}

} // namespace

ItunesPreviews::ItunesPreviews(QUrl host, QString userAgent, QObject* parent)
    : ApplePreviews(parent), host_(std::move(host)),
      web_(std::move(userAgent), QStringLiteral("The iTunes store"),
           [](const QString& sentence) { return std::make_exception_ptr(ApplePreviewError(sentence)); }) {}

ItunesPreviews::~ItunesPreviews() = default;

QCoro::Task<std::optional<AlbumListing>> ItunesPreviews::listing(QString artist, std::optional<QString> album) {
    // A title made only of spaces counts as no title, so it leads to the popular tracks and shares
    // their key.
    const bool hasAlbum = album && !album->trimmed().isEmpty();
    // The line break keeps the two parts of the key apart: without it, "ab" with "c" and "a" with
    // "bc" would share one entry.
    const QString key = foldName(artist) + QLatin1Char('\n') + (hasAlbum ? foldName(*album) : QString());
    // Being in the hash is what counts, not having a value: a kept empty optional is returned here
    // too.
    if (const auto kept = kept_.constFind(key); kept != kept_.cend()) co_return *kept;
    // Not one conditional expression: GCC 12 destroys the result of a co_await in one twice.
    std::optional<AlbumListing> found;
    if (hasAlbum) found = co_await albumListing(artist, *album);
    else found = co_await popularListing(artist);
    kept_.insert(key, found);
    co_return found;
}

QCoro::Task<std::optional<AlbumListing>> ItunesPreviews::albumListing(QString artist, QString album) {
    const QUrl albumsAddress = WebJson::address(host_, 
        QStringLiteral("/search"), {{QStringLiteral("term"), artist + QLatin1Char(' ') + album},
                                    {QStringLiteral("entity"), QStringLiteral("album")},
                                    {QStringLiteral("media"), QStringLiteral("music")},
                                    {QStringLiteral("limit"), QStringLiteral("10")}});
    const nlohmann::json albums = co_await web_.get(albumsAddress);
    const QString artistKey = foldName(artist);
    const QString albumKey = foldName(album);
    std::optional<qint64> collection;
    // The first result by this artist is the fallback, and the first one whose folded title begins
    // with the wanted title ends the search. With the key "blue", a folded title "blue deluxe"
    // matches, even when another album by the artist came before it.
    for (const nlohmann::json& result : resultsOf(albums)) {
        if (foldName(WebJson::textOf(result, "artistName")) != artistKey) continue;
        const auto id = WebJson::numberOf(result, "collectionId");
        if (!id) continue;
        if (foldName(WebJson::textOf(result, "collectionName")).startsWith(albumKey)) {
            collection = id;
            break;
        }
        if (!collection) collection = id;
    }
    if (!collection) co_return std::nullopt;
    const QUrl songsAddress = WebJson::address(host_, 
        QStringLiteral("/lookup"), {{QStringLiteral("id"), QString::number(*collection)},
                                    {QStringLiteral("entity"), QStringLiteral("song")}});
    const nlohmann::json songs = co_await web_.get(songsAddress);
    AlbumListing listing;
    // The lookup answers with the album and its songs in one list, and wrapperType tells the rows
    // apart.
    for (const nlohmann::json& result : resultsOf(songs)) {
        const QString kind = WebJson::textOf(result, "wrapperType");
        if (kind == QLatin1String("collection")) {
            const QString date = WebJson::textOf(result, "releaseDate");
            // A date such as "1997-06-16" gives "1997"; a text of fewer than four characters
            // leaves the year unset.
            if (date.size() >= 4) listing.year = date.left(4);
            const QUrl page(WebJson::textOf(result, "collectionViewUrl"));
            if (isWebAddress(page)) listing.appleMusicUrl = page;
        } else if (kind == QLatin1String("track")) {
            listing.tracks.append(listedTrack(result));
        }
    }
    // An album without tracks counts as not found, even if its year or page was read.
    if (listing.tracks.isEmpty()) co_return std::nullopt;
    co_return listing;
}

QCoro::Task<std::optional<AlbumListing>> ItunesPreviews::popularListing(QString artist) {
    const QUrl songsAddress = WebJson::address(host_, 
        QStringLiteral("/search"), {{QStringLiteral("term"), artist},
                                    {QStringLiteral("entity"), QStringLiteral("song")},
                                    {QStringLiteral("media"), QStringLiteral("music")},
                                    {QStringLiteral("limit"), QString::number(popularTracks)}});
    const nlohmann::json songs = co_await web_.get(songsAddress);
    const QString artistKey = foldName(artist);
    AlbumListing listing;
    for (const nlohmann::json& result : resultsOf(songs)) {
        // The search can also return songs by other artists. They are dropped after the service
        // has applied the limit, so fewer than popularTracks may remain.
        if (foldName(WebJson::textOf(result, "artistName")) != artistKey) continue;
        ListedTrack track = listedTrack(result);
        // Popular tracks come from several albums: their places on them mean nothing here.
        track.trackNumber.reset();
        track.discNumber.reset();
        listing.tracks.append(track);
    }
    if (listing.tracks.isEmpty()) co_return std::nullopt;
    co_return listing;
}

} // namespace app
