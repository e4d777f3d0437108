/*
 * Runs the real backend against a fake HTTP server and checks which item requests it sends and
 * what it makes of the answers. A list is read as one first page, whose size and total decide the
 * rest, followed by groups of up to four pages sent together. The tests cover where reading stops,
 * how failures and oversized answers surface, how tracks are handed out in batches, and how
 * lookups by id are split. Two tests at the end leave HTTP aside: one for reading loose JSON
 * numbers and lists, one for the queue that serialises tasks by key. In the paging tests load()
 * runs before tracks are read, because it makes the libraries known.
 */
#include "app/backends/jellyfin/jellyfin_backend.h"
#include "tests/app/backends/jellyfin/fake_jellyfin_server.h"
#include "tests/support/hostile_answers.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QCoroTimer>

namespace {

using jellyfintest::FakeJellyfinServer;
using jellyfintest::FakeLibrary;
using jellyfintest::Json;
using kstest::runTask;
using kstest::TestHttpServer;
using Reply = TestHttpServer::Reply;

// Gives the Limit of every /Items request the server has recorded, in order of arrival. A request
// without a Limit shows up as 0.
QList<qint64> limitsOf(const FakeJellyfinServer& server) {
    QList<qint64> limits;
    for (const auto& request : server.http.requestsFor(QStringLiteral("/Items")))
        limits.append(request.query.queryItemValue(QStringLiteral("Limit")).toLongLong());
    return limits;
}

TEST(JellyfinPaging, PagesFollowTheFirstPageInGroupsOfFour) {
    struct Case {
        const char* name;
        qint64 total;
        // 0 leaves the server's page size uncapped.
        int cap;
        bool omitTotal;
        QList<qint64> starts;
        // The limit expected on requests after the first, which follows from the size of the first
        // page.
        qint64 laterLimit;
        qint64 read;
    };
    // With a cap of 500 the first request still asks for 1000, gets 500, and the next starts are
    // 500 and 1000; the last page brings the remaining 200. Without a total there is nothing to
    // plan further pages from, so reading ends after 1000 of the 3500 items. An empty library
    // still costs one request.
    const QList<Case> cases{
        {"3500 items", 3500, 0, false, {0, 1000, 2000, 3000}, 1000, 3500},
        {"9500 items", 9500, 0, false, {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000}, 1000, 9500},
        {"a server capping pages at 500", 1200, 500, false, {0, 500, 1000}, 500, 1200},
        {"no total", 3500, 0, true, {0}, 1000, 1000},
        {"an empty library", 0, 0, false, {0}, 1000, 0},
    };
    for (const Case& c : cases) {
        FakeJellyfinServer server({{QStringLiteral("m1"), QStringLiteral("Music"), c.total}});
        server.pageCap = c.cap;
        server.omitTotal = c.omitTotal;
        server.slim = true;
        auto backend = server.backend();
        runTask(backend->load());
        const QList<ks::Track> tracks = runTask(backend->tracks(std::nullopt));
        EXPECT_EQ(tracks.size(), c.read) << c.name;
        // Start 0 stands alone, as the later pages depend on its answer. Sorting is done within a
        // group only, so a page sent in the wrong group would still be noticed.
        QList<qint64> starts = server.startsFor(QStringLiteral("m1"));
        // The pages of one group are sent at once and may arrive in any order.
        for (qsizetype group = 1; group < starts.size(); group += 4)
            std::sort(starts.begin() + group, starts.begin() + std::min(starts.size(), group + 4));
        EXPECT_EQ(starts, c.starts) << c.name;
        const QList<qint64> limits = limitsOf(server);
        // The server's cap is unknown until the first answer, so this limit is the same for all
        // cases.
        EXPECT_EQ(limits.first(), 1000) << c.name;
        for (qsizetype i = 1; i < limits.size(); ++i) EXPECT_EQ(limits[i], c.laterLimit) << c.name;
        // Ids are compared as text, where a number ending in 9 sorts after one ending in 10. Only
        // neighbours of equal length are compared, which avoids false alarms where the digits
        // grow.
        for (qsizetype i = 1; i < tracks.size(); ++i)
            if (tracks[i - 1].id >= tracks[i].id && tracks[i - 1].id.size() == tracks[i].id.size()) {
                ADD_FAILURE() << c.name << ": not in server order at " << i;
                break;
            }
    }
}

TEST(JellyfinPaging, AClaimedTotalIsReadOnlyUntilAShortOrEmptyPageAndAtMostFiveThousandPages) {
    struct Case {
        const char* name;
        qint64 items;
        int cap;
        qint64 pages;
        qint64 read;
    };
    // 4500 items: the first page and one group of four, whose last page has 500 items and ends the
    // read, make 5 requests. 5000 items: that group is full, so another four are asked for and
    // come back empty, making 9. With one item a page nothing ends the read but the bound of 5000
    // pages.
    const QList<Case> cases{
        {"a short page", 4500, 0, 5, 4500},
        {"an empty page", 5000, 0, 9, 5000}, // in the group of four it was asked with
        {"a server giving one item a page", 10'000'000, 1, 5000, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeJellyfinServer server({{QStringLiteral("m1"), QStringLiteral("Music"), c.items}});
        // The server reports this total whatever it holds. Trusting it would mean 10,000 pages of
        // 1000 items.
        server.claimedTotal = 10'000'000;
        server.pageCap = c.cap;
        server.slim = true;
        auto backend = server.backend();
        runTask(backend->load());
        const QList<ks::Track> tracks = runTask(backend->tracks(std::nullopt), std::chrono::seconds(60));
        EXPECT_EQ(tracks.size(), c.read);
        EXPECT_EQ(server.startsFor(QStringLiteral("m1")).size(), c.pages) << "the whole list";
        if (c.cap) continue; // page by page the same bound holds: reading five thousand pages again is slow

        // The second reading is counted from zero, so the same page count can be expected of it.
        server.http.clearRequests();
        qint64 handed = 0;
        // A coroutine lambda keeps its captures in the closure, not in the coroutine's frame. The
        // closure and the counter must therefore outlive the read, which they do as locals of this
        // loop turn.
        const ks::TrackBatch onBatch = [&handed](QList<ks::Track> page) -> QCoro::Task<void> {
            handed += page.size();
            co_return;
        };
        runTask(backend->readTracks(std::nullopt, onBatch), std::chrono::seconds(60));
        EXPECT_EQ(handed, c.read);
        EXPECT_EQ(server.startsFor(QStringLiteral("m1")).size(), c.pages) << "page by page";
    }
}

TEST(JellyfinPaging, TheCallersLimitIsReplacedAndAFailingPageFailsTheRead) {
    FakeJellyfinServer server({{QStringLiteral("m1"), QStringLiteral("Music"), 2500}});
    server.slim = true;
    auto backend = server.backend();
    runTask(backend->load());
    // The caller's Limit of 50 must not reach the server: it would turn 2500 items into 50
    // requests instead of three.
    const app::JellyfinBackend::Query query{{QStringLiteral("ParentId"), QStringLiteral("m1")}, {QStringLiteral("Limit"), QStringLiteral("50")}};
    EXPECT_EQ(runTask(backend->items(QStringLiteral("Items"), query)).size(), 2500);
    EXPECT_EQ(limitsOf(server), QList<qint64>({1000, 1000, 1000}));

    server.http.failNext(QStringLiteral("/Items"), Reply::withStatus(503), 1);
    // A try block is used since the exception's contents matter: the status, and the path as the
    // caller gave it, without a leading slash. FAIL() is reached if the read returns normally.
    try {
        runTask(backend->items(QStringLiteral("Items"), query));
        FAIL();
    } catch (const app::JellyfinHttpException& failure) {
        EXPECT_EQ(failure.status(), 503);
        EXPECT_EQ(failure.path(), QStringLiteral("Items"));
    }
}

// A hostile server's page: nested 100,000 levels deep, or 1.5 GiB long (made up as it is sent),
// its length declared, or not (the connection's end or a last chunk would end it): each read stops
// at the cap, and the server never gets to send one whole.
TEST(JellyfinPaging, APageNestedTooDeepOrTooLargeFailsTheReadWithTheServersSentence) {
    FakeJellyfinServer server({{QStringLiteral("m1"), QStringLiteral("Music"), 10}});
    auto backend = server.backend();
    runTask(backend->load());
    struct Case {
        const char* name;
        Reply reply;
        QString failure;
    };
    // Each case pairs an answer with the full sentence the user would see. The first breaks the
    // depth limit of 256, the other three the size limit, with the end of the body announced in
    // three different ways.
    const std::vector<Case> cases{
        {"100,000 levels deep", Reply::json(kstest::deeplyNested(100'000, R"({"Items":[)", R"(],"TotalRecordCount":1})")),
         QStringLiteral("The Jellyfin server's answer could not be read: it is nested more than 256 levels deep.")},
        {"1.5 GiB, its length declared", kstest::hugeAnswer(true),
         QStringLiteral("The Jellyfin server's answer could not be read: it is larger than 128 MB.")},
        {"1.5 GiB, its length unknown", kstest::hugeAnswer(false),
         QStringLiteral("The Jellyfin server's answer could not be read: it is larger than 128 MB.")},
        {"1.5 GiB in chunks", kstest::hugeChunkedAnswer(),
         QStringLiteral("The Jellyfin server's answer could not be read: it is larger than 128 MB.")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // One backend serves all cases, so a read that failed must leave it able to make the next.
        // The route gives the next read its answer.
        server.http.route("GET", QStringLiteral("/Items"), test.reply);
        EXPECT_EQ(kstest::failureOf(backend->tracks(std::nullopt), std::chrono::seconds(60)), test.failure);
    }
    // Four reads leave three records because the nested answer is an ordinary reply, not one made
    // up while sending. The count also shows that a read stopped at the cap is not tried again.
    const auto sendings = server.http.madeUpSendings();
    ASSERT_EQ(sendings.size(), 3);
    for (const auto& sent : sendings) {
        EXPECT_FALSE(sent.whole);
        // 128 << 20 is 134,217,728 bytes. The server may have written somewhat more than the
        // backend took in, as sent bytes wait in socket buffers, hence the helper's allowance.
        EXPECT_LE(sent.written, kstest::writtenPastACapAtMost(qint64(128) << 20));
    }
}

TEST(JellyfinPaging, ReadTracksHandsEveryPageOfOneLibraryBeforeTheNext) {
    FakeJellyfinServer server({{QStringLiteral("m1"), QStringLiteral("A"), 4200}, {QStringLiteral("m2"), QStringLiteral("B"), 1500}});
    server.slim = true;
    auto backend = server.backend();
    runTask(backend->load());
    QList<QPair<QString, qsizetype>> batches;
    const ks::TrackBatch onBatch = [&batches](QList<ks::Track> page) -> QCoro::Task<void> {
        // first() requires a non-empty list, so this callback relies on empty pages not being
        // handed out.
        batches.append({page.first().library.id, page.size()});
        co_return;
    };
    runTask(backend->readTracks(std::nullopt, onBatch));
    // 4200 items make four full pages and one of 200, and 1500 make one of 1000 and one of 500:
    // seven batches, of which the first five belong to m1.
    ASSERT_EQ(batches.size(), 7);
    qint64 total = 0;
    for (qsizetype i = 0; i < batches.size(); ++i) {
        EXPECT_EQ(batches[i].first, i < 5 ? QStringLiteral("m1") : QStringLiteral("m2")) << i;
        total += batches[i].second;
    }
    EXPECT_EQ(total, 5700);
    // The albums' libraries were learned from the pages: no request asks for them.
    const qsizetype before = server.http.requests().size();
    EXPECT_EQ(backend->knownLibrary(QStringLiteral("m2-al3"))->id, QStringLiteral("m2"));
    // A filter that names no existing library is settled without asking the server, so the request
    // count stays where it was.
    runTask(backend->readTracks(ks::LibraryFilter(QSet<QString>{QStringLiteral("nope")}), onBatch));
    EXPECT_EQ(server.http.requests().size(), before);
}

TEST(JellyfinPaging, TotalsAndTracksByIdAskInChunks) {
    FakeJellyfinServer server({{QStringLiteral("m1"), QStringLiteral("A"), 1200}, {QStringLiteral("m2"), QStringLiteral("B"), 800}});
    auto backend = server.backend();
    runTask(backend->load());
    EXPECT_EQ(runTask(backend->trackTotal()), 2000);
    EXPECT_EQ(runTask(backend->trackTotal(QSet<QString>{QStringLiteral("m2")})), 800);

    // Answers just the lookups by id. Other requests, such as those for the totals, get
    // std::nullopt and are not handled here.
    server.otherItems = [](const TestHttpServer::Request& request) -> std::optional<Json> {
        if (!request.query.hasQueryItem(QStringLiteral("Ids"))) return std::nullopt;
        Json items = Json::array();
        const QStringList ids = request.query.queryItemValue(QStringLiteral("Ids")).split(u',');
        const bool albums = request.query.queryItemValue(QStringLiteral("IncludeItemTypes")) == u"MusicAlbum";
        for (const QString& id : ids) {
            if (albums) {
                // Library m2 holds every album; m1 none.
                if (request.query.queryItemValue(QStringLiteral("ParentId")) == u"m2") items.push_back(Json{{"Id", id.toStdString()}});
            } else {
                // Dropping the four characters "m2-t" leaves the track's number: "m2-t17" gives
                // 17.
                Json track = jellyfintest::generatedTrack(QStringLiteral("m2"), id.mid(4).toLongLong());
                items.push_back(track);
            }
        }
        return Json{{"Items", items}};
    };
    QStringList many;
    for (int i = 0; i < 250; ++i) many.append(QStringLiteral("m2-t%1").arg(i));
    server.http.clearRequests();
    const QList<ks::Track> found = runTask(backend->tracksById(many));
    EXPECT_EQ(found.size(), 250);
    QList<qsizetype> chunkSizes;
    QList<qsizetype> albumChunks;
    // Looking up tracks takes two kinds of request: Audio for the tracks themselves, then
    // MusicAlbum to find out which library holds their albums.
    for (const auto& request : server.http.requestsFor(QStringLiteral("/Items"))) {
        const qsizetype size = request.query.queryItemValue(QStringLiteral("Ids")).split(u',').size();
        if (request.query.queryItemValue(QStringLiteral("IncludeItemTypes")) == u"Audio") {
            chunkSizes.append(size);
            // The large lookup goes without People; the one for 40 ids further down asks for them.
            EXPECT_FALSE(request.query.queryItemValue(QStringLiteral("Fields")).endsWith(QStringLiteral(",People")));
        } else {
            albumChunks.append(size);
            // An album is asked for just to learn its library, so its pictures would be wasted.
            EXPECT_EQ(request.query.queryItemValue(QStringLiteral("EnableImages")), QStringLiteral("false"));
        }
    }
    EXPECT_EQ(chunkSizes, QList<qsizetype>({100, 100, 50}));
    // The 25 albums of these tracks are asked of both libraries in one chunk.
    EXPECT_EQ(albumChunks, QList<qsizetype>({25, 25}));
    // Only m2 returned the albums, which is how the track's library is known.
    EXPECT_EQ(found.first().library.id, QStringLiteral("m2"));

    server.http.clearRequests();
    EXPECT_EQ(runTask(backend->tracksById(many.mid(0, 40))).size(), 40);
    ASSERT_EQ(server.http.requestsFor(QStringLiteral("/Items")).size(), 1) << "known albums are not asked again";
    EXPECT_TRUE(server.http.requestsFor(QStringLiteral("/Items")).first().query.queryItemValue(QStringLiteral("Fields")).endsWith(QStringLiteral(",People")));
    server.http.clearRequests();
    // An empty list must end before any request, as a query without ids would not be limited to
    // the wanted tracks.
    EXPECT_TRUE(runTask(backend->tracksById({})).isEmpty());
    EXPECT_TRUE(server.http.requests().isEmpty());
}

TEST(JellyfinPaging, ReadingNumbersAndLists) {
    using app::jellyfin::integer;
    using app::jellyfin::num;
    EXPECT_EQ(num(Json(" 3.5 ")), 3.5);
    EXPECT_EQ(num(Json("abc")), std::nullopt);
    // A boolean is no number here, although it could be converted to 1.
    EXPECT_EQ(num(Json(true)), std::nullopt);
    EXPECT_EQ(num(Json(nullptr)), std::nullopt);
    EXPECT_EQ(integer(Json(7.9)), 7);
    // Cut towards zero; rounding down would give -8.
    EXPECT_EQ(integer(Json(-7.9)), -7);
    EXPECT_EQ(integer(Json("12")), 12);
    // Anything but an array gives an empty list, and within an array the elements that are no
    // objects are skipped, as the 1 below is.
    EXPECT_TRUE(app::jellyfin::objects(Json::object()).empty());
    EXPECT_TRUE(app::jellyfin::objects(Json("x")).empty());
    EXPECT_TRUE(app::jellyfin::objects(Json()).empty());
    EXPECT_EQ(app::jellyfin::objects(Json::parse(R"([1, {"a":1}])")).size(), 1u);
}

TEST(JellyfinPaging, TasksUnderOneKeyRunOneAfterAnotherEvenAfterAFailure) {
    // No libraries and no load(): the queue under test needs neither.
    FakeJellyfinServer server({});
    auto backend = server.backend();
    QStringList order;
    bool firstDone = false;
    const auto failing = [&]() -> QCoro::Task<int> {
        // The pause leaves time for a task that does not wait its turn to overtake this one;
        // without it the order could come out right by chance.
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        order.append(QStringLiteral("first"));
        firstDone = true;
        throw ks::Error(QStringLiteral("The first edit failed."));
    };
    const auto second = [&]() -> QCoro::Task<int> {
        order.append(firstDone ? QStringLiteral("second after first") : QStringLiteral("second too early"));
        co_return 2;
    };
    const auto other = [&]() -> QCoro::Task<int> {
        order.append(QStringLiteral("other key"));
        co_return 3;
    };
    // All three are started before any is waited for. The tasks refer to the lambdas and to order
    // and firstDone, so these must live until the last has ended.
    auto a = backend->serially(QStringLiteral("p1"), failing);
    auto b = backend->serially(QStringLiteral("p1"), second);
    auto c = backend->serially(QStringLiteral("p2"), other);
    // The failing task is awaited last. Its exception stays with its own task until then, so b
    // returning 2 shows that the failure neither stopped the queue nor leaked into the next task.
    EXPECT_EQ(runTask(std::move(c)), 3);
    EXPECT_EQ(runTask(std::move(b)), 2);
    EXPECT_THROW(runTask(std::move(a)), ks::Error);
    // The task under p2 comes first because it does not wait for p1, whose first task is still
    // sleeping.
    EXPECT_EQ(order, QStringList({QStringLiteral("other key"), QStringLiteral("first"), QStringLiteral("second after first")}));
}

} // namespace
