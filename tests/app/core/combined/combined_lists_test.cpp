/*
 * Runs one CombinedBackend over several sources and checks how their separate answers become one:
 * ids get the tag of the source they came from (s, s2 or f), then lists are sorted or merged and
 * totals are added up. ThreeSources wires three fakes into a combined backend, and the tests
 * arrange titles, libraries, delays and failures on those fakes before they call it. The calls are
 * coroutines; runTask drives one to its result, and failureOf to the message it throws. One test
 * puts the Subsonic, Jellyfin and Plex sources in place of the fakes, over loopback sockets, so
 * that real connection errors take the same path. The last one destroys the combined backend in
 * the middle of a merge.
 */
#include "app/backends/jellyfin/jellyfin_backend.h"
#include "app/backends/plex/plex_backend.h"
#include "app/backends/subsonic/subsonic_backend.h"
#include "app/core/combined/combined_backend.h"

#include "tests/app/core/combined/combined_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"
#include "tests/support/test_http_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using app::CombinedBackend;
using kstest::FakeBackend;
using kstest::failureOf;
using kstest::idsOf;
using kstest::lib;
using kstest::runTask;
using kstest::trackIn;

namespace {

// Two servers and the local folders, each with one library and two tracks.
struct ThreeSources {
    // The members are built before this body runs, so the fakes exist when combined takes their
    // bare pointers. The titles repeat across sources in mixed case, which gives the sorting test
    // its ties: Beta of home against beta of the folders, and delta of home against Delta of work.
    ThreeSources() {
        fill(*home, {QStringLiteral("Beta"), QStringLiteral("delta")});
        fill(*work, {QStringLiteral("alpha"), QStringLiteral("Delta")});
        fill(*folders, {QStringLiteral("Charlie"), QStringLiteral("beta")});
        // The folders come in as an argument of their own and get the tag f, while a server
        // carries the tag given here. In source order the servers come first and the folders last:
        // s, s2, f. The tests rely on that order for ties and for which error wins.
        combined.setSources(folders.get(), {{QStringLiteral("s"), home.get()}, {QStringLiteral("s2"), work.get()}});
        // The callback holds a pointer to this object, so the object must stay where it was built.
        // It records source ids such as work, not tags such as s2.
        combined.setOnUnreachable([this](ks::MusicBackend* source) { unreachable.append(source->sourceId()); });
    }

    // Ids are made of the lower-case title and the source id, so Delta in work becomes delta@work
    // and an expected id shows where a track came from. The source must have at least one library,
    // as the first is taken without a check.
    static void fill(FakeBackend& source, const QStringList& titles) {
        for (const QString& title : titles)
            source.allTracks.append(trackIn(title.toLower() + QLatin1Char('@') + source.sourceId(), title,
                                            source.libraryList[0]));
    }

    // The sources are declared before combined and so are destroyed after it, which keeps the
    // pointers it holds valid for its whole life.
    std::unique_ptr<FakeBackend> home = kstest::sourceWithLibrary(QStringLiteral("home"), QStringLiteral("Home"));
    std::unique_ptr<FakeBackend> work = kstest::sourceWithLibrary(QStringLiteral("work"), QStringLiteral("Work"));
    std::unique_ptr<FakeBackend> folders = kstest::sourceWithLibrary(QStringLiteral("folders"), QStringLiteral("Folders"));
    CombinedBackend combined;
    QStringList unreachable; // source ids the app state was told of
};

// GoogleTest builds this anew for each test, so failures, turned off libraries and recorded calls
// do not carry over.
class MergedLists : public testing::Test, public ThreeSources {};

// The exception type is what matters here. A failure given to failOn as plain text reaches the
// caller in its own words, while this type makes the fan-out report the source as unreachable and
// say "Can't reach" with its name.
std::exception_ptr networkFailure(const QString& message) {
    return std::make_exception_ptr(app::NetworkFailure(message));
}

// The numeric address needs no name lookup and is the same IPv4 loopback that the raw TCP servers
// in this test listen on.
QUrl onLoopback(const QString& scheme, quint16 port) {
    QUrl address;
    address.setScheme(scheme);
    address.setHost(QStringLiteral("127.0.0.1"));
    address.setPort(port);
    address.setPath(QStringLiteral("/"));
    return address;
}

// The server sources as the app makes them, each pointed at the given address.
using MakeSource = std::function<std::unique_ptr<ks::MusicBackend>(const QUrl&)>;

// The timeout runs on the system clock, so the case that needs it costs about 300 ms of real time.
// If it were much shorter, a slow machine could time out in cases that expect another reason.
std::unique_ptr<ks::MusicBackend> subsonicAt(const QUrl& address) {
    app::SubsonicTiming timing;
    timing.requestTimeoutMs = 300; // the server that never answers gives up soon
    return std::make_unique<app::SubsonicBackend>(QStringLiteral("s3cret"), std::nullopt, address, QStringLiteral("ann"),
                                                  ks::Clock::system(), timing);
}

// No timeout is set here or for Plex, so the case of a server that never answers is run for
// Subsonic alone.
std::unique_ptr<ks::MusicBackend> jellyfinAt(const QUrl& address) {
    return std::make_unique<app::JellyfinBackend>(QStringLiteral("1"), QStringLiteral("device"), app::JellyfinFlavor::jellyfin,
                                                  address, QStringLiteral("token"), QStringLiteral("u1"));
}

std::unique_ptr<ks::MusicBackend> plexAt(const QUrl& address) {
    const app::PlexIdentity identity(QStringLiteral("0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0"),
                                     app::PlexDevice{QStringLiteral("Linux"), QStringLiteral("6.1.0"), QStringLiteral("Linux"),
                                                     QStringLiteral("testhost")});
    return std::make_unique<app::PlexBackend>(address, identity, true, false, QStringLiteral("Den"), QStringLiteral("token"));
}

} // namespace

// The titles compare as alpha, beta, beta, charlie, delta, delta; by plain character codes Beta
// and Charlie would come ahead of alpha. The two betas stay in source order, home (s) before the
// folders (f), and so do the two deltas, s before s2.
TEST_F(MergedLists, tracksAreTaggedAndSortedByLowerCaseSortTitleWithTiesInSourceOrder) {
    const QList<ks::Track> tracks = runTask(combined.tracks(std::nullopt));
    EXPECT_EQ(idsOf(tracks), (QStringList{QStringLiteral("s2~alpha@work"), QStringLiteral("s~beta@home"),
                                          QStringLiteral("f~beta@folders"), QStringLiteral("f~charlie@folders"),
                                          QStringLiteral("s~delta@home"), QStringLiteral("s2~delta@work")}));
    // The library inside a track carries the tag as well, in the same form that a scope uses.
    EXPECT_EQ(tracks[0].library.id, QStringLiteral("s2~work-lib"));
}

// Each case makes some of three sources fail and runs one trackTotal across them. A single answer
// is enough for the call to succeed with what came. When nobody answers, the call throws the error
// of the first source in order. The failure callback is told of each failure in both outcomes,
// hence the 1 and the 3 below.
TEST_F(MergedLists, theFanOutsFailureMatrix) {
    struct Case {
        const char* name;
        std::function<void(ThreeSources&)> arrange;
        QStringList answered; // tags that answered, in order; empty when the call fails
        QString failure;
        QStringList unreachable;
    };
    const std::vector<Case> cases{
        {"one server fails with its own error",
         [](ThreeSources& t) { t.home->failOn(QStringLiteral("trackTotal"), QStringLiteral("Home is busy.")); },
         {QStringLiteral("s2"), QStringLiteral("f")}, {}, {}},
        {"one server is unreachable",
         [](ThreeSources& t) { t.work->failOn(QStringLiteral("trackTotal"), networkFailure(QStringLiteral("timed out"))); },
         {QStringLiteral("s"), QStringLiteral("f")}, {}, {QStringLiteral("work")}},
        {"every source fails with its own error",
         [](ThreeSources& t) {
             // Three different messages show whose error wins: that of Home, because s comes first
             // in source order.
             t.home->failOn(QStringLiteral("trackTotal"), QStringLiteral("Home said 500."));
             t.work->failOn(QStringLiteral("trackTotal"), QStringLiteral("Work said 403."));
             t.folders->failOn(QStringLiteral("trackTotal"), QStringLiteral("The database is locked."));
         },
         {}, QStringLiteral("Home said 500."), {}},
        {"every source fails, the first to arrive on the network",
         [](ThreeSources& t) {
             // The first source wins again, but its network failure reaches the caller as "Can't
             // reach Home" instead of "refused". The other two failed with errors of their own, so
             // home is the one source reported as unreachable.
             t.home->failOn(QStringLiteral("trackTotal"), networkFailure(QStringLiteral("refused")));
             t.work->failOn(QStringLiteral("trackTotal"), QStringLiteral("Work said 403."));
             t.folders->failOn(QStringLiteral("trackTotal"), QStringLiteral("The database is locked."));
         },
         {}, QStringLiteral("Can't reach Home"), {QStringLiteral("home")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new set for each case keeps the failures arranged for one, and the ids gathered in
        // unreachable, out of the next.
        ThreeSources t;
        c.arrange(t);
        QStringList failures;
        const auto total = [](ks::MusicBackend& source, ks::LibraryFilter filter) { return source.trackTotal(filter); };
        const auto onFailure = [&](const std::exception_ptr& failure) { failures.append(ks::messageOf(failure)); };
        // The task yields one pair of tag and answer for each source that answered. Both lambdas
        // are named locals of this pass, so they are still alive when the task is run to its end
        // below.
        auto task = t.combined.each(std::nullopt, total, false, onFailure);
        if (c.failure.isEmpty()) {
            QStringList tags;
            for (const auto& [tag, count] : runTask(std::move(task))) tags.append(tag);
            EXPECT_EQ(tags, c.answered);
            EXPECT_EQ(failures.size(), 1);
        } else {
            EXPECT_EQ(failureOf(std::move(task)), c.failure);
            EXPECT_EQ(failures.size(), 3);
        }
        EXPECT_EQ(t.unreachable, c.unreachable);
    }
}

// The same matrix against the real server sources: a server that cannot be reached (nothing on
// the port, the connection dropped, no TLS where it is asked for, no answer in time) is told to
// the app state and fails as "Can't reach"; a server that answers with an HTTP error is not.
TEST(MergedListsOfServerSources, theFanOutsFailureMatrix) {
    kstest::TestHttpServer http;
    // The playlist calls of Subsonic, Jellyfin and Plex arrive at these three paths in turn. The
    // paths differ, so one server can play all three.
    http.route("*", QStringLiteral("/rest/getPlaylists"), kstest::TestHttpServer::Reply::withStatus(500));
    http.route("*", QStringLiteral("/Items"), kstest::TestHttpServer::Reply::withStatus(500));
    http.route("*", QStringLiteral("/playlists"), kstest::TestHttpServer::Reply::withStatus(500));
    // Sent whole, this would be a successful answer without playlists. It stops after 10 bytes
    // instead, and the case below expects a broken off answer to count as unreachable, just like a
    // connection dropped before any answer.
    kstest::TestHttpServer::Reply cutShort =
        kstest::TestHttpServer::Reply::json(R"({"subsonic-response": {"status": "ok", "playlists": {}}})");
    cutShort.cutAfterBytes = 10;
    http.route("*", QStringLiteral("/cut/rest/getPlaylists"), cutShort);
    kstest::TestHttpServer dropping;
    dropping.routeUnder("*", QStringLiteral("/"),
                        [](const kstest::TestHttpServer::Request&) { return kstest::TestHttpServer::Reply::dropped(); });
    QTcpServer plain; // answers a TLS handshake with plain text
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost));
    // The text goes out as soon as a client connects, without reading its handshake. A TLS client
    // finds HTTP where a handshake record belongs and fails to set up the connection, although the
    // port is open. The sockets are children of plain and are deleted with it.
    QObject::connect(&plain, &QTcpServer::newConnection, &plain, [&plain] {
        while (QTcpSocket* socket = plain.nextPendingConnection()) socket->write("HTTP/1.1 400 Bad Request\r\n\r\n");
    });
    QTcpServer silent; // takes the connection and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const quint16 closed = kstest::closedLoopbackPort();
    // Port 0 cannot stand for a port that refuses connections, so the test stops here rather than
    // run the closed port cases against it.
    ASSERT_NE(closed, 0);

    // The flag unreachable picks one of two outcomes. True expects the source to be reported and
    // the caller to get "Can't reach" with its name; false expects no report and the source's
    // message passed on unchanged. The reason is compared with the end of that message, so its
    // beginning is left open.
    struct Case {
        const char* name;
        MakeSource make;
        QUrl address;
        bool unreachable;
        QString reason; // how the source's own message ends
    };
    const QUrl refused = onLoopback(QStringLiteral("http"), closed);
    const QUrl answers500 = onLoopback(QStringLiteral("http"), http.port());
    const QUrl drops = onLoopback(QStringLiteral("http"), dropping.port());
    const QUrl noTls = onLoopback(QStringLiteral("https"), plain.serverPort());
    // Same server and port as the 500 replies but with a base path, so Subsonic asks for
    // /cut/rest/getPlaylists and gets the shortened reply.
    QUrl cut = answers500;
    cut.setPath(QStringLiteral("/cut"));
    const QUrl neverAnswers = onLoopback(QStringLiteral("http"), silent.serverPort());
    const QString refusedReason = QStringLiteral(": the connection was refused.");
    const QString closedReason = QStringLiteral(": the server closed the connection.");
    const QString tlsReason = QStringLiteral(": a secure connection could not be set up.");
    const std::vector<Case> cases{
        {"Subsonic on a closed port", subsonicAt, refused, true, refusedReason},
        {"Jellyfin on a closed port", jellyfinAt, refused, true, refusedReason},
        {"Plex on a closed port", plexAt, refused, true, refusedReason},
        {"Subsonic whose server drops the connection", subsonicAt, drops, true, closedReason},
        {"Jellyfin whose server drops the connection", jellyfinAt, drops, true, closedReason},
        {"Plex whose server drops the connection", plexAt, drops, true, closedReason},
        {"Subsonic over TLS to a server without it", subsonicAt, noTls, true, tlsReason},
        {"Subsonic whose server never answers", subsonicAt, neverAnswers, true, QStringLiteral(": it did not answer in time.")},
        {"Subsonic whose answer is cut short", subsonicAt, cut, true, closedReason},
        {"Subsonic answering 500", subsonicAt, answers500, false, QStringLiteral("getPlaylists failed (500)")},
        {"Jellyfin answering 500", jellyfinAt, answers500, false, QStringLiteral("with status 500.")},
        {"Plex answering 500", plexAt, answers500, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ks::MusicBackend> source = c.make(c.address);
        // Declared after source, so it is destroyed first and does not outlive the pointer it
        // holds. With no folders and a single server, that server's failure is the failure of the
        // whole call.
        CombinedBackend combined;
        combined.setSources(nullptr, {{QStringLiteral("s"), source.get()}});
        QList<ks::MusicBackend*> told;
        combined.setOnUnreachable([&](ks::MusicBackend* unreachable) { told.append(unreachable); });
        QStringList thrown;
        const auto onFailure = [&](const std::exception_ptr& failure) { thrown.append(ks::messageOf(failure)); };
        const auto playlists = [](ks::MusicBackend& s, ks::LibraryFilter) { return s.playlists(); };
        const QString failure = failureOf(combined.each(std::nullopt, playlists, false, onFailure));
        // Guards the read of thrown[0]. The callback receives the source's own message with the
        // cause, even where the caller is only told "Can't reach" and a name.
        ASSERT_EQ(thrown.size(), 1);
        EXPECT_TRUE(thrown[0].endsWith(c.reason)) << thrown[0].toStdString();
        if (c.unreachable) {
            EXPECT_EQ(told, QList<ks::MusicBackend*>{source.get()});
            EXPECT_EQ(failure, QStringLiteral("Can't reach ") + source->displayName());
        } else {
            EXPECT_TRUE(told.isEmpty());
            EXPECT_EQ(failure, thrown[0]);
        }
    }
}

// home is first in source order and answers after 3000 ms. If the sources were asked one after
// another, work and folders would have no recorded call yet at the first checks. The time is that
// of the fake clock, moved by hand, so the test does not wait for three real seconds.
TEST_F(MergedLists, aSlowSourceHoldsTheAnswerBackWhileTheOthersRunAtOnce) {
    kstest::FakeClock clock;
    home->answerAfter(clock, 3000);
    bool done = false;
    QList<ks::Track> answer;
    // The coroutine reads its captures through the lambda object, even after it has been
    // suspended. The lambda therefore has a name and lives to the end of the test, instead of
    // being a temporary called on the spot.
    const auto run = [&]() -> QCoro::Task<void> {
        answer = co_await combined.tracks(std::nullopt);
        done = true;
    };
    // A QCoro task starts running at the call and returns at its first real wait, so the requests
    // have gone out by the next line.
    auto task = run();
    // Every source was asked before the slow one answered.
    EXPECT_EQ(home->callsTo(QStringLiteral("tracks")).size(), 1);
    EXPECT_EQ(work->callsTo(QStringLiteral("tracks")).size(), 1);
    EXPECT_EQ(folders->callsTo(QStringLiteral("tracks")).size(), 1);
    // Gives the two fast answers a chance to be delivered; the merged list must still wait for
    // home.
    QCoreApplication::processEvents();
    EXPECT_FALSE(done);
    clock.advance(3000);
    // The coroutine may need the event loop to go on after the clock has moved, so events are run
    // until it sets done. The six tracks are two from each source.
    ASSERT_TRUE(kstest::runUntil([&] { return done; }));
    EXPECT_EQ(answer.size(), 6);
}

// A scope is a set of tagged library ids, and the tags pick the sources to ask. A connected source
// that is not named gets no call. A source known to be offline makes the call fail instead of
// giving an empty list, while a tag that nobody knows gives just that.
TEST_F(MergedLists, theScopeDecidesWhoIsAskedAndAnOfflineServerInItFails) {
    // Only the local folders' library: servers are not asked at all.
    runTask(combined.tracks(QSet<QString>{QStringLiteral("f~folders-lib")}));
    // The tag is taken off before the source sees the scope, so f~folders-lib arrives as
    // folders-lib.
    EXPECT_EQ(folders->callsTo(QStringLiteral("tracks")), QStringList{QStringLiteral("folders-lib")});
    EXPECT_TRUE(home->calls().isEmpty());
    EXPECT_TRUE(work->calls().isEmpty());

    combined.setOfflineNames({{QStringLiteral("s3"), QStringLiteral("Cabin")}, {QStringLiteral("s4"), QStringLiteral("Loft")}});
    // Both s3 and s4 are offline; this mark changes the message for s4 from "Can't reach" to
    // "Signed out of".
    combined.setSignedOutTags({QStringLiteral("s4")});
    EXPECT_EQ(failureOf(combined.tracks(QSet<QString>{QStringLiteral("s3~1")})), QStringLiteral("Can't reach Cabin"));
    EXPECT_EQ(failureOf(combined.albums(QSet<QString>{QStringLiteral("s4~1")})), QStringLiteral("Signed out of Loft"));
    // A scope naming nobody known answers nothing.
    EXPECT_TRUE(runTask(combined.tracks(QSet<QString>{QStringLiteral("s9~1"), QStringLiteral("plain")})).isEmpty());

    // All libraries of a source turned off: not asked, unless every source is wanted.
    combined.setOffLibraries({QStringLiteral("s~home-lib")});
    // Forgets earlier calls, so the next check sees only what is asked with the library turned
    // off.
    home->clearCalls();
    runTask(combined.trackTotal());
    EXPECT_TRUE(home->calls().isEmpty());
    const auto total = [](ks::MusicBackend& source, ks::LibraryFilter filter) { return source.trackTotal(filter); };
    // With true as the third argument, each source is asked although its libraries are off, so
    // home gets exactly one call here.
    runTask(combined.each(std::nullopt, total, true));
    EXPECT_EQ(home->callsTo(QStringLiteral("trackTotal")), QStringList{QString()});
}

// The filter holds the scope's ids for this source, without tags and less those turned off. For s
// with s~2, s~3 and s2~3, the last belongs to another source and s~2 is off, which leaves 3.
// Without a scope the source's own list is the start: 1, 2, 3 less 2. Turning off s2~1 does not
// touch library 1 of s, as the tag is part of the match.
TEST_F(MergedLists, filterForKeepsTheSourcesOwnIdsLessTheTurnedOffOnes) {
    home->libraryList = {lib(QStringLiteral("1")), lib(QStringLiteral("2")), lib(QStringLiteral("3"))};
    combined.setOffLibraries({QStringLiteral("s~2"), QStringLiteral("s2~1")});
    // Keeps two filters apart that are easily confused: no filter reads "all", while a filter with
    // an empty set gives an empty text and lets no library through. The ids are sorted because a
    // QSet has no fixed order.
    const auto sorted = [](const ks::LibraryFilter& filter) -> QString {
        if (!filter) return QStringLiteral("all");
        QStringList ids(filter->cbegin(), filter->cend());
        ids.sort();
        return ids.join(QLatin1Char(','));
    };
    struct Case {
        QString tag;
        ks::LibraryFilter scope;
        QString filter;
    };
    // The folders have nothing turned off, so without a scope they get no filter at all rather
    // than a list of ids. The first tilde ends the tag and later ones belong to the id, so f~a~b
    // is library a~b.
    const std::vector<Case> cases{
        {QStringLiteral("s"), std::nullopt, QStringLiteral("1,3")},
        {QStringLiteral("s"), QSet<QString>{QStringLiteral("s~2"), QStringLiteral("s~3"), QStringLiteral("s2~3")}, QStringLiteral("3")},
        {QStringLiteral("f"), std::nullopt, QStringLiteral("all")},
        {QStringLiteral("f"), QSet<QString>{QStringLiteral("f~a~b"), QStringLiteral("s~1"), QStringLiteral("x")}, QStringLiteral("a~b")},
        {QStringLiteral("f"), QSet<QString>{QStringLiteral("s~1")}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag.toStdString() + " " + sorted(c.scope).toStdString());
        // The result of byTag is dereferenced, so a case may only use a connected tag, as s and f
        // are.
        EXPECT_EQ(sorted(combined.filterFor(c.tag, *combined.byTag(c.tag), c.scope)), c.filter);
    }
}

// The folders appear first in the request, so their group leads, and both of their ids go out in
// one call although s2 stands between them. Within a group the source's own answer order stays:
// beta was asked for first, but the fake holds Charlie first. Ids with an unknown tag or none are
// dropped without an error.
TEST_F(MergedLists, tracksByIdGroupByFirstAppearanceAndDropUnknownTags) {
    const QList<ks::Track> tracks = runTask(combined.tracksById(
        {QStringLiteral("f~beta@folders"), QStringLiteral("s2~alpha@work"), QStringLiteral("s9~x"),
         QStringLiteral("f~charlie@folders"), QStringLiteral("plain"), QStringLiteral("o~y")}));
    EXPECT_EQ(idsOf(tracks), (QStringList{QStringLiteral("f~charlie@folders"), QStringLiteral("f~beta@folders"),
                                          QStringLiteral("s2~alpha@work")}));
    EXPECT_EQ(folders->callsTo(QStringLiteral("tracksById")),
              QStringList{QStringLiteral("beta@folders, charlie@folders")});

    // Unlike the fan-out over lists, a lookup by id does not settle for part of the answer: the
    // folders could still give their track, yet the whole call fails with the error from work.
    work->failOn(QStringLiteral("tracksById"), QStringLiteral("Work said 500."));
    EXPECT_EQ(failureOf(combined.tracksById({QStringLiteral("s2~alpha@work"), QStringLiteral("f~beta@folders")})),
              QStringLiteral("Work said 500."));
}

// With the layer on, the order is by disc and then number: c (1, 0), a (1, 1), e (1, 1), b (no
// disc, 2), n (1, no number), d (2, 1). With it off, the source's order stands even though it is
// not sorted: d on disc 2 comes before e on disc 1.
TEST_F(MergedLists, tracksForAlbumResortsOnlyWhenTheNumbersChanged) {
    // A layer over the server's files renumbers tracks: 3 comes first, a track without a number last.
    class Renumbering final : public app::FileTagOverlay {
    public:
        // Changes a copy and leaves the source's track alone. The number of c goes from 3 to 0,
        // ahead of a and e with 1, and n loses its 1 and so moves behind b.
        ks::Track track(const ks::Track& track) const override {
            ks::Track read = track;
            if (track.id == QStringLiteral("c")) read.index = 0;
            if (track.id == QStringLiteral("n")) read.index.reset();
            return read;
        }
        ks::Album album(const ks::Album& album) const override { return album; }
        qsizetype length() const override { return 2; }
    };
    class Reading final : public app::FileTagReadingPort {
    public:
        std::shared_ptr<const app::FileTagOverlay> layer = std::make_shared<Renumbering>();
        bool on = false;
        QCoro::Task<void> load(QString) override { co_return; }
        // The switch lets one test compare both answers. Null stands for no layer over the source,
        // which is the state during the first call.
        std::shared_ptr<const app::FileTagOverlay> layerOf(const QString&) const override { return on ? layer : nullptr; }
        void clearBackOff(const QString&) override {}
        QCoro::Task<void> stop(QString) override { co_return; }
    } reading;
    combined.setFileTagReading(&reading);
    combined.setFileTagSources({QStringLiteral("s")}, false);

    home->allTracks.clear();
    // Disc and number are optional so that a missing value stays distinct from zero, which c gets
    // from the layer and which sorts first.
    const auto numbered = [&](const QString& id, std::optional<qint64> disc, std::optional<qint64> number) {
        ks::Track track = trackIn(id, id, home->libraryList[0], QStringLiteral("al"));
        track.discNumber = disc;
        track.index = number;
        home->allTracks.append(track);
    };
    numbered(QStringLiteral("n"), 1, 1);
    numbered(QStringLiteral("a"), 1, 1);
    numbered(QStringLiteral("b"), std::nullopt, 2); // no disc counts as disc 1
    numbered(QStringLiteral("c"), 1, 3);
    numbered(QStringLiteral("d"), 2, 1);
    numbered(QStringLiteral("e"), 1, 1); // ties with a keep the source's order

    EXPECT_EQ(idsOf(runTask(combined.tracksForAlbum(QStringLiteral("s~al")))),
              (QStringList{QStringLiteral("s~n"), QStringLiteral("s~a"), QStringLiteral("s~b"), QStringLiteral("s~c"),
                           QStringLiteral("s~d"), QStringLiteral("s~e")}));
    reading.on = true;
    EXPECT_EQ(idsOf(runTask(combined.tracksForAlbum(QStringLiteral("s~al")))),
              (QStringList{QStringLiteral("s~c"), QStringLiteral("s~a"), QStringLiteral("s~e"), QStringLiteral("s~b"),
                           QStringLiteral("s~n"), QStringLiteral("s~d")}));
}

// Genres from all sources meet under their case-folded name. Rock of home and rock of the folders
// become one entry with the spelling met first, Rock, and the libraries of both. Folding takes ς
// and Σ alike to σ, so the two Greek spellings share one key too.
TEST_F(MergedLists, genresMergeByCaseFoldedNameWithTheFirstSpellingAndTaggedLibraries) {
    home->allGenres = {{QStringLiteral("Rock"), {home->libraryList[0]}},
                       {QStringLiteral("jazz"), {home->libraryList[0]}},
                       {QStringLiteral("Λαϊκός"), {home->libraryList[0]}}};
    folders->allGenres = {{QStringLiteral("rock"), {folders->libraryList[0]}},
                          {QStringLiteral("Ambient"), {folders->libraryList[0]}},
                          {QStringLiteral("ΛΑΪΚΌΣ"), {folders->libraryList[0]}}}; // the same word, with a final sigma above
    // Names are looked up by tagged library id. No name is set for s~home-lib, so it is shown with
    // the one it came with.
    combined.setLibraryNames({{QStringLiteral("f~folders-lib"), QStringLiteral("My music")}});
    const QList<ks::Genre> genres = runTask(combined.genres());
    QStringList shown;
    for (const ks::Genre& genre : genres) {
        QStringList libraries;
        for (const ks::Library& library : genre.libraries) libraries.append(library.id + QLatin1Char('=') + library.name);
        shown.append(genre.name + QLatin1Char(':') + libraries.join(QLatin1Char(',')));
    }
    // The merged list is ordered without regard to case, since jazz comes before Rock here and by
    // character codes it would come after.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Ambient:f~folders-lib=My music"), QStringLiteral("jazz:s~home-lib=home-lib"),
                                  QStringLiteral("Rock:s~home-lib=home-lib,f~folders-lib=My music"),
                                  QStringLiteral("Λαϊκός:s~home-lib=home-lib,f~folders-lib=My music")}));
}

TEST_F(MergedLists, totalsSumAndSingleItemsGoThroughThePipeline) {
    EXPECT_EQ(runTask(combined.trackTotal()), 6);
    // Without any source the sum is 0 and not a failure, in contrast to a fan-out whose sources
    // all fail.
    CombinedBackend nothing;
    EXPECT_EQ(runTask(nothing.trackTotal()), 0);

    // The album's own id is not the only one that needs a tag: artist ids and the picture key are
    // later sent back through the combined backend, which finds the source by the tag. Bo has no
    // id and must stay without one, as a tag with nothing behind it would pass for an id.
    home->allAlbums = {kstest::albumIn(QStringLiteral("al"), QStringLiteral("Album"), home->libraryList[0])};
    home->allAlbums[0].artistId = QStringLiteral("r1");
    home->allAlbums[0].artists = {{QStringLiteral("Ann"), QStringLiteral("r1")}, {QStringLiteral("Bo"), std::nullopt}};
    home->allAlbums[0].thumb = QStringLiteral("th");
    const std::optional<ks::Album> album = runTask(combined.album(QStringLiteral("s~al")));
    ASSERT_TRUE(album);
    EXPECT_EQ(album->id, QStringLiteral("s~al"));
    EXPECT_EQ(album->artistId, QStringLiteral("s~r1"));
    EXPECT_EQ(album->artists[0].id, QStringLiteral("s~r1"));
    EXPECT_EQ(album->artists[1].id, std::nullopt);
    EXPECT_EQ(album->thumb, QStringLiteral("s~th"));
    // A connected source that lacks the item gives an empty result, while an unknown tag is an
    // error, as there is nobody to ask.
    EXPECT_FALSE(runTask(combined.album(QStringLiteral("s~none"))));
    EXPECT_EQ(failureOf(combined.album(QStringLiteral("s7~al"))), QStringLiteral("No connected source for s7~al"));
}

TEST(CombinedLifetime, aListMergedInSlicesWhoseLibraryGoesEndsWithoutTouchingIt) {
    // Enough albums that the merge lets the event loop run between its slices.
    auto folders = kstest::sourceWithLibrary(QStringLiteral("folders"), QStringLiteral("Folders"));
    for (int i = 0; i < 50'000; ++i)
        folders->allAlbums.append(kstest::albumIn(QStringLiteral("a%1").arg(i), QStringLiteral("Album %1").arg(i),
                                                  folders->libraryList[0]));
    // Kept on the heap so that it can be destroyed partway through the test. The folders are a
    // separate object and outlive it, so only the merging side goes away.
    auto combined = std::make_unique<CombinedBackend>();
    combined->setSources(folders.get(), {});
    QCoro::Task<QList<ks::Album>> reading = combined->albums(std::nullopt);
    // The task has been running since the call, so its first slice is over by now. Had it
    // finished, the reset below would test nothing.
    ASSERT_FALSE(reading.isReady()) << "the merge ran in one slice, so nothing here waits";
    // The library goes, as at a quit, while the merge waits for its next slice.
    combined.reset();
    // On waking, the coroutine must find out that its backend is gone and end with an error;
    // reading a member at that point would touch freed memory.
    EXPECT_EQ(failureOf(std::move(reading)), QStringLiteral("The work was left when what it worked in closed."));
}
