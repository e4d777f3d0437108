// The loader of the library pages over a real app state and library filter, and the navigation
// helpers: going to an album, revealing a row, the tracks of a genre.
#include "app/core/combined/combined_backend.h"
#include "app/ui/library/common/filtered_future.h"
#include "app/ui/library/common/library_navigation.h"
#include "app/ui/shell/frame/shell_navigator.h"

#include "tests/app/ui/shell/scope/scope_state_fixture.h"
#include "tests/support/fake_backend.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>

using namespace app;
using kstest::ScopeState;

namespace {

ks::LibraryFilter ids(std::initializer_list<const char*> names) {
    QSet<QString> set;
    for (const char* name : names) set.insert(QString::fromLatin1(name));
    return set;
}

TEST(SameSet, comparesSelectionsAsSets) {
    struct Case {
        const char* name;
        ks::LibraryFilter a, b;
        bool same;
    } cases[] = {
        {"both every library", std::nullopt, std::nullopt, true},
        {"every library against a set", std::nullopt, ids({"a"}), false},
        {"a set against every library", ids({"a"}), std::nullopt, false},
        {"the same ids", ids({"a", "b"}), ids({"b", "a"}), true},
        {"other ids of the same number", ids({"a", "b"}), ids({"a", "c"}), false},
        {"fewer ids", ids({"a", "b"}), ids({"a"}), false},
        {"two empty sets", ids({}), ids({}), true},
    };
    for (const Case& c : cases) EXPECT_EQ(sameSet(c.a, c.b), c.same) << c.name;
}

// A loader whose query names its run ("1", "2", ...) after waiting on the fixture's clock for the
// delay the test set for that run.
class FilteredFutureTest : public ::testing::Test {
protected:
    FilteredFutureTest()
        : scope_({{.tag = QStringLiteral("s1"), .label = QStringLiteral("Home"),
                   .libraries = {QStringLiteral("Music"), QStringLiteral("Books"), QStringLiteral("Live")}}}) {}

    std::unique_ptr<FilteredFuture<QString>> make(bool watchRevision = false) {
        auto query = [this](CombinedBackend&, ks::LibraryFilter selection) -> QCoro::Task<QString> {
            const int run = ++asked_;
            selections_.append(selection);
            const qint64 delay = delays_.value(run, 0);
            if (delay > 0) co_await scope_.clock.sleep(delay);
            if (failing_.contains(run)) throw ks::Error(QStringLiteral("The server did not answer."));
            co_return QString::number(run);
        };
        return std::make_unique<FilteredFuture<QString>>(query, scope_.state.get(), scope_.filter.get(), watchRevision);
    }
    // Lets queued notifications and finished waits run.
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    QList<ks::Library> all() const { return scope_.state->combined().libraries(); }

    ScopeState scope_;
    int asked_ = 0;
    QHash<int, qint64> delays_;
    QSet<int> failing_;
    QList<ks::LibraryFilter> selections_;
};

TEST_F(FilteredFutureTest, runsAgainOnlyWhenTheSelectionOrTheVersionChanges) {
    auto loader = make();
    EXPECT_TRUE(loader->waiting());
    loader->start();
    settle();
    ASSERT_EQ(asked_, 1);
    EXPECT_EQ(loader->result(), QStringLiteral("1"));
    EXPECT_FALSE(loader->waiting());
    EXPECT_EQ(selections_.last(), std::nullopt); // every library

    // The app state notifies for other reasons: a reconnect that changes nothing runs nothing.
    Q_EMIT scope_.state->changed();
    Q_EMIT scope_.state->changed();
    settle();
    EXPECT_EQ(asked_, 1);

    // A library change anywhere runs it once, however many notifications came.
    scope_.state->libraryChanged();
    Q_EMIT scope_.state->changed();
    settle();
    EXPECT_EQ(asked_, 2);

    // Two libraries chosen: one run, with that selection.
    const QList<ks::Library> libraries = all();
    ASSERT_EQ(libraries.size(), 3);
    scope_.filter->only({libraries[0], libraries[1]}, libraries);
    Q_EMIT scope_.filter->changed();
    settle();
    EXPECT_EQ(asked_, 3);
    EXPECT_EQ(selections_.last(), (QSet<QString>{libraries[0].id, libraries[1].id}));

    // Switched off and on again at once: the same set, so nothing runs.
    scope_.filter->toggle(libraries[1], libraries);
    scope_.filter->toggle(libraries[1], libraries);
    settle();
    EXPECT_EQ(asked_, 3);

    // Another set of the same size runs again.
    scope_.filter->only({libraries[0], libraries[2]}, libraries);
    Q_EMIT scope_.filter->changed();
    settle();
    EXPECT_EQ(asked_, 4);
    EXPECT_EQ(selections_.last(), (QSet<QString>{libraries[0].id, libraries[2].id}));

    // A new query given to the loader runs nothing by itself.
    loader->setQuery([](CombinedBackend&, ks::LibraryFilter) -> QCoro::Task<QString> { co_return QStringLiteral("new"); });
    Q_EMIT scope_.state->changed();
    settle();
    EXPECT_EQ(loader->result(), QStringLiteral("4"));
}

TEST_F(FilteredFutureTest, followsTheArtistsVersionOnlyWhenAsked) {
    auto albums = make(false);
    auto artists = make(true);
    albums->start();
    artists->start();
    settle();
    ASSERT_EQ(asked_, 2);
    // A rebuilt artists index with other content notifies the app state's listeners.
    scope_.state->combined().raiseArtistsVersion();
    ASSERT_TRUE(scope_.state->combined().onArtistsIndexChanged);
    scope_.state->combined().onArtistsIndexChanged();
    settle();
    EXPECT_EQ(asked_, 3);
    EXPECT_EQ(artists->result(), QStringLiteral("3"));
    EXPECT_EQ(albums->result(), QStringLiteral("1"));
}

TEST_F(FilteredFutureTest, keepsTheOutcomeWhileARunIsPendingAndDropsLateResults) {
    delays_ = {{1, 50}, {2, 100}, {3, 10}};
    auto loader = make();
    int outcomes = 0;
    QObject::connect(loader.get(), &FilteredQuery::outcomeChanged, [&] { ++outcomes; });
    loader->start();
    settle();
    // The first run shows the loading indicator until it ends.
    EXPECT_TRUE(loader->waiting());
    EXPECT_TRUE(loader->running());
    scope_.clock.advance(50);
    settle();
    EXPECT_EQ(loader->result(), QStringLiteral("1"));
    EXPECT_FALSE(loader->running());

    // Two more runs; the older one (100 ms) ends after the newer one (10 ms).
    scope_.state->libraryChanged();
    settle();
    scope_.state->libraryChanged();
    settle();
    ASSERT_EQ(asked_, 3);
    EXPECT_EQ(loader->result(), QStringLiteral("1")); // still shown while they run
    EXPECT_FALSE(loader->waiting());
    EXPECT_TRUE(loader->running());
    scope_.clock.advance(10);
    settle();
    EXPECT_EQ(loader->result(), QStringLiteral("3"));
    EXPECT_TRUE(loader->running()); // the older run has not ended yet
    scope_.clock.advance(100);
    settle();
    EXPECT_EQ(loader->result(), QStringLiteral("3")); // its late result is dropped
    EXPECT_FALSE(loader->running());
    EXPECT_EQ(outcomes, 2);
}

TEST_F(FilteredFutureTest, aFailureShowsTheErrorUntilTheNextChangeRunsAgain) {
    failing_ = {1};
    auto loader = make();
    loader->start();
    settle();
    EXPECT_TRUE(loader->failed());
    EXPECT_FALSE(loader->waiting());
    EXPECT_EQ(loader->result(), std::nullopt);
    EXPECT_EQ(loader->errorView().value(QStringLiteral("title")).toString(), QStringLiteral("Something went wrong"));
    EXPECT_EQ(loader->errorView().value(QStringLiteral("hint")).toString(), QStringLiteral("The server did not answer."));
    Q_EMIT scope_.state->changed();
    settle();
    EXPECT_EQ(asked_, 1);
    scope_.state->libraryChanged();
    settle();
    EXPECT_FALSE(loader->failed());
    EXPECT_EQ(loader->result(), QStringLiteral("2"));
}

TEST_F(FilteredFutureTest, aPageThatGoesWhileItsQueryRunsTakesNothing) {
    delays_ = {{1, 20}};
    auto loader = make();
    loader->start();
    settle();
    loader.reset();
    scope_.clock.advance(20);
    settle();
    EXPECT_EQ(asked_, 1);
}

// An album page as the registry of live pages sees it.
class PageStandIn : public AlbumPageHandle {
public:
    PageStandIn(QString album, ShellNavigator* navigator) : album_(std::move(album)), navigator_(navigator) {
        depth_ = navigator->depth();
        liveAlbumPages().append(this);
    }
    ~PageStandIn() override { liveAlbumPages().removeAll(this); }
    QString shownAlbumId() const override { return album_; }
    QObject* pageNavigator() const override { return navigator_; }
    bool isTopPage() const override { return navigator_->depth() == depth_; }
    void selectOnly(const QString& trackId) override { selected.append(trackId); }
    QStringList selected;

private:
    QString album_;
    ShellNavigator* navigator_;
    int depth_ = 0;
};

TEST(GoToAlbum, reusesTheTopPageOfTheSameAlbumAndPushesOtherwise) {
    ShellNavigator navigator, other;
    navigator.start(NavSection::albums);
    other.start(NavSection::albums);
    ks::Album album{.id = QStringLiteral("s1~al1"), .title = QStringLiteral("Coast")};

    // No album page yet: a new page with the track to select.
    goToAlbum(&navigator, album, QStringLiteral("s1~t4"));
    ASSERT_EQ(navigator.depth(), 2);
    const QVariantMap pushed = navigator.top();
    EXPECT_EQ(pushed.value(QStringLiteral("type")).toString(), QStringLiteral("AlbumScreen"));
    EXPECT_EQ(pushed.value(QStringLiteral("title")).toString(), QStringLiteral("Coast"));
    const QVariantMap properties = pushed.value(QStringLiteral("properties")).toMap();
    EXPECT_EQ(properties.value(QStringLiteral("select")).toString(), QStringLiteral("s1~t4"));
    EXPECT_EQ(properties.value(QStringLiteral("album")).toMap().value(QStringLiteral("id")).toString(), album.id);

    PageStandIn page(album.id, &navigator);
    // On top: only selects there.
    goToAlbum(&navigator, album, QStringLiteral("s1~t2"));
    EXPECT_EQ(navigator.depth(), 2);
    EXPECT_EQ(page.selected, QStringList{QStringLiteral("s1~t2")});
    // Without a track to select, nothing at all happens.
    goToAlbum(&navigator, album);
    EXPECT_EQ(navigator.depth(), 2);
    EXPECT_EQ(page.selected.size(), 1);
    // Another navigator gets a page of its own.
    goToAlbum(&other, album);
    EXPECT_EQ(other.depth(), 2);
    // Deeper in the history the page is not reused.
    navigator.push(artistPage(ks::Artist{.id = QStringLiteral("s1~ar1"), .name = QStringLiteral("Maren Holt")}));
    goToAlbum(&navigator, album, QStringLiteral("s1~t3"));
    EXPECT_EQ(navigator.depth(), 4);
    EXPECT_EQ(page.selected.size(), 1);
    // A blank title names the page "Unknown album".
    goToAlbum(&navigator, ks::Album{.id = QStringLiteral("s1~al2")});
    EXPECT_EQ(navigator.top().value(QStringLiteral("title")).toString(), QStringLiteral("Unknown album"));
}

TEST(RevealRow, centresTheRowWithinTheScrollRange) {
    // A 600 px view over 2,000 px of content whose rows start 400 px down.
    const auto geometry = [](double offset, double current) {
        return RevealGeometry{.sectionTop = 400, .offset = offset, .height = 46, .viewport = 600, .minY = 0,
                              .maxY = 1400, .current = current};
    };
    struct Case {
        const char* name;
        RevealGeometry geometry;
        std::optional<double> target;
    } cases[] = {
        {"a row in the middle", geometry(460, 0), 400 + 460 + 23 - 300},
        {"already centred", geometry(460, 583.4), std::nullopt},
        {"less than a pixel off", geometry(460, 582.2), std::nullopt},
        {"a pixel off", geometry(460, 582), 583},
        {"near the end", geometry(1500, 0), 1400},
        {"near the start", geometry(0, 300), 123},
        {"above the top", RevealGeometry{.sectionTop = 0, .offset = 0, .height = 46, .viewport = 600, .minY = 0, .maxY = 1400, .current = 200}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(revealTarget(c.geometry), c.target) << c.name;
}

// The genre list's Play and menu read as the genre cards do: a few albums at a time, not all forty at once.
TEST(GenreTracks, playsTheFirstFortyAlbumsInTheirOrderEightAtATimeAndFailsAsAWhole) {
    kstest::FakeBackend source(QStringLiteral("folders"), QStringLiteral("Folders"));
    source.libraryList = {ks::Library{QStringLiteral("L1"), QStringLiteral("Music")}};
    for (int a = 1; a <= 45; ++a) {
        ks::Album album{.id = QStringLiteral("al%1").arg(a), .title = QStringLiteral("Album %1").arg(a)};
        album.genres = {QStringLiteral("Jazz")};
        album.library = source.libraryList.first();
        source.allAlbums.append(album);
        for (int t = 1; t <= 2; ++t) {
            ks::Track track;
            track.id = QStringLiteral("t%1-%2").arg(a).arg(t);
            track.title = track.id;
            track.albumId = album.id;
            track.library = album.library;
            source.allTracks.append(track);
        }
    }
    CombinedBackend combined;
    combined.setSources(&source, {});
    LibraryContext context;
    context.menu.library = &combined;

    bool done = false;
    QList<ks::Track> played;
    auto run = [](LibraryContext c, QList<ks::Track>* out, bool* finished) -> QCoro::Task<void> {
        const ks::Genre jazz{.name = QStringLiteral("Jazz")};
        *out = co_await genreTracks(c, jazz);
        *finished = true;
    };
    // Every answer is held and let go a batch at a time: first the album list, then the albums'
    // reads. Each step waits for the reads it lets go, however slowly the machine starts them.
    const auto albumReads = [&] { return source.callsTo(QStringLiteral("tracksForAlbum")).size(); };
    source.holdAnswers();
    QCoro::Task<void> playing = run(context, &played, &done);
    ASSERT_TRUE(kstest::runUntil([&] { return source.waitingAnswers() == 1; }));
    EXPECT_EQ(albumReads(), 0);
    for (qsizetype asked = 8; asked <= 40; asked += 8) {
        source.releaseAnswers();
        source.holdAnswers();
        ASSERT_TRUE(kstest::runUntil([&] { return albumReads() >= asked && source.waitingAnswers() == 8; }))
            << albumReads() << " albums read, " << source.waitingAnswers() << " waiting";
        EXPECT_EQ(albumReads(), asked);
    }
    source.releaseAnswers();
    ASSERT_TRUE(kstest::runUntil([&] { return done; }));
    EXPECT_EQ(source.callsTo(QStringLiteral("tracksForAlbum")).size(), 40);
    ASSERT_EQ(played.size(), 80);
    EXPECT_EQ(played.first().id, QStringLiteral("f~t1-1"));
    EXPECT_EQ(played[1].id, QStringLiteral("f~t1-2"));
    EXPECT_EQ(played.last().id, QStringLiteral("f~t40-2"));

    source.failOn(QStringLiteral("tracksForAlbum"), QStringLiteral("Album 7 is gone."), 1);
    const QString failure = kstest::failureOf(genreTracks(context, ks::Genre{.name = QStringLiteral("Jazz")}));
    EXPECT_EQ(failure, QStringLiteral("Album 7 is gone."));
}

} // namespace
