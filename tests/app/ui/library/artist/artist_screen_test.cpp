// The artist page over a real app state, a real combined library and its real view-model, drawn
// in a real window: its release, appears-on and credited sections, what it reads again when the
// library or the artists index changes, where it goes after a separation, an undo or a rename of
// a made-up artist, and the artist's tracks gathered from the albums that credit it.
#include "app/ui/library/artist/artist_screen_model.h"
#include "app/core/artists/artist_split_map.h"
#include "app/core/combined/combined_artist_lists.h"
#include "app/core/combined/combined_ids.h"
#include "app/ui/library/common/library_navigation.h"
#include "app/state/artist_backgrounds.h"
#include "app/state/artist_splits.h"
#include "app/ui/fx/art/fx_art_images.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/library/artist/artist_tracks.h"
#include "app/ui/shell/frame/shell_navigator.h"
#include "ks_core/base/detached_task.h"

#include "tests/app/ui/library/pages_fixture.h"
#include "tests/app/ui/library/page_scene.h"
#include "tests/support/qml_scene.h"

#include <gtest/gtest.h>

#include <QQmlContext>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QQuickItem>
#include "tests/support/app_qml_plugin.h"

using app::ArtistScreenModel;
using kstest::QmlScene;
using kstest::runUntil;

namespace {

using kstest::PageScene;

// The artist name is made from the id, so album("c1", "Conducted", "r4") is by "Artist r4". The
// library is already tagged "sa~1"; ownAlbum() puts the server's own id in its place.
ks::Album album(const QString& id, const QString& title, const QString& artistId, const QString& releaseType = {}) {
    ks::Album made;
    made.id = id;
    made.title = title;
    made.artistId = artistId;
    made.artistName = QStringLiteral("Artist ") + artistId;
    made.library = ks::Library{QStringLiteral("sa~1"), QStringLiteral("Music")};
    // With no type given the field is left as a new ks::Album has it, instead of being set to an
    // empty string.
    if (!releaseType.isEmpty()) made.releaseType = releaseType;
    return made;
}

// An artist of the server's music library (a raw id, or one already tagged).
ks::Artist artist(const QString& raw, const QString& name, const QString& library = QStringLiteral("sa~1")) {
    ks::Artist made;
    // "r1" becomes "sa~r1". An id with a tilde anywhere in it is taken as it stands, so it is not
    // tagged twice.
    made.id = raw.contains(QLatin1Char('~')) ? raw : QStringLiteral("sa~") + raw;
    made.name = name;
    made.sortName = name;
    made.library = ks::Library{library, QStringLiteral("Music")};
    return made;
}

// Order and duplicates are kept, so a comparison with the result also checks the order of the
// albums.
QStringList idsOf(const QList<ks::Album>& albums) {
    QStringList ids;
    for (const ks::Album& a : albums) ids << a.id;
    return ids;
}

// A test fills the fake server first and then calls open(), which builds a window and points page
// at the model inside it. That pointer belongs to the window, so it is good only until the next
// open() or scene.reset().
class ArtistScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The artist lists the app installs on the combined library.
        app::CombinedArtistLists::install(s.combined, nullptr, nullptr, nullptr, nullptr);
        // This gives the navigator a first page, on which the tests push an artist and whose depth
        // they compare.
        navigator.start(app::NavSection::artists);
    }

    // An album of the server's music library by the artist (raw ids), with one track by it.
    void ownAlbum(const QString& raw, const QString& title, const QString& artist, const QString& releaseType = {},
                  qint64 year = 2020) {
        // The ids stay raw here, as the server keeps them. album() fills in a tagged library,
        // which the next line replaces with the server's own "1".
        ks::Album made = album(raw, title, artist, releaseType);
        made.library.id = QStringLiteral("1");
        made.year = year;
        made.thumb = QStringLiteral("cover-") + raw;
        s.server().allAlbums.append(made);
        // The album gets a track by its own artist: ownAlbum("a1", "Tidewater", "r1") also adds
        // the track "a1-t1". Tests that count tracks have to reckon with it.
        trackOn(raw, raw + QStringLiteral("-t1"), artist);
    }
    // A track of the album (raw ids) by the artist, with contributors.
    ks::Track& trackOn(const QString& albumRaw, const QString& raw, const QString& artist, QList<ks::Credit> credits = {}) {
        ks::Track made;
        made.id = raw;
        made.title = QStringLiteral("Track ") + raw;
        made.albumId = albumRaw;
        made.artistId = artist;
        made.artistName = QStringLiteral("Artist ") + artist;
        made.contributors = credits;
        made.library = ks::Library{QStringLiteral("1"), QStringLiteral("Music")};
        s.server().allTracks.append(made);
        // The reference points into the server's list, so it holds only until the next track is
        // appended, which ownAlbum() does as well.
        return s.server().allTracks.last();
    }
    // The server knows the artist by name (raw id, its own library).
    void serverArtist(const QString& raw, const QString& name) {
        // artist() tags both the id and the library, so both are set back to the raw form below.
        // An artist kept as "ra" is then met by the page as "sa~ra".
        ks::Artist kept = artist(raw, name);
        kept.id = raw;
        kept.library.id = QStringLiteral("1");
        s.server().allArtists.append(kept);
    }

    // With settle false it returns as soon as the model is found, for a test that looks at the
    // page before its reads have ended. A failed ASSERT in here leaves open() alone and not the
    // test that called it.
    void open(const ks::Artist& shown, bool settle = true, QSize size = {1100, 760}) {
        // The names testPages, testNavigator and testArtist must match the context properties set
        // below, because the page takes its pages, navigator and artist through them.
        const QString qml = QStringLiteral("import QtQuick\nimport Kestrand\nRectangle {\n color: Fx.base\n width: %1; height: %2\n"
                                           " ArtistScreen { objectName: \"page\"; anchors.fill: parent; pages: testPages; "
                                           "navigator: testNavigator; artist: testArtist }\n}\n")
                                .arg(size.width())
                                .arg(size.height());
        const QVariantMap record = app::artistMap(shown);
        // The old window has to finish its loads and go before the new one is made. The reset
        // without an argument sees to that: with the second reset alone, the new scene would be
        // built before the old one was released.
        settlePictures();
        scene.reset();
        scene.reset(new QmlScene(qml, size, [this, record](QQmlEngine& engine) {
            app::FxArtImages::shared().install(engine);
            engine.rootContext()->setContextProperty(QStringLiteral("testPages"), pagesShown ? pagesShown : s.pages.get());
            engine.rootContext()->setContextProperty(QStringLiteral("testNavigator"), &navigator);
            engine.rootContext()->setContextProperty(QStringLiteral("testArtist"), record);
        }));
        scene->root()->setSize(size);
        // The model is looked up by object name inside the page item. A missing one gives null,
        // which the next line turns into a test failure.
        page = scene->item(QStringLiteral("page"))->findChild<ArtistScreenModel*>(QStringLiteral("artistPage"));
        ASSERT_TRUE(page);
        if (!settle) return;
        // A failed read of the albums ends the wait too, so that a test can go on to look at the
        // error the page shows.
        ASSERT_TRUE(runUntil([&] { return page->settled() || page->albumsState() == QStringLiteral("failed"); }));
        scene->waitForFrame();
    }
    // These are the titles drawn and visible in the window, while sectionTitles() asks the model
    // and needs nothing to be drawn.
    QStringList headings() const {
        QStringList texts;
        for (QQuickItem* item : scene->items(QStringLiteral("artistSectionTitle")))
            if (item->isVisible()) texts << item->property("text").toString();
        return texts;
    }
    QStringList sectionTitles() const {
        QStringList titles;
        for (const QVariant& section : page->sectionList()) titles << section.toMap().value(QStringLiteral("title")).toString();
        return titles;
    }
    // Every item drawn inside `item`, however deep.
    static QList<QQuickItem*> within(QQuickItem* item) {
        // Each child is followed at once by its own descendants. The item passed in is not part of
        // the result.
        QList<QQuickItem*> out;
        for (QQuickItem* child : item->childItems()) out << child << within(child);
        return out;
    }
    // Waits until no picture of the page is still loading, so that no load ends after the window.
    void settlePictures() {
        // The first open() of a test comes here before there is a window, and then there is
        // nothing to wait for.
        if (!scene) return;
        EXPECT_TRUE(runUntil([&] {
            for (QQuickItem* item : within(scene->root())) {
                // An item without a status property gives an invalid variant, which reads as 0 and
                // so passes both checks below.
                const int status = item->property("status").toInt();
                if (item->inherits("QQuickImageBase") && status == 2) return false; // Image.Loading
                // Status 1 is not enough for an artImage: it counts as unsettled until its opacity
                // reaches 1, so a saved picture does not catch it half faded in.
                if (item->objectName() == QLatin1String("artImage") && status == 1 && item->opacity() < 1) return false;
            }
            return true;
        })) << "the pictures load";
        scene->waitForFrame();
    }
    void save(const QString& name) {
        settlePictures();
        scene->save(name);
    }
    // The window is closed here by hand because its loads must end first; the destructor of the
    // fixture would not wait for them.
    void TearDown() override {
        settlePictures();
        scene.reset();
    }
    // A key that is missing on the way gives an empty map or string, so a top page without an
    // artist yields an empty id and no crash.
    QString topArtistId() const {
        return navigator.top().value(QStringLiteral("properties")).toMap().value(QStringLiteral("artist")).toMap().value(QStringLiteral("id")).toString();
    }

    // Members are destroyed in reverse order, so scene goes before the navigator and the state, to
    // which the QML context holds plain pointers. Keep scene declared after both.
    kstest::PagesState s;
    app::ShellNavigator navigator;
    app::LibraryPages* pagesShown = nullptr; // the page's context when not the state's own
    PageScene scene;
    ArtistScreenModel* page = nullptr;
};

TEST(ArtistScreenRules, creditedSectionsLeaveOutOwnAlbumsPerformedGuestAlbumsAndBooks) {
    const QList<ks::Album> own = {album("own", "Own", "r1")};
    const QList<ks::Album> appears = {album("guest", "Guest", "r2")};
    ks::Album book = album("book", "Book", "r3");
    book.genres = {QStringLiteral("Audiobook")};
    ks::Album shelved = album("shelved", "Shelved", "r3");
    // This is the library id passed to creditedSections() below as one to leave out. The album is
    // dropped for its library, and the book above for its genre.
    shelved.library.id = QStringLiteral("sa~2");

    ks::CreditedAlbums credited;
    credited[ks::CreditRole::conductor] = {album("guest", "Guest", "r2"), album("c1", "Conducted", "r4")};
    // Nothing is left of this role: "guest" is already among the appears-on albums and "own" is
    // the artist's own. A role with no album left gets no section, so four roles give three
    // sections.
    credited[ks::CreditRole::performer] = {album("guest", "Guest", "r2"), album("own", "Own", "r1")};
    // Four albums go in and one comes out: the genre drops "book", the library drops "shelved",
    // the own albums drop "own", and "c2" stays.
    credited[ks::CreditRole::composer] = {book, shelved, album("own", "Own", "r1"), album("c2", "Written", "r5")};
    credited[ks::CreditRole::other] = {album("c3", "Other", "r6")};

    const QList<ArtistScreenModel::CreditedSection> kept =
        ArtistScreenModel::creditedSections(own, appears, credited, {QStringLiteral("sa~2")});
    ASSERT_EQ(kept.size(), 3); // the performer role keeps nothing
    EXPECT_EQ(kept[0].title, QStringLiteral("Conducted"));
    EXPECT_EQ(idsOf(kept[0].albums), (QStringList{"guest", "c1"})); // only the performer role drops guest albums
    EXPECT_EQ(kept[1].title, QStringLiteral("Composed"));
    EXPECT_EQ(idsOf(kept[1].albums), (QStringList{"c2"}));
    EXPECT_EQ(kept[2].title, QStringLiteral("Also credited"));

    // Most of these roles have no section in the result above, so their titles are checked
    // directly.
    const std::vector<std::pair<ks::CreditRole, const char*>> titles = {
        {ks::CreditRole::composer, "Composed"}, {ks::CreditRole::conductor, "Conducted"}, {ks::CreditRole::performer, "Performs on"},
        {ks::CreditRole::lyricist, "Lyrics"},   {ks::CreditRole::arranger, "Arranged"},   {ks::CreditRole::producer, "Produced"},
        {ks::CreditRole::engineer, "Engineered"}, {ks::CreditRole::mixer, "Mixed"},       {ks::CreditRole::remixer, "Remixed"},
        {ks::CreditRole::other, "Also credited"}};
    for (const auto& [role, title] : titles) EXPECT_EQ(ArtistScreenModel::roleTitle(role), QString::fromUtf8(title));
}

// An edit holds just the fields that were changed. edited() lays them over the artist as it was,
// and a field the edit does not mention, such as thumb, comes through untouched.
TEST(ArtistScreenRules, anEditTakesTheTextFieldsItHolds) {
    ks::Artist before;
    before.id = QStringLiteral("sa~r1");
    before.name = QStringLiteral("Old");
    before.sortName = QStringLiteral("Old");
    before.summary = QStringLiteral("Was");
    before.thumb = QStringLiteral("pic");
    ks::MetadataValues values;
    values[ks::MetadataField::title] = ks::MetadataValue(QStringLiteral("New"));
    values[ks::MetadataField::summary] = std::nullopt; // cleared without text: kept
    const ks::Artist after = ArtistScreenModel::edited(before, values);
    EXPECT_EQ(after.name, QStringLiteral("New"));
    // The title field changes the name alone; the sort name does not follow it.
    EXPECT_EQ(after.sortName, QStringLiteral("Old"));
    EXPECT_EQ(after.summary, QStringLiteral("Was"));
    EXPECT_EQ(after.thumb, QStringLiteral("pic"));
    EXPECT_EQ(after.id, before.id);
}

// Five albums are stored, four by r1 (two albums, an EP and a single) and one by r2. The first
// four give the three release sections and the count of 4; the fifth is listed under "Appears on"
// and is not counted.
TEST_F(ArtistScreenTest, anArtistWithReleasesAndAppearsOnShowsEachSection) {
    ownAlbum("a1", "Tidewater", "r1", "Album", 2021);
    ownAlbum("a2", "Harbour Lights", "r1", "Album", 2019);
    ownAlbum("e1", "Four Songs", "r1", "EP", 2020);
    ownAlbum("s1", "Lantern", "r1", "Single", 2022);
    ownAlbum("g1", "Friends of the Coast", "r2", "Album", 2018);
    // A track by r1 on an album of r2 is what makes that album one the artist appears on.
    trackOn("g1", "g1-guest", "r1");
    open(artist("r1", "Artist r1"));

    EXPECT_EQ(page->albumsState(), QStringLiteral("ready"));
    EXPECT_EQ(headings(), (QStringList{"Albums", "EPs", "Singles", "Appears on"}));
    EXPECT_EQ(page->details().value("count").toString(), QStringLiteral("4"));
    // The word brings its own leading space, so number and word can be drawn one after the other.
    EXPECT_EQ(page->details().value("countWord").toString(), QStringLiteral(" albums"));
    EXPECT_FALSE(page->composerOnly());
    EXPECT_TRUE(page->actionsEnabled());
    const QVariantList sections = page->sectionList();
    EXPECT_FALSE(sections.first().toMap().value("showArtist").toBool()); // own releases show the year
    EXPECT_TRUE(sections.last().toMap().value("showArtist").toBool());
    save(QStringLiteral("artist_releases_and_appears_on"));

    // A card opens its album's page.
    page->openAlbum(sections.first().toMap().value("albums").toList().first().toMap());
    EXPECT_EQ(navigator.top().value("type").toString(), QStringLiteral("AlbumScreen"));
}

// A section's grid from the keyboard: Tab reaches the first section on its first card with the
// ring, Right and Down move the current card, the page scrolls so that the card shows below the
// hero's bar, Enter opens its album as a click does, and Tab goes on to the next section.
TEST_F(ArtistScreenTest, aSectionOfAlbumsIsReachedByTabMovedByArrowsWithThePageFollowingAndOpenedByEnter) {
    // Fourteen albums fill several rows. The numbers are padded to two digits, giving the ids a00
    // to a13.
    for (int i = 0; i < 14; ++i)
        ownAlbum(QStringLiteral("a%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Record %1").arg(i), "r1", "Album", 2000 + i);
    ownAlbum("e1", "Four Songs", "r1", "EP", 2020);
    open(artist("r1", "Artist r1"));
    ASSERT_EQ(headings(), (QStringList{"Albums", "EPs"}));
    QList<QQuickItem*> grids;
    for (QQuickItem* section : scene->items(QStringLiteral("artistSectionGrid")))
        grids << section->findChild<QQuickItem*>(QStringLiteral("cardGridView"));
    ASSERT_EQ(grids.size(), 2);
    QQuickItem* albums = grids[0];
    ASSERT_NE(albums, nullptr);
    // The limit of 30 keys ends the loop when the focus never arrives, and the assertion below
    // then reports it.
    for (int i = 0; i < 30 && !albums->hasActiveFocus(); ++i) scene->keyClick(Qt::Key_Tab);
    ASSERT_TRUE(albums->hasActiveFocus()) << "Tab never reached the albums";
    const auto current = [&] { return albums->property("currentIndex").toInt(); };
    EXPECT_EQ(current(), 0);
    // The number of columns is worked out from the laid-out grid and not written down, so the
    // steps below hold for another window width or card size. A grid 1000 wide with cells of 190
    // would have 5.
    const int columns = int(albums->width() / albums->property("cellWidth").toDouble());
    ASSERT_GT(columns, 1);
    // Pressing Down twice from index 1 lands on 1 + 2 * columns, so that index must exist. With 14
    // albums this holds for up to 6 columns, as 14 > 13.
    ASSERT_GT(albums->property("count").toInt(), 2 * columns + 1) << "three rows at least";

    QQuickItem* scroll = scene->item(QStringLiteral("artistScroll"));
    const double barHeight = scene->item(QStringLiteral("artistHero"))->property("barHeight").toDouble();
    // The card's box is measured in the scroll area's own coordinates. It must lie between the
    // lower edge of the hero's bar and the bottom of the area, with half a pixel allowed for
    // rounding. No current card counts as not shown.
    const auto cardShown = [&] {
        QQuickItem* card = albums->property("currentItem").value<QQuickItem*>();
        if (!card) return false;
        const QRectF box = card->mapRectToItem(scroll, QRectF(0, 0, card->width(), card->height()));
        return box.top() >= barHeight - 0.5 && box.bottom() <= scroll->height() + 0.5;
    };
    // With 5 columns and 14 albums the current index goes 0, 1, 6, 11, 6, 13. The Up step shows
    // that the page also follows a move back towards the top.
    const QList<std::pair<int, int>> steps = {{Qt::Key_Right, 1}, {Qt::Key_Down, 1 + columns}, {Qt::Key_Down, 1 + 2 * columns},
                                              {Qt::Key_Up, 1 + columns}, {Qt::Key_End, albums->property("count").toInt() - 1}};
    for (const auto& [key, expected] : steps) {
        scene->keyClick(key);
        EXPECT_EQ(current(), expected) << "after the key " << key;
        // The page gets a frame to scroll and lay itself out before the position of the card is
        // measured.
        scene->waitForFrame();
        EXPECT_TRUE(cardShown()) << "the page hides the current card after the key " << key;
    }
    EXPECT_GT(scroll->property("contentY").toDouble(), 0) << "the page scrolled to the last rows";
    QQuickItem* ring = albums->findChild<QQuickItem*>(QStringLiteral("currentCardRing"));
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->isVisible());
    QQuickItem* card = albums->property("currentItem").value<QQuickItem*>();
    ASSERT_NE(card, nullptr);
    // Equal positions in the scene show that the ring moved with the current card and did not stay
    // on the first one.
    EXPECT_EQ(ring->mapToScene({0, 0}), card->mapToScene({0, 0}));

    scene->keyClick(Qt::Key_Return);
    EXPECT_EQ(navigator.top().value("type").toString(), QStringLiteral("AlbumScreen"));
    EXPECT_EQ(navigator.top().value("properties").toMap().value("album").toMap().value("title").toString(), card->property("title").toString());

    // Opening the album changed the navigator alone. This window still holds the artist page, so
    // Tab carries on from the albums grid.
    scene->keyClick(Qt::Key_Tab);
    EXPECT_TRUE(grids[1]->hasActiveFocus()) << "Tab goes on to the EPs";
    EXPECT_FALSE(ring->isVisible());
}

// r9 has no album and no track of its own, just composer credits on tracks by others. That is
// enough for a "Composed" section and for the page not to be empty.
TEST_F(ArtistScreenTest, aComposerOnlyArtistShowsWhatItComposedAndNoBooks) {
    ownAlbum("w1", "Quartets", "r2");
    trackOn("w1", "w1-c", "r2", {ks::Credit{ks::CreditRole::composer, QStringLiteral("Ada Vell"), QStringLiteral("r9")}});
    ownAlbum("w2", "Evening Pieces", "r3");
    trackOn("w2", "w2-c", "r3", {ks::Credit{ks::CreditRole::composer, QStringLiteral("Ada Vell"), QStringLiteral("r9")}});
    ownAlbum("bk", "Letters Read Aloud", "r4");
    // ownAlbum() takes no genres, so the genre is set on the stored album, which is the last one
    // straight after the call.
    s.server().allAlbums.last().genres = {QStringLiteral("Audiobook")};
    trackOn("bk", "bk-c", "r4", {ks::Credit{ks::CreditRole::composer, QStringLiteral("Ada Vell"), QStringLiteral("r9")}});
    open(artist("r9", "Ada Vell"));

    EXPECT_EQ(headings(), (QStringList{"Composed"}));
    EXPECT_EQ(page->keptCredits().first().albums.size(), 2); // the audiobook is left out
    EXPECT_TRUE(page->composerOnly());
    // albumsLoaded is false for such an artist although open() has waited for the page to settle,
    // so it does not simply tell that the read has ended.
    EXPECT_FALSE(page->details().value("albumsLoaded").toBool());
    EXPECT_FALSE(page->empty());
    save(QStringLiteral("artist_composer_only"));
}

TEST_F(ArtistScreenTest, anArtistWithNothingSaysNoAlbumsAndCannotPlay) {
    // Nothing is put on the server, so the reads find nothing. The page then shows its "no albums"
    // text, which is a different item from the error of a failed read.
    open(artist("r5", "Nobody Yet"));
    EXPECT_TRUE(page->empty());
    EXPECT_FALSE(page->actionsEnabled());
    EXPECT_TRUE(scene->item(QStringLiteral("noAlbums"))->isVisible());
}

TEST_F(ArtistScreenTest, aFailedReadOfTheAlbumsShowsTheErrorAndALaterFailureKeepsWhatWasShown) {
    ownAlbum("a1", "Tidewater", "r1", "Album");
    // The last argument limits the failure to one call, so the read that follows the library
    // change below succeeds.
    s.server().failOn(QStringLiteral("albumsForArtist"), QStringLiteral("The server did not answer."), 1);
    open(artist("r1", "Artist r1"));
    EXPECT_EQ(page->albumsState(), QStringLiteral("failed"));
    EXPECT_TRUE(scene->item(QStringLiteral("albumsFailed"))->isVisible());

    // A library change reads again; a failure of that read keeps the albums it had.
    s.libraryChanged();
    ASSERT_TRUE(runUntil([&] { return page->albumsState() == QStringLiteral("ready"); }));
    EXPECT_EQ(sectionTitles(), (QStringList{"Albums"}));
    s.server().failOn(QStringLiteral("albumsForArtist"), QStringLiteral("The server did not answer."), 1);
    s.libraryChanged();
    // The three calls are the failed first read, the good one and the one that fails now. The
    // number of calls has to be part of the condition, because done may still be true from the
    // read before.
    ASSERT_TRUE(runUntil([&] { return s.server().callsTo("albumsForArtist").size() == 3 && page->albumsRead().done; }));
    EXPECT_EQ(sectionTitles(), (QStringList{"Albums"}));
}

TEST_F(ArtistScreenTest, itReadsAgainOnceForEachChangeOfTheLibraryOrOfTheArtistsIndex) {
    ownAlbum("a1", "Tidewater", "r1", "Album");
    open(artist("r1", "Artist r1"));
    // The reads made by opening the page are forgotten, so the counts below start at zero.
    s.server().clearCalls();
    const auto reads = [&] {
        return QList<qsizetype>{s.server().callsTo("albumsForArtist").size(), s.server().callsTo("appearsOn").size(),
                                s.server().callsTo("creditedOn").size()};
    };

    Q_EMIT s.state->changed(); // nothing changed
    // A read started by mistake gets the chance to run here, before the counts are taken.
    QCoreApplication::processEvents();
    EXPECT_EQ(reads(), (QList<qsizetype>{0, 0, 0}));

    s.libraryChanged();
    ASSERT_TRUE(runUntil([&] { return page->settled(); }));
    EXPECT_EQ(reads(), (QList<qsizetype>{1, 1, 1}));

    // The version and the signal are two steps: the page learns of the new version when the state
    // says it changed. The same signal sent again below, with no new version, reads nothing.
    s.combined.raiseArtistsVersion(); // the artists index alone changed
    Q_EMIT s.state->changed();
    // The counts are waited for together with settled(), which could still be true from the reads
    // before.
    ASSERT_TRUE(runUntil([&] { return reads() == QList<qsizetype>{2, 2, 2} && page->settled(); }));
    Q_EMIT s.state->changed();
    QCoreApplication::processEvents();
    EXPECT_EQ(reads(), (QList<qsizetype>{2, 2, 2}));
}

TEST_F(ArtistScreenTest, aKnownBackgroundShowsAtOnceAndOnlyTheLatestLookupMayChangeIt) {
    app::ArtistBackgrounds backgrounds([this] { return s.dir.filePath(QStringLiteral("support")); });
    app::LibraryPages::Stores stores = s.storesOver(*s.state);
    stores.backgrounds = &backgrounds;
    // These pages use the stores of the fixture's state with the backgrounds above added. Both are
    // locals of the test, and the window must not outlive them.
    app::LibraryPages pages(stores, {});
    pagesShown = &pages;
    // The guard is declared after pages and backgrounds, so it runs before they are destroyed,
    // also when an ASSERT leaves the test early. TearDown() would come too late for that.
    const auto closeFirst = qScopeGuard([this] {
        settlePictures();
        scene.reset();
    }); // the page goes before its context
    ownAlbum("a1", "Tidewater", "r1", "Album");
    const ks::Artist shown = artist("r1", "Artist r1");
    kstest::FakeBackend& server = s.server();
    server.backgroundsByArtistId.insert(QStringLiteral("r1"), QStringLiteral("first"));
    // This lookup makes "first" known to the store before the page exists. It is also the first
    // findBackground call, which is why the page's own lookup is waited for as the second and the
    // repeated one as the third.
    const std::optional<QUrl> known = kstest::runTask(backgrounds.resolve(shown, s.combined));
    ASSERT_TRUE(known);

    // Every answer now comes 100 ms later on the test's clock.
    server.answerAfter(s.clock, 100);
    // The page is not waited for, since the answers are held back until the test moves the clock.
    open(shown, false);
    EXPECT_EQ(page->background(), known->toString()); // on the first frame
    QSignalSpy ended(page, &ArtistScreenModel::backgroundSettled);
    ASSERT_TRUE(runUntil([&] { return server.callsTo("findBackground").size() == 2; })); // the page's first lookup
    s.clock.advance(50);
    page->loadBackground(); // a second one, due 50 ms after the first
    ASSERT_TRUE(runUntil([&] { return server.callsTo("findBackground").size() == 3; }));

    // The server takes the picture from this map when the answer falls due, not when it is asked.
    // Changing the entry between two answers therefore gives each lookup its own result.
    server.backgroundsByArtistId.insert(QStringLiteral("r1"), QStringLiteral("stale"));
    // Counted from the opening of the page, the first lookup was asked at 0 and is due at 100, the
    // second was asked at 50 and is due at 150. This step reaches 100 and ends the first; the next
    // 50 end the second, which may change the picture.
    s.clock.advance(50);
    ASSERT_TRUE(runUntil([&] { return ended.size() == 1; }));
    EXPECT_EQ(page->background(), known->toString()); // the older lookup ended late: nothing changes

    server.backgroundsByArtistId.insert(QStringLiteral("r1"), QStringLiteral("latest"));
    s.clock.advance(50);
    ASSERT_TRUE(runUntil([&] { return ended.size() == 2; }));
    EXPECT_TRUE(page->background().contains(QLatin1String("background/latest"))) << page->background().toStdString();
    // Answers that are still due get to come in before the window and its stores go.
    s.clock.advance(1000);
}

TEST_F(ArtistScreenTest, separatingASplitArtistOpensThePageOfTheFirstName) {
    struct Case {
        const char* name;
        QString library;   // of the artist separated
        bool artistAKnown; // the library has an artist "A"
        QString opened;    // the artist id on top afterwards
    };
    // A made-up id is worked out from the library and the name alone, so the test can build the
    // one the page is expected to open.
    const QString madeUp = app::ids::madeUpArtistId(QStringLiteral("sa~1"), QStringLiteral("A"));
    const std::vector<Case> cases = {
        {"server, no A: a made-up A", QStringLiteral("sa~1"), false, madeUp},
        {"server, A known: that A", QStringLiteral("sa~1"), true, QStringLiteral("sa~ra")},
        {"folder library, no A: the page stays", QStringLiteral("f~1"), false, QStringLiteral("sa~rab")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The artists and the history start afresh for each case, or the "A" of the second case
        // would still be found in the third.
        s.server().allArtists.clear();
        if (c.artistAKnown) serverArtist(QStringLiteral("ra"), QStringLiteral("A"));
        navigator.start(app::NavSection::artists);
        // The id is tagged "sa~rab" in the folder case too, since just the library differs. That
        // is the id expected there when the page stays.
        const ks::Artist split = artist(QStringLiteral("rab"), QStringLiteral("A & B"), c.library);
        navigator.push(app::artistPage(split));
        open(split);
        const int depth = navigator.depth();
        kstest::runTask(page->separated({QStringLiteral("A"), QStringLiteral("B")}));
        // The depth stays as it was because the page of the first name takes the place of the
        // split artist's page, and going back does not lead to an artist that is no longer shown.
        EXPECT_EQ(navigator.depth(), depth); // no new history entry
        EXPECT_EQ(topArtistId(), c.opened);
    }
}

TEST_F(ArtistScreenTest, aSplitArtistShowsItsAlbumsAndUndoingOpensTheArtistAsItWas) {
    const QString madeUp = app::ids::madeUpArtistId(QStringLiteral("sa~1"), QStringLiteral("Ana Tors"));
    // "Ana Tors & Ben Ruel" is shown as two artists; the page of Ana lists the albums of the pair.
    ownAlbum("d1", "Duets", "rab", "Album", 2017);
    ownAlbum("d2", "More Duets", "rab", "Album", 2019);
    // Both albums stay stored under the pair's id "rab". This entry is what ties the made-up Ana
    // Tors to them, so her page counts 2 though no album carries her id.
    s.combined.setSplits(app::ArtistSplitMap(QList<ks::ArtistSplit>{
        {QStringLiteral("sa~rab"), QStringLiteral("Ana Tors & Ben Ruel"), QStringLiteral("sa~1"),
         {ks::SplitName{QStringLiteral("Ana Tors"), std::nullopt}, ks::SplitName{QStringLiteral("Ben Ruel"), std::nullopt}}}}));
    ks::Artist a = artist(madeUp, QStringLiteral("Ana Tors"));
    navigator.push(app::artistPage(a));
    open(a);
    EXPECT_EQ(sectionTitles(), (QStringList{"Albums"}));
    EXPECT_EQ(page->details().value("count").toString(), QStringLiteral("2"));
    EXPECT_EQ(page->name(), QStringLiteral("Ana Tors"));
    save(QStringLiteral("artist_split"));

    struct Case {
        const char* name;
        bool known;
        QString opened;
    };
    const std::vector<Case> cases = {{"the artist before is found with its id", true, QStringLiteral("sa~rab")},
                                     {"not found: rebuilt from the stored id and name", false, QStringLiteral("sa~rab")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.server().allArtists.clear();
        if (c.known) serverArtist(QStringLiteral("rab"), QStringLiteral("Ana Tors & Ben Ruel"));
        // The round before left the pair's page on top, so Ana's is put back. The window is not
        // opened again: page is still her model and undone() can be called on it twice.
        navigator.replaceTop(app::artistPage(a));
        // The list of names is left empty, as the stored id and name are enough to rebuild the
        // artist when the server does not list it.
        app::ArtistSplit undone{QStringLiteral("sa~rab"), QStringLiteral("Ana Tors & Ben Ruel"), QStringLiteral("sa~1"), {}};
        kstest::runTask(page->undone({undone}));
        EXPECT_EQ(topArtistId(), c.opened);
        EXPECT_EQ(navigator.top().value("properties").toMap().value("artist").toMap().value("name").toString(),
                  QStringLiteral("Ana Tors & Ben Ruel"));
    }
    // An artist that is not made up has no separation to undo.
    const ks::Artist plain = artist(QStringLiteral("rab"), QStringLiteral("Ana Tors & Ben Ruel"));
    navigator.replaceTop(app::artistPage(plain));
    // page is still the model of Ana, so the window has to be opened again for the plain artist.
    open(plain);
    // The split passed in names another artist, "sa~x". Had the page followed it, that id would be
    // on top afterwards.
    kstest::runTask(page->undone({app::ArtistSplit{QStringLiteral("sa~x"), QStringLiteral("X"), QStringLiteral("sa~1"), {}}}));
    EXPECT_EQ(topArtistId(), QStringLiteral("sa~rab"));
}

TEST_F(ArtistScreenTest, renamingAMadeUpArtistOpensThePageOfTheNewNameWithTheSameAlbums) {
    // Each call replaces the splits as a whole, so after the second one the pair is known by the
    // new first name and no longer by the old.
    const auto splitAs = [&](const QString& first) {
        s.combined.setSplits(app::ArtistSplitMap(QList<ks::ArtistSplit>{
            {QStringLiteral("sa~rab"), QStringLiteral("Ana Tors & Ben Ruel"), QStringLiteral("sa~1"),
             {ks::SplitName{first, std::nullopt}, ks::SplitName{QStringLiteral("Ben Ruel"), std::nullopt}}}}));
    };
    ownAlbum("d1", "Duets", "rab", "Album", 2017);
    splitAs(QStringLiteral("Ana Tors"));
    // The source writes artist tags, so a made-up artist can be renamed.
    s.server().capabilities.editableFields[ks::ItemKind::track] = {ks::MetadataField::artist};
    const ks::Artist a = artist(app::ids::madeUpArtistId(QStringLiteral("sa~1"), QStringLiteral("Ana Tors")), QStringLiteral("Ana Tors"));
    navigator.push(app::artistPage(a));
    open(a);
    const int depth = navigator.depth();

    // The new split has to be in place before renameStep(), so that the page of the new name finds
    // the album of the pair.
    splitAs(QStringLiteral("Anna Tors")); // what the editor saved
    ks::MetadataValues values;
    // The spaces around the name are there to be trimmed: both the made-up id and the name below
    // are expected without them.
    values[ks::MetadataField::title] = ks::MetadataValue(QStringLiteral(" Anna Tors "));
    // True tells that the page moved on to an artist with a new id. For an artist the source
    // lists, the same call gives false at the end of this test.
    EXPECT_TRUE(kstest::runTask(page->renameStep(values)));
    EXPECT_EQ(navigator.depth(), depth);
    EXPECT_EQ(topArtistId(), app::ids::madeUpArtistId(QStringLiteral("sa~1"), QStringLiteral("Anna Tors")));
    const std::optional<ks::Artist> renamed =
        app::artistFrom(navigator.top().value("properties").toMap().value("artist").toMap());
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->name, QStringLiteral("Anna Tors"));
    // The window got its artist when it was built and does not follow the navigator, so the
    // renamed artist needs a new one.
    open(*renamed);
    EXPECT_EQ(page->details().value("count").toString(), QStringLiteral("1")); // the albums stay with the new name

    // A rename of an artist the source lists is taken in place.
    open(artist(QStringLiteral("rab"), QStringLiteral("Ana Tors & Ben Ruel")));
    EXPECT_FALSE(kstest::runTask(page->renameStep(values)));
}

TEST_F(ArtistScreenTest, theTracksOfAnArtistWithoutOwnTracksAreReadEightAlbumsAtATime) {
    // Each album ends up with two tracks: "c1-t1" without credits, from ownAlbum(), and "c1-c",
    // which credits the composer.
    for (int i = 1; i <= 20; ++i) {
        const QString raw = QStringLiteral("c%1").arg(i);
        ownAlbum(raw, QStringLiteral("Credited %1").arg(i), QStringLiteral("r2"));
        trackOn(raw, raw + QStringLiteral("-c"), QStringLiteral("r2"),
                {ks::Credit{ks::CreditRole::composer, QStringLiteral("Ada Vell"), QStringLiteral("r9")}});
    }
    app::CombinedBackend& library = s.combined;
    kstest::FakeBackend& server = s.server();
    // Every answer comes 100 ms later on the test's clock: reads started together end together.
    server.answerAfter(s.clock, 100);
    // This stays empty until the detached task has stored its result, so it also serves as the
    // sign that the reading has ended.
    std::optional<QList<ks::Track>> tracks;
    // The lambda captures nothing and takes what it needs as parameters. Parameters are copied
    // into the coroutine's frame, while captures would go with the temporary lambda at the end of
    // this statement, before the task resumes.
    ks::runDetached([](app::CombinedBackend* from, ks::Artist who, std::optional<QList<ks::Track>>* out) -> QCoro::Task<void> {
        *out = co_await app::tracksOfArtist(*from, who);
    }(&library, artist("r9", "Ada Vell"), &tracks), QStringLiteral("artist tracks not read: "));

    QList<qsizetype> batches;
    qsizetype before = 0;
    // Each step counts the album reads newly asked and then lets 100 ms pass, which answers them
    // together. The totals 8, 16 and 20 give batches of 8, 8 and 4. A step that asks for no
    // album's tracks adds nothing, and the limit of 12 ends the loop if no result comes.
    for (int step = 0; step < 12 && !tracks; ++step) {
        QCoreApplication::processEvents();
        const qsizetype asked = server.callsTo("tracksForAlbum").size();
        if (asked > before) batches << asked - before;
        before = asked;
        s.clock.advance(100);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(runUntil([&] { return tracks.has_value(); }));
    EXPECT_EQ(batches, (QList<qsizetype>{8, 8, 4}));
    // The 20 albums hold 40 tracks; the half without a credit for r9 is left out.
    ASSERT_EQ(tracks->size(), 20); // only the tracks that credit the composer
    for (const ks::Track& t : *tracks) EXPECT_TRUE(t.id.endsWith(QLatin1String("-c"))) << t.id.toStdString();
}

TEST(ArtistTracks, albumsCreditedToHoldEachAlbumOnceInTheOrderFirstMetAndSurviveAFailedPart) {
    kstest::PagesState s;
    app::CombinedArtistLists::install(s.combined, nullptr, nullptr, nullptr, nullptr);
    ks::Album guest = album(QStringLiteral("g"), QStringLiteral("Guest"), QStringLiteral("r2"));
    // The copy has the same id "g" and another title, so the test can tell which of the two the
    // result holds.
    ks::Album later = guest;
    later.title = QStringLiteral("Guest, remastered");
    // Both parts are handed over already finished, so albumsCreditedTo() can take them as they
    // are.
    auto appears = std::make_shared<app::SharedOutcome<QList<ks::Album>>>();
    appears->finish({guest, album(QStringLiteral("h"), QStringLiteral("Other"), QStringLiteral("r3"))});
    auto credited = std::make_shared<app::SharedOutcome<ks::CreditedAlbums>>();
    ks::CreditedAlbums byRole;
    byRole[ks::CreditRole::composer] = {album(QStringLiteral("c"), QStringLiteral("Composed"), QStringLiteral("r4")), later};
    credited->finish(byRole);
    // The appears-on part gives g and h; the credits then bring c and g again. The second g adds
    // no entry but replaces the first one where it stands, so the order is g, h, c with the later
    // title.
    const QList<ks::Album> albums = kstest::runTask(app::albumsCreditedTo(s.combined, artist("r9", "Ada"), appears, credited));
    EXPECT_EQ(idsOf(albums), (QStringList{"g", "h", "c"}));
    EXPECT_EQ(albums.first().title, QStringLiteral("Guest, remastered")); // the later copy in the first place

    // A failed read of the credits leaves the appears-on part.
    s.server().failOn(QStringLiteral("creditedOn"), QStringLiteral("The server did not answer."));
    // No credits are passed this time, so they have to be read from the library, and that read
    // fails. The finished appears-on part is used a second time.
    const QList<ks::Album> partial = kstest::runTask(app::albumsCreditedTo(s.combined, artist("r9", "Ada"), appears));
    EXPECT_EQ(idsOf(partial), (QStringList{"g", "h"}));
}

} // namespace
