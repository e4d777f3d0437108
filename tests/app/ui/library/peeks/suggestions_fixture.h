/*
 * Answers the HTTP requests of the suggestion and artwork clients from plain tables that a test
 * fills in. The constructor gives the clients addresses under different path prefixes of one
 * server and sets a route for each question they ask. The handlers look into the tables when a
 * request arrives, so a test can still change the data between two requests. The accessors build
 * the clients on first use and keep them; the Apple clients share one limiter, which therefore has
 * to exist before either of them. The server also records its requests, so a test can check that a
 * service was not asked.
 */
#pragma once

// The online suggestion services as the suggestions block and its peek meet them: MusicBrainz,
// ListenBrainz, the Cover Art Archive and the iTunes store played by one real HTTP server on
// 127.0.0.1 that answers from what a test sets, with the real clients over it.

#include "app/artwork/artwork_finder.h"
#include "app/artwork/hidden_browser.h"
#include "app/suggestions/apple_previews.h"
#include "app/suggestions/suggestion_finder.h"

#include "tests/support/hasty_clock.h"
#include "tests/support/test_http_server.h"

#include <QColor>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QBuffer>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <memory>

namespace kstest {

// The handlers keep a pointer to this object, so it has to stay where it was built for as long as
// the server runs.
class SuggestionServer {
public:
    using Reply = TestHttpServer::Reply;

    struct Artist {
        QString id;
        QString name;
        double score = 0;
    };
    struct Album {
        QString releaseGroup;
        QString title;
    };
    // Used for the songs of both Apple and MusicBrainz. In a track list, a value that is not set
    // leaves its key out of the answer, as for a song the service knows little about.
    struct Song {
        QString name;
        std::optional<int> track;
        std::optional<int> disc;
        std::optional<qint64> ms;
        QString clip; // an address, or empty for none
    };

    SuggestionServer() {
        // The prefixes must match the routes below: a client adds its own path to them, so /mb
        // becomes /mb/ws/2/artist. The Cover Art Archive is set twice because the suggestion and
        // artwork clients each have their own settings.
        hosts.listenBrainzLabs = http.url(QStringLiteral("/lb"));
        hosts.listenBrainzApi = http.url(QStringLiteral("/lbapi"));
        hosts.coverArtArchive = http.url(QStringLiteral("/caa"));
        artwork.musicBrainz = http.url(QStringLiteral("/mb"));
        artwork.coverArtArchive = http.url(QStringLiteral("/caa"));
        artwork.appleSearch = http.url(QStringLiteral("/itunes"));
        artwork.version = QStringLiteral("test");
        http.route("GET", QStringLiteral("/mb/ws/2/artist"), [this](const TestHttpServer::Request& request) {
            QString phrase = request.query.queryItemValue(QStringLiteral("query"), QUrl::FullyDecoded);
            // The query has the form artist:"Name". The first 8 characters and the closing quote
            // are cut off, and escaped quotes inside the name are turned back, which leaves the
            // plain name that seedIds uses as its key.
            phrase.remove(0, QStringLiteral("artist:\"").size());
            phrase.chop(1);
            phrase.replace(QStringLiteral("\\\""), QStringLiteral("\""));
            const QString id = seedIds.value(phrase);
            nlohmann::json artists = nlohmann::json::array();
            // An unknown name gets a proper answer with an empty list, not an error.
            if (!id.isEmpty())
                artists.push_back({{"id", id.toStdString()}, {"name", phrase.toStdString()}, {"score", 100}});
            return Reply::json(dump({{"artists", artists}}));
        });
        http.route("GET", QStringLiteral("/lb/similar-artists/json"), [this](const TestHttpServer::Request& request) {
            nlohmann::json rows = nlohmann::json::array();
            for (const Artist& artist : similar.value(request.query.queryItemValue(QStringLiteral("artist_mbids"))))
                rows.push_back({{"artist_mbid", artist.id.toStdString()}, {"name", artist.name.toStdString()}, {"score", artist.score}});
            Reply reply = Reply::json(dump(rows));
            // Holds the answer back for as long as the test set, so that it can look at what
            // happens while the request is under way.
            reply.delayMs = similarDelayMs;
            return reply;
        });
        // The most listened albums: the album set for the artist, else none known (404).
        http.routeUnder("GET", QStringLiteral("/lbapi/1/popularity/top-release-groups-for-artist/"),
                        [this](const TestHttpServer::Request& request) {
            // The artist id is the last part of the path here, not a query value.
            const auto album = albums.constFind(request.path.section(QLatin1Char('/'), -1));
            if (album == albums.cend() || !listenedAlbums) return Reply::withStatus(404);
            nlohmann::json group = {{"name", album->title.toStdString()}, {"type", "Album"}, {"caa_id", 42},
                                    {"caa_release_mbid", ("r-" + album->releaseGroup).toStdString()}};
            return Reply::json(dump(nlohmann::json::array(
                {{{"release_group_mbid", album->releaseGroup.toStdString()}, {"release_group", group}}})));
        });
        http.route("GET", QStringLiteral("/mb/ws/2/release-group"), [this](const TestHttpServer::Request& request) {
            nlohmann::json groups = nlohmann::json::array();
            const auto album = albums.constFind(request.query.queryItemValue(QStringLiteral("artist")));
            // This answer ignores listenedAlbums, so with that switch off the same album can still
            // be found here after the 404 above.
            if (album != albums.cend())
                groups.push_back({{"id", album->releaseGroup.toStdString()}, {"title", album->title.toStdString()},
                                  {"primary-type", "Album"}, {"secondary-types", nlohmann::json::array()},
                                  {"rating", {{"votes-count", 3}}}});
            return Reply::json(dump({{"release-groups", groups}}));
        });
        http.route("GET", QStringLiteral("/mb/ws/2/release"), [this](const TestHttpServer::Request& request) {
            const QString group = request.query.queryItemValue(QStringLiteral("release-group"));
            // Two questions share this path and differ in the inc value: url-rels asks for the
            // pages linked to a release group, anything else for its track list.
            if (request.query.queryItemValue(QStringLiteral("inc")) == QLatin1String("url-rels")) {
                nlohmann::json relations = nlohmann::json::array();
                for (const QString& page : pages.value(group)) relations.push_back({{"url", {{"resource", page.toStdString()}}}});
                // The inner braces matter: the json library makes an object of a braced list only
                // when each element is a pair starting with a string, so the extra pair around the
                // release makes an array holding one object.
                Reply reply = Reply::json(dump({{"releases", {{{"date", "2001-02-03"}, {"relations", relations}}}}}));
                reply.delayMs = pagesDelayMs;
                return reply;
            }
            const QList<Song> songs = releases.value(group);
            // A release group that is not in the table and one with no songs look the same to the
            // client: no releases.
            if (songs.isEmpty()) return Reply::json(R"({"releases":[]})");
            // Songs are grouped by disc, with a missing disc counted as 1, and the map hands the
            // discs out in rising order whatever the order in the table. Needle on disc 1 and
            // Resin on disc 2 become two media at positions 1 and 2 with one track each. A new
            // entry starts as null, and the first push_back turns it into an array.
            QMap<int, nlohmann::json> media;
            for (const Song& song : songs) {
                nlohmann::json track = {{"title", song.name.toStdString()}};
                if (song.track) track["position"] = *song.track;
                if (song.ms) track["length"] = *song.ms;
                media[song.disc.value_or(1)].push_back(track);
            }
            nlohmann::json list = nlohmann::json::array();
            for (auto it = media.cbegin(); it != media.cend(); ++it) list.push_back({{"position", it.key()}, {"tracks", it.value()}});
            return Reply::json(dump({{"releases", {{{"date", "2001-02-03"}, {"media", list}}}}}));
        });
        http.routeUnder("GET", QStringLiteral("/caa/"), [](const TestHttpServer::Request& request) {
            QImage image(64, 64, QImage::Format_RGB32);
            // The colour comes from the path, so the same cover keeps its colour through a run and
            // different covers can usually be told apart in saved pictures. The remainder keeps
            // the hue within 0 to 359.
            image.fill(QColor::fromHsv(int(qHash(request.path) % 360), 140, 200));
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return Reply::text(png, "image/png");
        });
        http.route("GET", QStringLiteral("/itunes/search"), [this](const TestHttpServer::Request& request) {
            // Fails every kind of search, but not the lookup below, which a client reaches only
            // with an id that it already has.
            if (itunesFails) return Reply::withStatus(500);
            const QString term = request.query.queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded);
            nlohmann::json results = nlohmann::json::array();
            const QString entity = request.query.queryItemValue(QStringLiteral("entity"));
            if (entity == QLatin1String("song")) {
                // Popular songs are found by the whole search term, so the key must be exactly the
                // artist's name as the client sends it.
                for (const Song& song : itunesPopular.value(term))
                    results.push_back({{"artistName", term.toStdString()}, {"trackName", song.name.toStdString()},
                                       {"trackNumber", song.track.value_or(1)}, {"previewUrl", song.clip.toStdString()},
                                       {"artistViewUrl", "https://music.apple.com/artist/1"}});
                return Reply::json(dump({{"results", results}}));
            }
            // A search for artists finds nobody, whatever the tables hold.
            if (entity == QLatin1String("musicArtist")) return Reply::json(dump({{"results", results}}));
            for (auto it = itunesAlbums.cbegin(); it != itunesAlbums.cend(); ++it) {
                // Only the artist has to match the start of the term: "Spruce Needles" finds every
                // album kept under Spruce, whatever its title, and the client has to pick the
                // right one.
                if (!term.startsWith(it.key().first)) continue;
                results.push_back({{"artistName", it.key().first.toStdString()}, {"collectionName", it.key().second.toStdString()},
                                   {"collectionId", it.value()}, {"releaseDate", "1998-01-01T00:00:00Z"},
                                   {"collectionViewUrl", "https://music.apple.com/album/" + std::to_string(it.value())}});
            }
            return Reply::json(dump({{"results", results}}));
        });
        http.route("GET", QStringLiteral("/itunes/lookup"), [this](const TestHttpServer::Request& request) {
            const int id = request.query.queryItemValue(QStringLiteral("id")).toInt();
            nlohmann::json results = nlohmann::json::array();
            // The album itself comes first and its songs after it, so a client must tell them
            // apart by wrapperType. An unknown id still returns the album entry, with no songs.
            results.push_back({{"wrapperType", "collection"}, {"collectionId", id}});
            for (const Song& song : itunesSongs.value(id)) {
                nlohmann::json track = {{"wrapperType", "track"}, {"trackName", song.name.toStdString()}};
                if (song.track) track["trackNumber"] = *song.track;
                if (song.disc) track["discNumber"] = *song.disc;
                if (song.ms) track["trackTimeMillis"] = *song.ms;
                // An empty clip leaves the key out, so the client sees a song without a preview
                // and not one with an empty address.
                if (!song.clip.isEmpty()) track["previewUrl"] = song.clip.toStdString();
                results.push_back(track);
            }
            return Reply::json(dump({{"results", results}}));
        });
    }

    // The artwork finder, the suggestion finder and the previews over this server, made when
    // first asked for; their limiters and retries run on a hasty clock.
    app::ArtworkFinder& artworkFinder() {
        if (!artworkFinder_) {
            // The limiter is made first because AppleArt is given a reference to it, and
            // previews() uses the same one.
            limiter_ = std::make_unique<app::WindowLimiter>(clock);
            app::HiddenBrowserSettings browser;
            // No program is expected at this path, so a test does not start a browser of the
            // machine it runs on.
            browser.executable = QStringLiteral("/nonexistent/browser");
            browser.profilesRoot = profiles_.path();
            artworkFinder_ = std::make_unique<app::ArtworkFinder>(
                std::make_unique<app::AppleArt>(artwork, *limiter_, [] { return QStringLiteral("US"); }),
                app::ArtworkFinder::ErrorHook(), std::make_unique<app::SpotifyArt>(artwork, browser, clock),
                [] { return false; }, std::make_unique<app::YouTubeMusicArt>(artwork, QStringLiteral("Kestrand/test")),
                artwork, clock);
        }
        return *artworkFinder_;
    }
    app::SuggestionFinder& finder() {
        // Built once and then kept, so the hosts and the token should be set before the first
        // call.
        if (!finder_) finder_ = std::make_unique<app::SuggestionFinder>(artworkFinder(), hosts, builtInToken, clock);
        return *finder_;
    }
    app::ApplePreviews& previews() {
        // Called for its side effect: it creates limiter_, which is dereferenced below and would
        // be null if the previews were the first thing a test asked for.
        artworkFinder();
        if (!previews_)
            previews_ = std::make_unique<app::ApplePreviews>(http.url(QStringLiteral("/itunes")), *limiter_,
                                                             [] { return QStringLiteral("US"); });
        return *previews_;
    }

    // A clip the server sends: the bytes of a file the test made.
    QString clip(const QString& name, const QString& file) {
        // The file is read here and its bytes are kept by the route, so later changes to the file
        // do not reach the clip that is sent.
        QFile source(file);
        source.open(QIODevice::ReadOnly);
        http.route("GET", QStringLiteral("/clips/") + name, Reply::text(source.readAll(), "audio/wav"));
        return http.url(QStringLiteral("/clips/") + name).toString();
    }

    int requestsUnder(const QString& prefix) const {
        int count = 0;
        // This compares the start of the path only, so /mb/ws/2/release also counts requests to
        // /mb/ws/2/release-group.
        for (const auto& request : http.requests()) count += request.path.startsWith(prefix) ? 1 : 0;
        return count;
    }

    static QByteArray dump(const nlohmann::json& json) { return QByteArray::fromStdString(json.dump()); }

    // The server and the clock come before the clients in the order of the members, so they are
    // destroyed after the clients that use them.
    TestHttpServer http;
    HastyClock clock;
    app::SuggestionHosts hosts;
    app::ArtworkServices artwork;
    QString builtInToken;
    QHash<QString, QString> seedIds;            // seed artist name -> MusicBrainz id
    QHash<QString, QList<Artist>> similar;      // seed id -> similar artists
    QHash<QString, Album> albums;               // suggested artist id -> top album
    QHash<QString, QStringList> pages;          // release group -> linked pages
    QHash<QString, QList<Song>> releases;       // release group -> MusicBrainz track list
    // A map keeps its keys in order, so a search lists its albums by artist and then title,
    // independent of the order in which a test added them.
    QMap<std::pair<QString, QString>, int> itunesAlbums; // (artist, album) -> collection id
    // Collection id -> its songs; the ids are the values of itunesAlbums, and an album whose id is
    // missing here is found by the search but has no tracks.
    QHash<int, QList<Song>> itunesSongs;
    QHash<QString, QList<Song>> itunesPopular; // artist -> popular songs
    bool itunesFails = false;
    int similarDelayMs = 0;
    int pagesDelayMs = 0;
    bool listenedAlbums = true; // false: ListenBrainz knows no album, MusicBrainz's studio album stands in

private:
    QTemporaryDir profiles_;
    // Declared before the clients that hold a reference to it, so it is destroyed after them.
    std::unique_ptr<app::WindowLimiter> limiter_;
    std::unique_ptr<app::ArtworkFinder> artworkFinder_;
    std::unique_ptr<app::SuggestionFinder> finder_;
    std::unique_ptr<app::ApplePreviews> previews_;
};

} // namespace kstest
