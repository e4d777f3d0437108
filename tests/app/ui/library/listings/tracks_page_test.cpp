// The tracks page's view-model over a real app state, library filter and settings: large listings
// are sorted and scanned in slices (driven by a clock that makes every step a slice), small ones at
// once; picks narrow the sorted order; the rows' selection and keys work within what is shown.
#include "app/core/combined/combined_backend.h"
#include "app/state/app_settings.h"
#include "app/ui/library/listings/tracks_page.h"

#include "tests/app/ui/library/listings/listing_pages_fixture.h"

using namespace app;
using kstest::runTask;
using kstest::runUntil;

namespace {

// Track "tNNNN" titled so that title order is the reverse of the listing's order.
ks::Track numbered(int i, int count) {
    ks::Track track;
    track.id = QStringLiteral("t%1").arg(i, 5, 10, QLatin1Char('0'));
    // Padding to five digits makes text order equal number order. With a count of 2000, t00000 is
    // "Song 02000" and t01999 is "Song 00001", so an ascending title sort starts with the last
    // track appended.
    track.title = QStringLiteral("Song %1").arg(count - i, 5, 10, QLatin1Char('0'));
    // The names run from "Artist 0" to "Artist 6", so a sort by artist has many ties and its first
    // name is known for a listing of seven or more.
    track.artistName = QStringLiteral("Artist %1").arg(i % 7);
    track.albumId = QStringLiteral("a1");
    track.library = ks::Library{QStringLiteral("1"), QStringLiteral("Music")};
    return track;
}

// Expected lists are written with the short ids given to the backend, so the shown ids go through
// CombinedBackend::raw before they are compared.
QStringList idsOf(const QList<ks::Track>& tracks) {
    QStringList out;
    for (const ks::Track& each : tracks) out << CombinedBackend::raw(each.id);
    return out;
}

class TracksPageTest : public kstest::ListingPagesTest {
protected:
    // Replaces the whole listing without telling the app state, so a test that has already shown a
    // page calls libraryChanged() afterwards. Every numbered track belongs to album a1, which
    // leaves exactly one genre and one decade to find.
    void fill(int count) {
        backend_->allAlbums = {album("a1", "Ana", 1975, {"Rock"})};
        backend_->allTracks.clear();
        for (int i = 0; i < count; ++i) backend_->allTracks.append(numbered(i, count));
    }
    // The scan counts as done only when gathering has stopped and the genre chip can be used. It
    // says nothing about the sort, which is waited for separately through sortPending().
    static bool scanned(TracksPage& page) { return !page.gathering() && !page.genreChip()->inert(); }

    kstest::SteppingClock clock_;
};

TEST_F(TracksPageTest, upToTwoThousandTracksAreSortedAndScannedAtOnceAboveThatInSlices) {
    struct Case {
        int count;
        bool sliced;
    };
    // What the page showed when the listing arrived.
    struct First {
        bool pending = false, gathering = false;
        QString firstId, genreTip, decadeTip;
    };
    // The two counts stand on either side of the limit: 2000 is the largest listing handled at
    // once, 2001 the smallest that is sliced.
    for (const Case c : {Case{2000, false}, Case{2001, true}}) {
        SCOPED_TRACE(c.count);
        fill(c.count);
        // Another library version: the listings are read afresh.
        scope_.state->libraryChanged();
        // Declared before the page, because the handler below writes to it by reference for as
        // long as the page lives.
        std::optional<First> first;
        auto page = show<TracksPage>([&](TracksPage& p) {
            p.useClock(&clock_);
            QObject::connect(&p, &TracksPage::rebuilt, [&] {
                // Rebuilds before the listing arrives are skipped and later ones must not
                // overwrite the record, so it keeps the first state that had tracks.
                if (first || p.listing().isEmpty()) return;
                first = First{p.sortPending(), p.gathering(), p.shown().isEmpty() ? QString() : CombinedBackend::raw(p.shown().first().id),
                              p.genreChip()->tip(), p.decadeChip()->tip()};
            });
        });
        ASSERT_TRUE(runUntil([&] { return !page->sortPending() && scanned(*page); }));
        ASSERT_TRUE(first);
        EXPECT_EQ(first->pending, c.sliced);
        EXPECT_EQ(first->gathering, c.sliced);
        // The saved sort is title ascending: a large listing shows in its own order meanwhile.
        EXPECT_EQ(first->firstId, c.sliced ? QStringLiteral("t00000") : QStringLiteral("t01999"));
        const QString tip = c.sliced ? QStringLiteral("Reading the tracks…") : QString();
        if (c.sliced) {
            EXPECT_EQ(first->genreTip, tip);
            EXPECT_EQ(first->decadeTip, tip);
        }
        // With 2001 tracks the last one, t02000, is titled "Song 00001" and moves to the front
        // once the sort ends. The small listing already had its first track in place.
        EXPECT_EQ(CombinedBackend::raw(page->shown().first().id), c.sliced ? QStringLiteral("t02000") : QStringLiteral("t01999"));
        ASSERT_EQ(page->genreChip()->options().size(), 1);
        EXPECT_EQ(page->genreChip()->options().first().label, QStringLiteral("Rock"));
        EXPECT_EQ(page->decadeChip()->options().first().label, QStringLiteral("1970s"));
    }
}

TEST_F(TracksPageTest, anotherSavedSortWaitsWithTheListingsCountAndALaterSortReplacesAnEarlierOne) {
    fill(2500);
    runTask(scope_.settings.setTrackSort(QStringLiteral("tracks"), TrackSort::by(TrackColumn::artist, false)));
    QString bodyFirst;
    // A count of -1 means nothing has been recorded yet; the handler stops recording once it holds
    // a real count.
    int countFirst = -1;
    auto page = show<TracksPage>([&](TracksPage& p) {
        p.useClock(&clock_);
        QObject::connect(&p, &TracksPage::rebuilt, [&] {
            if (countFirst >= 0 || p.listing().isEmpty()) return;
            bodyFirst = p.body();
            countFirst = p.count();
        });
    });
    ASSERT_TRUE(runUntil([&] { return !page->listing().isEmpty() && !page->sortPending(); }));
    // With a saved sort other than title ascending, the body says it is sorting instead of showing
    // the rows, while the full count is already known.
    EXPECT_EQ(bodyFirst, QStringLiteral("sorting"));
    EXPECT_EQ(countFirst, 2500);
    EXPECT_EQ(page->body(), QStringLiteral("tracks"));
    EXPECT_EQ(page->shown().first().artistName, QStringLiteral("Artist 6"));

    // Two sorts, the second before the first has ended: only the second is shown, and saved.
    page->setSort(TrackSort::by(TrackColumn::title, false));
    // No events run between the two calls, so the first sort is still pending when the second
    // replaces it.
    page->setSort(TrackSort::by(TrackColumn::title));
    int rebuilds = 0;
    QStringList firsts;
    // Connected after both calls, so it counts only the rebuilds that follow them.
    QObject::connect(page.get(), &TracksPage::rebuilt, [&] {
        ++rebuilds;
        firsts << CombinedBackend::raw(page->shown().first().id);
    });
    ASSERT_TRUE(runUntil([&] { return !page->sortPending(); }));
    // Gives a rebuild from the replaced sort the chance to turn up, so that the count of one means
    // something.
    settle();
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(firsts, (QStringList{"t02499"}));
    EXPECT_EQ(scope_.preferences->getString(QStringLiteral("view.tracks.sort")), QStringLiteral("title:asc"));
}

TEST_F(TracksPageTest, aTrackTakesItsAlbumsYearAndGenresAndTheCountIsWhatPasses) {
    backend_->allAlbums = {album("a1", "Ana", 1975, {"Rock"}), album("a2", "Ben", 1982, {"Jazz"})};
    const auto track = [](const char* id, const char* albumId, std::optional<qint64> year, QStringList genres) {
        ks::Track made;
        made.id = QString::fromLatin1(id);
        // The title is the id, so the default order by title is alphabetical by id: jazz, lost,
        // own, plain.
        made.title = made.id;
        made.albumId = QString::fromLatin1(albumId);
        made.year = year;
        made.genres = std::move(genres);
        made.library = ks::Library{QStringLiteral("1"), QStringLiteral("Music")};
        return made;
    };
    // "own" differs from its album in both year and genre, "plain" and "jazz" have only their
    // album's, and "lost" names an album that is not there, so it has a genre but no year.
    backend_->allTracks = {track("own", "a1", 1991, {"Pop"}), track("plain", "a1", std::nullopt, {}),
                           track("jazz", "a2", std::nullopt, {}), track("lost", "gone", std::nullopt, {"Pop"})};
    auto page = show<TracksPage>();
    ASSERT_TRUE(runUntil([&] { return !page->listing().isEmpty() && !page->genreChip()->inert(); }));
    ASSERT_EQ(page->body(), QStringLiteral("tracks"));

    struct Case {
        QSet<QString> genres;
        QSet<int> decades;
        QStringList shown;
    };
    // An empty set does not narrow. Values within a set are alternatives, while genres and decades
    // must both match: Jazz with 1970 leaves nothing, as the jazz album is from 1982.
    const QList<Case> cases{
        {{}, {}, {"jazz", "lost", "own", "plain"}},
        // Its own genre and its album's both match.
        {{"Rock"}, {}, {"own", "plain"}},
        {{"Pop"}, {}, {"lost", "own"}},
        // Without a year of its own, the album's counts; with one, only its own.
        {{}, {1970}, {"plain"}},
        {{}, {1990, 1980}, {"jazz", "own"}},
        {{"Rock"}, {1990}, {"own"}},
        {{"Jazz"}, {1970}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.join(QLatin1Char(',')).toStdString());
        // Both picks are set for every case, so nothing carries over from the case before. The
        // result is read straight away, without waiting.
        page->pickGenres(c.genres);
        page->pickDecades(c.decades);
        EXPECT_EQ(idsOf(page->shown()), c.shown);
        EXPECT_EQ(page->count(), c.shown.size());
        EXPECT_EQ(page->body(), c.shown.isEmpty() ? QStringLiteral("empty") : QStringLiteral("tracks"));
    }
}

TEST_F(TracksPageTest, rowsSelectWithinTheShownOrderAndTheGridClearsTheSelection) {
    fill(12);
    auto page = show<TracksPage>();
    ASSERT_TRUE(runUntil([&] { return !page->listing().isEmpty(); }));
    TrackListModel* list = page->list();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 12);
    // Title order is the reverse of the listing; rows count from one and every other row is banded.
    EXPECT_EQ(CombinedBackend::raw(list->tracks().first().id), QStringLiteral("t00011"));
    const QModelIndex first = list->index(0), second = list->index(1);
    EXPECT_EQ(list->data(first, TrackListModel::numberRole).toInt(), 1);
    EXPECT_TRUE(list->data(first, TrackListModel::stripedRole).toBool());
    EXPECT_FALSE(list->data(second, TrackListModel::stripedRole).toBool());
    EXPECT_EQ(list->data(first, TrackListModel::rowHeightRole).toDouble(), 46);

    // Row 2 is t00009, since row 0 is t00011. Selecting row 5 with the last flag extends from row
    // 2, giving four rows; row 7 with the middle flag adds a fifth without dropping them.
    list->select(2, false, false);
    list->select(5, false, true);
    EXPECT_EQ(idsOf(list->selectedTracks()), (QStringList{"t00009", "t00008", "t00007", "t00006"}));
    list->select(7, true, false);
    EXPECT_EQ(list->selectedCount(), 5);

    EXPECT_TRUE(list->key(Qt::Key_A, Qt::ControlModifier, false));
    EXPECT_EQ(list->selectedCount(), 12);

    page->setGrid(true);
    // The list is asked for again after each switch, and returning from the grid does not bring
    // the old selection back.
    EXPECT_EQ(page->list()->selectedCount(), 0);
    page->setGrid(false);
    EXPECT_EQ(page->list()->selectedCount(), 0);
    settle();
    EXPECT_FALSE(scope_.settings.gridFor(QStringLiteral("tracks"), true));
}

} // namespace
