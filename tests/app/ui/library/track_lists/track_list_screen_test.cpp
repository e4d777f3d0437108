// The shared track rows, headings and keys in a real window over a real player, combined library
// and stores: clicks select, Shift-click extends, Return plays the selection, L rates, Ctrl+A
// selects all, a right click on an unselected row takes the selection, an inactive row is dimmed.
#include "app/ui/library/album/album_track_layout.h"
#include "app/ui/library/track_lists/track_header_model.h"
#include "app/ui/library/track_lists/track_list_model.h"
#include "ks_core/base/detached_task.h"

#include "tests/app/ui/library/library_fixture.h"
#include "tests/support/qml_scene.h"

#include <QQuickItem>
#include <QTest>
#include "tests/support/app_qml_plugin.h"

using namespace app;
using kstest::QmlScene;

namespace {

// Rows come in three kinds and the chooser picks the delegate by the role "kind", so headings and
// tracks share one set of row numbers. The list is null until a test sets it on the root. The view
// carries an object name, by which tests find it, and the tiles get the key handler that surrounds
// the view.
const QString listScene = QStringLiteral(R"(
import QtQuick
import Qt.labs.qmlmodels
import Kestrand
Rectangle {
    id: root
    width: 900; height: 560
    color: Fx.base
    property TrackListModel list: null
    TrackListKeys {
        id: listKeys
        anchors.fill: parent
        list: root.list
        ListView {
            objectName: "rows"
            anchors.fill: parent
            model: root.list
            delegate: DelegateChooser {
                role: "kind"
                DelegateChoice {
                    roleValue: "track"
                    TrackTile { width: ListView.view.width; list: root.list; row: index; roles: model; keys: listKeys }
                }
                DelegateChoice {
                    roleValue: "disc"
                    DiscHeading { width: ListView.view.width; list: root.list; row: index; text: model.heading; total: model.total }
                }
                DelegateChoice {
                    roleValue: "work"
                    WorkHeading { width: ListView.view.width; list: root.list; row: index; text: model.heading; total: model.total }
                }
            }
        }
    }
}
)");

// Collects the sorts asked for in an array on the root, where the test can read them. Nothing
// applies them, so the header's request is tested apart from any list.
const QString headerScene = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    id: root
    width: 900; height: 200
    color: Fx.base
    property TrackHeaderModel headerModel: null
    property var sorts: []
    PinnedTrackHeader {
        objectName: "pinnedHeader"
        width: parent.width
        headerModel: root.headerModel
        overlap: 12
        onSort: (sort) => { root.sorts = root.sorts.concat([sort]) }
    }
}
)");

// A click as the platform delivers it, through the window system: a press there starts from
// its own position, so that a drag source around the row waits for a real drag.
void clickRow(QmlScene& scene, QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           Qt::MouseButton button = Qt::LeftButton) {
    // The pointer is moved there first, so that hover state is up to date when the press comes, as
    // it would be with a real mouse.
    QTest::mouseMove(&scene.window(), at.toPoint());
    QTest::mouseClick(&scene.window(), button, modifiers, at.toPoint());
}

// Lets the double-click time pass, so that the next click is a click of its own.
void waitPastDoubleClick() { (void)kstest::runUntil([] { return false; }, std::chrono::milliseconds(400)); }

// Owns the model and the window. A test fills the list with showTracks, which also opens the
// scene, then sends clicks and keys to the window and reads the outcome from the model, the
// stores, the player or the items.
class TrackListScreenTest : public kstest::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        list_ = std::make_unique<TrackListModel>(context());
    }
    void TearDown() override {
        // The scene goes first because its items are bound to the list, and the list goes before
        // the library whose context it was built from.
        scene_.reset();
        list_.reset();
        LibraryTest::TearDown();
    }
    // Shows the tracks with or without disc and work headings. The inactive numbers count tracks
    // from 0 and not rows, so {5} is the sixth track however many headings stand above it.
    void showTracks(QList<ks::Track> tracks, bool grouped, QSet<qsizetype> inactive = {}) {
        // Kept in the fixture because the function below reads the tracks when it is called, which
        // may be after this one has returned. They must stay as they are for as long as the list
        // shows them.
        shown_ = std::move(tracks);
        list_->setColumns(QList<TrackColumn>{TrackColumn::title, TrackColumn::artist, TrackColumn::duration});
        list_->show(
            shown_,
            [this, inactive](qsizetype index, const std::optional<QString>& title) {
                TrackTileInputs tile;
                tile.track = shown_[index];
                tile.title = title;
                // Falls back to the place in the list, counted from 1, when the track has no
                // number of its own.
                tile.number = shown_[index].index.value_or(index + 1);
                tile.striped = index % 2 == 1;
                tile.active = !inactive.contains(index);
                // Playing a row queues the whole list and starts at that track, so the number
                // passed on is the track's and not the row's.
                tile.onPlay = [this, index] {
                    ks::runDetached(service().playPicked(combined_.get(), shown_, QStringLiteral("Album a1"), int(index)),
                                    QStringLiteral("row not played: "));
                };
                return tile;
            },
            AlbumTrackLayout::of(shown_, !grouped), QStringLiteral("Album a1"));
        scene_ = std::make_unique<QmlScene>(listScene, QSize(900, 560));
        // Passed as a plain QObject pointer; QML turns it into the property's own type when it is
        // set.
        scene_->root()->setProperty("list", QVariant::fromValue(static_cast<QObject*>(list_.get())));
        // The view makes items for the rows in and near its window, so a list of 60 would never
        // have 60 tiles; eight at most are waited for. A failed assert leaves just this helper,
        // and the test itself runs on.
        ASSERT_TRUE(kstest::runUntil([&] { return int(scene_->items(QStringLiteral("trackTile")).size()) >= std::min<int>(shown_.size(), 8); }));
        scene_->waitForFrame();
    }
    // The row of the shown track at that index (rows are made in order from the top).
    QQuickItem* tileOf(qsizetype index) {
        // Searches by track id, since items in the view have no fixed place and headings stand
        // between them. Gives null for a track whose row isn't made at the moment, for instance
        // one scrolled far away.
        for (QQuickItem* tile : scene_->items(QStringLiteral("trackTile"))) {
            const QVariant track = tile->property("track");
            if (track.toMap().value(QStringLiteral("id")).toString() == shown_[index].id) return tile;
        }
        return nullptr;
    }
    // A point on the title cell of that row.
    QPointF titleOf(qsizetype index) {
        QQuickItem* tile = tileOf(index);
        if (!tile) {
            ADD_FAILURE() << "no row for track " << index;
            return {};
        }
        // A point 160 from the row's left edge, at half its height, lies on the title and clear of
        // the cells at either end.
        return scene_->pointOf(tile, QPointF(160, tile->height() / 2));
    }
    // Strips the source's prefix from the ids, so that a test can compare with the short ids it
    // made the tracks with.
    QStringList selectedRaw() const {
        QStringList raw;
        for (const ks::Track& t : list_->selectedTracks()) raw << CombinedBackend::raw(t.id);
        return raw;
    }

    QList<ks::Track> shown_;
    std::unique_ptr<TrackListModel> list_;
    std::unique_ptr<QmlScene> scene_;
};

TEST_F(TrackListScreenTest, clickThenShiftClickSelectsFourRowsThatReturnPlays) {
    QList<ks::Track> tracks;
    for (int i = 1; i <= 8; ++i) tracks << folderTrack(QStringLiteral("t%1").arg(i));
    showTracks(tracks, false);
    clickRow(*scene_, titleOf(0));
    EXPECT_EQ(selectedRaw(), (QStringList{"t1"}));
    // Without the pause the next press could count as the second half of a double click and not as
    // a click of its own.
    waitPastDoubleClick();
    clickRow(*scene_, titleOf(3), Qt::ShiftModifier);
    EXPECT_EQ(selectedRaw(), (QStringList{"t1", "t2", "t3", "t4"}));
    // The model has the selection at once, but the tile follows by its binding. The tile is looked
    // up anew in every round, as the view may have replaced it.
    ASSERT_TRUE(kstest::runUntil([&] { return tileOf(3) && tileOf(3)->property("selected").toBool(); }));
    scene_->keyClick(Qt::Key_Return);
    ASSERT_TRUE(kstest::runUntil([&] { return queueIds().size() == 4; }));
    // Four tracks and not eight: with several rows selected, Return plays the selection alone,
    // starting with its first.
    EXPECT_EQ(queueIds(), (QStringList{"t1", "t2", "t3", "t4"}));
    EXPECT_TRUE(playsFrom(0));
    scene_->save(QStringLiteral("track_list_selection"));
}

TEST_F(TrackListScreenTest, lGivesFiveStarsAndASecondLClearsThemAndCtrlASelectsAll) {
    QList<ks::Track> tracks;
    for (int i = 1; i <= 5; ++i) tracks << folderTrack(QStringLiteral("t%1").arg(i));
    showTracks(tracks, false);
    clickRow(*scene_, titleOf(1));
    scene_->keyClick(Qt::Key_L);
    // Ratings run to 10, two points to a star, so five stars are 10. The store is awaited first
    // and then the tile, which learns of the change from it.
    ASSERT_TRUE(kstest::runUntil([&] { return ratings_.ratingOf(shown_[1].id) == 10; }));
    ASSERT_TRUE(kstest::runUntil([&] { return tileOf(1)->property("rating").toDouble() == 10; }));
    scene_->keyClick(Qt::Key_L);
    // The same key gives the rating and takes it back: on a track that already has 10 it sets 0.
    ASSERT_TRUE(kstest::runUntil([&] { return ratings_.ratingOf(shown_[1].id) == 0; }));
    scene_->keyClick(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list_->selectedCount(), 5);
    ASSERT_TRUE(kstest::runUntil([&] { return tileOf(4)->property("selected").toBool(); }));
}

TEST_F(TrackListScreenTest, aRightClickOnAnUnselectedRowSelectsItAloneAndAnInactiveRowIsDimmed) {
    QList<ks::Track> tracks;
    for (int i = 1; i <= 6; ++i) tracks << folderTrack(QStringLiteral("t%1").arg(i));
    // Track number 5, counted from 0, is t6, the last row.
    showTracks(tracks, false, {5});
    clickRow(*scene_, titleOf(0));
    waitPastDoubleClick();
    // Selects three rows, so that the right click further down has a selection to replace. A right
    // click that merely added its row would leave four.
    clickRow(*scene_, titleOf(2), Qt::ShiftModifier);
    EXPECT_EQ(list_->selectedCount(), 3);
    const QPointF at = titleOf(4);
    clickRow(*scene_, at, Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(selectedRaw(), (QStringList{"t5"}));
    // Puts away what the right click may have opened, so that the next click reaches the row and
    // not something above it.
    scene_->keyClick(Qt::Key_Escape);

    QQuickItem* inactive = tileOf(5);
    ASSERT_TRUE(inactive);
    // The row lies in the tile's content holder; the tile is dimmed.
    EXPECT_DOUBLE_EQ(inactive->parentItem()->parentItem()->opacity(), 0.4);
    // The click on the inactive row must change nothing, so t5 stays selected from the right click
    // before.
    clickRow(*scene_, titleOf(5));
    EXPECT_EQ(selectedRaw(), (QStringList{"t5"}));
}

// Walks down the tree of visual children, depth first, and gives the first item with that name. A
// null item gives null, so the result of tileOf can be passed in unchecked; the caller checks once
// at the end.
QQuickItem* descendantNamed(QQuickItem* item, const QString& name) {
    if (!item) return nullptr;
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == name) return child;
        if (QQuickItem* found = descendantNamed(child, name)) return found;
    }
    return nullptr;
}

// A right-to-left title stands at the right of its cell, as the row's other right-to-left texts
// do; a left-to-right one stays at the left.
TEST_F(TrackListScreenTest, aRightToLeftTitleStandsAtTheRightOfItsCell) {
    // One title in each direction in the same list, so that a rule that moved every title to one
    // side would fail for one of them.
    QList<ks::Track> tracks{folderTrack(QStringLiteral("t1")), folderTrack(QStringLiteral("t2"))};
    tracks[0].title = QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd");
    tracks[1].title = QStringLiteral("Plain");
    showTracks(tracks, false);
    struct Case {
        qsizetype index;
        bool right;
    };
    for (const Case& c : {Case{0, true}, Case{1, false}}) {
        QQuickItem* title = descendantNamed(tileOf(c.index), QStringLiteral("rowTitle"));
        ASSERT_NE(title, nullptr) << c.index;
        // The cell is two levels above the text item, so a change to the nesting in the row has to
        // be followed here.
        QQuickItem* cell = title->parentItem()->parentItem();
        // Measures the title in the cell's own coordinates. Left and right can then be compared
        // with 0 and the cell's width, with one pixel allowed for rounding.
        const QRectF box = title->mapRectToItem(cell, QRectF(0, 0, title->width(), title->height()));
        if (c.right)
            EXPECT_NEAR(box.right(), cell->width(), 1) << "the title stands at its cell's right";
        else
            EXPECT_NEAR(box.left(), 0, 1) << "the title stands at its cell's left";
    }
    scene_->save(QStringLiteral("track_list_right_to_left"));
}

TEST_F(TrackListScreenTest, anAlbumOfWorksOnTwoDiscsShowsItsHeadingsWithTheirTotals) {
    // The part before the colon names the work and the rest the movement. "Encore" has no such
    // part and belongs to no work, so it gets a row without a heading above it.
    const QStringList titles = {"Concerto in D: I. Allegro", "Concerto in D: II. Largo", "Concerto in D: III. Presto",
                                "Encore", "Sonata: I. Grave", "Sonata: II. Fuga"};
    QList<ks::Track> tracks;
    for (int i = 0; i < titles.size(); ++i) {
        ks::Track t = folderTrack(QStringLiteral("w%1").arg(i + 1));
        t.title = titles[i];
        // The first four tracks are on disc 1 with numbers 1 to 4. On disc 2 the numbers start
        // again: i = 4 gives 1 and i = 5 gives 2.
        t.discNumber = i < 4 ? 1 : 2;
        t.index = i < 4 ? i + 1 : i - 3;
        t.artistName = QStringLiteral("Ensemble Baroque");
        tracks << t;
    }
    showTracks(tracks, true);
    const QList<QQuickItem*> discs = scene_->items(QStringLiteral("discHeading"));
    const QList<QQuickItem*> works = scene_->items(QStringLiteral("workHeading"));
    ASSERT_EQ(discs.size(), 2);
    ASSERT_EQ(works.size(), 2);
    QStringList texts;
    for (QQuickItem* heading : discs + works) texts << heading->property("text").toString();
    // Sorted because the items are collected kind by kind and their order in the scene is not what
    // is tested here.
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"Concerto in D", "Disc 1", "Disc 2", "Sonata"}));
    // The first row lies under two headings; the titles are those within the work.
    QQuickItem* first = tileOf(0);
    ASSERT_TRUE(first);
    QQuickItem* rows = scene_->item(QStringLiteral("rows"));
    // The disc and the work heading together take up 100. The fourth track is at 238, three rows
    // of 46 further down, which shows that "Encore" adds no heading of its own.
    EXPECT_DOUBLE_EQ(first->mapToItem(rows, QPointF(0, 0)).y(), 100);
    EXPECT_DOUBLE_EQ(tileOf(3)->mapToItem(rows, QPointF(0, 0)).y(), 238);
    // Under a work's heading the row shows just the movement, as the work's name already stands
    // above it.
    EXPECT_EQ(first->property("titleOverride").toString(), QStringLiteral("I. Allegro"));
    for (QQuickItem* heading : works) {
        QQuickItem* total = nullptr;
        for (QQuickItem* child : heading->findChildren<QQuickItem*>())
            if (child->objectName() == QStringLiteral("headingTotal")) total = child;
        ASSERT_TRUE(total);
        EXPECT_TRUE(total->isVisible());
    }
    scene_->save(QStringLiteral("track_list_works_on_two_discs"));

    // Without the duration column the totals go.
    list_->setColumns(QList<TrackColumn>{TrackColumn::title, TrackColumn::artist});
    scene_->waitForFrame();
    for (QQuickItem* heading : works)
        for (QQuickItem* child : heading->findChildren<QQuickItem*>())
            if (child->objectName() == QStringLiteral("headingTotal")) EXPECT_FALSE(child->isVisible());
}

// The list from the keyboard: Tab reaches it through its view, the arrows, Page Down, End and
// Home move the current row (headings and inactive rows passed over) with the selection following
// and the view showing it, Shift extends, Return plays the current row.
TEST_F(TrackListScreenTest, theKeysMoveTheCurrentRowOverTheTrackRowsAndTheViewFollows) {
    // Thirty tracks on each of two discs. Row 0 is the first heading, rows 1 to 30 are k1 to k30,
    // row 31 is the second heading and rows 32 to 61 are k31 to k60. So a track on the first disc
    // is one row further down than its number counted from 0. The list is long enough to need
    // scrolling.
    QList<ks::Track> tracks;
    for (int i = 0; i < 60; ++i) {
        ks::Track t = folderTrack(QStringLiteral("k%1").arg(i + 1));
        t.discNumber = i < 30 ? 1 : 2;
        t.index = i % 30 + 1;
        tracks << t;
    }
    showTracks(tracks, true, {1});
    QQuickItem* rows = scene_->item(QStringLiteral("rows"));
    scene_->keyClick(Qt::Key_Tab);
    ASSERT_TRUE(kstest::runUntil([&] { return scene_->item(QStringLiteral("trackListKeys"))->hasActiveFocus(); }))
        << "Tab did not reach the list";
    const auto selected = [&] { return selectedRaw(); };
    // Waits for a frame and then counts the visible rings. Counting shows up a ring left behind on
    // an old row as well as a missing one.
    const auto ringsShown = [&] {
        scene_->waitForFrame();
        int rings = 0;
        for (QQuickItem* ring : scene_->items(QStringLiteral("currentRowRing"))) rings += ring->isVisible() ? 1 : 0;
        return rings;
    };

    // Reached by Tab, the list starts at the first track row in view, below the disc heading,
    // and shows its ring there; the next Down passes over the inactive row.
    EXPECT_EQ(selected(), (QStringList{"k1"}));
    // The current row counts headings, so the first track is row 1. The selection below goes by
    // tracks.
    EXPECT_EQ(list_->currentRow(), 1);
    EXPECT_EQ(ringsShown(), 1) << "the list reached by Tab shows where its keys start";
    scene_->keyClick(Qt::Key_Down);
    EXPECT_EQ(selected(), (QStringList{"k3"}));
    scene_->keyClick(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (QStringList{"k3", "k4"})) << "Shift extends the selection";
    EXPECT_EQ(ringsShown(), 1) << "the current row shows the one ring";

    // End shows the last row; the second disc's heading is passed over on the way back up.
    scene_->keyClick(Qt::Key_End);
    EXPECT_EQ(selected(), (QStringList{"k60"}));
    ASSERT_TRUE(kstest::runUntil([&] { return rows->property("atYEnd").toBool(); }));
    // From k60, 29 steps reach k31 and the thirtieth passes over the second disc's heading to k30.
    // If the heading took a step, the end would be k31.
    for (int i = 0; i < 30; ++i) scene_->keyClick(Qt::Key_Up);
    EXPECT_EQ(selected(), (QStringList{"k30"}));
    scene_->keyClick(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(selected(), (QStringList{"k1"}));
    ASSERT_TRUE(kstest::runUntil([&] { return rows->property("atYBeginning").toBool(); }));

    // Page Down moves by the rows a page shows, and keeps the current row in view.
    scene_->keyClick(Qt::Key_PageDown);
    const int afterPage = list_->currentRow();
    // The view is 560 high and a row 46, so about twelve rows fit. The range leaves room for the
    // heading and for keeping a row of the old page in view.
    EXPECT_GE(afterPage, 9);
    EXPECT_LE(afterPage, 13);
    scene_->waitForFrame();
    QQuickItem* current = nullptr;
    // The view gives null for a row it has made no item for, so a current row far outside the
    // window fails here, before its place is measured.
    QMetaObject::invokeMethod(rows, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, current), Q_ARG(int, afterPage));
    ASSERT_NE(current, nullptr) << "the view made no item for the current row";
    // The row has to lie wholly inside the view, with half a pixel to spare at either edge for
    // fractional scrolling.
    const double top = current->mapToItem(rows, QPointF(0, 0)).y();
    EXPECT_GE(top, -0.5) << "the view does not show the current row";
    EXPECT_LE(top + current->height(), rows->height() + 0.5) << "the view does not show the current row";
    scene_->save(QStringLiteral("track_list_keyboard_cursor"));

    // Return plays the list from the current row (the disc heading above the first row aside).
    scene_->keyClick(Qt::Key_Return);
    ASSERT_TRUE(kstest::runUntil([&] { return !queueIds().isEmpty(); }));
    EXPECT_EQ(list_->selectedTracks().size(), 1);
    // Takes off the one heading above: row 12, say, is the track at place 11. This holds on the
    // first disc, and the page ends no lower than row 13. With a single row selected, Return plays
    // the list from there and not that one track.
    EXPECT_TRUE(playsFrom(afterPage - 1)) << "Return did not play the current row";
}

// The grid needs no delegates from the scene; it makes its cards from the list alone.
const QString gridScene = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    id: root
    width: 900; height: 560
    color: Fx.base
    property TrackListModel list: null
    TrackGrid { anchors.fill: parent; list: root.list }
}
)");

TEST_F(TrackListScreenTest, aCardOfTheGridPlaysTheListFromItselfWithItsLabel) {
    QList<ks::Track> tracks;
    for (int i = 1; i <= 6; ++i) tracks << folderTrack(QStringLiteral("t%1").arg(i));
    shown_ = tracks;
    // Given no tile function and no layout, as the cards take what they show from the tracks. The
    // label is what the player will show as the source of the queue.
    list_->show(shown_, {}, {}, QStringLiteral("Favourite songs"));
    scene_ = std::make_unique<QmlScene>(gridScene, QSize(900, 560));
    scene_->root()->setProperty("list", QVariant::fromValue(static_cast<QObject*>(list_.get())));
    // Six cards fit into the window at once, so all of them can be waited for.
    ASSERT_TRUE(kstest::runUntil([&] { return scene_->items(QStringLiteral("trackCard")).size() == 6; }));
    scene_->waitForFrame();
    QStringList subtitles;
    for (QQuickItem* card : scene_->items(QStringLiteral("trackCard"))) {
        for (QQuickItem* child : card->findChildren<QQuickItem*>())
            if (child->objectName() == QStringLiteral("cardSubtitle")) subtitles << child->property("text").toString();
    }
    EXPECT_TRUE(subtitles.contains(QStringLiteral("Artist r1 · Album a1")));
    scene_->save(QStringLiteral("track_grid"));
    QQuickItem* third = scene_->items(QStringLiteral("trackCard")).at(2);
    // Both distances come from the card's width, so the click lands in the middle of the square at
    // its top, whatever the full height of the card is.
    clickRow(*scene_, scene_->pointOf(third, QPointF(third->width() / 2, third->width() / 2)));
    // A single click is enough on a card. The queue gets all six tracks and starts at the third,
    // so the cards before it can still be reached by going back.
    ASSERT_TRUE(kstest::runUntil([&] { return queueIds().size() == 6 && currentId() == QStringLiteral("t3"); }))
        << queueIds().join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(playsFrom(2));
    EXPECT_EQ(service().contextLabel(), QStringLiteral("Favourite songs"));
}

TEST_F(TrackListScreenTest, thePinnedHeadingsAskForTheNextSortOfAClickedColumn) {
    TrackHeaderModel header(&settings_, combined_.get());
    scene_ = std::make_unique<QmlScene>(headerScene, QSize(900, 200));
    scene_->root()->setProperty("headerModel", QVariant::fromValue(static_cast<QObject*>(&header)));
    // The headings are made after the model is set, so the title's heading has to be awaited
    // before it can be measured or clicked.
    ASSERT_TRUE(kstest::runUntil([&] { return scene_->item(QStringLiteral("heading_title")) != nullptr; }));
    scene_->waitForFrame();
    QQuickItem* pinned = scene_->item(QStringLiteral("pinnedHeader"));
    EXPECT_GT(pinned->height(), 20);
    scene_->save(QStringLiteral("track_header_pinned"));

    QQuickItem* title = scene_->item(QStringLiteral("heading_title"));
    clickRow(*scene_, scene_->centreOf(title));
    // Exactly one request for one click; a press and a release that both asked would give two.
    ASSERT_TRUE(kstest::runUntil([&] { return scene_->root()->property("sorts").toList().size() == 1; }));
    const QVariantMap sort = scene_->root()->property("sorts").toList().first().toMap();
    EXPECT_EQ(sort.value(QStringLiteral("column")).toString(), QStringLiteral("title"));
    // A column that wasn't the sorted one is asked for in ascending order first.
    EXPECT_TRUE(sort.value(QStringLiteral("ascending")).toBool());
}

} // namespace
