/*
 * Runs a KsServerBackend against a fake server and a loopback relay, and checks both what the
 * backend returns and which requests reached the server. The fixture sets the features, builds a
 * library and registers its routes before each test. made() gives a backend that has not been
 * loaded; loaded() also runs load(), which brings in the account, the libraries and the relay
 * entry. Asynchronous calls go through runTask, which waits for the task and lets its exception
 * out. The fake's request list keeps growing during a test, so later checks take the last entry or
 * skip the earlier ones.
 */
#include "app/backends/ksserver/ks_server_backend.h"
#include "app/backends/ksserver/ks_server_exception.h"
#include "tests/app/backends/ksserver/fake_ks_server.h"
#include "tests/support/hostile_answers.h"
#include "tests/support/task_runner.h"

#include "ks_core/unsupported_error.h"

#include <gtest/gtest.h>

#include <QCoroFuture>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace {

using app::KsLoopback;
using app::KsServerBackend;
using app::KsServerException;
using kstest::FakeKsServer;
using kstest::runTask;

// Values come back fully decoded, so expectations can be written as plain text. A parameter that
// is absent gives an empty string, which is how the missing cursor of a first page is checked.
QString queryOf(const kstest::TestTlsServer::Request& request, const char* name) {
    return QUrlQuery(request.query).queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
}

// The code of the KsServerException the task fails with.
template <typename T>
KsServerException refusalOf(QCoro::Task<T> task) {
    try {
        runTask(std::move(task));
    } catch (const KsServerException& error) {
        return error;
    }
    // Reached when the task succeeds. ADD_FAILURE marks the test as failed but does not stop it,
    // so an empty error is returned for the caller to go on with. An exception of another type is
    // not caught here and passes through to the test.
    ADD_FAILURE() << "the task did not fail with a KsServerException";
    return KsServerException(std::nullopt, std::nullopt, QString());
}

// Fetches an address with a plain HTTP client that knows nothing of the backend. If the 20 seconds
// run out first, the body is whatever has arrived by then, and the status is 0 when no HTTP answer
// came.
QByteArray fetched(const QUrl& url, int* status = nullptr) {
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(url));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop is also the timer's context object, so a timer still pending at the return cannot
    // call into a destroyed loop.
    QTimer::singleShot(20'000, &loop, &QEventLoop::quit);
    loop.exec();
    if (status) *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

// Backends keep working with a pointer to the relay held here. As locals of a test body they are
// destroyed before the fixture's members, so the pointer outlives its users.
class KsServerBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The features count from the next load on. A test that needs another set calls
        // setFeatures again and then loads a new backend.
        server.setFeatures({"accounts", "access", "tag-edits", "delete-files", "srt-sidecars"});
        server.makeLibrary(30);
        server.serveLibrary();
    }

    // The fourth constructor argument is true here, so with a key given sourceId() is built from
    // that key. SourceIdsByKey shows the same arguments with false, where the server id is used
    // instead.
    std::unique_ptr<KsServerBackend> made(std::optional<QString> key, std::optional<QString> serverId = QStringLiteral("den-id")) {
        return std::make_unique<KsServerBackend>(key, serverId, server.address(), true, server.token, &relay);
    }
    std::unique_ptr<KsServerBackend> loaded() {
        auto backend = made(server.key());
        runTask(backend->load());
        return backend;
    }

    FakeKsServer server;
    // Port 0 leaves the choice of port to run time, so tests read it from port(). That stays empty
    // until a load has opened an entry.
    KsLoopback relay{0};
};

TEST_F(KsServerBackendTest, LoadReadsTheAccountAndLibrariesAndOpensTheRelayEntry) {
    const auto backend = loaded();
    EXPECT_EQ(backend->serverName(), QStringLiteral("Den"));
    // Without a label the display name falls back to the server's own name; a label set later
    // takes its place.
    EXPECT_EQ(backend->displayName(), QStringLiteral("Den"));
    backend->setLabel(QStringLiteral("Home"));
    EXPECT_EQ(backend->displayName(), QStringLiteral("Home"));
    ASSERT_TRUE(backend->me());
    EXPECT_TRUE(backend->me()->owner);
    EXPECT_EQ(backend->me()->deviceId, QStringLiteral("d7"));
    ASSERT_EQ(backend->libraries().size(), 1);
    EXPECT_EQ(backend->libraries()[0].id, QStringLiteral("lib1"));
    EXPECT_EQ(backend->trackCounts().value(QStringLiteral("lib1")), 30);
    ASSERT_TRUE(backend->relayBase());
    // The server id is a segment of the relay path, and the trailing slash lets the API paths be
    // appended to it.
    EXPECT_EQ(backend->relayBase()->toString(), QStringLiteral("http://127.0.0.1:%1/ks/den-id/").arg(*relay.port()));
    EXPECT_EQ(backend->sourceId(), QStringLiteral("ksserver:") + server.key());
    EXPECT_EQ(server.requestsFor("/v1/me").size(), 1);
    EXPECT_EQ(server.requestsFor("/v1/me")[0].header("authorization"), "Bearer " + server.token.toUtf8());
    // With no filter the total covers the whole library of 30. A filter naming a library the
    // server doesn't have gives 0, not a failure.
    EXPECT_EQ(runTask(backend->trackTotal()), 30);
    EXPECT_EQ(runTask(backend->trackTotal(QSet<QString>{QStringLiteral("other")})), 0);
}

TEST_F(KsServerBackendTest, AddressesKeepThePathPrefixAndMakingSendsNothing) {
    KsServerBackend backend(std::nullopt, std::nullopt, QUrl(QStringLiteral("https://10.0.0.5:4533/music")), false,
                            QStringLiteral("t"), &relay);
    // The added slash matters when relative paths are resolved: against "/music" the last segment
    // would be replaced and "v1/libraries" would end up at "/v1/libraries", losing the prefix.
    EXPECT_EQ(backend.address().path(), QStringLiteral("/music/"));
    EXPECT_EQ(backend.apiUri(QStringLiteral("libraries")).toString(),
              QStringLiteral("https://10.0.0.5:4533/music/v1/libraries"));
    // The ampersand inside the value has to become %26. Left as it is, it would end q after "a"
    // and start a second parameter.
    EXPECT_EQ(backend.apiUri(QStringLiteral("tracks"), {{QStringLiteral("q"), QStringLiteral("a&b c")}}).toString(QUrl::FullyEncoded),
              QStringLiteral("https://10.0.0.5:4533/music/v1/tracks?q=a%26b%20c"));
    // With neither a key nor a server id, host and port identify the source.
    EXPECT_EQ(backend.sourceId(), QStringLiteral("ksserver:10.0.0.5:4533"));
    EXPECT_TRUE(backend.isLocalConnection());
    EXPECT_FALSE(relay.port()); // no relay was started
    EXPECT_TRUE(server.tls().requests().isEmpty());
}

TEST(KsServerBackendIds, SourceIdsByKey) {
    const QString key(64, u'a');
    // A source with no id yet counts as one by key. Otherwise the prefix must be followed by 64
    // lower-case characters: the upper-case copy and the one cut to 63 are both turned down.
    EXPECT_TRUE(KsServerBackend::byKey(std::nullopt));
    EXPECT_TRUE(KsServerBackend::byKey(QStringLiteral("ksserver:") + key));
    EXPECT_FALSE(KsServerBackend::byKey(QStringLiteral("ksserver:") + key.toUpper()));
    EXPECT_FALSE(KsServerBackend::byKey(QStringLiteral("ksserver:") + key.left(63)));
    KsLoopback relay{0};
    // This backend and the next have the same key and server id and differ in the flag alone: true
    // gives "ksserver:" with the key, false gives "ksserver:s1".
    KsServerBackend keyed(key, QStringLiteral("s1"), QUrl(QStringLiteral("https://h:1/")), true, QStringLiteral("t"), &relay);
    EXPECT_EQ(keyed.sourceId(), QStringLiteral("ksserver:") + key);
    KsServerBackend saved(key, QStringLiteral("s1"), QUrl(QStringLiteral("https://h:1/")), false, QStringLiteral("t"), &relay);
    EXPECT_EQ(saved.sourceId(), QStringLiteral("ksserver:s1"));
}

TEST_F(KsServerBackendTest, AServerWithAnotherKeyFailsTheLoadBeforeAnyAccountRead) {
    // The certificate is the known one, but the server names another id.
    server.capabilities["serverId"] = std::string(64, 'b');
    auto backend = made(server.key());
    const KsServerException error = refusalOf(backend->load());
    EXPECT_EQ(error.code(), QStringLiteral("server.key-changed"));
    // The client itself finds the mismatch, so the error carries a code but no HTTP status.
    EXPECT_FALSE(error.status());
    // The account read carries the bearer token, so the key has to be checked first or the token
    // would go to a server that is not the expected one.
    EXPECT_TRUE(server.requestsFor("/v1/me").isEmpty());
    EXPECT_FALSE(backend->relayBase());

    // A certificate with another key is refused by the pinned client the same way.
    auto stranger = made(QString(64, u'c'));
    EXPECT_EQ(refusalOf(stranger->load()).code(), QStringLiteral("server.key-changed"));
}

TEST_F(KsServerBackendTest, ATokenHandedOutMidSessionIsUsedFromTheNextRequestOn) {
    const auto backend = loaded();
    QStringList told;
    backend->setOnNewToken([&told](QString token) { told.append(token); });
    EXPECT_EQ(backend->socketHeaders().value(QStringLiteral("authorization")), "Bearer " + server.token);
    // The fake hands out the new token with its next answer. The refresh below just serves as a
    // request that gets one.
    server.renewTo = QStringLiteral("tok-2");
    runTask(backend->refreshLibraries());
    EXPECT_EQ(told, QStringList{QStringLiteral("tok-2")});
    EXPECT_EQ(backend->token(), QStringLiteral("tok-2"));
    EXPECT_EQ(backend->socketHeaders().value(QStringLiteral("authorization")), QStringLiteral("Bearer tok-2"));
    // The fake now refuses the old token: the read works only with the new one.
    EXPECT_EQ(runTask(backend->tracks(std::nullopt)).size(), 30);
    // The token is part of the stream address, so an address built before the renewal still holds
    // the old one. Callers need to build it anew.
    EXPECT_EQ(QUrlQuery(backend->streamUri(runTask(backend->tracksById({QStringLiteral("t1")}))[0]))
                  .queryItemValue(QStringLiteral("token")),
              QStringLiteral("tok-2"));

    // The same token again, or an empty one, changes nothing.
    for (const QByteArray& value : {QByteArray("tok-2"), QByteArray("")}) {
        // Replaces the fake's own answer and sets the token header by hand, first to the token
        // already in use and then to nothing. Taking over the empty value would leave the
        // following requests without a token.
        server.tls().route("GET", QStringLiteral("/v1/artists"), [value](const auto&) {
            auto reply = kstest::TestTlsServer::Reply::json(R"({"items":[]})");
            reply.headers.append({"ks-token", value});
            return reply;
        });
        runTask(backend->artists(std::nullopt));
    }
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(backend->token(), QStringLiteral("tok-2"));
}

// A hostile server's page, nested 100,000 levels deep, fails the read with the source's sentence.
TEST_F(KsServerBackendTest, APageNestedTooDeepFailsTheReadWithTheSourcesSentence) {
    const auto backend = loaded();
    // The message below names 256 levels as the limit. At 100,000 levels, a parser that called
    // itself once per level could exhaust the stack before reporting anything, so the depth has to
    // be caught during the read.
    const QByteArray deep = kstest::deeplyNested(100'000, R"({"items":[)", "]}");
    server.tls().route("GET", QStringLiteral("/v1/tracks"), [deep](const auto&) { return kstest::TestTlsServer::Reply::json(deep); });
    EXPECT_EQ(kstest::failureOf(backend->tracks(std::nullopt), std::chrono::seconds(60)),
              QStringLiteral("The KS Server sent an answer this app can't read: it is nested more than 256 levels deep."));
}

TEST_F(KsServerBackendTest, SignOutEndsThisDevicesSignInOnlyOnceTheAccountIsKnown) {
    auto fresh = made(server.key());
    // The device id "d7" comes from the account read. Before a load there is no id to delete, so
    // signing out ends quietly without that request.
    runTask(fresh->signOut());
    EXPECT_TRUE(server.requestsFor("/v1/devices/d7").isEmpty());
    const auto backend = loaded();
    runTask(backend->signOut());
    ASSERT_EQ(server.requestsFor("/v1/devices/d7").size(), 1);
    EXPECT_EQ(server.requestsFor("/v1/devices/d7")[0].method, "DELETE");
}

TEST_F(KsServerBackendTest, ASignedOutTokenAndAServerWithoutAccountsFailTheirOwnWay) {
    // Built by hand because made() passes the token the fake accepts, and this test needs one it
    // refuses.
    auto signedOut = std::make_unique<KsServerBackend>(server.key(), QStringLiteral("den-id"), server.address(), true,
                                                       QStringLiteral("old"), &relay);
    const KsServerException expired = refusalOf(signedOut->load());
    EXPECT_EQ(expired.status(), 401);
    // On a server with accounts, a 401 means that the sign-in has ended.
    EXPECT_TRUE(expired.signedOut());

    server.setFeatures({});
    auto noAccounts = std::make_unique<KsServerBackend>(server.key(), QStringLiteral("den-id"), server.address(), true,
                                                        QStringLiteral("old"), &relay);
    const KsServerException wrongCode = refusalOf(noAccounts->load());
    // The token and the 401 are the same as above, but without the accounts feature the refusal is
    // reported as a wrong setup code and does not count as signed out.
    EXPECT_EQ(wrongCode.code(), QStringLiteral("setup.code-wrong"));
    EXPECT_EQ(wrongCode.status(), 401);
    EXPECT_FALSE(wrongCode.signedOut());
}

TEST_F(KsServerBackendTest, ReadsOnlyAcceptStatus200AndWritesAny2xx) {
    const auto backend = loaded();
    // 204 is a success status in HTTP, but it brings no content to read a list from, so the read
    // has to fail instead of returning an empty list.
    server.tls().route("GET", QStringLiteral("/v1/genres"), kstest::TestTlsServer::Reply{204, {}, "application/json", {}});
    EXPECT_THROW(runTask(backend->genres()), KsServerException);
    // The write ends in an empty optional, where the read above throws.
    EXPECT_EQ(runTask(backend->sendJson(QByteArray("DELETE"), QStringLiteral("devices/d7"))), std::nullopt);
}

TEST_F(KsServerBackendTest, WholeReadsArePagedAndIdsAreAskedFiveHundredAtATime) {
    // 1201 tracks make two full pages of 500 and a last one of 201, so both the cut between pages
    // and the short end are covered. At ten tracks an album they make 121 albums, the last holding
    // a single track.
    server.makeLibrary(1201);
    server.serveLibrary();
    const auto backend = loaded();
    std::vector<int> pages;
    // The captured reference lives in the lambda object and not in the coroutine's frame, so the
    // callback is kept in a named variable that outlasts the read. The page is taken by value and
    // stays valid for the whole coroutine.
    const ks::TrackBatch count = [&pages](QList<ks::Track> page) -> QCoro::Task<void> {
        pages.push_back(static_cast<int>(page.size()));
        co_return;
    };
    runTask(backend->readTracks(std::nullopt, count));
    EXPECT_EQ(pages, (std::vector<int>{500, 500, 201}));
    const auto pageRequests = server.requestsFor("/v1/tracks");
    ASSERT_EQ(pageRequests.size(), 3);
    EXPECT_EQ(queryOf(pageRequests[0], "limit"), QStringLiteral("500"));
    EXPECT_TRUE(queryOf(pageRequests[0], "cursor").isEmpty());
    // The fake's cursor is the number of tracks already given, so the second page starts after
    // 500.
    EXPECT_EQ(queryOf(pageRequests[1], "cursor"), QStringLiteral("500"));

    QStringList ids;
    // The ids run downwards from t1201. Finding t1201 first in the first request shows that the
    // backend keeps the caller's order and does not sort.
    for (int i = 1201; i >= 1; --i) ids.append(QStringLiteral("t%1").arg(i));
    const QList<ks::Track> byId = runTask(backend->tracksById(ids));
    EXPECT_EQ(byId.size(), 1201);
    // Reads by id go to the same path as the paged ones, so the three page requests from above are
    // skipped.
    const auto idRequests = server.requestsFor("/v1/tracks").mid(3);
    ASSERT_EQ(idRequests.size(), 3);
    EXPECT_EQ(queryOf(idRequests[0], "ids").split(u',').size(), 500);
    EXPECT_EQ(queryOf(idRequests[2], "ids").split(u',').size(), 201);
    EXPECT_EQ(queryOf(idRequests[0], "ids").split(u',').first(), QStringLiteral("t1201"));

    // The result holds the ids the server no longer has: t5 exists and is left out, the two
    // unknown ones remain.
    EXPECT_EQ(runTask(backend->tracksGone({QStringLiteral("t5"), QStringLiteral("gone1"), QStringLiteral("gone2")})),
              (QSet<QString>{QStringLiteral("gone1"), QStringLiteral("gone2")}));
    EXPECT_TRUE(runTask(backend->tracksGone({QStringLiteral("t5")})).isEmpty());
    // Albums are asked for 1000 at a time, so all 121 fit in one page.
    EXPECT_EQ(runTask(backend->albums(QSet<QString>{QStringLiteral("lib1")})).size(), 121);
    EXPECT_EQ(queryOf(server.requestsFor("/v1/albums").last(), "limit"), QStringLiteral("1000"));
    EXPECT_EQ(queryOf(server.requestsFor("/v1/albums").last(), "library"), QStringLiteral("lib1"));
    EXPECT_EQ(runTask(backend->tracksForArtist(QStringLiteral("ar3"))).size(), 10);
}

TEST_F(KsServerBackendTest, SearchesAndListsAskWhatTheyShould) {
    const auto backend = loaded();
    const auto before = server.tls().requests().size();
    // A search text of blanks alone gives empty results without a request, as the unchanged count
    // below shows.
    const ks::SearchResults blank = runTask(backend->search(QStringLiteral("   "), 10));
    EXPECT_TRUE(blank.artists.isEmpty() && blank.albums.isEmpty() && blank.tracks.isEmpty());
    EXPECT_EQ(server.tls().requests().size(), before);

    ks::Artist nova{QStringLiteral("a1"), QStringLiteral("Nova Tribute")};
    ks::Artist exact{QStringLiteral("a2"), QStringLiteral("Nova")};
    // The looser match comes first in the answer. artistNamed must not simply take the first hit:
    // "NOVA" equals "Nova" when case is ignored, so a2 is chosen over a1.
    server.searchAnswer["artists"] = FakeKsServer::Json::array({nova.toJson(), exact.toJson()});
    const auto found = runTask(backend->artistNamed(QStringLiteral("NOVA"), backend->libraries()[0]));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, QStringLiteral("a2"));
    EXPECT_EQ(queryOf(server.requestsFor("/v1/search").last(), "limit"), QStringLiteral("20"));
    // The blanks around the text are cut off before it is sent. Unlike artistNamed, a search
    // returns both artists.
    EXPECT_EQ(runTask(backend->search(QStringLiteral("  nova "), 5)).artists.size(), 2);
    EXPECT_EQ(queryOf(server.requestsFor("/v1/search").last(), "q"), QStringLiteral("nova"));

    runTask(backend->recentlyAdded());
    EXPECT_EQ(queryOf(server.requestsFor("/v1/albums").last(), "limit"), QStringLiteral("20"));
    EXPECT_EQ(queryOf(server.requestsFor("/v1/albums").last(), "sort"), QStringLiteral("added"));
    // An unknown album is an ordinary result, not a failure: an empty list of tracks here, and an
    // empty optional below.
    EXPECT_TRUE(runTask(backend->tracksForAlbum(QStringLiteral("nope"))).isEmpty());
    EXPECT_FALSE(runTask(backend->album(QStringLiteral("nope"))));
}

TEST_F(KsServerBackendTest, FileAndPictureAddressesGoThroughTheRelayOnly) {
    QByteArray flac(50'000, '\0');
    // The pattern repeats every 251 bytes, which doesn't line up with common block sizes. A block
    // of 4096 bytes lost or moved shifts the pattern by 80 places (4096 = 16 * 251 + 80), so the
    // comparison would notice it.
    for (int i = 0; i < flac.size(); ++i) flac[i] = static_cast<char>(i % 251);
    server.serveFile(QStringLiteral("t1"), flac);
    ks::Track track;
    track.id = QStringLiteral("t1");

    // Before the relay entry is open there is no address at all, never one at the server itself.
    auto unloaded = made(std::nullopt);
    EXPECT_THROW(unloaded->streamUri(track), ks::Error);
    // The two calls differ when there is no address: the stream address throws, while the picture
    // address is an empty optional that the caller has to test.
    EXPECT_FALSE(unloaded->imageUri(QStringLiteral("art1"), 300));

    const auto backend = loaded();
    const QUrl stream = backend->streamUri(track, ks::StreamQuality::original);
    EXPECT_EQ(stream.host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(stream.port(), *relay.port());
    EXPECT_EQ(stream.path(), QStringLiteral("/ks/den-id/v1/tracks/t1/file"));
    EXPECT_EQ(QUrlQuery(stream).queryItemValue(QStringLiteral("token")), server.token);
    EXPECT_EQ(fetched(stream), flac);

    // An item without a picture id has no picture address, even with the relay entry open.
    EXPECT_FALSE(backend->imageUri(QString(), 300));
    const auto image = backend->imageUri(QStringLiteral("art 1"), 300);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->path(QUrl::FullyEncoded), QStringLiteral("/ks/den-id/v1/artwork/art%201"));
    EXPECT_EQ(QUrlQuery(*image).queryItemValue(QStringLiteral("size")), QStringLiteral("300"));
    // The address asks for 1920 although the caller passed 640, so the caller's size does not
    // decide the size of a background.
    EXPECT_EQ(QUrlQuery(*backend->backgroundUri(QStringLiteral("art1"), 640)).queryItemValue(QStringLiteral("size")),
              QStringLiteral("1920"));

    // Closing releases the entry: the old addresses lead nowhere.
    backend->close();
    int status = 0;
    // The backend's close() gives no task to wait for here, so a close on the relay itself is
    // awaited before fetching. The relay is passed as a parameter because a coroutine keeps its
    // parameters in its frame, while captures stay in the lambda object.
    runTask([](KsLoopback& relay) -> QCoro::Task<void> { co_await relay.close(QStringLiteral("x"), 0); }(relay));
    fetched(stream, &status);
    // The relay is still listening and answers 404 for an entry it no longer has. A status of 0
    // would mean that no HTTP answer came at all.
    EXPECT_EQ(status, 404);
}

// Ids and fields are taken by value and moved in, so a caller can go on using its own lists for
// further edits.
ks::MetadataEdit trackEdit(QStringList ids, ks::MetadataValues fields) {
    ks::MetadataEdit edit;
    edit.kind = ks::ItemKind::track;
    edit.ids = std::move(ids);
    edit.fields = std::move(fields);
    return edit;
}

TEST_F(KsServerBackendTest, LargeTagEditsAreSentInBatchesOfFiveHundred) {
    server.makeLibrary(1001);
    server.serveLibrary();
    const auto backend = loaded();
    QStringList ids;
    // 1001 tracks leave exactly one for the third batch, which shows that a remainder of one is
    // still sent.
    for (int i = 1; i <= 1001; ++i) ids.append(QStringLiteral("t%1").arg(i));
    ks::MetadataValues fields;
    fields[ks::MetadataField::year] = ks::MetadataValue(qint64(1999));
    fields[ks::MetadataField::artist] = ks::MetadataValue(QStringList{QStringLiteral("Ann"), QStringLiteral("Bo")});
    runTask(backend->updateMetadata(trackEdit(ids, fields)), std::chrono::seconds(30));
    const auto posts = server.requestsFor("/v1/tags");
    ASSERT_EQ(posts.size(), 3);
    std::vector<size_t> sizes;
    for (const auto& post : posts) sizes.push_back(FakeKsServer::Json::parse(post.body.toStdString())["edits"].size());
    EXPECT_EQ(sizes, (std::vector<size_t>{500, 500, 1}));
    const auto first = FakeKsServer::Json::parse(posts[0].body.toStdString())["edits"][0];
    EXPECT_EQ(first["track"], "t1");
    EXPECT_EQ(first["changes"]["year"], 1999);
    // Several artists are sent in two forms: as a list under "artists", and joined with "; " under
    // "artist".
    EXPECT_EQ(first["changes"]["artists"], FakeKsServer::Json::array({"Ann", "Bo"}));
    EXPECT_EQ(first["changes"]["artist"], "Ann; Bo");
    // The edit sets no title, so the key is left out. Sending it empty could be taken as a wish to
    // clear the title.
    EXPECT_FALSE(first["changes"].contains("title"));
}

TEST_F(KsServerBackendTest, FailedTagEditsAreCountedInOneSentence) {
    const auto backend = loaded();
    QStringList ten;
    for (int i = 1; i <= 10; ++i) ten.append(QStringLiteral("t%1").arg(i));
    ks::MetadataValues fields;
    fields[ks::MetadataField::title] = ks::MetadataValue(QStringLiteral("New"));
    // The two lists run in parallel: the file failing[i] is refused with codes[i].
    struct Case {
        QStringList failing;
        QStringList codes;
        QString message;
    };
    // The edit covers ten files in each case. Some failing gives "n of 10", all failing gives "The
    // change wasn't saved". The reason is named when the failures share one known code; mixed
    // codes, as with t1 in use and t2 missing, or an unfamiliar one such as disk.full, give the
    // general "they couldn't be written".
    const std::vector<Case> cases = {
        {{"t1", "t2", "t3"}, {"file.in-use", "file.in-use", "file.in-use"},
         "3 of 10 files weren't changed: another program has them open; try again in a moment."},
        {ten, QStringList(10, "file.in-use"), "The change wasn't saved: another program has them open; try again in a moment."},
        {{"t1", "t2"}, {"file.in-use", "file.missing"}, "2 of 10 files weren't changed: they couldn't be written."},
        {{"t4"}, {"library.read-only"}, "1 of 10 files weren't changed: their folder can't be written to."},
        {{"t4"}, {"file.unsupported"}, "1 of 10 files weren't changed: that kind of file takes no tags."},
        {{"t4"}, {"file.missing"}, "1 of 10 files weren't changed: they are gone from the server."},
        {{"t4"}, {"disk.full"}, "1 of 10 files weren't changed: they couldn't be written."},
    };
    for (const Case& each : cases) {
        // One fake serves all the cases, so the failures of the case before have to go first.
        // Otherwise the ten from the second case would still fail in the third, and its count
        // would not be 2.
        server.tagFailures.clear();
        for (qsizetype i = 0; i < each.failing.size(); ++i) server.tagFailures.insert(each.failing[i], each.codes[i]);
        const KsServerException error = refusalOf(backend->updateMetadata(trackEdit(ten, fields)));
        EXPECT_EQ(error.code(), QStringLiteral("edit.failed"));
        EXPECT_FALSE(error.status());
        EXPECT_EQ(error.message(), each.message);
    }
}

TEST_F(KsServerBackendTest, WhoMayEditAndWhatAnAlbumEditSends) {
    // The owner may edit even though the server's access setting says "none" for writing.
    server.access = FakeKsServer::Json{{"write", "none"}};
    const auto owner = loaded();
    EXPECT_TRUE(owner->editsTags());
    // These numbers pin the size of the field lists, so making another field editable means
    // changing them here.
    EXPECT_EQ(owner->editableFields(ks::ItemKind::track).size(), 20);
    EXPECT_EQ(owner->editableFields(ks::ItemKind::album).size(), 11);
    EXPECT_TRUE(owner->editableFields(ks::ItemKind::artist).isEmpty());

    // The role is read at load. The owner backend made above keeps its rights and is used again
    // for the album edit below.
    server.role = QStringLiteral("member");
    const auto member = loaded();
    EXPECT_FALSE(member->editsTags());
    EXPECT_TRUE(member->editableFields(ks::ItemKind::track).isEmpty());
    try {
        // The refusal is an UnsupportedError and not a KsServerException, so refusalOf would not
        // catch it.
        runTask(member->updateMetadata(trackEdit({QStringLiteral("t1")}, {})));
        ADD_FAILURE() << "the edit was not refused";
    } catch (const ks::UnsupportedError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("This KS Server takes no edits from this account"));
    }

    // An album made a compilation without album artists keeps each track's own album artist.
    server.tls().route("GET", QStringLiteral("/v1/albums/al2"), [this](const auto&) {
        FakeKsServer::Json tracks = FakeKsServer::Json::array();
        for (int i = 10; i < 12; ++i) tracks.push_back(server.trackJson[i]);
        return kstest::TestTlsServer::Reply::json(QByteArray::fromStdString(FakeKsServer::Json{{"tracks", tracks}}.dump()));
    });
    ks::MetadataEdit edit;
    edit.kind = ks::ItemKind::album;
    edit.ids = {QStringLiteral("al2")};
    edit.fields[ks::MetadataField::compilation] = ks::MetadataValue(true);
    edit.fields[ks::MetadataField::title] = ks::MetadataValue(QStringLiteral("Mixed"));
    runTask(owner->updateMetadata(edit));
    const auto edits = FakeKsServer::Json::parse(server.requestsFor("/v1/tags").last().body.toStdString())["edits"];
    // An album edit is turned into one edit for each track the album read returned, here two. The
    // album's title is sent as each track's "album".
    ASSERT_EQ(edits.size(), 2);
    EXPECT_EQ(edits[0]["changes"]["album"], "Mixed");
    EXPECT_EQ(edits[0]["changes"]["compilation"], true);
    EXPECT_EQ(edits[0]["changes"]["albumArtist"], "Artist 2");
}

TEST_F(KsServerBackendTest, DeletionReportsPerFileAndRestoreBringsFilesBack) {
    const auto backend = loaded();
    EXPECT_TRUE(backend->deletesFiles());
    EXPECT_EQ(backend->deletedFilesGo(), QStringLiteral("from the server, for every device"));
    server.refusedFiles = {QStringLiteral("t2")};
    const app::FilesDeleted deleted =
        runTask(backend->deleteFiles({QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3")}, 5000));
    // One refused file does not undo the others: the ids name what was really deleted, in the
    // order asked, and the error text stands beside them.
    EXPECT_EQ(deleted.ids, (QStringList{QStringLiteral("t1"), QStringLiteral("t3")}));
    ASSERT_TRUE(deleted.error);
    EXPECT_FALSE(deleted.error->isEmpty());
    const auto restored = runTask(backend->restoreFiles({QStringLiteral("t1"), QStringLiteral("t3")}));
    // The first value counts the files that could not be restored; the second is the sentence to
    // show for them.
    EXPECT_EQ(restored.first, 0);
    EXPECT_TRUE(server.deletedFiles.isEmpty());
    // t1 was already brought back above, so the server holds nothing under that id and the same
    // call now counts one failure.
    const auto again = runTask(backend->restoreFiles({QStringLiteral("t1")}));
    EXPECT_EQ(again.first, 1);
    EXPECT_EQ(again.second, QStringLiteral("The server no longer holds that file."));
}

TEST_F(KsServerBackendTest, LyricsFilesAndScans) {
    const auto backend = loaded();
    EXPECT_EQ(runTask(backend->sendSrt(QStringLiteral("t1"), QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nHi\n"))),
              QStringLiteral("t1.srt"));
    EXPECT_EQ(server.requestsFor("/v1/tracks/t1/srt")[0].header("content-type"), "application/x-subrip; charset=utf-8");
    server.srtFiles.insert(QStringLiteral("t2"), QStringLiteral("Old.srt"));
    // A track that already has a lyrics file keeps that file's name: the answer is "Old.srt" and
    // not "t2.srt".
    EXPECT_EQ(runTask(backend->sendSrt(QStringLiteral("t2"), QStringLiteral("x"))), QStringLiteral("Old.srt"));
    EXPECT_EQ(runTask(backend->sendSrt(QStringLiteral("unknown"), QStringLiteral("x"))), std::nullopt);

    runTask(backend->scanNow());
    EXPECT_EQ(server.requestsFor("/v1/libraries/lib1/scan").size(), 1);

    server.setFeatures({"accounts"});
    const auto plain = loaded();
    // Counted after the load, which sends requests of its own. Without the srt-sidecars feature
    // the call gives an empty optional and asks the server nothing.
    const auto sent = server.tls().requests().size();
    EXPECT_EQ(runTask(plain->sendSrt(QStringLiteral("t1"), QStringLiteral("x"))), std::nullopt);
    EXPECT_EQ(server.tls().requests().size(), sent);
}

TEST_F(KsServerBackendTest, WritesTheServerKeepsNoneOfAreRefusedWithTheirSentences) {
    const auto backend = loaded();
    const auto sent = server.tls().requests().size();
    EXPECT_EQ(kstest::failureOf(backend->setRating(QStringLiteral("t1"), 8)), QStringLiteral("KS Server keeps no ratings yet"));
    EXPECT_EQ(kstest::failureOf(backend->mergeAlbums(QStringLiteral("a"), {})), QStringLiteral("KS Server merges no albums yet"));
    EXPECT_EQ(kstest::failureOf(backend->fixAlbumMatch(QStringLiteral("a"), {})), QStringLiteral("KS Server has no album matching"));
    EXPECT_EQ(kstest::failureOf(backend->updateArtwork({})), QStringLiteral("KS Server takes no artwork yet"));
    EXPECT_EQ(kstest::failureOf(backend->updateBackground({})), QStringLiteral("KS Server takes no backgrounds yet"));
    EXPECT_EQ(kstest::failureOf(backend->createPlaylist(QStringLiteral("p"), {})), QStringLiteral("KS Server keeps no playlists yet"));
    // Unlike the writes above, reporting playback is not refused. It ends without an error and, as
    // the count below shows, without a request, so a player can call it for any source.
    runTask(backend->reportPlayback({}, ks::PlaybackState{}, {}));
    EXPECT_EQ(server.tls().requests().size(), sent);
}

} // namespace
