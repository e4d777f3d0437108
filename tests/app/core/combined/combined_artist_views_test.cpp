#include "app/core/combined/combined_artist_views.h"

#include "app/core/combined/combined_backend.h"
#include "tests/app/core/combined/combined_fixture.h"
#include "tests/support/fake_backend.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <ctime>

namespace {

using app::KeptArtistsPort;
using kstest::artist;
using kstest::lib;

QStringList namesOf(const QList<ks::Artist>& artists) {
    QStringList names;
    for (const ks::Artist& each : artists) names.append(each.name);
    return names;
}

// The splits as the split-artists part would give them: one split part, "Part", without id.
class SplitsStandIn final : public app::MadeUpArtistsPort {
public:
    QHash<QString, QStringList> naming; // artist id to the split artists naming it
    // Notes such as "learn s~x" in the order they came; tests search them for the flags the views
    // passed.
    QStringList calls;

    // Expects the key already lower-cased: "part" matches and "Part" would not. Nullopt tells the
    // views to go on to their next answer.
    std::optional<ks::Artist> splitPartNamed(const QString& key, const ks::Library& library) override {
        if (key != QStringLiteral("part")) return std::nullopt;
        return madeArtist(QStringLiteral("Part"), library);
    }
    // The id is built by the views' own function, so a name such as "Part" in "s~L" gets the same
    // "s~@split:L:part" the tests expect.
    ks::Artist madeArtist(const QString& name, const ks::Library& library) override {
        return artist(app::CombinedArtistViews::madeUpArtistId(library.id, name), name.trimmed(), library);
    }
    // Both ids take the tag: artist "ix" in library "L" from source "s" becomes "s~ix" in "s~L".
    ks::Artist artistOf(const ks::Artist& source, const QString& tag) override {
        ks::Artist shown = source;
        shown.id = app::CombinedBackend::tag(tag, source.id);
        shown.library.id = app::CombinedBackend::tag(tag, source.library.id);
        return shown;
    }
    void noteSeen(const QString& id, const QString&, const QString&) override { calls.append(QStringLiteral("seen ") + id); }
    // Gives the list back unchanged, so whatever differs in an answer was done by the views. The
    // flags are noted as 1 or 0.
    QCoro::Task<QList<ks::Artist>> separate(QList<ks::Artist> artists, bool credited, bool madeUp) override {
        calls.append(QStringLiteral("separate credited=%1 madeUp=%2").arg(credited).arg(madeUp));
        co_return artists;
    }
    QStringList splitArtistsNaming(const QString& id) override { return naming.value(id); }
    QCoro::Task<void> learnIndexed(QString id) override {
        calls.append(QStringLiteral("learn ") + id);
        co_return;
    }
};

// Kept values as the kept-tags part would give them.
class KeptStandIn final : public KeptArtistsPort {
public:
    QList<ks::Artist> titled, rated, keptAlbumArtists, keptComposers;
    QHash<QString, Shift> shifts;
    QStringList calls;

    QList<ks::Artist> keptMadeUp(KeptTest test) override { return test == KeptTest::titled ? titled : rated; }
    // The query is noted but not applied, and the filter is ignored. The views therefore get
    // artists whose names don't match, such as "Someone", and have to compare the names
    // themselves.
    QCoro::Task<QList<ks::Artist>> madeUpFor(QList<ks::Artist>, KeptNames names, std::optional<QString> query,
                                             ks::LibraryFilter) override {
        calls.append(QStringLiteral("madeUpFor %1 %2").arg(int(names)).arg(query.value_or(QString())));
        if (names == KeptNames::albumArtists) co_return keptAlbumArtists;
        if (names == KeptNames::composers) co_return keptComposers;
        co_return QList<ks::Artist>();
    }
    QCoro::Task<QList<ks::Artist>> withKept(QList<ks::Artist> artists, ks::LibraryFilter, bool composers,
                                            bool madeUp) override {
        calls.append(QStringLiteral("withKept composers=%1 madeUp=%2").arg(composers).arg(madeUp));
        co_return artists;
    }
    // An artist without an entry gets a default Shift, which takes away and adds no albums.
    QCoro::Task<Shift> keptShift(QString artistId) override { co_return shifts.value(artistId); }
};

// The processor time this thread has used.
qint64 threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

class CombinedArtistViewsTest : public ::testing::Test {
protected:
    CombinedArtistViewsTest() : server(QStringLiteral("plex:one"), QStringLiteral("Home")) {
        server.libraryList = {music};
        server.allArtists = {artist(QStringLiteral("listed-id"), QStringLiteral("Listed"), music),
                             artist(QStringLiteral("part-id"), QStringLiteral("Part"), music)};
        // Both albums belong to "ar", who is not among the listed artists; albums are asked for by
        // id, so that doesn't matter.
        ks::Album a1 = kstest::albumIn(QStringLiteral("a1"), QStringLiteral("One"), music);
        a1.artistId = QStringLiteral("ar");
        ks::Album a2 = kstest::albumIn(QStringLiteral("a2"), QStringLiteral("Two"), music);
        a2.artistId = QStringLiteral("ar");
        server.allAlbums = {a1, a2};

        // The server's index, kept from an earlier run: "Indexed" and the composer "Cy".
        ks::Track track = kstest::trackIn(QStringLiteral("t1"), QStringLiteral("Song"), music, QStringLiteral("a9"));
        track.artists = {ks::ArtistRef{QStringLiteral("Indexed"), QStringLiteral("ix")}};
        track.albumArtist = QStringLiteral("Band");
        track.contributors = {ks::Credit{ks::CreditRole::composer, QStringLiteral("Cy"), QStringLiteral("cy"), {}}};
        app::ArtistsIndexBuilder builder(QStringLiteral("plex:one"), {}, {}, std::nullopt, std::nullopt);
        builder.add({track});
        // Saved before the sources are set. The composer tests run a pass over it themselves,
        // while the test of artistNamed relies on the lookup to get at it.
        kstest::runTask(store.save(builder.finish()));

        keptTags.keep(QStringLiteral("plex:one"), ks::ItemKind::album, QStringLiteral("a1"), QStringLiteral("albumArtist"),
                      {QStringLiteral("Other")});
        combined.setKeptTags(&keptTags);
        combined.setArtistsIndex(&indexing);
        combined.setSources(&local, {{QStringLiteral("s"), &server}});
    }

    // A build a reader started must not outlive the sources.
    ~CombinedArtistViewsTest() override { kstest::runUntil([this] { return indexing.isIdle(); }); }

    const ks::Library music = lib(QStringLiteral("L"), QStringLiteral("Music"));
    const ks::Library shown{QStringLiteral("s~L"), QStringLiteral("Music")};
    kstest::FakeClock clock;
    kstest::TempAppSupport support;
    app::ArtistsIndexStore store{support.filePath(QStringLiteral("artists-index"))};
    app::CombinedBackend combined{nullptr, clock};
    app::ArtistsIndexing indexing{combined, &store, clock};
    // Declared after `indexing`, so both fakes are destroyed before it. That is why the destructor
    // has to wait for the index to be idle.
    kstest::FakeBackend server;
    kstest::FakeBackend local{QStringLiteral("folders"), QStringLiteral("Folders")};
    kstest::MemoryKeptTags keptTags;
    SplitsStandIn splits;
    KeptStandIn kept;
    app::CombinedArtistViews views{combined, &indexing, &splits, &kept};
};

// Each case would be answered differently if an earlier step were missing or two steps changed
// places, as far as the names overlap: "Part" is both a split part and a listed artist.
TEST_F(CombinedArtistViewsTest, ArtistNamedTakesTheFirstOfItsSevenAnswers) {
    // "Elsewhere" has kept values, but in a library of another source, "s2~L". Asked for in "s~L",
    // it must not be found, which is what case 7 checks.
    kept.titled = {artist(QStringLiteral("s~@split:L:kept made"), QStringLiteral("Kept Made"), shown),
                   artist(QStringLiteral("s2~@split:L:elsewhere"), QStringLiteral("Elsewhere"), lib(QStringLiteral("s2~L")))};
    // Its name matches none of the cases. If the views took kept album artists without comparing
    // names, "Someone" would turn up in the later steps.
    kept.keptAlbumArtists = {artist(QStringLiteral("s~@split:L:someone"), QStringLiteral("Someone"), shown)};
    kept.keptComposers = {artist(QStringLiteral("s~@split:L:kept composer"), QStringLiteral("Kept Composer"), shown)};
    const struct {
        const char* step;
        QString name;
        std::optional<QString> id;
    } cases[] = {
        {"1: the name is trimmed and lower-cased", QStringLiteral("  INDEXED "), QStringLiteral("s~ix")},
        {"2: a split part wins over the server's own artist", QStringLiteral("Part"), QStringLiteral("s~@split:L:part")},
        {"3: the server's own artist", QStringLiteral("listed"), QStringLiteral("s~listed-id")},
        {"4: the artists index", QStringLiteral("Indexed"), QStringLiteral("s~ix")},
        {"5: a made-up artist with kept values", QStringLiteral("kept made"), QStringLiteral("s~@split:L:kept made")},
        {"6: a made-up artist of kept composers", QStringLiteral("Kept Composer"), QStringLiteral("s~@split:L:kept composer")},
        {"7: nobody", QStringLiteral("Elsewhere"), std::nullopt},
    };
    for (const auto& each : cases) {
        const std::optional<ks::Artist> found = kstest::runTask(views.artistNamed(each.name, shown));
        // Comparing optional ids covers both outcomes: a wrong artist and an artist where nobody
        // was expected fail alike, with the step as the message.
        EXPECT_EQ(found ? std::optional<QString>(found->id) : std::nullopt, each.id) << each.step;
    }
    const std::optional<ks::Artist> indexed = kstest::runTask(views.artistNamed(QStringLiteral("Indexed"), shown));
    ASSERT_TRUE(indexed);
    // The index was built from the server's untagged data, so the answer must come back in the
    // tagged library that was asked about.
    EXPECT_EQ(indexed->library.id, QStringLiteral("s~L"));
    EXPECT_EQ(indexed->name, QStringLiteral("Indexed"));
    // An unknown source is an error, unlike an unknown name, which is an empty answer.
    EXPECT_EQ(kstest::failureOf(views.artistNamed(QStringLiteral("Any"), lib(QStringLiteral("s9~L")))),
              QStringLiteral("No connected source for s9~L"));
}

TEST_F(CombinedArtistViewsTest, ComposersRaiseTheFailureOnlyWhenNoSourceGaveAny) {
    // Loads the index first, so that Cy is there for both halves of the test.
    kstest::runTask(indexing.firstArtistsPass(std::nullopt));
    server.failOn(QStringLiteral("composers"), QStringLiteral("The server is down."));
    // The folders answered with an empty list and the index knows Cy, yet the failure comes
    // through: neither counts as a source that gave composers.
    EXPECT_EQ(kstest::failureOf(views.composers(std::nullopt)), QStringLiteral("The server is down."));

    // The server keeps failing, but now the folders have composers, so the failure is held back.
    // They are given in falling order to show the sorting.
    local.allComposers = {artist(QStringLiteral("zed"), QStringLiteral("Zed"), lib(QStringLiteral("F"))),
                          artist(QStringLiteral("abe"), QStringLiteral("abe"), lib(QStringLiteral("F")))};
    const QList<ks::Artist> found = kstest::runTask(views.composers(std::nullopt));
    // Sorted without regard to case. By plain character codes the capitals would come first: "Cy",
    // "Zed", "abe".
    EXPECT_EQ(namesOf(found), (QStringList{QStringLiteral("abe"), QStringLiteral("Cy"), QStringLiteral("Zed")}))
        << "the index composer joins the sources' ones, sorted by sort name";
    EXPECT_TRUE(splits.calls.contains(QStringLiteral("separate credited=1 madeUp=1")));
    EXPECT_TRUE(kept.calls.contains(QStringLiteral("withKept composers=1 madeUp=1")));
}

TEST_F(CombinedArtistViewsTest, ManyComposersAreSortedByLowerCaseSortNameWithoutHoldingTheLoop) {
    kstest::runTask(indexing.firstArtistsPass(std::nullopt));
    // Names in falling order, every other one in capitals, and each name twice: once from the
    // server, once from the folders, so that equal keys must keep the source order.
    constexpr int count = 20'000;
    for (int i = count; i > 0; --i) {
        // Padding to five digits makes the order of the text that of the numbers: "composer 00009"
        // comes before "COMPOSER 00010". Without it, 10 would sort before 9.
        const QString name = (i % 2 ? QStringLiteral("composer %1") : QStringLiteral("COMPOSER %1")).arg(i, 5, 10, QLatin1Char('0'));
        server.allComposers.append(artist(QStringLiteral("c%1").arg(i), name, music));
        // The lower-case copy has the same sort key as the server's "COMPOSER 00002", so each key
        // occurs exactly twice, once as c2 and once as f2.
        local.allComposers.append(artist(QStringLiteral("f%1").arg(i), name.toLower(), lib(QStringLiteral("F"))));
    }

    // The most processor time the thread spends between two turns of the event loop, which stands
    // up when other processes hold the core.
    qint64 lastNs = threadCpuNs();
    qint64 longestNs = 0;
    QTimer ticker;
    // Precise, because a coarse timer may be late by a few per cent and the interval is one
    // millisecond.
    ticker.setTimerType(Qt::PreciseTimer);
    // A tick can run only when the loop gets its turn, so the processor time between two ticks is
    // at least as long as the work that held the loop in between.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = threadCpuNs();
        longestNs = std::max(longestNs, now - lastNs);
        lastNs = now;
    });
    ticker.start(1);
    const QList<ks::Artist> found = kstest::runTask(views.composers(std::nullopt), std::chrono::seconds(60));
    ticker.stop();

    // 20,000 from each source and Cy make 40,001. Equal names are kept as two artists, since their
    // ids differ.
    ASSERT_EQ(found.size(), 2 * count + 1) << "both sources' composers and the index composer Cy";
    EXPECT_EQ(found.front().name, QStringLiteral("composer 00001"));
    // "Cy" follows all the others, as "y" sorts after the "o" of "composer".
    EXPECT_EQ(found.back().name, QStringLiteral("Cy"));
    for (qsizetype i = 0; i + 1 < found.size(); ++i) {
        // Neighbours may be equal but not falling. Where they are equal, the first must be the
        // server's, tagged "s~"; a sort that isn't stable could put the folders' copy in front.
        const int order = app::CombinedBackend::cmp(found[i].sortName, found[i + 1].sortName);
        ASSERT_LE(order, 0) << "at " << i;
        if (order == 0) ASSERT_TRUE(found[i].id.startsWith(QStringLiteral("s~"))) << "the server first at " << i;
    }
    // One sort of all 40,001 names at once holds a sanitizer build's loop for several seconds; the
    // slices stay far below a second even when other processes share the core's caches.
    EXPECT_LT(longestNs, 1'000'000'000) << "the loop was held for " << longestNs / 1'000'000 << " ms";
}

// Asks for the composers; `failure` takes the sentence the answer ended with, if any.
QCoro::Task<void> composersOf(app::CombinedArtistViews* views, std::optional<QString>* failure, bool* ended) {
    try {
        // The list is dropped, since only the way the answer ends matters. `views` may be gone
        // when the await returns and is not touched afterwards, while `failure` and `ended` belong
        // to the caller and have to outlive the task.
        co_await views->composers(std::nullopt);
    } catch (const ks::Error& error) {
        *failure = error.message();
    }
    *ended = true;
}

// The backend and its views are destroyed while an answer may still be suspended. The answer must
// then end with an error, not hang and not pass for a finished one.
TEST_F(CombinedArtistViewsTest, ComposersAskedAsTheLibraryClosesEndWithItsSentenceAndTouchNothingOfIt) {
    constexpr int count = 20'000;
    for (int i = count; i > 0; --i)
        server.allComposers.append(artist(QStringLiteral("c%1").arg(i), QStringLiteral("Composer %1").arg(i), music));
    // Closed at several points of the answer's work: gathering the names, sorting them.
    for (const int closeAfterMs : {5, 30, 100, 300, 800}) {
        SCOPED_TRACE(closeAfterMs);
        // A fresh backend for each round, apart from the fixture's own; the fake sources are
        // shared and stay alive, so only the library itself closes.
        auto closing = std::make_unique<app::CombinedBackend>(nullptr, clock);
        closing->setSources(&local, {{QStringLiteral("s"), &server}});
        // Without index, splits or kept values, the composers can come from the sources alone.
        auto closingViews = std::make_unique<app::CombinedArtistViews>(*closing, nullptr, nullptr, nullptr);
        std::optional<QString> failure;
        bool ended = false;
        QCoro::Task<void> asked = composersOf(closingViews.get(), &failure, &ended);
        // Lets the work run for the given time, or less if the answer is done before that.
        kstest::runUntil([&] { return ended; }, std::chrono::milliseconds(closeAfterMs));
        // Read before the closing: an answer that was already complete has no failure to report,
        // and on a fast machine the later rounds may get that far.
        const bool answered = ended;
        // The views hold a reference to the backend, so they go first.
        closingViews.reset();
        closing.reset();
        // The loop has to keep turning here, because the suspended answer needs it to notice the
        // closing and finish.
        ASSERT_TRUE(kstest::runUntil([&] { return ended; }, std::chrono::seconds(60))) << "the answer never ended";
        if (!answered) EXPECT_TRUE(failure.has_value()) << "an answer of a closed library ended as if it had answered";
    }
}

// The favourites of the sources come first, followed by the made-up artists that have a kept
// rating.
TEST_F(CombinedArtistViewsTest, FavouriteArtistsAddRatedMadeUpArtistsInScope) {
    server.favoriteIds = {QStringLiteral("listed-id")};
    // "Out" lies in library M, so it belongs to the answer without a filter and drops out once
    // only "s~L" is asked for.
    kept.rated = {artist(QStringLiteral("s~@split:L:half"), QStringLiteral("Half"), shown),
                  artist(QStringLiteral("s~@split:M:out"), QStringLiteral("Out"), lib(QStringLiteral("s~M")))};
    const QList<ks::Artist> all = kstest::runTask(views.favoriteArtists(std::nullopt));
    EXPECT_EQ(namesOf(all), (QStringList{QStringLiteral("Listed"), QStringLiteral("Half"), QStringLiteral("Out")}));
    // The filter holds library ids with their tag; the server's own "L" is listed through "s~L".
    const QList<ks::Artist> inMusic = kstest::runTask(views.favoriteArtists(QSet<QString>{QStringLiteral("s~L")}));
    EXPECT_EQ(namesOf(inMusic), (QStringList{QStringLiteral("Listed"), QStringLiteral("Half")}));
    // Here both flags are 0, where the composers pass 1 for both.
    EXPECT_TRUE(splits.calls.contains(QStringLiteral("separate credited=0 madeUp=0")));
    EXPECT_TRUE(kept.calls.contains(QStringLiteral("withKept composers=0 madeUp=0")));
}

// Covers the three ways to an artist's albums: the source's own list, a kept shift over it, and
// the artists whose split names a made-up one.
TEST_F(CombinedArtistViewsTest, AlbumsForAnArtistFollowTheKeptShiftAndTheSplitsNamingIt) {
    ks::Album moved = kstest::albumIn(QStringLiteral("s~a3"), QStringLiteral("Three"), shown);
    // A shift holds the ids to take away, then the albums to add. The server gives a1 and a2; a1
    // goes and a3 is put at the end, which leaves a2 and a3.
    kept.shifts.insert(QStringLiteral("s~ar"), KeptArtistsPort::Shift{{QStringLiteral("s~a1")}, {moved}});
    EXPECT_EQ(kstest::idsOf(kstest::runTask(views.albumsForArtist(QStringLiteral("s~ar")))),
              (QStringList{QStringLiteral("s~a2"), QStringLiteral("s~a3")}));

    const QString madeUp = QStringLiteral("s~@split:L:part");
    // A made-up artist no split names has no albums, and that is an empty list, not a failure.
    EXPECT_TRUE(kstest::runTask(views.albumsForArtist(madeUp)).isEmpty());
    // The same artist is named twice, yet a1 and a2 appear once each. The shift kept for "s~ar"
    // doesn't carry over either: a1 is back, because the made-up artist has no shift of its own.
    splits.naming.insert(madeUp, {QStringLiteral("s~ar"), QStringLiteral("s~ar")});
    EXPECT_EQ(kstest::idsOf(kstest::runTask(views.albumsForArtist(madeUp))),
              (QStringList{QStringLiteral("s~a1"), QStringLiteral("s~a2")}));
    EXPECT_TRUE(splits.calls.contains(QStringLiteral("learn ") + madeUp));

    EXPECT_EQ(kstest::failureOf(views.albumsForArtist(QStringLiteral("s9~x"))), QStringLiteral("No connected source for s9~x"));
    server.failOn(QStringLiteral("albumsForArtist"), QStringLiteral("The server is down."));
    // The kept shift still has a3 to offer, but a part of the answer must not hide that the source
    // failed.
    EXPECT_EQ(kstest::failureOf(views.albumsForArtist(QStringLiteral("s~ar"))), QStringLiteral("The server is down."));
}

} // namespace
