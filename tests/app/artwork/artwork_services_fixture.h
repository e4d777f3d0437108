#pragma once

#include "app/artwork/artwork_finder.h"
#include "tests/support/fake_clock.h"
#include "tests/support/test_http_server.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace kstest {

// The outside services of the artwork search, each a real HTTP server on 127.0.0.1 answering
// from small recorded files in tests/data/app/artwork: MusicBrainz, the Cover Art Archive,
// Wikidata, Commons, the iTunes Search API, the Apple Music web site, YouTube Music, the Spotify
// web player and its image host.
class ArtworkServers {
public:
    ArtworkServers();

    // The services pointed at these servers.
    app::ArtworkServices services() const;
    // A recorded file with its placeholders ("{commons}", "{web}", "{images}") filled in.
    QByteArray recorded(const QString& name) const;
    // The routes that answer the searches for "Harbour Lights" by "The Quiet Lanterns" and for
    // "Ines Marlowe".
    void routeRecordings();

    TestHttpServer musicBrainz;
    TestHttpServer coverArt;
    TestHttpServer wikidata;
    TestHttpServer commons;
    TestHttpServer appleSearch;
    TestHttpServer appleWeb;
    TestHttpServer youTube;
    TestHttpServer spotify;
    TestHttpServer spotifyImages;
};

// A finder over the servers, with a fake clock and a Spotify part whose browser is `browser`
// (none: no browser at all).
struct ArtworkFinderWorld {
    explicit ArtworkFinderWorld(ArtworkServers& servers, std::optional<QString> browser = QString());

    struct Reported {
        QString source;
        QString message;
    };

    FakeClock clock;
    QTemporaryDir folders;
    std::unique_ptr<app::WindowLimiter> limiter;
    bool spotifyOn = true;
    QList<Reported> reported;
    std::unique_ptr<app::ArtworkFinder> finder;
};

// Runs the event loop until the search is done; false when it did not end in time.
bool waitDone(const app::ArtworkSearch& search, std::chrono::milliseconds timeout = std::chrono::seconds(20));
QStringList providersOf(const app::ArtworkCandidates& candidates);

} // namespace kstest
