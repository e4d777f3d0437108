#pragma once

#include "app/artwork/artwork_finder.h"
#include "tests/support/fake_clock.h"
#include "tests/support/test_http_server.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

namespace ks {
// Shows a candidate's fields when a comparison fails.
inline void PrintTo(const ArtworkCandidate& c, std::ostream* out) {
    const auto text = [](const std::optional<QString>& t) { return t ? '"' + t->toStdString() + '"' : std::string("none"); };
    const auto number = [](const std::optional<qint64>& n) { return n ? std::to_string(*n) : std::string("none"); };
    *out << "{" << c.provider.toStdString() << ", thumb " << c.thumbUri.toString().toStdString() << ", full "
         << c.uri.toString().toStdString() << ", " << number(c.width) << "x" << number(c.height) << ", caption "
         << text(c.caption) << ", credit " << text(c.credit) << "}";
}
} // namespace ks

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
