// The listing pages as the navigator shows them, in a real window over a real app state, filter,
// settings and turned-off items: the albums grid grouped by artist and the albums list, the
// artists grid with a switched-off artist, the genres grid and list, and the tracks list, whose
// rows take clicks, Shift-clicks and Ctrl+A, whose Genre chip opens its menu and whose sort refills
// the rows in place. The data holds a 300-character title, right-to-left names and text that looks
// like markup.
#include "app/ui/fx/menus/fx_menu_host.h"
#include "app/ui/genre_map/genre_map_handle.h"
#include "app/ui/library/listings/all_albums_page.h"
#include "app/ui/library/listings/artists_page.h"
#include "app/ui/library/listings/genres_page.h"
#include "app/ui/library/listings/tracks_page.h"

#include "tests/app/ui/library/listings/listing_pages_fixture.h"
#include "tests/support/qml_scene.h"

#include <QQmlContext>
#include <cmath>
#include <QQuickItem>
#include <QTest>
#include "tests/support/app_qml_plugin.h"

using namespace app;
using kstest::QmlScene;
using kstest::runTask;
using kstest::runUntil;

namespace {

const QString longTitle = QStringLiteral("A very long album title ").repeated(13).left(300);
const QString rtlName = QStringLiteral("فرقة الليل");
const QString markup = QStringLiteral("<b>not bold</b> &amp; plain");

QString sceneOf(const QString& screen) {
    return QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    color: Fx.base
    %1 { objectName: "screen"; anchors.fill: parent; pages: testPages }
}
)").arg(screen);
}

// A click as the platform delivers it (a drag source around a row waits for a real drag).
void click(QmlScene& scene, QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseMove(&scene.window(), at.toPoint());
    QTest::mouseClick(&scene.window(), Qt::LeftButton, modifiers, at.toPoint());
}

void pastDoubleClick() { (void)runUntil([] { return false; }, std::chrono::milliseconds(400)); }

// The named control that holds the keyboard focus: the nearest ancestor of the focused item, or
// the item itself, whose name is one of `names`.
QString listingFocusHolder(QmlScene& scene, const QStringList& names) {
    for (QQuickItem* at = scene.window().activeFocusItem(); at; at = at->parentItem())
        if (names.contains(at->objectName())) return at->objectName();
    return {};
}

// Whether a focus ring is drawn inside the item.
bool listingRingShown(const QQuickItem* item) {
    if (!item) return false;
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == QLatin1String("fxFocusRing") && child->isVisible()) return true;
        if (listingRingShown(child)) return true;
    }
    return false;
}

class ListingScreens : public kstest::ListingPagesTest {
protected:
    void SetUp() override {
        const QStringList genres{"Rock", "Jazz", "Folk", "Electronic", "Soul", rtlName, markup};
        for (int i = 0; i < 14; ++i) {
            const QString artistName = i % 5 == 0 ? rtlName : i % 5 == 1 ? markup : QStringLiteral("Artist %1").arg(QChar('A' + i % 5));
            ks::Album made = album(QStringLiteral("a%1").arg(i, 2, 10, QLatin1Char('0')), artistName, 1960 + i * 4,
                                   {genres[i % genres.size()]});
            made.title = i == 3 ? longTitle : i == 4 ? markup : i == 5 ? rtlName : QStringLiteral("Album %1").arg(i);
            made.sortTitle = made.title;
            backend_->allAlbums.append(made);
        }
        for (const QString& genre : genres + QStringList{longTitle, QStringLiteral("Hip-Hop"), QStringLiteral("Ambient")})
            backend_->allGenres.append(ks::Genre{genre, {ks::Library{QStringLiteral("1"), QStringLiteral("Music")}}});
        for (const QString& name : {QStringLiteral("Ana"), rtlName, markup, longTitle, QStringLiteral("Ben"), QStringLiteral("Cleo"),
                                    QStringLiteral("Dara"), QStringLiteral("Emil")})
            backend_->allArtists.append(artist(name));
        for (int i = 0; i < 30; ++i) {
            ks::Track track;
            track.id = QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0'));
            track.title = i == 1 ? longTitle : i == 2 ? rtlName : i == 3 ? markup : QStringLiteral("Track %1").arg(i, 2, 10, QLatin1Char('0'));
            track.artistName = i % 3 == 0 ? rtlName : QStringLiteral("Artist %1").arg(i % 4);
            track.albumId = backend_->allAlbums[i % 14].id;
            track.albumTitle = backend_->allAlbums[i % 14].title;
            track.duration = std::chrono::milliseconds(180000 + i * 7000);
            track.library = ks::Library{QStringLiteral("1"), QStringLiteral("Music")};
            backend_->allTracks.append(track);
        }
    }
    void TearDown() override {
        FxMenuHost::instance().closeCurrent();
        scene_.reset();
        ListingPagesTest::TearDown();
    }

    // Shows the screen and waits until its page has something to show.
    template <typename Page>
    Page* open(const QString& screen, const std::function<bool(Page&)>& ready, QSize size = QSize(1100, 720)) {
        scene_ = std::make_unique<QmlScene>(sceneOf(screen), size, [this](QQmlEngine& engine) {
            engine.rootContext()->setContextProperty(QStringLiteral("testPages"), &pages());
        });
        Page* page = qobject_cast<Page*>(scene_->item(QStringLiteral("screen"))->property("page").value<QObject*>());
        if (!page) {
            ADD_FAILURE() << "no page";
            return nullptr;
        }
        if (!runUntil([&] { return ready(*page); })) {
            ADD_FAILURE() << "the page showed nothing";
            return nullptr;
        }
        scene_->waitForFrame();
        return page;
    }
    QQuickItem* visibleItem(const QString& name) {
        for (QQuickItem* each : scene_->items(name))
            if (each->isVisible()) return each;
        return nullptr;
    }

    std::unique_ptr<QmlScene> scene_;
};

TEST_F(ListingScreens, albumsGridGroupedByArtistAt168AndTheAlbumsList) {
    runTask(scope_.settings.setAlbumSort({AlbumColumn::artist, true}));
    runTask(scope_.settings.setAlbumsByArtist(true));
    runTask(scope_.settings.setCardSize(168));
    runTask(scope_.settings.setGrid(QStringLiteral("albums"), true));
    AllAlbumsPage* page = open<AllAlbumsPage>(QStringLiteral("AllAlbumsScreen"),
                                              [this](AllAlbumsPage&) { return !scene_->items(QStringLiteral("groupedCard")).isEmpty(); });
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->grouped());
    EXPECT_FALSE(scene_->items(QStringLiteral("groupHeading")).isEmpty());
    // The cards stretch from 168 px to fill the row.
    EXPECT_EQ(scene_->item(QStringLiteral("groupedGrid"))->property("cardWidth").toDouble(), 168);
    const double cardWidth = scene_->items(QStringLiteral("groupedCard")).first()->width();
    EXPECT_GE(cardWidth, 168);
    EXPECT_LT(cardWidth, 2 * 168);
    scene_->save(QStringLiteral("albums_grid_grouped_168"));

    click(*scene_, scene_->centreOf(scene_->item(QStringLiteral("viewToggleList"))));
    ASSERT_TRUE(runUntil([&] { return scene_->item(QStringLiteral("albumList")) != nullptr; }));
    scene_->waitForFrame();
    EXPECT_FALSE(page->grid());
    EXPECT_NE(scene_->item(QStringLiteral("albumHeading_title")), nullptr);
    scene_->save(QStringLiteral("albums_list"));
}

// The albums grouped by artist from the keyboard: Tab reaches the grid on its first album with
// the ring; Right goes on along the albums, Down to the same column of the next artist's row,
// across its heading; End goes to the last album with the list scrolled to show it, and Enter
// opens the current album as a click does.
TEST_F(ListingScreens, theGroupedAlbumsMoveByArrowsAcrossTheirHeadingsAndEnterOpensTheCurrentAlbum) {
    runTask(scope_.settings.setAlbumSort({AlbumColumn::artist, true}));
    runTask(scope_.settings.setAlbumsByArtist(true));
    runTask(scope_.settings.setCardSize(168));
    runTask(scope_.settings.setGrid(QStringLiteral("albums"), true));
    AllAlbumsPage* page = open<AllAlbumsPage>(QStringLiteral("AllAlbumsScreen"),
                                              [this](AllAlbumsPage&) { return !scene_->items(QStringLiteral("groupedCard")).isEmpty(); });
    ASSERT_NE(page, nullptr);
    QQuickItem* grid = scene_->item(QStringLiteral("groupedGrid"));
    QQuickItem* rows = scene_->item(QStringLiteral("groupedRows"));
    ASSERT_TRUE(grid && rows);
    for (int i = 0; i < 20 && !rows->hasActiveFocus(); ++i) scene_->keyClick(Qt::Key_Tab);
    ASSERT_TRUE(rows->hasActiveFocus()) << "Tab never reached the grouped albums";
    const auto current = [&] { return grid->property("currentAlbum").toInt(); };
    EXPECT_EQ(current(), 0);

    QList<int> starts, cards;
    for (const QVariant& row : grid->property("layout").toMap().value(QStringLiteral("rows")).toList()) {
        const QVariantMap map = row.toMap();
        if (map.value(QStringLiteral("heading")).toBool()) continue;
        starts << map.value(QStringLiteral("start")).toInt();
        cards << map.value(QStringLiteral("cards")).toInt();
    }
    ASSERT_GE(cards.size(), 3);
    ASSERT_GE(cards[0], 2);
    const int albums = grid->property("albums").toList().size();
    const int below = starts[1] + std::min(1, cards[1] - 1);
    const QList<std::pair<int, int>> steps = {{Qt::Key_Right, 1}, {Qt::Key_Down, below}, {Qt::Key_Up, 1},
                                              {Qt::Key_End, albums - 1}};
    for (const auto& [key, expected] : steps) {
        scene_->keyClick(key);
        EXPECT_EQ(current(), expected) << "after the key " << key;
    }
    scene_->waitForFrame();
    QList<QQuickItem*> rings;
    for (QQuickItem* ring : scene_->items(QStringLiteral("currentCardRing")))
        if (ring->isVisible()) rings << ring;
    ASSERT_EQ(rings.size(), 1) << "one ring, on the current album";
    const QRectF box = rings.first()->mapRectToItem(rows, QRectF(0, 0, rings.first()->width(), rings.first()->height()));
    EXPECT_GE(box.top(), -0.5);
    EXPECT_LE(box.bottom(), rows->height() + 0.5) << "the list shows the last album";
    EXPECT_GT(rows->property("contentY").toDouble(), rows->property("originY").toDouble());

    scene_->keyClick(Qt::Key_Return);
    ASSERT_EQ(openedAlbums_.size(), 1);
    EXPECT_EQ(openedAlbums_.first(), grid->property("albums").toList().last().toMap().value(QStringLiteral("id")).toString());
}

TEST_F(ListingScreens, artistsGridShowsTheOffBadgeOfASwitchedOffArtist) {
    turnedOff_->set({OffItem{ks::ItemKind::artist, QStringLiteral("s1~ar-ben"), QStringLiteral("Ben")}}, true);
    runTask(scope_.settings.setGrid(QStringLiteral("artists"), true));
    ArtistsPage* page = open<ArtistsPage>(QStringLiteral("ArtistsScreen"),
                                          [this](ArtistsPage&) { return !scene_->items(QStringLiteral("artistCard")).isEmpty(); });
    ASSERT_NE(page, nullptr);
    int badges = 0;
    for (QQuickItem* badge : scene_->items(QStringLiteral("cardOffBadge"))) badges += badge->isVisible() ? 1 : 0;
    EXPECT_EQ(badges, 1);
    scene_->save(QStringLiteral("artists_grid_off"));
}

// A grid from the keyboard: Tab reaches it on its first card, the arrows move the current card (a
// row of cards at a time for Up and Down) with the ring on it and the view following, End and
// Home go to the ends, and Enter opens the current card.
TEST_F(ListingScreens, theArtistsGridMovesByArrowsAndEndAndEnterOpensTheCurrentCard) {
    runTask(scope_.settings.setGrid(QStringLiteral("artists"), true));
    ArtistsPage* page = open<ArtistsPage>(QStringLiteral("ArtistsScreen"),
                                          [this](ArtistsPage&) { return !scene_->items(QStringLiteral("artistCard")).isEmpty(); });
    ASSERT_NE(page, nullptr);
    QQuickItem* view = visibleItem(QStringLiteral("cardGridView"));
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < 20 && !view->hasActiveFocus(); ++i) scene_->keyClick(Qt::Key_Tab);
    ASSERT_TRUE(view->hasActiveFocus()) << "Tab never reached the grid";
    const int count = view->property("count").toInt();
    const int columns = int(view->width() / view->property("cellWidth").toDouble());
    ASSERT_GT(columns, 1);
    ASSERT_GT(count, columns);
    const auto current = [&] { return view->property("currentIndex").toInt(); };

    QQuickItem* ring = scene_->item(QStringLiteral("currentCardRing"));
    ASSERT_NE(ring, nullptr);
    scene_->waitForFrame();
    EXPECT_EQ(current(), 0) << "the grid reached by Tab starts at its first card in view";
    EXPECT_TRUE(ring->isVisible()) << "the grid reached by Tab shows its ring at once";

    const QList<std::pair<int, int>> steps = {{Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Down, 2 + columns},
                                              {Qt::Key_Left, 1 + columns}, {Qt::Key_Up, 1}, {Qt::Key_End, count - 1},
                                              {Qt::Key_Home, 0}};
    for (const auto& [key, expected] : steps) {
        scene_->keyClick(key);
        EXPECT_EQ(current(), expected) << "after the key " << key;
    }
    scene_->waitForFrame();
    EXPECT_TRUE(ring->isVisible());
    QQuickItem* card = view->property("currentItem").value<QQuickItem*>();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(ring->mapToScene({0, 0}), card->mapToScene({0, 0}));
    scene_->save(QStringLiteral("artists_grid_current_card"));

    scene_->keyClick(Qt::Key_Return);
    ASSERT_EQ(openedArtists_.size(), 1);
    for (const ks::Artist& artist : backend_->allArtists)
        if (artist.id == openedArtists_.first()) EXPECT_EQ(artist.name, card->property("title").toString());
}

// The tracks page's header from the keyboard alone: Tab visits the Genre and Decade chips, the
// view toggle, "#" and each column heading in that order, then the rows, each control drawing the
// ring while it holds the keys; Space or Enter acts as a click does: a chip opens its menu (Escape
// closes it and gives the keys back), a heading sorts by its column and a second press reverses,
// "#" takes the sort column's next step, and once that is the list's own order, which leaves "#"
// nothing to do, the keys go on to the first heading; the toggle turns to the grid and back. A
// click on a heading sorts and leaves the keys where they were.
TEST_F(ListingScreens, theTracksHeaderControlsAreTabStopsInOrderAndActByKeys) {
    TracksPage* page = open<TracksPage>(QStringLiteral("TracksScreen"),
                                        [this](TracksPage& p) { return p.body() == QStringLiteral("tracks") && !p.genreChip()->inert() &&
                                                                       !p.decadeChip()->inert() &&
                                                                       scene_->items(QStringLiteral("trackTile")).size() >= 8; });
    ASSERT_NE(page, nullptr);
    QStringList order{QStringLiteral("facetChipGenre"), QStringLiteral("facetChipDecade"), QStringLiteral("viewToggle"),
                      QStringLiteral("headingNumber")};
    ASSERT_FALSE(page->sortColumn().isEmpty()) << "the page starts sorted, so \"#\" has something to do";
    for (const QString& column : page->header()->columns()) order << QStringLiteral("heading_") + column;
    ASSERT_TRUE(order.contains(QStringLiteral("heading_album")) && order.contains(QStringLiteral("heading_duration")));
    // The rows' keys layer holds the focus around the list's view once Tab reached it; the rows
    // are made anew while a sort runs.
    const auto holder = [&] {
        QQuickItem* rows = visibleItem(QStringLiteral("trackRows"));
        if (rows && rows->parentItem()->hasActiveFocus()) return QStringLiteral("trackRows");
        return listingFocusHolder(*scene_, order);
    };

    QStringList visited;
    for (int i = 0; i < 40 && holder() != QStringLiteral("trackRows"); ++i) {
        scene_->keyClick(Qt::Key_Tab);
        const QString at = holder();
        if (at.isEmpty() || at == QStringLiteral("trackRows") || visited.contains(at)) continue;
        visited << at;
        scene_->waitForFrame();
        for (const QString& name : order)
            EXPECT_EQ(listingRingShown(visibleItem(name)), name == at) << "the ring of " << name.toStdString() << " with " << at.toStdString() << " focused";
    }
    EXPECT_EQ(visited, order);
    ASSERT_EQ(holder(), QStringLiteral("trackRows")) << "Tab never went on to the rows";

    const auto tabTo = [&](const QString& name) {
        for (int i = 0; i < 40 && holder() != name; ++i) scene_->keyClick(Qt::Key_Tab);
        return holder() == name;
    };
    const auto sortIs = [&](const QString& column, bool ascending) {
        return [=] { return !page->sortPending() && page->sortColumn() == column && page->sortAscending() == ascending; };
    };
    const auto menuOpen = [] { return FxMenuHost::instance().menuOpen(); };
    struct HeaderKey {
        QString control;
        int key;
        std::function<bool()> done;
        bool menu;
        QString keysOn = {}; // where the keys are after it; "": on the control
    };
    const QString firstHeading = QStringLiteral("heading_") + page->header()->columns().value(0);
    const QList<HeaderKey> presses = {
        {QStringLiteral("facetChipGenre"), Qt::Key_Space, menuOpen, true},
        {QStringLiteral("facetChipDecade"), Qt::Key_Return, menuOpen, true},
        {QStringLiteral("heading_album"), Qt::Key_Space, sortIs(QStringLiteral("album"), true), false},
        {QStringLiteral("heading_album"), Qt::Key_Return, sortIs(QStringLiteral("album"), false), false},
        {QStringLiteral("headingNumber"), Qt::Key_Return, sortIs(QStringLiteral("duration"), false), false},
        {QStringLiteral("headingNumber"), Qt::Key_Space, sortIs(QString(), true), false, firstHeading},
        {QStringLiteral("viewToggle"), Qt::Key_Space, [&] { return page->grid(); }, false},
        {QStringLiteral("viewToggle"), Qt::Key_Enter, [&] { return !page->grid(); }, false},
    };
    for (const HeaderKey& press : presses) {
        SCOPED_TRACE(press.control.toStdString());
        ASSERT_TRUE(tabTo(press.control)) << "Tab never came back to it";
        scene_->keyClick(press.key);
        ASSERT_TRUE(runUntil(press.done)) << "the key did nothing";
        if (press.menu) {
            pastDoubleClick();
            scene_->keyClick(Qt::Key_Escape);
            ASSERT_TRUE(runUntil([] { return !FxMenuHost::instance().menuOpen(); }));
        }
        const QString keysOn = press.keysOn.isEmpty() ? press.control : press.keysOn;
        EXPECT_TRUE(runUntil([&] { return holder() == keysOn; })) << "the keys went to " << holder().toStdString();
        scene_->waitForFrame();
        EXPECT_TRUE(listingRingShown(visibleItem(keysOn)));
        if (press.control == QStringLiteral("heading_album") && press.key == Qt::Key_Return) {
            // A click on another heading sorts by it; the keys stay on the album's heading.
            pastDoubleClick();
            click(*scene_, scene_->centreOf(visibleItem(QStringLiteral("heading_duration"))));
            ASSERT_TRUE(runUntil(sortIs(QStringLiteral("duration"), true)));
            EXPECT_TRUE(runUntil([&] { return holder() == press.control; })) << holder().toStdString();
        }
    }
}

// A button over a chip's end from the keyboard, alike on every page: Tab goes from the chip to it,
// its own ring shown and the chip's hidden; Space or Enter does what its click does without
// opening the chip's menu. A cross that clears the pick takes itself away, and the keys go back
// to its chip; the sort direction stays, and so do the keys; a click on it acts and leaves them
// where they were.
TEST_F(ListingScreens, aChipsEndButtonIsTheTabStopAfterItAndActsByKeys) {
    const auto ownRing = [](QQuickItem* item) {
        for (QQuickItem* child : item ? item->childItems() : QList<QQuickItem*>())
            if (child->objectName() == QLatin1String("fxFocusRing")) return child->isVisible();
        return false;
    };
    struct EndButton {
        const char* what;
        // Opens the page with something for the button to do; gives back when it was done.
        std::function<std::function<bool()>()> open;
        QString chip;
        QString button;
        int key;
        bool goesAway;
    };
    const QList<EndButton> cases = {
        {"the tracks page's Genre cross",
         [&]() -> std::function<bool()> {
             TracksPage* page = open<TracksPage>(QStringLiteral("TracksScreen"),
                                                 [](TracksPage& p) { return p.body() == QStringLiteral("tracks") && !p.genreChip()->inert(); });
             if (!page) return nullptr;
             page->pickGenres({page->genreChip()->options().first().key});
             if (!runUntil([&] { return page->genreChip()->picked(); })) return nullptr;
             return [page] { return !page->genreChip()->picked(); };
         },
         QStringLiteral("facetChipGenre"), QStringLiteral("facetClear"), Qt::Key_Space, true},
        {"the albums page's Decade cross",
         [&]() -> std::function<bool()> {
             runTask(scope_.settings.setGrid(QStringLiteral("albums"), true));
             AllAlbumsPage* page = open<AllAlbumsPage>(QStringLiteral("AllAlbumsScreen"),
                                                       [](AllAlbumsPage& p) { return !p.decadeChip()->inert(); });
             if (!page) return nullptr;
             page->pickDecades({1960});
             if (!runUntil([&] { return page->decadeChip()->picked(); })) return nullptr;
             return [page] { return !page->decadeChip()->picked(); };
         },
         QStringLiteral("facetChipDecade"), QStringLiteral("facetClear"), Qt::Key_Return, true},
        {"the albums page's sort direction",
         [&]() -> std::function<bool()> {
             runTask(scope_.settings.setGrid(QStringLiteral("albums"), true));
             AllAlbumsPage* page = open<AllAlbumsPage>(QStringLiteral("AllAlbumsScreen"), [](AllAlbumsPage& p) { return p.count() > 0; });
             if (!page) return nullptr;
             const bool was = page->sortAscending();
             return [page, was] { return page->sortAscending() != was; };
         },
         QStringLiteral("albumSort"), QStringLiteral("albumSortDirection"), Qt::Key_Space, false},
    };
    for (const EndButton& each : cases) {
        SCOPED_TRACE(each.what);
        const std::function<bool()> done = each.open();
        ASSERT_TRUE(done) << "the page is not ready";
        scene_->waitForFrame();
        const QStringList names{each.chip, each.button};
        const auto holder = [&] { return listingFocusHolder(*scene_, names); };
        for (int i = 0; i < 20 && holder() != each.chip; ++i) scene_->keyClick(Qt::Key_Tab);
        ASSERT_EQ(holder(), each.chip) << "Tab never reached the chip";
        scene_->keyClick(Qt::Key_Tab);
        ASSERT_EQ(holder(), each.button) << "the next Tab went to " << holder().toStdString();
        QQuickItem* chip = visibleItem(each.chip);
        QQuickItem* button = visibleItem(each.button);
        ASSERT_TRUE(chip && button && chip->isAncestorOf(button));
        scene_->waitForFrame();
        EXPECT_TRUE(ownRing(button));
        EXPECT_FALSE(ownRing(chip));

        scene_->keyClick(each.key);
        ASSERT_TRUE(runUntil(done)) << "the key did nothing";
        EXPECT_FALSE(FxMenuHost::instance().menuOpen()) << "the chip's menu opened";
        const QString keysOn = each.goesAway ? each.chip : each.button;
        EXPECT_TRUE(runUntil([&] { return holder() == keysOn; })) << "the keys went to " << holder().toStdString();
        scene_->waitForFrame();
        EXPECT_TRUE(ownRing(visibleItem(keysOn)));
        if (!each.goesAway) {
            // A click turns it back; the keys stay where they were.
            pastDoubleClick();
            click(*scene_, scene_->centreOf(button));
            EXPECT_TRUE(runUntil([&] { return !done(); })) << "the click did nothing";
            EXPECT_FALSE(FxMenuHost::instance().menuOpen());
            EXPECT_EQ(holder(), keysOn);
        }
        scene_.reset();
    }
}

TEST_F(ListingScreens, genresGridAndList) {
    runTask(scope_.settings.setGrid(QStringLiteral("genres"), true));
    GenresPage* page = open<GenresPage>(QStringLiteral("GenresScreen"),
                                        [this](GenresPage&) { return !scene_->items(QStringLiteral("genreCard")).isEmpty(); });
    ASSERT_NE(page, nullptr);
    scene_->save(QStringLiteral("genres_grid"));

    click(*scene_, scene_->centreOf(scene_->item(QStringLiteral("viewToggleList"))));
    ASSERT_TRUE(runUntil([&] { return !scene_->items(QStringLiteral("genreRow")).isEmpty(); }));
    scene_->waitForFrame();
    EXPECT_FALSE(page->grid());
    scene_->save(QStringLiteral("genres_list"));

    // The map: the page makes its data from the listings of the libraries switched on.
    click(*scene_, scene_->centreOf(scene_->item(QStringLiteral("viewToggleMap"))));
    ASSERT_TRUE(runUntil([&] { return page->mapData() && page->mapData()->data(); }));
    EXPECT_EQ(page->mapData()->data()->albums().size(), backend_->allAlbums.size());
    EXPECT_FALSE(page->mapData()->data()->graph().nodes().isEmpty());
}

TEST_F(ListingScreens, tracksListSelectsARangeAndAllAndOpensTheGenreMenu) {
    TracksPage* page = open<TracksPage>(QStringLiteral("TracksScreen"),
                                        [this](TracksPage& p) { return p.body() == QStringLiteral("tracks") && !p.genreChip()->inert() &&
                                                                       scene_->items(QStringLiteral("trackTile")).size() >= 8; });
    ASSERT_NE(page, nullptr);
    const auto rowAt = [&](int index) -> QPointF {
        for (QQuickItem* tile : scene_->items(QStringLiteral("trackTile")))
            if (tile->property("track").toMap().value(QStringLiteral("id")).toString() == page->shown()[index].id)
                return scene_->pointOf(tile, QPointF(200, tile->height() / 2));
        ADD_FAILURE() << "no row " << index;
        return {};
    };
    // A Genre pick first: the range is counted within what is shown.
    page->pickGenres({QStringLiteral("Rock"), QStringLiteral("Jazz"), QStringLiteral("Folk")});
    // Tracks 0-2, 7-9, 14-16, 21-23, 28 and 29 are on albums of those genres.
    ASSERT_TRUE(runUntil([&] { return page->count() == 14; })) << page->count();
    scene_->waitForFrame();
    click(*scene_, rowAt(1));
    pastDoubleClick();
    click(*scene_, rowAt(4), Qt::ShiftModifier);
    QStringList selected;
    for (const ks::Track& t : page->list()->selectedTracks()) selected << t.id;
    QStringList expected;
    for (int i = 1; i <= 4; ++i) expected << page->shown()[i].id;
    EXPECT_EQ(selected, expected);

    scene_->keyClick(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(page->list()->selectedCount(), 14);

    page->pickGenres({});
    ASSERT_TRUE(runUntil([&] { return page->count() == 30; }));
    scene_->waitForFrame();
    pastDoubleClick();
    click(*scene_, scene_->centreOf(scene_->item(QStringLiteral("facetChipGenre"))));
    ASSERT_TRUE(runUntil([] { return FxMenuHost::instance().menuOpen(); }));
    // The picture once the menu has faded in.
    pastDoubleClick();
    scene_->waitForFrame();
    scene_->save(QStringLiteral("tracks_list_genre_menu"));
}

// A sort that ends with as many tracks refills the rows in place: the list shows its top again,
// in the new order, with the tiles it had; a tile's drag payload and its fill follow the track
// it now shows, and a tile reused while scrolling takes its new line's fill at once.
TEST_F(ListingScreens, aSortRefillsTheTracksRowsInPlaceAndShowsTheTop) {
    TracksPage* page = open<TracksPage>(QStringLiteral("TracksScreen"),
                                        [this](TracksPage& p) { return p.body() == QStringLiteral("tracks") && !p.genreChip()->inert() &&
                                                                       scene_->items(QStringLiteral("trackTile")).size() >= 8; });
    ASSERT_NE(page, nullptr);
    QQuickItem* rows = scene_->item(QStringLiteral("trackRows"));
    ASSERT_NE(rows, nullptr);
    const auto tileOf = [&](const QString& id) -> QQuickItem* {
        for (QQuickItem* tile : scene_->items(QStringLiteral("trackTile")))
            if (tile->isVisible() && tile->property("track").toMap().value(QStringLiteral("id")).toString() == id) return tile;
        return nullptr;
    };
    const auto titleOf = [](QQuickItem* tile) { return tile ? tile->property("track").toMap().value(QStringLiteral("title")).toString() : QString(); };
    const auto payloadLabel = [](QQuickItem* tile) {
        QQuickItem* source = tile;
        while (source && !source->property("payload").isValid()) source = source->parentItem();
        QObject* payload = source ? source->property("payload").value<QObject*>() : nullptr;
        return payload ? payload->property("label").toString() : QString();
    };
    const auto fillsAreTheirOwn = [&] {
        // No fade is running: a striped row is half raised, a plain one clear (none is hovered or selected).
        for (QQuickItem* tile : scene_->items(QStringLiteral("trackTile"))) {
            if (!tile->isVisible() || tile->property("selected").toBool() || tile->property("hovered").toBool()) continue;
            const QColor fill = tile->findChild<QQuickItem*>(QStringLiteral("rowFill"))->property("color").value<QColor>();
            const double expected = tile->property("stripe").toBool() ? 0.5 : 0.0;
            if (std::abs(fill.alphaF() - expected) > 0.02) return false;
        }
        return true;
    };
    int resets = 0;
    QObject::connect(page->list(), &QAbstractItemModel::modelReset, [&] { ++resets; });

    // At the top: the tiles stay and show the new order; the hovered one's payload is the new track's.
    QQuickItem* first = tileOf(page->shown()[0].id);
    ASSERT_NE(first, nullptr);
    QTest::mouseMove(&scene_->window(), scene_->pointOf(first, QPointF(300, first->height() / 2)).toPoint());
    ASSERT_TRUE(runUntil([&] { return payloadLabel(first) == titleOf(first); }));
    const QList<QQuickItem*> before = scene_->items(QStringLiteral("trackTile"));
    page->setSort(TrackSort::by(TrackColumn::title, false));
    ASSERT_TRUE(runUntil([&] { return !page->sortPending(); }));
    scene_->waitForFrame();
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(scene_->items(QStringLiteral("trackTile")), before);
    EXPECT_EQ(tileOf(page->shown()[0].id), first);
    EXPECT_EQ(titleOf(first), page->shown()[0].title);
    EXPECT_EQ(payloadLabel(first), page->shown()[0].title);

    // Scrolled by leaps of odd numbers of rows, the reused tiles show their own fill in the very frame.
    QTest::mouseMove(&scene_->window(), QPoint(5, 5));
    for (const double y : {350.0, 0.0, 650.0, 100.0, 900.0, 250.0, 50.0}) {
        rows->setProperty("contentY", std::min(y, rows->property("contentHeight").toDouble() - rows->height()));
        scene_->waitForFrame();
        EXPECT_TRUE(fillsAreTheirOwn()) << "at " << y;
    }
    // A sort there shows the list from its top again, in the new order.
    page->setSort(TrackSort::by(TrackColumn::title));
    ASSERT_TRUE(runUntil([&] { return !page->sortPending(); }));
    scene_->waitForFrame();
    EXPECT_EQ(resets, 0);
    EXPECT_DOUBLE_EQ(rows->property("contentY").toDouble(), rows->property("originY").toDouble());
    EXPECT_NE(tileOf(page->shown()[0].id), nullptr);
    EXPECT_EQ(titleOf(tileOf(page->shown()[0].id)), page->shown()[0].title);
}

} // namespace
