// The peeks: where the card goes beside its control, the press that closed a peek not opening it
// again, and the album peek in a real window over a real player and combined library: its list's
// height, its states, Escape and outside presses, "Open album" and playing with the album pick.
#include "app/ui/library/peeks/album_peek_model.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/library/common/library_pages.h"
#include "app/ui/library/peeks/peek_host.h"
#include "app/ui/library/peeks/peek_route.h"
#include "app/ui/shell/frame/shell_navigator.h"

#include "tests/app/ui/library/library_fixture.h"
#include "tests/support/qml_scene.h"

#include <QQuickItem>
#include <QTest>
#include "tests/support/app_qml_plugin.h"

using namespace app;
using kstest::QmlScene;

namespace {
namespace peek {

// A click as the window gets it from the pointer; clicks in a row are not taken for double clicks.
void click(QmlScene& scene, QPointF at) {
    // Both events get the same point, rounded to whole pixels, with the move first so that the
    // pointer is already over the target when the press comes.
    QTest::mouseMove(&scene.window(), at.toPoint());
    QTest::mouseClick(&scene.window(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
}

TEST(PeekPlacement, theCardGoesOnTheRoomierSideInsideTheWindowWithItsArrowUnderTheAnchor) {
    // The rows below fill these fields by position, so the order of the fields matters. Left and
    // width are in window pixels, while arrowAt counts from the card's own left edge.
    struct Case {
        const char* name;
        QRectF anchor;
        QSizeF window;
        double left, width;
        bool above;
        double arrowAt, maxHeight;
    };
    // Worked through for "below": the anchor ends at 40 + 72 = 112, leaving 688 px under it
    // against 40 above. The card is centred on 436, so its left is 436 - 190 = 246 and its arrow
    // sits at 190. The height limit of 688 - 21 = 667 ends the card at 112 + 13 + 667 = 792, 8 px
    // short of the window. For "right edge", centring on 1185 would run past the window, so left
    // becomes 1200 - 8 - 380 = 812; the arrow would be at 373 and is held at 380 - 23 = 357.
    const Case cases[] = {
        // Near the top: below, 13 px under the anchor.
        {"below", {400, 40, 72, 72}, {1200, 800}, 436 - 190, 380, false, 190, 800 - 112 - 21},
        // Near the bottom: above, the arrow pointing down.
        {"above", {400, 680, 72, 72}, {1200, 800}, 246, 380, true, 190, 680 - 21},
        // Equal room: above.
        {"equal", {400, 364, 72, 72}, {1200, 800}, 246, 380, true, 190, 364 - 21},
        // A narrow window: 16 px less than the window, 8 px from the left.
        {"narrow", {10, 40, 72, 72}, {300, 800}, 8, 284, false, 38, 800 - 112 - 21},
        // At the right edge: 8 px from it, the arrow under the anchor but 23 px from the corner.
        {"right edge", {1170, 40, 30, 30}, {1200, 800}, 812, 380, false, 357, 800 - 70 - 21},
        // At the left edge: the arrow stays 23 px in.
        {"left edge", {0, 40, 10, 10}, {1200, 800}, 8, 380, false, 23, 800 - 50 - 21},
    };
    for (const Case& c : cases) {
        const PeekPlacement placed = PeekRoute::place(c.anchor, c.window);
        EXPECT_DOUBLE_EQ(placed.left, c.left) << c.name;
        EXPECT_DOUBLE_EQ(placed.width, c.width) << c.name;
        EXPECT_EQ(placed.above, c.above) << c.name;
        EXPECT_DOUBLE_EQ(placed.arrowAt, c.arrowAt) << c.name;
        EXPECT_DOUBLE_EQ(placed.maxHeight, c.maxHeight) << c.name;
        // A card above is fixed by its bottom edge and a card below by its top edge, so its height
        // may change without moving it off the anchor. Bottom is a y in the window, not a distance
        // from the window's lower edge: 680 - 13 = 667 in the "above" case.
        if (c.above) EXPECT_DOUBLE_EQ(placed.bottom, c.anchor.top() - 13) << c.name;
        else EXPECT_DOUBLE_EQ(placed.top, c.anchor.bottom() + 13) << c.name;
    }
    // No room at all: the card takes none.
    EXPECT_EQ(PeekRoute::place({0, 0, 10, 10}, {10, 10}).maxHeight, 0);
}

TEST(PeekPlacement, thePressThatClosedAPeekDoesNotOpenItAgainForAMoment) {
    kstest::FakeClock clock;
    PeekMemory memory;
    // With the fake clock in place before the first question, the test decides how much time lies
    // between a press and the next click.
    memory.setClock(&clock);
    EXPECT_TRUE(memory.mayOpen(QStringLiteral("f~a1")));
    memory.closedByPress(QStringLiteral("f~a1"));
    EXPECT_FALSE(memory.mayOpen(QStringLiteral("f~a1")));
    // Forgotten once asked: the next click opens it.
    EXPECT_TRUE(memory.mayOpen(QStringLiteral("f~a1")));
    // The refusal belongs to one key: closing the peek of a1 must not hold back the peek of a2.
    memory.closedByPress(QStringLiteral("f~a1"));
    EXPECT_TRUE(memory.mayOpen(QStringLiteral("f~a2")));
    // Marked afresh so that this part does not depend on what the question about a2 did to the
    // memory. No question comes between the press and the advance, so it is the time passed that
    // lifts the refusal here.
    memory.closedByPress(QStringLiteral("f~a1"));
    clock.advance(600);
    EXPECT_TRUE(memory.mayOpen(QStringLiteral("f~a1")));
}

// The "behind" area is declared before the covers and so lies under them: a press on a cover is
// taken by the cover, and behindPresses counts those that land beside the covers. Covers are 160
// px wide and start at 80, 280 and so on, which leaves 40 px between them. A click counts itself
// before it asks for the peek, so coverClicks grows even when the peek is refused.
const QString coversScene = QStringLiteral(R"(
import QtQuick
import QtQuick.Controls
import Kestrand
Rectangle {
    id: root
    width: 1000; height: 800
    color: Fx.panel
    property LibraryPages pages: null
    property var albums: []
    property int behindPresses: 0
    property int coverClicks: 0
    property int coverY: 60
    MouseArea {
        objectName: "behind"
        anchors.fill: parent
        onPressed: root.behindPresses += 1
    }
    Repeater {
        model: root.albums
        Rectangle {
            objectName: "cover"
            x: 80 + index * 200
            y: root.coverY
            width: 160; height: 160
            color: Fx.raised
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    root.coverClicks += 1
                    PeekHost.showAlbumPeek(parent, modelData, root.pages)
                }
            }
        }
    }
}
)");

class AlbumPeekTest : public kstest::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // The peek memory is shared by the whole process and would carry a closing press from one
        // test into the next by real time; the fixture's clock lets a test move that time itself.
        PeekMemory::shared().setClock(&clock_);
        navigator_.start(NavSection::albums);
        // The pages keep working with the navigator handed in here, so it is started first and has
        // to outlive them.
        pages_ = std::make_unique<LibraryPages>(context_, &navigator_);
    }
    void TearDown() override {
        // The scene goes first because its QML holds a pointer to pages_. The shared memory
        // outlives the test and must then let go of the clock, or it would read one that is gone.
        scene_.reset();
        PeekMemory::shared().setClock(nullptr);
        LibraryTest::TearDown();
    }
    // An album of `count` tracks by artist r1, the second one by a guest when `guest`.
    ks::Album addAlbum(const QString& raw, int count, bool guest = false) {
        ks::Album kept;
        kept.id = raw;
        kept.title = QStringLiteral("Album ") + raw;
        kept.artistName = QStringLiteral("Artist r1");
        kept.artistId = QStringLiteral("r1");
        kept.year = 2020;
        kept.library = ks::Library{QStringLiteral("L1"), QStringLiteral("Music")};
        source_.allAlbums.append(kept);
        for (int i = 0; i < count; ++i) {
            // The call adds the track to the source, which is why last() below is the one just
            // made; the edits must go to the source's entry, as changing the returned copy would
            // not reach it.
            ks::Track made = folderTrack(QStringLiteral("%1-%2").arg(raw).arg(i + 1), raw);
            if (guest && i == 1) source_.allTracks.last().artistName = QStringLiteral("A Guest");
            // Tracks are numbered from 1 but the third gets no number, so an album of four reads
            // 1, 2, none, 4. That gap lets a test see the position stand in for a missing number.
            source_.allTracks.last().index = i == 2 ? std::nullopt : std::optional<qint64>(i + 1);
        }
        // The source keeps the plain ids, while the album handed to the covers carries the tagged
        // ids of the combined library. The copy is therefore taken first and only the copy is
        // tagged.
        ks::Album shown = kept;
        shown.id = CombinedBackend::tag(folderTag, raw);
        shown.artistId = CombinedBackend::tag(folderTag, QStringLiteral("r1"));
        shown.library.id = QStringLiteral("f~L1");
        return shown;
    }
    void showCovers(const QList<ks::Album>& albums, int coverY = 60) {
        scene_ = std::make_unique<QmlScene>(coversScene, QSize(1000, 800));
        QVariantList maps;
        for (const ks::Album& album : albums) maps << albumMap(album);
        // The albums are set last because they make the repeater create the covers; by then their
        // height on the page and the pages object they pass on are in place.
        scene_->root()->setProperty("coverY", coverY);
        scene_->root()->setProperty("pages", QVariant::fromValue(pages_.get()));
        scene_->root()->setProperty("albums", maps);
        ASSERT_TRUE(kstest::runUntil([&] { return int(scene_->items(QStringLiteral("cover")).size()) == albums.size(); }));
        // Tests read the covers' positions to aim their clicks, so a frame has to pass after the
        // covers exist.
        scene_->waitForFrame();
    }
    QPointF coverAt(int index) { return scene_->centreOf(scene_->items(QStringLiteral("cover")).at(index)); }
    AlbumPeekModel* peek() {
        QQuickItem* card = scene_->item(QStringLiteral("peekCard"));
        // The model is looked up as a child object of the card, so it lives no longer than the
        // card. Don't keep the pointer past a close; call this again instead.
        return card ? card->findChild<AlbumPeekModel*>() : nullptr;
    }
    bool peekShown() {
        QQuickItem* card = scene_->item(QStringLiteral("peekCard"));
        return card && card->isVisible() && card->opacity() > 0;
    }
    // Gone means that the card has left the scene; one that is hidden or fading out still counts
    // as there.
    bool peekGone() { return scene_->item(QStringLiteral("peekCard")) == nullptr; }
    // Opens the peek of the cover and waits for its tracks.
    AlbumPeekModel* openPeek(int index) {
        // This goes through a real click, so the peek memory can refuse it, and then the wait
        // below runs out.
        click(*scene_, coverAt(index));
        // The card is looked up again on every turn, as it does not exist at first. Any state but
        // "loading" ends the wait, including "failed", so callers check the state themselves. A
        // timeout returns null, since ASSERT cannot be used in a function with a result; callers
        // assert on the pointer.
        if (!kstest::runUntil([&] { return peek() && peek()->state() != QStringLiteral("loading"); })) return nullptr;
        // Faded in.
        if (!kstest::runUntil([&] { return scene_->item(QStringLiteral("peekCard"))->opacity() >= 1; })) return nullptr;
        scene_->waitForFrame();
        return peek();
    }
    double listAreaHeight() { return scene_->item(QStringLiteral("peekTracks"))->height(); }

    // Members are destroyed from the last to the first, so even without TearDown the scene would
    // go before the pages it points to, and the pages before their navigator.
    ShellNavigator navigator_;
    std::unique_ptr<LibraryPages> pages_;
    std::unique_ptr<QmlScene> scene_;
};

TEST_F(AlbumPeekTest, threeTracksMakeAListOf136PxAndTwentyScrollIn356Px) {
    showCovers({addAlbum(QStringLiteral("a1"), 3, true), addAlbum(QStringLiteral("a2"), 20)});
    AlbumPeekModel* small = openPeek(0);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->state(), QStringLiteral("ready"));
    EXPECT_DOUBLE_EQ(listAreaHeight(), 136);
    EXPECT_EQ(small->title(), QStringLiteral("Album a1"));
    EXPECT_EQ(small->line(), QStringLiteral("Artist r1 · 2020"));
    // Only the guest is named; a track without a number shows its position.
    EXPECT_EQ(small->trackList()->tileAt(0).subtitle, QString());
    EXPECT_EQ(small->trackList()->tileAt(1).subtitle, QStringLiteral("A Guest"));
    EXPECT_EQ(small->trackList()->tileAt(2).number, 3);
    EXPECT_TRUE(scene_->items(QStringLiteral("rowMore")).isEmpty());
    scene_->save(QStringLiteral("album_peek_three_tracks"));

    // A click on another cover closes this peek and opens that one.
    click(*scene_, coverAt(1));
    // The title is part of the wait because the first peek is also "ready" and would satisfy the
    // state alone. From this click on, the pointer to the first model must not be used.
    ASSERT_TRUE(kstest::runUntil([&] { return peek() && peek()->title() == QStringLiteral("Album a2") && peek()->state() == QStringLiteral("ready"); }));
    scene_->waitForFrame();
    // Exactly one card shows that the first was removed, not just covered by the second.
    EXPECT_EQ(scene_->items(QStringLiteral("peekCard")).size(), 1);
    EXPECT_DOUBLE_EQ(listAreaHeight(), 356);
    QQuickItem* rows = scene_->item(QStringLiteral("peekRows"));
    // Content taller than the view is what makes the rows scroll; the height of 356 alone would
    // not show that the remaining tracks can be reached.
    EXPECT_GT(rows->property("contentHeight").toDouble(), rows->height());
    ASSERT_TRUE(kstest::runUntil([&] { return scene_->item(QStringLiteral("peekCard"))->opacity() >= 1; }));
    scene_->save(QStringLiteral("album_peek_twenty_tracks"));
}

TEST_F(AlbumPeekTest, escapeClosesThePeekAndAPressOutsideClosesItAndStillActs) {
    showCovers({addAlbum(QStringLiteral("a1"), 3)});
    ASSERT_TRUE(openPeek(0));
    scene_->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(kstest::runUntil([&] { return peekGone(); }));

    // The clock has not moved since Escape, so this also shows that only a closing press makes the
    // memory refuse the same cover, not a closing key.
    ASSERT_TRUE(openPeek(0));
    // The point (900, 700) is clear of both the cover and the card. A count of exactly one more
    // shows that the press closed the peek and was neither swallowed nor delivered twice.
    const int before = scene_->root()->property("behindPresses").toInt();
    click(*scene_, QPointF(900, 700));
    ASSERT_TRUE(kstest::runUntil([&] { return peekGone(); }));
    EXPECT_EQ(scene_->root()->property("behindPresses").toInt(), before + 1);
}

TEST_F(AlbumPeekTest, aSecondClickOnTheCoverClosesItsPeekWithoutOpeningItAgain) {
    showCovers({addAlbum(QStringLiteral("a1"), 3)});
    ASSERT_TRUE(openPeek(0));
    click(*scene_, coverAt(0));
    ASSERT_TRUE(kstest::runUntil([&] { return peekGone(); }));
    // One more frame gives a peek reopened by that same click the chance to appear before the
    // second check.
    scene_->waitForFrame();
    EXPECT_TRUE(peekGone());
    // Later, the cover opens it again.
    const int clicks = scene_->root()->property("coverClicks").toInt();
    EXPECT_EQ(clicks, 2); // the closing click reached the cover too
    // The shared memory reads this clock, so the moment of refusal passes without real waiting.
    clock_.advance(700);
    ASSERT_TRUE(openPeek(0)) << scene_->root()->property("coverClicks").toInt() << " clicks";
}

TEST_F(AlbumPeekTest, aCoverNearTheBottomGetsItsPeekAboveWithTheArrowPointingDown) {
    // The cover spans 520 to 680 in a window 800 high: 520 px above it against 120 below, so the
    // card goes above and its lower edge lands at 520 - 13 = 507.
    showCovers({addAlbum(QStringLiteral("a1"), 3)}, 520);
    ASSERT_TRUE(openPeek(0));
    QQuickItem* card = scene_->item(QStringLiteral("peekCard"));
    QQuickItem* cover = scene_->items(QStringLiteral("cover")).first();
    EXPECT_DOUBLE_EQ(card->mapToScene(QPointF(0, card->height())).y(), cover->mapToScene(QPointF(0, 0)).y() - 13);
    EXPECT_EQ(scene_->property("peekArrow", "direction").toString(), QStringLiteral("down"));
    scene_->save(QStringLiteral("album_peek_above"));
}

TEST_F(AlbumPeekTest, playPassesTheAlbumPickAndOpenAlbumClosesThePeekAndOpensThePage) {
    const ks::Album album = addAlbum(QStringLiteral("a1"), 3);
    // The album is turned off as a whole, so three queued tracks show that the peek passed on the
    // pick of this very album.
    turnedOff_.set({OffItem::album(album)}, true);
    showCovers({album});
    AlbumPeekModel* card = openPeek(0);
    ASSERT_TRUE(card);
    ASSERT_TRUE(card->playable());
    card->play();
    ASSERT_TRUE(kstest::runUntil([&] { return queueIds().size() == 3; }));
    EXPECT_TRUE(playsFrom(0));

    // Read before the click, so that the test checks for exactly one new page whatever depth the
    // navigator started with.
    const int depth = navigator_.depth();
    click(*scene_, scene_->centreOf(scene_->item(QStringLiteral("peekOpenAlbum"))));
    ASSERT_TRUE(kstest::runUntil([&] { return peekGone(); }));
    ASSERT_EQ(navigator_.depth(), depth + 1);
    EXPECT_EQ(navigator_.top().value(QStringLiteral("type")).toString(), QStringLiteral("AlbumScreen"));
}

TEST_F(AlbumPeekTest, aFailedReadSaysSoAndLeavesPlayOff) {
    const ks::Album album = addAlbum(QStringLiteral("a1"), 3);
    // Set before the peek opens, because opening is what reads the tracks.
    source_.failOn(QStringLiteral("tracksForAlbum"), QStringLiteral("The folder could not be read."));
    showCovers({album});
    // openPeek() succeeds here too: the card does open, and it waits only for loading to end.
    AlbumPeekModel* card = openPeek(0);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->state(), QStringLiteral("failed"));
    EXPECT_FALSE(card->playable());
    EXPECT_TRUE(scene_->item(QStringLiteral("peekFailed"))->isVisible());
    EXPECT_DOUBLE_EQ(listAreaHeight(), 96);
    EXPECT_FALSE(scene_->property("peekPlay", "actionable").toBool());
    scene_->save(QStringLiteral("album_peek_failed"));
}

} // namespace peek
} // namespace
