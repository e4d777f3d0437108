/*
 * Runs the Plex backend against FakePlexServer and checks loading, paged track reads, refused
 * requests and what happens when the backend is destroyed mid-read. A test describes the sections,
 * calls load() and then reads or sends through the backend. It compares both the results and the
 * requests that reached the server, since the paging rules show up in the page starts and sizes
 * asked for. Page requests overlap, so tests sort them or the ids wherever arrival order is not
 * fixed.
 */
#include "app/backends/plex/plex_backend.h"
#include "tests/app/backends/plex/fake_plex_server.h"
#include "tests/support/hostile_answers.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"
#include "app/core/json_answer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

using kstest::runTask;
using kstest::TestHttpServer;
using plextest::FakePlexServer;
using plextest::FakeSection;

// Gives the start and size of each page request in the order the server holds them. Paging travels
// in headers, not in the query; a missing header would read as 0.
QList<std::pair<qint64, qint64>> pagesAsked(const TestHttpServer& http, const QString& path) {
    QList<std::pair<qint64, qint64>> pages;
    for (const auto& request : http.requestsFor(path))
        pages.append({request.header("X-Plex-Container-Start").toLongLong(),
                      request.header("X-Plex-Container-Size").toLongLong()});
    return pages;
}

QStringList idsOf(const QList<ks::Track>& tracks) {
    QStringList ids;
    for (const auto& track : tracks) ids.append(track.id);
    return ids;
}

// Must match the ids the fake server makes: the section key followed by 100000 plus the index, so
// section 1 starts 1100000, 1100001. The fixed width lets sorting as text give the numeric order.
QStringList expectedIds(const QString& section, qint64 count) {
    QStringList ids;
    for (qint64 i = 0; i < count; ++i) ids.append(section + QStringLiteral("%1").arg(100000 + i));
    return ids;
}

// A hostile server's page: nested 100,000 levels deep, or 1.5 GiB long (made up as it is sent),
// its length declared or not: each read stops at the cap.
TEST(PlexBackendReads, APageNestedTooDeepOrTooLargeFailsTheReadWithTheServersSentence) {
    FakePlexServer server({{QStringLiteral("1"), QStringLiteral("Music"), 10}});
    auto backend = server.backend();
    runTask(backend->load());
    struct Case {
        const char* name;
        TestHttpServer::Reply reply;
        QString failure;
    };
    // The nested page is small enough to arrive whole and fails on depth. The other three fail on
    // size, with the length declared, not declared, or sent in chunks, and must all give the same
    // sentence.
    const std::vector<Case> cases{
        {"100,000 levels deep",
         TestHttpServer::Reply::json(kstest::deeplyNested(100'000, R"({"MediaContainer":{"size":1,"Metadata":[)", "]}}")),
         QStringLiteral("The Plex server's answer could not be read: it is nested more than 256 levels deep.")},
        {"1.5 GiB, its length declared", kstest::hugeAnswer(true),
         QStringLiteral("The Plex server's answer could not be read: it is larger than 128 MB.")},
        {"1.5 GiB, its length unknown", kstest::hugeAnswer(false),
         QStringLiteral("The Plex server's answer could not be read: it is larger than 128 MB.")},
        {"1.5 GiB in chunks", kstest::hugeChunkedAnswer(),
         QStringLiteral("The Plex server's answer could not be read: it is larger than 128 MB.")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        server.http.route("GET", QStringLiteral("/library/sections/1/all"), test.reply);
        // Each oversized answer may take a while to reach the cap, hence the 60 s allowance.
        EXPECT_EQ(kstest::failureOf(backend->tracks(std::nullopt), std::chrono::seconds(60)), test.failure);
    }
    const auto sendings = server.http.madeUpSendings();
    // Three made-up answers and three sendings: an answer that fails on size is not asked for
    // again.
    ASSERT_EQ(sendings.size(), 3);
    for (const auto& sent : sendings) {
        EXPECT_FALSE(sent.whole);
        // The cap is 128 * 1,048,576 = 134,217,728 bytes. The helper turns it into a bound on what
        // the server may have written by the time the read stops.
        EXPECT_LE(sent.written, kstest::writtenPastACapAtMost(qint64(128) << 20));
    }
}

TEST(PlexBackendLoad, ReadsIdentityAndOnlyMusicSections) {
    FakePlexServer server({{QStringLiteral("1"), QStringLiteral("Music"), 0},
                           {QStringLiteral("2"), QStringLiteral("Films"), 0, QStringLiteral("movie")},
                           {QStringLiteral("4"), QStringLiteral("Live"), 0}});
    auto backend = server.backend();
    // The machine's identifier is known only after load(), so until then the source id is the bare
    // prefix.
    EXPECT_EQ(backend->sourceId(), QStringLiteral("plex:"));
    runTask(backend->load());
    EXPECT_EQ(backend->sourceId(), QStringLiteral("plex:machine-1"));
    ASSERT_EQ(backend->libraries().size(), 2);
    EXPECT_EQ(backend->libraries()[0].id, QStringLiteral("1"));
    // Library 1 is the third section on the server: the film section between them is left out and
    // the order of the rest is kept.
    EXPECT_EQ(backend->libraries()[1].name, QStringLiteral("Live"));
    // Not owned: the server's own settings are never asked for.
    EXPECT_TRUE(server.http.requestsFor(QStringLiteral("/")).isEmpty());
    EXPECT_FALSE(backend->mediaDeletionAllowed());
    const auto sent = server.http.requestsFor(QStringLiteral("/identity"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].header("X-Plex-Token"), plextest::testToken.toUtf8());
    EXPECT_TRUE(sent[0].query.isEmpty());

    FakePlexServer owned({{QStringLiteral("1"), QStringLiteral("Music"), 0}}, true);
    // Here both the fake server and the backend are given the flag, and deletion comes out
    // allowed, in contrast to the backend above.
    auto ownedBackend = owned.backend(true);
    runTask(ownedBackend->load());
    EXPECT_TRUE(ownedBackend->mediaDeletionAllowed());

    FakePlexServer onlyFilms({{QStringLiteral("2"), QStringLiteral("Films"), 0, QStringLiteral("movie")}});
    auto filmsBackend = onlyFilms.backend();
    runTask(filmsBackend->load());
    // A server without any music section loads normally and gives an empty list, not a failure.
    EXPECT_TRUE(filmsBackend->libraries().isEmpty());
}

TEST(PlexBackendPaging, SplitsTheRestOfASectionAmongFourReaders) {
    struct Case {
        qint64 tracks;
        QList<std::pair<qint64, qint64>> pages; // after the first page (0, 2000)
    };
    // The first page reveals the total, and the rest is divided by four with at most 2,500 tracks
    // a page. For 10,000 that is 8,000 / 4 = 2,000 each. For 20,000 a quarter of 18,000 would be
    // 4,500, so the cap applies: seven pages of 2,500 and a last one of 500 at 19,500. With 1,500
    // the first page already holds everything.
    const QList<Case> cases{
        {10'000, {{2000, 2000}, {4000, 2000}, {6000, 2000}, {8000, 2000}}},
        {20'000,
         {{2000, 2500}, {4500, 2500}, {7000, 2500}, {9500, 2500}, {12000, 2500}, {14500, 2500}, {17000, 2500}, {19500, 500}}},
        {1500, {}},
    };
    for (const Case& c : cases) {
        FakePlexServer server({{QStringLiteral("1"), QStringLiteral("Music"), c.tracks}});
        auto backend = server.backend();
        runTask(backend->load());
        const QList<ks::Track> tracks = runTask(backend->tracks(std::nullopt), std::chrono::seconds(60));
        // Unsorted on purpose: tracks() must return the section's order even though its pages may
        // arrive in another.
        EXPECT_EQ(idsOf(tracks), expectedIds(QStringLiteral("1"), c.tracks)) << c.tracks;
        auto asked = pagesAsked(server.http, QStringLiteral("/library/sections/1/all"));
        ASSERT_FALSE(asked.isEmpty());
        EXPECT_EQ(asked.takeFirst(), (std::pair<qint64, qint64>{0, 2000}));
        // The first page is asked alone and is taken off before this. The others come from readers
        // running side by side, so their arrival order can differ between runs.
        std::sort(asked.begin(), asked.end());
        EXPECT_EQ(asked, c.pages) << c.tracks;
        const auto first = server.http.requestsFor(QStringLiteral("/library/sections/1/all")).first();
        EXPECT_EQ(first.query.toString(), QStringLiteral("type=10&includeElements=Stream"));
    }
}

TEST(PlexBackendPaging, ShortPagesAreRefilledAtTheEndAndEmptyOnesEndTheirRange) {
    FakePlexServer server({{QStringLiteral("1"), QStringLiteral("Music"), 10'000}});
    // The cap spares the first page, which is why no request for the tracks from 1500 appears
    // below.
    server.capPages(1500);
    auto backend = server.backend();
    runTask(backend->load());
    const QList<ks::Track> tracks = runTask(backend->tracks(std::nullopt), std::chrono::seconds(60));
    EXPECT_EQ(idsOf(tracks), expectedIds(QStringLiteral("1"), 10'000));
    auto asked = pagesAsked(server.http, QStringLiteral("/library/sections/1/all"));
    std::sort(asked.begin(), asked.end());
    // Each later page of 2,000 brings 1,500, so its last 500 are asked for separately: the page at
    // 2000 ends at 3500, which gives (3500, 500). Four such pairs and the first page make nine
    // requests.
    const QList<std::pair<qint64, qint64>> expected{{0, 2000},    {2000, 2000}, {3500, 500}, {4000, 2000}, {5500, 500},
                                                    {6000, 2000}, {7500, 500},  {8000, 2000}, {9500, 500}};
    EXPECT_EQ(asked, expected);

    // Without a total the first page is all there is.
    FakePlexServer untold({{QStringLiteral("1"), QStringLiteral("Music"), 3000}});
    untold.withoutTotal();
    auto untoldBackend = untold.backend();
    runTask(untoldBackend->load());
    // The section holds 3,000 tracks, but with no total to go by the read stops after its first
    // 2,000.
    EXPECT_EQ(runTask(untoldBackend->tracks(std::nullopt)).size(), 2000);
    EXPECT_EQ(pagesAsked(untold.http, QStringLiteral("/library/sections/1/all")).size(), 1);
}

TEST(PlexBackendPaging, AClaimedTotalIsReadOnlyUntilAnEmptyPageAndAtMostFiveThousandPages) {
    // Past its 5000 tracks the server claims ten million: the empty pages end the read where
    // they start, and the short page's rest is asked once, to find it empty too.
    FakePlexServer server({{QStringLiteral("1"), QStringLiteral("Music"), 5000}});
    server.claimTotal(10'000'000);
    auto backend = server.backend();
    runTask(backend->load());
    EXPECT_EQ(idsOf(runTask(backend->tracks(std::nullopt), std::chrono::seconds(60))), expectedIds(QStringLiteral("1"), 5000));
    const auto asked = pagesAsked(server.http, QStringLiteral("/library/sections/1/all"));
    // The page at 4500 finds the 500 tracks up to 4999, so its remaining 2,000 are asked from
    // 5000. These four requests occur whatever the timing of the readers.
    for (const std::pair<qint64, qint64> page : {std::pair<qint64, qint64>{0, 2000}, {2000, 2500}, {4500, 2500}, {5000, 2000}})
        EXPECT_TRUE(asked.contains(page)) << page.first;
    // Readers that were done before the first empty page came back may each have asked one more.
    EXPECT_LE(asked.size(), 4 + 4 + 3);

    // A server that answers one track a page has its short pages refilled, but not forever.
    FakePlexServer trickle({{QStringLiteral("1"), QStringLiteral("Music"), 8'000}});
    trickle.capPages(1);
    trickle.claimTotal(10'000'000);
    auto trickleBackend = trickle.backend();
    runTask(trickleBackend->load());
    qsizetype handed = 0;
    // Counts tracks as they are handed over. The counter is captured by reference, so it has to
    // outlive the read.
    const app::PlexBackend::TrackPages onPage = [&handed](QList<ks::Track> page) -> QCoro::Task<void> {
        handed += page.size();
        co_return;
    };
    runTask(trickleBackend->readTracks(std::nullopt, onPage), std::chrono::seconds(60));
    const auto trickled = pagesAsked(trickle.http, QStringLiteral("/library/sections/1/all"));
    // The limit counts every request of the section: the first page, the readers' pages and the
    // refills.
    EXPECT_EQ(trickled.size(), 5000);
    // The first request is skipped because it brought 2,000 tracks. A later one brings a single
    // track if it starts below 8,000 and nothing otherwise, so counting those starts gives the
    // number of tracks to expect.
    const qsizetype withTrack = std::count_if(trickled.begin() + 1, trickled.end(), [](const auto& page) { return page.first < 8'000; });
    EXPECT_EQ(handed, 2000 + withTrack);
    EXPECT_GT(withTrack, 4900) << "only the few pages asked past the end are empty";
}

TEST(PlexBackendPaging, NeverMoreThanFourRequestsOfASectionAtOnce) {
    // After the first page 12,000 tracks remain, which makes five pages of at most 2,500, one more
    // than the four that may run together.
    FakePlexServer server({{QStringLiteral("1"), QStringLiteral("Music"), 14'000},
                           {QStringLiteral("2"), QStringLiteral("More"), 3'000}});
    // The first section has more pages than may be asked for at once. Each page is held long
    // enough that pages asked for together are held at the same time.
    server.delayPages(300);
    auto backend = server.backend();
    runTask(backend->load());
    const QList<ks::Track> tracks = runTask(backend->tracks(std::nullopt), std::chrono::seconds(60));
    EXPECT_EQ(idsOf(tracks), expectedIds(QStringLiteral("1"), 14'000) + expectedIds(QStringLiteral("2"), 3'000));
    for (const QString& key : {QStringLiteral("1"), QStringLiteral("2")}) {
        EXPECT_LE(server.mostPagesInFlight(key), 4) << key.toStdString();
        // The lower bound gives the upper one its meaning: pages read one after another would also
        // stay under four.
        EXPECT_GE(server.mostPagesInFlight(key), 2) << key.toStdString() << ": the readers did not overlap";
    }
}

TEST(PlexBackendPaging, ReadTracksHandsOverEveryPageSectionAfterSection) {
    FakePlexServer server({{QStringLiteral("1"), QStringLiteral("Music"), 5000},
                           {QStringLiteral("2"), QStringLiteral("More"), 300}});
    auto backend = server.backend();
    runTask(backend->load());
    QList<qsizetype> pageSizes;
    QStringList ids;
    // The read awaits this callback for every page, so the two lists grow in step and need no
    // guarding against each other.
    const app::PlexBackend::TrackPages onPage = [&](QList<ks::Track> page) -> QCoro::Task<void> {
        pageSizes.append(page.size());
        ids.append(idsOf(page));
        co_return;
    };
    runTask(backend->readTracks(std::nullopt, onPage), std::chrono::seconds(60));
    // Section 1 takes its first page of 2,000 and four more for the other 3,000; section 2 fits in
    // one. That makes 1 + 4 + 1 = 6.
    ASSERT_EQ(pageSizes.size(), 6);
    EXPECT_EQ(pageSizes.first(), 2000);
    EXPECT_EQ(pageSizes.last(), 300);
    QStringList firstSection = ids.mid(0, 5000);
    // Unlike tracks(), readTracks() hands pages over as they come, so within a section the ids
    // have to be sorted before the comparison. The split at 5000 still holds, because section 2
    // starts after section 1 has ended.
    std::sort(firstSection.begin(), firstSection.end());
    EXPECT_EQ(firstSection, expectedIds(QStringLiteral("1"), 5000));
    EXPECT_EQ(ids.mid(5000), expectedIds(QStringLiteral("2"), 300));

    EXPECT_EQ(runTask(backend->trackTotal()), 5300);
    EXPECT_EQ(runTask(backend->trackTotal(QSet<QString>{QStringLiteral("2")})), 300);
    // An unknown library id adds nothing to the total and is not an error.
    EXPECT_EQ(runTask(backend->trackTotal(QSet<QString>{QStringLiteral("9")})), 0);
}

TEST(PlexBackendPaging, AFailedPageFailsTheRead) {
    FakePlexServer server({{QStringLiteral("1"), QStringLiteral("Music"), 6000}});
    auto backend = server.backend();
    runTask(backend->load());
    // Just the next request gets the 404. A retry would succeed, so the expected failure also
    // shows that the page is not asked for again.
    server.http.failNext(QStringLiteral("/library/sections/1/all"), TestHttpServer::Reply::withStatus(404));
    EXPECT_EQ(kstest::failureOf(backend->tracks(std::nullopt)), QStringLiteral("GET /library/sections/1/all failed (404)"));
}

class PlexRefusalTest : public ::testing::Test {
protected:
    // Every test of this fixture starts with a loaded backend, so the requests of load() are
    // already in the server's list.
    void SetUp() override { runTask(backend->load()); }
    QString recordPath() const { return support.filePath(QStringLiteral("last_request_error.txt")); }
    QString record() const {
        QFile file(recordPath());
        // Without a file the text is empty and splits into a single line, so the count of five
        // lines below fails cleanly.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    kstest::TempAppSupport support;
    FakePlexServer server{{{QStringLiteral("1"), QStringLiteral("Music"), 0}}};
    // Needs both support, whose folder receives the record, and server, so it is declared last and
    // destroyed first.
    std::unique_ptr<app::PlexBackend> backend = server.backend(false, {support.supportDir(), nullptr});
};

TEST_F(PlexRefusalTest, RefusalsNameTheRequestWhatWasSentAndWhy) {
    // A case without a message is judged by the length of its sent part instead, as its text is
    // too long to spell out.
    struct Case {
        QByteArray method;
        TestHttpServer::Reply reply;
        app::PlexBackend::Query query;
        QString message;
    };
    const QString thirty(30, QLatin1Char('x'));
    const QString long500(500, QLatin1Char('y'));
    // In the first case the tags are dropped and the line break with its spaces becomes one space.
    // The value of 30 characters is cut to 24 and an ellipsis. The DELETE has neither body nor
    // query: the reason is left out, but the sent part stays, with nothing after it.
    const QList<Case> cases{
        {"PUT", TestHttpServer::Reply::text("<html><body><h1>Bad\n  Request</h1></body></html>", "text/html"),
         {{QStringLiteral("title"), thirty}},
         QStringLiteral("PUT /library/metadata/5 failed (400): Bad Request \u00b7 sent: title=") + QString(24, u'x') +
             QChar(0x2026)},
        {"DELETE", TestHttpServer::Reply::text("", "text/plain"), {},
         QStringLiteral("DELETE /library/metadata/5 failed (400) \u00b7 sent: ")},
        {"POST", TestHttpServer::Reply::text("", "text/plain"),
         [] {
             app::PlexBackend::Query many;
             // Thirty pairs from k00 to k29, each 24 characters long with its equals sign, come to
             // 720 before separators. That is well past the limit on the whole, while no single
             // value is long enough to be cut.
             for (int i = 0; i < 30; ++i) many.append({QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0')), QString(20, u'v')});
             return many;
         }(),
         {}},
    };
    for (const Case& c : cases) {
        TestHttpServer::Reply reply = c.reply;
        reply.status = 400;
        // The three cases share one path and differ in method, so each gets a route of its own.
        server.http.route(c.method, QStringLiteral("/library/metadata/5"), reply);
        try {
            runTask(backend->send(c.method, QStringLiteral("/library/metadata/5"), c.query));
            ADD_FAILURE() << "no refusal";
        } catch (const app::PlexRefusal& refusal) {
            EXPECT_EQ(refusal.status(), 400);
            if (!c.message.isEmpty()) {
                EXPECT_EQ(refusal.message(), c.message);
            } else {
                const QString sent = refusal.message().section(QStringLiteral(" \u00b7 sent: "), 1);
                // 360 characters are kept and the ellipsis makes 361.
                EXPECT_EQ(sent.size(), 361);
                EXPECT_TRUE(sent.endsWith(QChar(0x2026)));
            }
        }
    }
    // The record holds the last refused write, in five lines.
    const QStringList lines = record().split(QLatin1Char('\n'));
    // The record is replaced by each refused write, not added to: after three refusals there are
    // still five lines, and they describe the POST.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[1], QStringLiteral("POST /library/metadata/5"));
    EXPECT_EQ(lines[2], QStringLiteral("status 400"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("query: k00=vvvvvvvvvvvvvvvvvvvv&k01=")));
    EXPECT_EQ(lines[4], QStringLiteral("body: "));
    // The record is a plain file on disk, so the access token must not get into it.
    EXPECT_FALSE(record().contains(plextest::testToken));
    // No temporary file may stay behind next to the record.
    EXPECT_FALSE(QFile::exists(recordPath() + QStringLiteral(".tmp")));
}

TEST_F(PlexRefusalTest, ARefusedGetIsLoggedButNotRecorded) {
    // Has to exist before the request, or the line logged for the refusal would be missed.
    kstest::LogCapture log;
    server.http.route("GET", QStringLiteral("/status/sessions"), TestHttpServer::Reply::withStatus(503));
    EXPECT_FALSE(kstest::failureOf(backend->send("GET", QStringLiteral("/status/sessions"))).isEmpty());
    EXPECT_FALSE(QFile::exists(recordPath()));
    EXPECT_TRUE(log.contains(QStringLiteral("plex GET /status/sessions -> 503: ")));
    // Every captured line is checked, not just the one for the refusal, since the token goes out
    // with requests and could slip into another message.
    for (const QString& line : log.lines()) EXPECT_FALSE(line.contains(plextest::testToken)) << line.toStdString();
}

TEST_F(PlexRefusalTest, QueriesAreFormEncodedAndIdsPercentEncodedInPaths) {
    server.http.route("PUT", QStringLiteral("/:/rate"), TestHttpServer::Reply::withStatus(200));
    runTask(backend->send("PUT", QStringLiteral("/:/rate"),
                          app::PlexBackend::Query{{QStringLiteral("key"), QStringLiteral("a b&c=d")},
                                                  {QStringLiteral("rating>>"), QStringLiteral("5+")}}));
    const QUrl built = backend->uri(QStringLiteral("/:/rate"), {{QStringLiteral("key"), QStringLiteral("a b&c=d")}});
    // Form encoding turns the space into a plus, the ampersand into %26 and the equals sign into
    // %3D, so the value cannot split into further parameters.
    EXPECT_EQ(built.query(QUrl::FullyEncoded), QStringLiteral("key=a+b%26c%3Dd"));
    const auto sent = server.http.requestsFor(QStringLiteral("/:/rate"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].query.queryItemValue(QStringLiteral("rating>>"), QUrl::FullyDecoded), QStringLiteral("5+"));

    server.http.route("GET", QStringLiteral("/library/metadata/1/2"), TestHttpServer::Reply::json("{}"));
    // The slash in the id becomes %2F, so the id stays one path segment and cannot climb to
    // another address. The 404 message shows the path as it was sent.
    EXPECT_EQ(kstest::failureOf(backend->tracksForAlbum(QStringLiteral("../x"))),
              QStringLiteral("GET /library/metadata/..%2Fx/children failed (404)"));
}

// The backend goes while its coroutines wait on something that does not end with it: a page
// handed to the caller, or a large answer parsed on a worker. They end with a failure and never
// touch it again.
TEST(PlexBackendLifetime, ReadsThatResumeAfterTheBackendIsGoneFailWithoutTouchingIt) {
    const QString gone = QStringLiteral("The Plex source was removed before the request ended.");
    {
        FakePlexServer server({{QStringLiteral("1"), QStringLiteral("Music"), 5000}});
        auto backend = server.backend();
        runTask(backend->load());
        int pages = 0;
        // Destroys the backend from inside the callback, while readTracks() is suspended waiting
        // for it. When the callback returns, the read resumes without its backend.
        const app::PlexBackend::TrackPages onPage = [&](QList<ks::Track>) -> QCoro::Task<void> {
            ++pages;
            backend.reset();
            co_return;
        };
        EXPECT_EQ(kstest::failureOf(backend->readTracks(std::nullopt, onPage), std::chrono::seconds(30)), gone);
        EXPECT_EQ(pages, 1);
        // With 5,000 tracks more pages were due after the first. None may be asked for once the
        // backend is gone.
        EXPECT_EQ(server.http.requestsFor(QStringLiteral("/library/sections/1/all")).size(), 1);
    }
    {
        FakePlexServer server({{QStringLiteral("1"), QStringLiteral("Music"), 0}});
        plextest::Json items = plextest::Json::array();
        // The answer has to be large enough to be parsed on a worker; a small one would leave no
        // moment to destroy the backend during the parse.
        for (qint64 i = 0; i < 3000; ++i) items.push_back(plextest::generatedTrack(QStringLiteral("1"), i));
        server.answerItems(QStringLiteral("/library/metadata/9/children"), items);
        auto backend = server.backend();
        runTask(backend->load());
        // Kept as a bare address to look up the queue. It is never dereferenced, and the condition
        // below captures it by value.
        const void* gate = backend.get();
        QCoro::Task<QList<ks::Track>> read = backend->tracksForAlbum(QStringLiteral("9"));
        // Waits until the answer has arrived and its parse is queued. Resetting earlier would test
        // a request still on the network, which the next test covers.
        ASSERT_TRUE(kstest::runUntil([gate] { return app::JsonAnswer::hasQueue(gate); }, std::chrono::seconds(20)));
        backend.reset();
        EXPECT_EQ(kstest::failureOf(std::move(read), std::chrono::seconds(30)), gone);
    }
}

// Reads that wait on the server when the backend goes, four holding the section's request slots
// and two queued behind them, all end with the same failure instead of waiting for ever.
TEST(PlexBackendLifetime, ReadsWaitingOnTheServerOrForASlotFailWhenTheBackendGoes) {
    FakePlexServer server({{QStringLiteral("1"), QStringLiteral("Music"), 10}});
    auto backend = server.backend();
    runTask(backend->load());
    // Set after load(). The pages must be held long enough for all four requests to be seen and
    // the backend destroyed before any answer comes.
    server.delayPages(2000);
    std::vector<QCoro::Task<QList<ks::Track>>> reads;
    // QCoro starts a task when it is called, so all six reads are under way before the first is
    // awaited. Ten tracks fit in one page, so each read needs one request.
    for (int i = 0; i < 6; ++i) reads.push_back(backend->tracks(std::nullopt));
    ASSERT_TRUE(kstest::runUntil(
        [&] { return server.http.requestsFor(QStringLiteral("/library/sections/1/all")).size() == 4; }));
    backend.reset();
    const QString gone = QStringLiteral("The Plex source was removed before the request ended.");
    // The failure must reach the two queued reads as well, though they never sent anything. The 5
    // s limit turns a read that waits for ever into a test failure.
    for (auto& read : reads) EXPECT_EQ(kstest::failureOf(std::move(read), std::chrono::seconds(5)), gone);
    // Still four: the slots given up by the failed reads must not let the queued ones send their
    // requests.
    EXPECT_EQ(server.http.requestsFor(QStringLiteral("/library/sections/1/all")).size(), 4);
}

} // namespace
