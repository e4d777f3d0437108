// The compact now-playing view and strip in a real window over a real player (libmpv with no
// sound output) playing FLAC files the fixtures make, with covers from a local HTTP server: the
// queue layout of a narrow pane and the centred layout of the wide column, the title lines and
// their album and artist links, the times under the seek bar, the transport sizes, nothing
// playing, and the strip with its buttons and tap. Screenshots: the view narrow and wide, with
// nothing playing, and the strip, with hostile long names.
#include "app/ui/library/common/library_view.h"
#include "tests/app/ui/now_playing/bar/bar_world.h"

#include <gtest/gtest.h>

#include "tests/support/app_qml_plugin.h"

using namespace std::chrono_literals;
using kstest::BarWorld;
using kstest::QmlScene;
using kstest::runTask;
using kstest::runUntil;

namespace {

// The view filling a window of the theme's base colour; the album and artist links it follows
// are written down by the root.
QString viewQml(bool standalone) {
    return QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    color: Fx.base
    property var opened: []
    NowPlayingView {
        objectName: "view"
        anchors.fill: parent
        standalone: %1
        onAlbum: (album, select) => parent.opened = parent.opened.concat([album.title + "|" + (select === undefined ? "" : select)])
        onArtist: (artist) => parent.opened = parent.opened.concat(["artist:" + artist.name])
    }
}
)").arg(standalone ? QStringLiteral("true") : QStringLiteral("false"));
}

const QString stripQml = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    color: Fx.base
    property int taps: 0
    NowPlayingStrip {
        objectName: "strip"
        x: 8
        width: parent.width - 16
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        onTap: () => parent.taps++
    }
}
)");

QString text(QmlScene& scene, const char* name) { return scene.property(QString::fromLatin1(name), "text").toString(); }

QRectF rectOf(QmlScene& scene, const char* name) {
    QQuickItem* item = scene.item(QString::fromLatin1(name));
    if (!item) return {};
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QStringList opened(QmlScene& scene) { return scene.root()->property("opened").toStringList(); }

// A name as long and hostile as outside texts get: 300 characters, markup-looking, right to left.
QString hostile(const QString& start) {
    QString name = start + QStringLiteral(" <b>bold</b> &amp; شمس الأصيل ");
    while (name.size() < 300) name += QStringLiteral("very long name ");
    return name.left(300);
}

} // namespace

TEST(NowPlayingViewScreen, aNarrowPaneShowsTheQueueUnderItsCoverAndTheLinksOpenTheAlbumAndArtist) {
    // The window's library actions, which the artist links go through; made first, so that they
    // outlive the scene.
    std::unique_ptr<app::LibraryView> actions;
    BarWorld world;
    ks::Track first = world.track(QStringLiteral("t1"), QStringLiteral("Far Shore"), 180, QStringLiteral("red"));
    first.year = 1998;
    first.codec = QStringLiteral("flac");
    first.bitDepth = 24;
    first.sampleRate = 96000;
    first.bitrate = 2300;
    world.play({first, world.track(QStringLiteral("t2"), QStringLiteral("Low Sun"), 200),
                world.track(QStringLiteral("t3"), QStringLiteral("Salt Road"), 210)});
    app::LibraryContext context;
    context.menu.library = &world.library();
    context.player = world.player.get();
    actions = std::make_unique<app::LibraryView>(std::move(context));
    QmlScene& scene = world.show(viewQml(true), QSize(360, 640));
    scene.item(QStringLiteral("view"))->setProperty("library", QVariant::fromValue<QObject*>(actions.get()));
    ASSERT_TRUE(runUntil([&] { return text(scene, "nowPlayingViewTitle") == QStringLiteral("Far Shore"); }));

    // 360 x 640: the queue fits, the cover is min(320, max(200, 402 - 170)) = 232 px, centred.
    EXPECT_TRUE(scene.property(QStringLiteral("view"), "model").value<QObject*>()->property("queueShown").toBool());
    const QRectF cover = rectOf(scene, "nowPlayingViewCover");
    EXPECT_EQ(cover, QRectF(64, 20, 232, 232));
    EXPECT_EQ(text(scene, "nowPlayingViewCredits").isEmpty(), false);
    EXPECT_EQ(text(scene, "nowPlayingViewAlbumLine"), QStringLiteral("Tidewater · 1998"));
    EXPECT_TRUE(scene.property(QStringLiteral("nowPlayingViewStars"), "visible").toBool());
    // The transport row at 320 px: the larger buttons with 12 px gaps.
    EXPECT_EQ(scene.property(QStringLiteral("transport.play"), "boxSize").toDouble(), 52);
    EXPECT_EQ(scene.property(QStringLiteral("transport.next"), "boxSize").toDouble(), 36);
    EXPECT_FALSE(scene.property(QStringLiteral("transport.visualizer"), "visible").toBool());
    EXPECT_TRUE(scene.property(QStringLiteral("transport.shuffle"), "visible").toBool());
    EXPECT_TRUE(scene.property(QStringLiteral("transport.repeat"), "visible").toBool());
    // The queue fills the rest, flat, with the two tracks up next.
    QQuickItem* queue = scene.item(QStringLiteral("nowPlayingQueue"));
    ASSERT_NE(queue, nullptr);
    EXPECT_TRUE(queue->property("flat").toBool());
    const QRectF queueRect = rectOf(scene, "nowPlayingQueue");
    EXPECT_GE(queueRect.top(), rectOf(scene, "nowPlayingTransport").bottom());
    EXPECT_NEAR(queueRect.bottom(), 640 - 12, 0.5);
    EXPECT_GE(queueRect.height(), 170 - 6);

    // The times: the position at the left, the whole length at the right, the tag between.
    ASSERT_TRUE(runUntil([&] { return text(scene, "nowPlayingLength") == QStringLiteral("3:00"); }));
    const QRectF played = rectOf(scene, "nowPlayingPlayed");
    const QRectF length = rectOf(scene, "nowPlayingLength");
    EXPECT_NEAR(played.left(), 20, 0.5);
    EXPECT_NEAR(length.right(), 340, 0.5);
    ASSERT_TRUE(scene.property(QStringLiteral("nowPlayingViewFormat"), "visible").toBool());
    QQuickItem* tagContent = scene.item(QStringLiteral("formatBadgeContent"));
    ASSERT_NE(tagContent, nullptr);
    const QRectF tag = tagContent->mapRectToScene(QRectF(0, 0, tagContent->width(), tagContent->height()));
    EXPECT_GT(tag.left(), played.right());
    EXPECT_LT(tag.right(), length.left());
    EXPECT_NEAR(tag.center().x(), 180, 1) << "the tag stays centred";
    ASSERT_TRUE(runUntil([&] { return scene.property(QStringLiteral("nowPlayingViewCover"), "showing").toBool(); }, 10s));
    scene.waitForFrame();
    scene.save(QStringLiteral("collapsed_now_playing_narrow"));

    // The cover opens the album, the title reveals the track in it, the artist opens the artist.
    scene.click(scene.centreOf(scene.item(QStringLiteral("nowPlayingViewCover"))));
    QQuickItem* title = scene.item(QStringLiteral("nowPlayingViewTitle"));
    scene.click(scene.pointOf(title, {10, title->height() / 2}));
    EXPECT_EQ(opened(scene), (QStringList{QStringLiteral("Tidewater|"), QStringLiteral("Tidewater|s~t1")}));
    QQuickItem* credits = scene.item(QStringLiteral("nowPlayingViewCredits"));
    scene.click(scene.pointOf(credits, {8, credits->height() / 2}));
    ASSERT_TRUE(runUntil([&] { return opened(scene).size() == 3; }, 5s)) << "the artist link opens nothing";
    EXPECT_EQ(opened(scene).last(), QStringLiteral("artist:Cy Moor"));

    // With the stars setting off the view shows no rating.
    runTask(world.scope->settings.setPlaybarStars(false));
    ASSERT_TRUE(runUntil([&] { return !scene.property(QStringLiteral("nowPlayingViewStars"), "visible").toBool(); }));
}

TEST(NowPlayingViewScreen, theWideColumnCentresItsPartsAndATrackWithoutAnAlbumLinksNowhere) {
    BarWorld world;
    ks::Track loose = world.track(QStringLiteral("t1"), hostile(QStringLiteral("A")), 180, QStringLiteral("red"));
    loose.albumId.reset();
    loose.albumTitle = hostile(QStringLiteral("Album"));
    loose.artistName = hostile(QStringLiteral("Artist"));
    world.play({loose});
    QmlScene& scene = world.show(viewQml(false), QSize(440, 760));
    ASSERT_TRUE(runUntil([&] { return text(scene, "nowPlayingViewTitle") == loose.title; }));

    EXPECT_EQ(scene.item(QStringLiteral("nowPlayingQueue")), nullptr) << "the wide column never shows the queue";
    const QRectF cover = rectOf(scene, "nowPlayingViewCover");
    EXPECT_EQ(cover.width(), 400) << "as wide as the content";
    const QRectF transport = rectOf(scene, "nowPlayingTransport");
    // The column sits in the middle of the room between 20 px at the top and 12 px at the bottom.
    EXPECT_NEAR(cover.top() - 20, 760 - 12 - transport.bottom(), 1.5);
    // Long texts stay on their line within the content.
    for (const char* name : {"nowPlayingViewTitle", "nowPlayingViewCredits", "nowPlayingViewAlbumLine"}) {
        const QRectF line = rectOf(scene, name);
        EXPECT_GE(line.left(), 20) << name;
        EXPECT_LE(line.right(), 420 + 0.5) << name;
        EXPECT_LE(line.height(), 26) << name;
    }
    EXPECT_FALSE(scene.property(QStringLiteral("nowPlayingViewCoverLink"), "enabled").toBool());
    EXPECT_FALSE(scene.property(QStringLiteral("nowPlayingViewTitleLink"), "enabled").toBool());
    scene.click(scene.centreOf(scene.item(QStringLiteral("nowPlayingViewCover"))));
    EXPECT_EQ(opened(scene), QStringList());
    ASSERT_TRUE(runUntil([&] { return scene.property(QStringLiteral("nowPlayingViewCover"), "showing").toBool(); }, 10s));
    scene.waitForFrame();
    scene.save(QStringLiteral("collapsed_now_playing_wide"));
}

TEST(NowPlayingViewScreen, withNothingPlayingTheViewSaysSoAndTheStripTakesNoRoom) {
    BarWorld world;
    {
        // 240 px wide: the transport row has 200 px, the smaller buttons and 7 px gaps.
        QmlScene& scene = world.show(viewQml(true), QSize(240, 600));
        ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("nowPlayingViewIdle")) != nullptr; }));
        EXPECT_EQ(text(scene, "nowPlayingViewIdle"), QStringLiteral("Nothing playing"));
        EXPECT_EQ(text(scene, "nowPlayingViewIdleLine"), QStringLiteral("Press play for a shuffle of everything"));
        EXPECT_FALSE(scene.property(QStringLiteral("nowPlayingViewTitle"), "visible").toBool());
        EXPECT_EQ(text(scene, "nowPlayingPlayed"), QStringLiteral("0:00"));
        EXPECT_EQ(text(scene, "nowPlayingLength"), QString());
        EXPECT_FALSE(scene.property(QStringLiteral("nowPlayingViewSeekBar"), "seekEnabled").toBool());
        EXPECT_FALSE(scene.property(QStringLiteral("nowPlayingViewFormat"), "visible").toBool());
        EXPECT_EQ(scene.property(QStringLiteral("transport.play"), "boxSize").toDouble(), 44);
        EXPECT_EQ(scene.property(QStringLiteral("transport.next"), "boxSize").toDouble(), 32);
        const QRectF shuffle = rectOf(scene, "transport.shuffle");
        const QRectF repeat = rectOf(scene, "transport.repeat");
        EXPECT_GE(shuffle.left(), 20);
        EXPECT_LE(repeat.right(), 220);
        EXPECT_NEAR(rectOf(scene, "transport.play").center().x(), 120, 0.5) << "the play button in the middle";
        scene.waitForFrame();
        scene.save(QStringLiteral("collapsed_now_playing_idle"));
    }
    QmlScene& strip = world.show(stripQml, QSize(360, 80));
    EXPECT_FALSE(strip.property(QStringLiteral("strip"), "visible").toBool());
    EXPECT_EQ(strip.property(QStringLiteral("strip"), "height").toDouble(), 0);
}

TEST(NowPlayingStripScreen, theStripShowsWhatPlaysAndItsButtonsActWhileATapGoesBack) {
    BarWorld world;
    ks::Track track = world.track(QStringLiteral("t1"), hostile(QStringLiteral("Title")), 180, QStringLiteral("red"));
    track.artistName = hostile(QStringLiteral("Artist"));
    world.play({track, world.track(QStringLiteral("t2"), QStringLiteral("Low Sun"), 180)});
    QmlScene& scene = world.show(stripQml, QSize(360, 80));
    ASSERT_TRUE(runUntil([&] { return text(scene, "nowPlayingStripTitle") == track.title; }));
    EXPECT_EQ(scene.property(QStringLiteral("strip"), "height").toDouble(), 56);
    EXPECT_TRUE(text(scene, "nowPlayingStripLine").startsWith(QStringLiteral("Artist <b>bold</b>")));
    EXPECT_EQ(scene.property(QStringLiteral("nowPlayingStripTitle"), "textFormat").toInt(), int(Qt::PlainText));
    EXPECT_TRUE(scene.property(QStringLiteral("nowPlayingStripStars"), "visible").toBool());
    EXPECT_EQ(rectOf(scene, "nowPlayingStripCover").size(), QSizeF(40, 40));
    // The lines end before the stars, the stars before the buttons.
    EXPECT_LE(rectOf(scene, "nowPlayingStripTitle").right(), rectOf(scene, "nowPlayingStripStars").left() - 8 + 0.5);
    EXPECT_LE(rectOf(scene, "nowPlayingStripStars").right(), rectOf(scene, "nowPlayingStripPlay").left() - 6 + 0.5);
    EXPECT_LE(rectOf(scene, "nowPlayingStripNext").right(), 352);
    ASSERT_TRUE(runUntil([&] { return world.player->playing(); }, 10s));
    EXPECT_EQ(scene.property(QStringLiteral("nowPlayingStripPlay"), "icon").toString(), QStringLiteral("pause"));
    EXPECT_EQ(scene.property(QStringLiteral("nowPlayingStripPlay"), "tooltip").toString(), QStringLiteral("Pause (Space)"));
    ASSERT_TRUE(runUntil([&] { return scene.property(QStringLiteral("nowPlayingStripCover"), "showing").toBool(); }, 10s));
    scene.waitForFrame();
    scene.save(QStringLiteral("collapsed_now_playing_strip"));

    // Play or pause, and next, act on the player and do not count as a tap.
    scene.click(scene.centreOf(scene.item(QStringLiteral("nowPlayingStripPlay"))));
    ASSERT_TRUE(runUntil([&] { return !world.player->playing(); }, 10s));
    ASSERT_TRUE(runUntil([&] { return scene.property(QStringLiteral("nowPlayingStripPlay"), "icon").toString() == QStringLiteral("play"); }));
    scene.click(scene.centreOf(scene.item(QStringLiteral("nowPlayingStripNext"))));
    ASSERT_TRUE(runUntil([&] { return text(scene, "nowPlayingStripTitle") == QStringLiteral("Low Sun"); }, 10s));
    EXPECT_EQ(scene.root()->property("taps").toInt(), 0);
    // A click anywhere else goes back to now playing.
    scene.click(scene.pointOf(scene.item(QStringLiteral("nowPlayingStripTitle")), {5, 5}));
    scene.click(scene.centreOf(scene.item(QStringLiteral("nowPlayingStripCover"))));
    EXPECT_EQ(scene.root()->property("taps").toInt(), 2);

    // With the stars setting off the strip shows none.
    runTask(world.scope->settings.setPlaybarStars(false));
    ASSERT_TRUE(runUntil([&] { return !scene.property(QStringLiteral("nowPlayingStripStars"), "visible").toBool(); }));
}

TEST(NowPlayingViewScreen, whileABookPlaysTheViewAndTheStripShowTheBookWithoutStarsOrAlbumLink) {
    BarWorld world;
    QmlScene& scene = world.show(QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    color: Fx.base
    property var opened: []
    NowPlayingView {
        objectName: "view"
        width: parent.width
        height: parent.height - 72
        onAlbum: (album, select) => parent.opened = parent.opened.concat([album.title])
    }
    NowPlayingStrip { objectName: "strip"; x: 8; y: parent.height - 64; width: parent.width - 16 }
}
)"),
                                 QSize(360, 700));
    ASSERT_TRUE(runTask(world.books->playBook(&world.library(), world.book(60), app::BookPlace{}, false), 20s));
    ASSERT_TRUE(runUntil([&] { return text(scene, "nowPlayingViewBookTitle") == QStringLiteral("The Long Book"); }, 10s));
    EXPECT_TRUE(scene.property(QStringLiteral("nowPlayingViewBookTitle"), "visible").toBool());
    EXPECT_EQ(text(scene, "nowPlayingViewAuthor"), QStringLiteral("An Author"));
    EXPECT_EQ(text(scene, "nowPlayingViewChapter"), QString()) << "a book of one part has no chapters";
    EXPECT_FALSE(scene.property(QStringLiteral("nowPlayingViewTitle"), "visible").toBool());
    EXPECT_FALSE(scene.property(QStringLiteral("nowPlayingViewStars"), "visible").toBool());
    EXPECT_FALSE(scene.property(QStringLiteral("nowPlayingViewCoverLink"), "enabled").toBool()) << "a book has no album link";
    EXPECT_EQ(scene.property(QStringLiteral("transport.previous"), "icon").toString(), QStringLiteral("history"));

    ASSERT_TRUE(runUntil([&] { return text(scene, "nowPlayingStripTitle") == QStringLiteral("The Long Book"); }));
    EXPECT_EQ(text(scene, "nowPlayingStripLine"), QStringLiteral("An Author"));
    EXPECT_FALSE(scene.property(QStringLiteral("nowPlayingStripStars"), "visible").toBool()) << "a book has no stars";
    scene.click(scene.centreOf(scene.item(QStringLiteral("nowPlayingViewCover"))));
    EXPECT_EQ(scene.root()->property("opened").toStringList(), QStringList());
    runUntil([&] { return scene.property(QStringLiteral("nowPlayingViewCover"), "showing").toBool(); }, 5s);
    scene.waitForFrame();
    scene.save(QStringLiteral("collapsed_now_playing_book"));
}
