/*
 * Sets up the surroundings of the artwork tests: local servers that answer from recordings, the
 * service addresses that lead to them, and a finder on a fake clock. recorded() writes the
 * servers' addresses into the recorded texts, and routeRecordings() lays those texts on the paths
 * the sources ask for. ArtworkFinderWorld takes the addresses from services() and hands the finder
 * its sources, while failures the finder reports end up in the world's list. The servers must
 * outlive the world built on them.
 */
#include "tests/app/artwork/artwork_services_fixture.h"

#include "tests/support/task_runner.h"
#include "tests/support/test_data.h"

namespace kstest {

namespace {

QString base(const TestHttpServer& server) { return server.url(QStringLiteral("/")).toString(QUrl::StripTrailingSlash); }

} // namespace

ArtworkServers::ArtworkServers() = default;

// The addresses are read from the servers on each call, so tests may call this again to build a
// source of their own beside the world's finder.
app::ArtworkServices ArtworkServers::services() const {
    app::ArtworkServices services;
    services.musicBrainz = QUrl(base(musicBrainz));
    services.coverArtArchive = QUrl(base(coverArt));
    services.wikidata = QUrl(base(wikidata));
    services.commons = QUrl(base(commons));
    services.appleSearch = QUrl(base(appleSearch));
    services.appleMusicWeb = QUrl(base(appleWeb));
    services.youTubeMusic = QUrl(base(youTube));
    // An ending to match host names against, not an address: the recorded covers lie on
    // lh3.yt-images.example.
    services.youTubeImageHostSuffix = QStringLiteral(".yt-images.example");
    services.spotifyWebPlayer = QUrl(base(spotify));
    services.spotifyImages = QUrl(base(spotifyImages));
    // This number becomes part of the User-Agent header, which the MusicBrainz test compares in
    // full; change both together.
    services.version = QStringLiteral("1.2.3");
    return services;
}

QByteArray ArtworkServers::recorded(const QString& name) const {
    QByteArray text = readTestData(QStringLiteral("app/artwork/") + name);
    // Only host and port are filled in here, so the recorded link brings its own scheme. The web
    // placeholder below is replaced by an address that includes the scheme.
    text.replace("{commons}", commons.url().authority().toUtf8());
    text.replace("{web}", base(appleWeb).toUtf8());
    text.replace("{images}", "i.images.example");
    return text;
}

void ArtworkServers::routeRecordings() {
    musicBrainz.route("GET", "/ws/2/release-group", TestHttpServer::Reply::json(recorded("musicbrainz_release_groups.json")));
    musicBrainz.route("GET", "/ws/2/artist", TestHttpServer::Reply::json(recorded("musicbrainz_artists.json")));
    musicBrainz.route("GET", "/ws/2/artist/5d1a0c2e-7f3b-4a6d-9e8c-1b2a3c4d5e01",
                      TestHttpServer::Reply::json(recorded("musicbrainz_artist_first.json")));
    musicBrainz.route("GET", "/ws/2/artist/6e2b1d3f-8a4c-4b7e-8f9d-2c3b4d5e6f02",
                      TestHttpServer::Reply::json(recorded("musicbrainz_artist_second.json")));
    coverArt.route("GET", "/release-group/3f1c2b7a-0d55-4e0b-9c1e-5b9a1e7d2c01",
                   TestHttpServer::Reply::json(recorded("coverart_release_group.json")));
    // A release group without a cover. The tests rely on this 404 giving neither a candidate nor a
    // failure.
    coverArt.route("GET", "/release-group/8e0d6a1f-44b2-4c3d-8f7e-2a6b9c0d1e02", TestHttpServer::Reply::withStatus(404));
    const QByteArray first = recorded("wikidata_claims_first.json");
    const QByteArray second = recorded("wikidata_claims_second.json");
    // The handler runs long after this function has returned, so it holds its own copies of both
    // texts. One path serves both artists, and the entity in the query picks the answer.
    wikidata.route("GET", "/w/api.php", [first, second](const TestHttpServer::Request& request) {
        return TestHttpServer::Reply::json(request.query.queryItemValue("entity") == "Q4242" ? first : second);
    });
    commons.route("GET", "/w/api.php", TestHttpServer::Reply::json(recorded("commons_imageinfo.json")));
    const QByteArray albums = recorded("itunes_albums.json");
    const QByteArray artists = recorded("itunes_artists.json");
    // Album and artist searches share this path too; a request whose entity is not "album" gets
    // the artists.
    appleSearch.route("GET", "/search", [albums, artists](const TestHttpServer::Request& request) {
        return TestHttpServer::Reply::json(request.query.queryItemValue("entity") == "album" ? albums : artists);
    });
    appleWeb.route("GET", "/us/artist/ines-marlowe/1001",
                   TestHttpServer::Reply::text(recorded("apple_artist_page.html"), "text/html; charset=utf-8"));
    appleWeb.route("GET", "/us/artist/ines-marlowe-trio/1002",
                   TestHttpServer::Reply::text(recorded("apple_artist_page_trio.html"), "text/html; charset=utf-8"));
    youTube.route("POST", "/youtubei/v1/search", TestHttpServer::Reply::json(recorded("youtube_music_search.json")));
    const QByteArray page = recorded("spotify_web_player.html");
    spotify.routeUnder("GET", "/search/", [page](const TestHttpServer::Request&) {
        return TestHttpServer::Reply::text(page, "text/html; charset=utf-8");
    });
    spotify.routeUnder("GET", "/artist/", [page](const TestHttpServer::Request&) {
        return TestHttpServer::Reply::text(page, "text/html; charset=utf-8");
    });
    spotify.route("GET", "/pathfinder/v1/query/session", TestHttpServer::Reply::json(R"json({"data": {"session": "made-up"}})json"));
    const QByteArray spotifyAlbums = recorded("spotify_albums.json");
    const QByteArray spotifyArtists = recorded("spotify_artists.json");
    const QByteArray overview = recorded("spotify_artist_overview.json");
    // The answer is chosen by how the path ends. A query that is not known here gets 404, so a
    // changed request shows up as a failure and not as a wrong recording.
    spotify.routeUnder("GET", "/pathfinder/v2/query/", [spotifyAlbums, spotifyArtists, overview](const TestHttpServer::Request& request) {
        if (request.path.endsWith("/albums")) return TestHttpServer::Reply::json(spotifyAlbums);
        if (request.path.endsWith("/artists")) return TestHttpServer::Reply::json(spotifyArtists);
        if (request.path.endsWith("/artist/4imarl")) return TestHttpServer::Reply::json(overview);
        return TestHttpServer::Reply::withStatus(404);
    });
    // Answers HEAD requests with a status alone: 200 for a path with this ending, 404 for other
    // pictures.
    spotifyImages.routeUnder("HEAD", "/image/", [](const TestHttpServer::Request& request) {
        return TestHttpServer::Reply::withStatus(request.path.endsWith("0123456789abcdef01234567") ? 200 : 404);
    });
}

ArtworkFinderWorld::ArtworkFinderWorld(ArtworkServers& servers, std::optional<QString> browser) {
    const app::ArtworkServices services = servers.services();
    // Made before the Apple source, which is handed a reference to it. In the struct the finder is
    // declared last and so destroyed first, while the limiter, the clock and the list still exist.
    limiter = std::make_unique<app::WindowLimiter>(clock);
    app::HiddenBrowserSettings settings;
    // An empty program: no browser is installed.
    settings.executable = browser && browser->isEmpty() ? std::optional<QString>(QStringLiteral("/nonexistent/browser")) : browser;
    settings.profilesRoot = folders.path();
    // The store country is fixed, so results do not depend on the locale of the machine.
    auto apple = std::make_unique<app::AppleArt>(services, *limiter, [] { return QStringLiteral("US"); });
    auto spotify = std::make_unique<app::SpotifyArt>(services, settings, clock);
    auto youTube = std::make_unique<app::YouTubeMusicArt>(services, app::ArtworkFinder::userAgentOf(services));
    // The hook keeps a pointer to this world, which must therefore stay where it was built.
    // Failures are appended in the order they are reported.
    app::ArtworkFinder::ErrorHook hook = [this](const QString& source, std::exception_ptr error, const QStringList&) {
        reported.append({source, ks::messageOf(error)});
    };
    finder = std::make_unique<app::ArtworkFinder>(std::move(apple), hook, std::move(spotify), [this] { return spotifyOn; },
                                                  std::move(youTube), services, clock);
}

// The timeout is real time and the fake clock stands still meanwhile, so a search that waits for a
// limiter gap needs its clock advanced before this call.
bool waitDone(const app::ArtworkSearch& search, std::chrono::milliseconds timeout) {
    return runUntil([&search] { return search.done(); }, timeout);
}

// Gives one name per candidate, repeats included and in order, so a single comparison checks the
// number, the sources and the sequence.
QStringList providersOf(const app::ArtworkCandidates& candidates) {
    QStringList providers;
    for (const ks::ArtworkCandidate& candidate : candidates) providers.append(candidate.provider);
    return providers;
}

} // namespace kstest
