// Where the hidden browser may go for the Spotify pages: the real service's hosts over HTTPS and
// nothing of this computer or its network; in the loopback test mode, the test's host alone.
#include "app/artwork/browser_reach.h"
#include "app/artwork/spotify_art.h"

#include <gtest/gtest.h>

namespace {

struct ReachCase {
    // Read as UTF-8 and parsed by QUrl, so the table can hold addresses of many shapes, with other
    // schemes, ports or bracketed IPv6 hosts.
    const char* address;
    bool reached;
};

TEST(BrowserReach, TheRealServiceReachesItsOwnHostsAndNothingOfThisNetwork) {
    // Left with its default addresses, which the expectations below tie to the public hosts.
    const app::ArtworkServices real;
    const app::BrowserReach reach(app::SpotifyArt::reachable(real));
    const ReachCase cases[] = {
        {"https://open.spotify.com/search/x/albums", true},
        {"https://api-partner.spotify.com/pathfinder/v2/query", true},
        {"wss://dealer.spotify.com/", true},
        {"https://open.spotifycdn.com/cdn/build/web-player.js", true},
        {"https://OPEN.SPOTIFY.COM:443/", true},
        {"http://open.spotify.com/", false}, // not over HTTPS
        {"https://open.spotify.com:8443/", false},
        {"https://spotify.com.evil.example/", false},
        {"https://evilspotify.com/", false},
        {"https://127.0.0.1/", false},
        {"http://127.0.0.1:8484/v1/commands/playback.playPause/run", false},
        {"https://localhost/", false},
        {"https://spotify.com.localhost/", false},
        {"https://10.0.0.5/", false},
        {"https://192.168.1.20/", false},
        {"https://[::1]/", false},
        {"https://[fe80::1]/", false},
        {"file:///etc/passwd", false},
        {"ftp://open.spotify.com/", false},
        {"data:text/plain,x", false},
    };
    // EXPECT goes on after a wrong row, and the streamed address tells which row it was. QUrl
    // lowers the case of the host, so the row in capitals is compared like the first one.
    for (const ReachCase& c : cases) EXPECT_EQ(reach.allows(QUrl(QString::fromUtf8(c.address))), c.reached) << c.address;
    // The whole text is compared, so order and ports count too. In Chromium's bypass list
    // <-loopback> takes away the built-in rule that loopback addresses skip the proxy; without it
    // they would go direct although no entry names them.
    EXPECT_EQ(reach.proxyBypass(), QStringLiteral("<-loopback>;open.spotify.com:443;api-partner.spotify.com:443;"
                                                  "*.spotify.com:443;*.spotifycdn.com:443;*.scdn.co:443"));
}

TEST(BrowserReach, ThePlayerOnThisComputerReachesOnlyItsOwnHostAndPort) {
    app::ArtworkServices local;
    local.spotifyWebPlayer = QUrl(QStringLiteral("http://127.0.0.1:40123"));
    const app::BrowserReach reach(app::SpotifyArt::reachable(local));
    const ReachCase cases[] = {
        {"http://127.0.0.1:40123/search/x/albums", true},
        {"ws://127.0.0.1:40123/socket", true},
        {"http://127.0.0.1:40124/", false},
        {"http://127.0.0.2:40123/", false},
        {"http://localhost:40123/", false},
        {"https://127.0.0.1:40123/", false},
        {"https://open.spotify.com/", false},
        {"https://api-partner.spotify.com/pathfinder/v2/query", false},
    };
    for (const ReachCase& c : cases) EXPECT_EQ(reach.allows(QUrl(QString::fromUtf8(c.address))), c.reached) << c.address;
    // The public hosts are gone from the list: setting the one player address replaces them and
    // does not add to them.
    EXPECT_EQ(reach.proxyBypass(), QStringLiteral("<-loopback>;127.0.0.1:40123"));
    // A reach built from nothing refuses even the address that was allowed above.
    EXPECT_FALSE(app::BrowserReach().allows(QUrl(QStringLiteral("http://127.0.0.1:40123/"))));
}

TEST(BrowserReach, AnswersAreTakenOnlyFromTheServicesInterface) {
    const app::ArtworkServices real;
    app::ArtworkServices local;
    local.spotifyWebPlayer = QUrl(QStringLiteral("http://127.0.0.1:40123"));
    const struct {
        // A reference, so real and local must outlive the table.
        const app::ArtworkServices& services;
        const char* address;
        bool taken;
    } cases[] = {
        {real, "https://api-partner.spotify.com/pathfinder/v2/query?operationName=searchDesktop", true},
        {real, "https://open.spotify.com/pathfinder/v1/query", true},
        {real, "https://open.spotifycdn.com/pathfinder/v2/query", false},
        {real, "https://evil.example/pathfinder/v2/query", false},
        {real, "https://api-partner.spotify.com/v2/query?next=/pathfinder/", false},
        {local, "http://127.0.0.1:40123/pathfinder/v2/query/search/x/albums", true},
        {local, "http://127.0.0.1:40124/pathfinder/v2/query/search/x/albums", false},
        {local, "https://api-partner.spotify.com/pathfinder/v2/query", false},
    };
    // Being in reach is not enough here: open.spotifycdn.com matches a bypass entry of the first
    // test, yet its answer is refused. The row with next=/pathfinder/ shows that the marker must
    // stand in the path and not in the query.
    for (const auto& c : cases)
        EXPECT_EQ(app::SpotifyArt::answersFrom(c.services, QUrl(QString::fromUtf8(c.address))), c.taken) << c.address;
}

} // namespace
