/*
 * Compares the addresses, file signatures and change marks the Jellyfin backend produces with
 * exact expected text, for both its Jellyfin and Emby flavors. The first two tests work from fixed
 * inputs alone. The third asks a fake HTTP server for the change mark and reads back the recorded
 * query. The last opens a real local WebSocket and moves time with a fake clock, so connecting,
 * pushing, keeping alive, dropping and reconnecting have to happen in that order.
 */
#include "app/backends/jellyfin/jellyfin_backend.h"
#include "app/backends/jellyfin/jellyfin_socket.h"
#include "tests/app/backends/jellyfin/fake_jellyfin_server.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {

using jellyfintest::FakeJellyfinServer;
using jellyfintest::Json;
using kstest::runTask;
using kstest::runUntil;
using kstest::TestHttpServer;

// The flavor decides how the token is named in a query: ApiKey for Jellyfin, api_key for Emby. The
// base may end in a slash or not.
std::unique_ptr<app::JellyfinBackend> backendAt(const QString& base, bool emby) {
    return std::make_unique<app::JellyfinBackend>(QStringLiteral("1"), QStringLiteral("dev 1"),
                                                  emby ? app::JellyfinFlavor::emby : app::JellyfinFlavor::jellyfin,
                                                  QUrl(base), QStringLiteral("tok"), QStringLiteral("u1"));
}

// The id holds a slash and a space on purpose, so a stream address is right only if it reads
// a%2Fb%20c. A null bitrate stands for a track whose rate is unknown.
ks::Track trackWith(std::optional<qint64> bitrate) {
    ks::Track track;
    track.id = QStringLiteral("a/b c");
    track.mediaKey = track.id;
    track.bitrate = bitrate;
    return track;
}

TEST(JellyfinAddresses, StreamsTranscodeOnlyAboveTheQualitysRate) {
    struct Case {
        const char* name;
        bool emby;
        // In kbit/s, like musicBitrate, while the address carries bit/s: 192 becomes
        // AudioBitRate=192000.
        std::optional<qint64> bitrate;
        ks::StreamQuality quality;
        // Null leaves the codec to the backend, which the last case shows choosing opus in an ogg
        // stream.
        std::optional<ks::StreamCodec> codec;
        const char* address;
    };
    using ks::StreamCodec;
    using ks::StreamQuality;
    // A track is transcoded only when its rate lies above the quality's: 320 against 192 is, 128
    // against 192 gets the static file. An unknown rate counts as too high, and the original
    // quality stays static whatever the codec.
    const QList<Case> cases{
        {"original", false, 320, StreamQuality::original, StreamCodec::mp3, "http://h:8096/jf/Audio/a%2Fb%20c/stream?static=true&ApiKey=tok"},
        {"original on Emby", true, 320, StreamQuality::original, std::nullopt, "http://h:8096/jf/Audio/a%2Fb%20c/stream?static=true&api_key=tok"},
        {"320 to 192 as mp3", false, 320, StreamQuality::medium, StreamCodec::mp3,
         "http://h:8096/jf/Audio/a%2Fb%20c/stream.mp3?AudioCodec=mp3&AudioBitRate=192000&ApiKey=tok"},
        {"128 at 192 stays", false, 128, StreamQuality::medium, StreamCodec::mp3, "http://h:8096/jf/Audio/a%2Fb%20c/stream?static=true&ApiKey=tok"},
        {"unknown rate goes to opus", true, std::nullopt, StreamQuality::medium, std::nullopt,
         "http://h:8096/jf/Audio/a%2Fb%20c/stream.ogg?AudioCodec=opus&AudioBitRate=192000&api_key=tok"},
    };
    // Stops the test early if the quality's rate changes, since the expected addresses would then
    // all need new numbers.
    ASSERT_EQ(ks::musicBitrate(StreamQuality::medium), 192) << "the table assumes medium is 192 kbit/s";
    for (const Case& c : cases) {
        auto backend = backendAt(QStringLiteral("http://h:8096/jf/"), c.emby);
        // Full encoding is needed for the comparison, as the default form of toString would show
        // %20 as a plain space.
        EXPECT_EQ(backend->streamUri(trackWith(c.bitrate), c.quality, c.codec).toString(QUrl::FullyEncoded), QString::fromLatin1(c.address)) << c.name;
    }
    // This base has no trailing slash, unlike the one above. Tags are read from the same address
    // that a stream without a chosen quality uses.
    auto backend = backendAt(QStringLiteral("http://h:8096/jf"), false);
    EXPECT_EQ(backend->fileTagUri(trackWith(100)), backend->streamUri(trackWith(100)));
}

TEST(JellyfinAddresses, PicturesSignaturesAndTheSocket) {
    auto backend = backendAt(QStringLiteral("http://h/jf"), false);
    // An empty picture id gives no address at all, so callers have to handle the null.
    EXPECT_EQ(backend->imageUri(QString(), 300), std::nullopt);
    EXPECT_EQ(backend->imageUri(QStringLiteral("i1"), 300)->toString(QUrl::FullyEncoded),
              QStringLiteral("http://h/jf/Items/i1/Images/Primary?maxWidth=300&maxHeight=300&quality=90"));
    // The picture id is split at its first colon only: "i1:t:2" is item i1 with tag "t:2", and the
    // tag's own colon is then encoded as %3A.
    EXPECT_EQ(backend->imageUri(QStringLiteral("i1:t:2"), 64)->toString(QUrl::FullyEncoded),
              QStringLiteral("http://h/jf/Items/i1/Images/Primary?maxWidth=64&maxHeight=64&quality=90&tag=t%3A2"));
    // The 10 leaves no trace in the address: a background is requested at a width of 3840, with no
    // height limit.
    EXPECT_EQ(backend->backgroundUri(QStringLiteral("i1:b"), 10)->toString(QUrl::FullyEncoded),
              QStringLiteral("http://h/jf/Items/i1/Images/Backdrop/0?maxWidth=3840&quality=90&tag=b"));

    ks::Track track = trackWith(1);
    // The signature cuts off the last three digits without rounding: 200,000,999 gives 200000, not
    // 200001.
    track.duration = ks::Duration(200'000'999);
    EXPECT_EQ(backend->fileSignature(track), QStringLiteral("|200000|"));
    // Without a file path the added time is the third part, and its place stays empty while that
    // is unknown too.
    track.added = ks::TimePoint(std::chrono::milliseconds(1'700'000'000'000));
    EXPECT_EQ(backend->fileSignature(track), QStringLiteral("|200000|1700000000000"));
    // Once the path is known it identifies the file, and the added time drops out along with its
    // separator.
    track.file = QStringLiteral("/m/a.flac");
    EXPECT_EQ(backend->fileSignature(track), QStringLiteral("/m/a.flac|200000"));

    // The scheme follows the base, https to wss and http to ws, while port and base path are kept.
    // The ampersand in the token must become %26, or it would end the parameter early.
    EXPECT_EQ(app::jellyfinSocketUri(QUrl(QStringLiteral("https://h:8920/jellyfin")), QStringLiteral("d1"), false, QStringLiteral("t&1")).toString(QUrl::FullyEncoded),
              QStringLiteral("wss://h:8920/jellyfin/socket?ApiKey=t%261&deviceId=d1"));
    EXPECT_EQ(app::jellyfinSocketUri(QUrl(QStringLiteral("http://h")), QStringLiteral("d1"), true, QStringLiteral("t")).toString(),
              QStringLiteral("ws://h/embywebsocket?api_key=t&deviceId=d1"));

    struct Case {
        const char* message;
        bool change;
    };
    const QSet<QString> libraries{QStringLiteral("m1")};
    // A change is ignored only when it lists folders and none of them is a known library. A
    // missing, empty or wrongly typed list cannot rule the music out, so it counts as a change.
    for (const Case& c : QList<Case>{{R"({"MessageType":"LibraryChanged","Data":{"CollectionFolders":["m1","x"]}})", true},
                                     {R"({"MessageType":"LibraryChanged","Data":{"CollectionFolders":["films"]}})", false},
                                     {R"({"MessageType":"LibraryChanged"})", true},
                                     {R"({"MessageType":"LibraryChanged","Data":{"CollectionFolders":[]}})", true},
                                     {R"({"MessageType":"LibraryChanged","Data":{"CollectionFolders":"m1"}})", true},
                                     {R"({"MessageType":"KeepAlive"})", false},
                                     {R"(["LibraryChanged"])", false}})
        EXPECT_EQ(app::jellyfinLibraryChanged(Json::parse(c.message), libraries), c.change) << c.message;
    // A message that could not be parsed arrives as null and is no change.
    EXPECT_FALSE(app::jellyfinLibraryChanged(std::nullopt, libraries));
}

TEST(JellyfinAddresses, TheChangeMarkNamesTheCountAndTheNewestItem) {
    FakeJellyfinServer server({});
    auto backend = server.backend();
    server.http.route("GET", QStringLiteral("/Items"),
                      TestHttpServer::Reply::json(R"({"Items":[{"Id":"t9","DateCreated":"2024-01-01T00:00:00Z"}],"TotalRecordCount":12})"));
    EXPECT_EQ(runTask(backend->changeMark()), QStringLiteral("12:t9:2024-01-01T00:00:00Z"));
    // One item sorted by its creation date is enough, because the answer carries the total count
    // beside it.
    const QUrlQuery asked = server.http.requestsFor(QStringLiteral("/Items")).first().query;
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("SortBy")), QStringLiteral("DateCreated"));
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("Limit")), QStringLiteral("1"));
    EXPECT_FALSE(asked.hasQueryItem(QStringLiteral("ParentId")));
    // An empty library still yields a mark, so it can be told apart from a failed request, which
    // throws below.
    server.http.route("GET", QStringLiteral("/Items"), TestHttpServer::Reply::json(R"({"Items":[],"TotalRecordCount":0})"));
    EXPECT_EQ(runTask(backend->changeMark()), QStringLiteral("0:null:null"));
    server.http.route("GET", QStringLiteral("/Items"), TestHttpServer::Reply::withStatus(401));
    EXPECT_THROW(runTask(backend->changeMark()), app::JellyfinHttpException);
}

TEST(JellyfinAddresses, PushedChangesFollowTheLiveSocket) {
    FakeJellyfinServer server({{QStringLiteral("m1"), QStringLiteral("Music"), 0}});
    QWebSocketServer sockets(QStringLiteral("fake"), QWebSocketServer::NonSecureMode);
    // Port 0 lets the system pick a free port, which the backend's address then takes from
    // serverPort.
    ASSERT_TRUE(sockets.listen(QHostAddress::LocalHost, 0));
    QList<QWebSocket*> clients;
    QStringList received;
    QObject::connect(&sockets, &QWebSocketServer::newConnection, [&] {
        while (QWebSocket* socket = sockets.nextPendingConnection()) {
            clients.append(socket);
            QObject::connect(socket, &QWebSocket::textMessageReceived, [&received](const QString& text) { received.append(text); });
        }
    });
    // The socket server stands where the HTTP server is: same host, its own port.
    kstest::FakeClock clock;
    kstest::LogCapture log;
    app::JellyfinBackend::Options options;
    // The backend gets a bare pointer, so the clock is declared before it and outlives it.
    options.clock = &clock;
    app::JellyfinBackend backend(jellyfintest::version, jellyfintest::deviceId, app::JellyfinFlavor::jellyfin,
                                 QUrl(QStringLiteral("http://127.0.0.1:%1/jf").arg(sockets.serverPort())),
                                 jellyfintest::token, jellyfintest::userId, std::move(options));
    int downs = 0;
    backend.onNoConnection = [&downs] { ++downs; };
    int changes = 0;
    // The handle is kept because dropping this listener at the end is what must close the socket.
    auto connection = QObject::connect(&backend, &ks::MusicBackend::pushedChanges, [&changes] { ++changes; });
    ASSERT_TRUE(runUntil([&] { return clients.size() == 1; }));
    const QNetworkRequest opened = clients.first()->request();
    EXPECT_EQ(opened.url().path(), QStringLiteral("/jf/socket"));
    EXPECT_EQ(QUrlQuery(opened.url()).queryItemValue(QStringLiteral("ApiKey")), jellyfintest::token);
    EXPECT_EQ(QUrlQuery(opened.url()).queryItemValue(QStringLiteral("deviceId")), jellyfintest::deviceId);
    EXPECT_TRUE(opened.rawHeader("Authorization").endsWith("Token=\"tok-secret-42\""));

    // Not loaded: no music library is known, so only a change that names no folder counts.
    clients.first()->sendTextMessage(QStringLiteral(R"({"MessageType":"LibraryChanged","Data":{"CollectionFolders":["m1"]}})"));
    clients.first()->sendTextMessage(QStringLiteral(R"({"MessageType":"KeepAlive"})"));
    clients.first()->sendTextMessage(QStringLiteral(R"({"MessageType":"LibraryChanged","Data":{}})"));
    // Messages arrive in the order sent, so the first two have been delivered before the third.
    // The wait alone could be met by a wrongly counted one; the later check that the count is
    // still 1 covers that.
    ASSERT_TRUE(runUntil([&] { return changes == 1; }));
    // The keep-alive depends on the injected clock, so no real waiting is needed.
    clock.advance(20'000);
    ASSERT_TRUE(runUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received.first(), QStringLiteral(R"({"MessageType":"KeepAlive"})"));

    clients.first()->close();
    ASSERT_TRUE(runUntil([&] { return downs == 1; }));
    // The reconnect waits on the same clock. The closed socket stays in the list, so a second
    // entry means a new connection.
    clock.advance(2'000);
    ASSERT_TRUE(runUntil([&] { return clients.size() == 2; }));
    // The condition never holds, so this just runs the event loop for 50 ms, giving an unwanted
    // signal time to arrive. The result is of no interest.
    runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(changes, 1) << "a reconnect is no change here";

    QObject::disconnect(connection);
    ASSERT_TRUE(runUntil([&] { return clients.last()->state() == QAbstractSocket::UnconnectedState; }));
    // By now the log covers connecting, a drop, a reconnect and the closing, all with an address
    // that contains the token.
    for (const QString& line : log.lines()) EXPECT_FALSE(line.contains(jellyfintest::token)) << line.toStdString();
    // The sockets are children of the server object. Deleting them here detaches them, so its
    // destructor does not delete them again.
    qDeleteAll(clients);
}

} // namespace
