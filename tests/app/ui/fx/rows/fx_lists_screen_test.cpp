// Screen tests of menus, format badges, stars, covers and track rows: real QML in a window,
// asserted from the item tree, each saved under build/screenshots/.
#include "app/ui/fx/art/fx_art_images.h"
#include "app/ui/fx/menus/fx_menu_host.h"
#include "app/ui/fx/rows/fx_views.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QQuickItem>
#include <QTemporaryDir>
#include "tests/support/app_qml_plugin.h"

namespace {

using kstest::QmlScene;
using namespace std::chrono_literals;

// The counters and values at the top are what the tests read back: each line's onTap changes one
// of them, so a test can tell which action ran. rated starts at -1 so that both 10 and 0 count as
// a change. entries() builds a new list for each menu, the Rating line gives its flyout as a
// function, and "Not available" has no onTap, which makes it the disabled line. The mouse area
// named under counts presses that get past an open menu.
const QString menuScene = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 900; height: 600
    color: Fx.base
    property int edits: 0
    property int plays: 0
    property int rated: -1
    property int below: 0
    property var menuItem: null
    function entries() {
        return [
            { header: true, label: "Track" },
            { label: "Play next", icon: "listStart", shortcut: "Ctrl+Shift+P", onTap: () => plays++ },
            { label: "Edit", icon: "pencil", shortcut: "E", onTap: () => edits++ },
            { label: "Rating", icon: "star", submenu: () => [
                { label: "5 stars", shortcut: "5", onTap: () => rated = 10 },
                { label: "Clear rating", onTap: () => rated = 0 } ] },
            { divider: true, label: "" },
            { label: "Not available", shortcut: "N" },
            { label: "Delete", icon: "trash", destructive: true, shortcut: "Del", onTap: () => {} }
        ]
    }
    function openAt(x, y) { menuItem = FxMenuHost.show(anchor, Qt.point(x, y), entries()) }
    function openEmpty() { return FxMenuHost.show(anchor, Qt.point(10, 10), []) }
    Rectangle { id: anchor; objectName: "anchor"; x: 20; y: 20; width: 40; height: 30; color: Fx.raised }
    MouseArea {
        objectName: "under"; x: 600; y: 400; width: 200; height: 100
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: below++
    }
}
)");

// Gives null when no menu box is in the scene. Look the box up again after each opening, since the
// item goes away once its menu has closed and faded out.
QQuickItem* menuBox(QmlScene& scene) {
    return scene.item(QStringLiteral("fxMenu"));
}

// Only lines inside the given box count, so a line with the same label in another menu, such as
// one still fading out, is not mistaken for it. Gives null when no line matches, which callers
// must check before using the result.
QQuickItem* lineLabelled(QmlScene& scene, QQuickItem* box, const QString& label) {
    for (QQuickItem* line : scene.items(QStringLiteral("menuLine"))) {
        if (line->property("label").toString() == label && box->isAncestorOf(line)) return line;
    }
    return nullptr;
}

// Both halves are needed. The host reports no open menu as soon as closing starts, while the box
// stays in the scene until its fade ends. Waiting for both keeps the next menuBox() call from
// finding the old box.
bool menuGone(QmlScene& scene) {
    return !app::FxMenuHost::instance().menuOpen() && menuBox(scene) == nullptr;
}

TEST(FxMenuScreen, opensMovedInAndFlippedAndRunsLinesByShortcut) {
    QmlScene scene(menuScene, QSize(900, 600));
    QQuickItem* root = scene.root();
    // An empty list shows nothing.
    QVariant none;
    // The result has to be taken to match the QML function's return value, but the check goes
    // through the host, which must not count an empty menu as open.
    QMetaObject::invokeMethod(root, "openEmpty", Q_RETURN_ARG(QVariant, none));
    EXPECT_FALSE(app::FxMenuHost::instance().menuOpen());

    // Asked for near the bottom-right corner: moved left to 8 px from the edge, flipped above.
    QMetaObject::invokeMethod(root, "openAt", Q_ARG(QVariant, 850), Q_ARG(QVariant, 560));
    // The box may appear only after events have run, so it is waited for rather than read at once.
    ASSERT_TRUE(kstest::runUntil([&] { return menuBox(scene) != nullptr; }, 5s));
    QQuickItem* box = menuBox(scene);
    // The lines must be laid out before the box is measured. A height above 100 px shows that they
    // are there, and only then do the right and bottom edges mean anything.
    ASSERT_TRUE(kstest::runUntil([&] { return box->height() > 100; }, 5s));
    const QRectF inWindow = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
    // 900 - 8 = 892. The menu was asked for at x = 850 and is at least 236 px wide, so unmoved it
    // would reach 1086; its left edge has to move to 656 or less.
    EXPECT_DOUBLE_EQ(inWindow.right(), 892);
    // A box more than 100 px high opened downwards from y = 560 would pass the window's bottom at
    // 600, so the asked point becomes its bottom edge. The anchor sits at y = 20, so this also
    // shows that the point is read in window coordinates and not from the anchor: that would give
    // 580.
    EXPECT_DOUBLE_EQ(inWindow.bottom(), 560);
    // 236 px is the least width of a menu, however short its labels are.
    EXPECT_GE(box->width(), 236);
    EXPECT_TRUE(app::FxMenuHost::instance().menuOpen());
    // Shortcut caps as fxShortcutKeys reads them, and the disabled line faded.
    QQuickItem* playNext = lineLabelled(scene, box, QStringLiteral("Play next"));
    QQuickItem* unavailable = lineLabelled(scene, box, QStringLiteral("Not available"));
    // Stops the test here if either line is missing, because the opacity is read through the
    // pointer next.
    ASSERT_TRUE(playNext && unavailable);
    EXPECT_DOUBLE_EQ(unavailable->opacity(), 0.45);
    ASSERT_TRUE(scene.waitForFrame());
    scene.save(QStringLiteral("fx_menu_flipped"));

    // A line without an action swallows its key and does nothing; the menu stays.
    scene.keyClick(Qt::Key_N);
    // Holds only if the disabled line takes its key without closing the menu as a line with an
    // action would.
    EXPECT_TRUE(app::FxMenuHost::instance().menuOpen());
    // Ctrl+P is not Ctrl+Shift+P.
    scene.keyClick(Qt::Key_P, Qt::ControlModifier);
    // The P alone matches "Play next", so this fails if the missing Shift is ignored when keys are
    // compared with shortcuts.
    EXPECT_EQ(root->property("plays").toInt(), 0);
    // A held key repeats nothing.
    scene.keyPress(Qt::Key_E, Qt::NoModifier, true);
    // The last argument marks the press as an auto-repeat. Without this rule, holding E while the
    // menu opens would run Edit unasked.
    EXPECT_EQ(root->property("edits").toInt(), 0);
    scene.keyClick(Qt::Key_E);
    EXPECT_EQ(root->property("edits").toInt(), 1);
    EXPECT_FALSE(app::FxMenuHost::instance().menuOpen()); // closing, with its fade
    // The next menu opens only after this one has left the scene; otherwise the wait for a box
    // below would be met at once by the fading one.
    ASSERT_TRUE(kstest::runUntil([&] { return menuGone(scene); }, 5s));

    // A shortcut of a flyout line runs without opening the flyout.
    QMetaObject::invokeMethod(root, "openAt", Q_ARG(QVariant, 100), Q_ARG(QVariant, 100));
    ASSERT_TRUE(kstest::runUntil([&] { return menuBox(scene) != nullptr; }, 5s));
    scene.keyClick(Qt::Key_5);
    // 10 is the value set by "5 stars", which exists only in the Rating submenu. The pointer never
    // went near that line, so the key search must look into submenus by itself.
    EXPECT_EQ(root->property("rated").toInt(), 10);
    ASSERT_TRUE(kstest::runUntil([&] { return menuGone(scene); }, 5s));
}

TEST(FxMenuScreen, escapeClosesTheFlyoutFirstAndARightPressOutsideClosesAtOnce) {
    QmlScene scene(menuScene, QSize(900, 600));
    QQuickItem* root = scene.root();
    QMetaObject::invokeMethod(root, "openAt", Q_ARG(QVariant, 100), Q_ARG(QVariant, 100));
    ASSERT_TRUE(kstest::runUntil([&] { return menuBox(scene) != nullptr; }, 5s));
    QQuickItem* box = menuBox(scene);
    ASSERT_TRUE(kstest::runUntil([&] { return box->height() > 100; }, 5s));
    QQuickItem* rating = lineLabelled(scene, box, QStringLiteral("Rating"));
    ASSERT_TRUE(rating);
    // Kept to show later that opening the flyout leaves the menu itself where it was.
    const double topBefore = box->mapToScene(QPointF(0, 0)).y();

    // Hovering the submenu line opens its flyout on the right after a moment.
    scene.mouseMove(scene.centreOf(rating));
    // The flyout item is already in the scene before it is shown, so it is asserted without
    // waiting; what takes time is its becoming visible with a width.
    QQuickItem* flyout = scene.item(QStringLiteral("fxFlyout"));
    ASSERT_TRUE(flyout);
    ASSERT_TRUE(kstest::runUntil([&] { return flyout->isVisible() && flyout->width() > 0; }, 5s));
    const QRectF line = rating->mapRectToScene(QRectF(0, 0, rating->width(), rating->height()));
    const QPointF flyoutAt = flyout->mapToScene(QPointF(0, 0));
    // The flyout is placed against the hovered line, not the menu box: 5 px to the right of the
    // line's right edge and 7 px above its top.
    EXPECT_DOUBLE_EQ(flyoutAt.x(), line.right() + 5);
    EXPECT_DOUBLE_EQ(flyoutAt.y(), line.top() - 7);
    // Flyouts have a smaller least width than menus, 188 px against 236.
    EXPECT_GE(flyout->width(), 188);
    EXPECT_DOUBLE_EQ(box->mapToScene(QPointF(0, 0)).y(), topBefore);
    ASSERT_TRUE(scene.waitForFrame());
    scene.save(QStringLiteral("fx_menu_flyout"));

    // Escape: first the flyout, then the menu.
    scene.keyClick(Qt::Key_Escape);
    // Read without waiting: the flyout hides within the key press itself, while the menu it
    // belongs to stays open for the second Escape.
    EXPECT_FALSE(flyout->isVisible());
    EXPECT_TRUE(app::FxMenuHost::instance().menuOpen());
    scene.keyClick(Qt::Key_Escape);
    EXPECT_FALSE(app::FxMenuHost::instance().menuOpen());
    ASSERT_TRUE(kstest::runUntil([&] { return menuGone(scene); }, 5s));

    // A right press outside closes at once, and the press still reaches what lies beneath.
    QMetaObject::invokeMethod(root, "openAt", Q_ARG(QVariant, 100), Q_ARG(QVariant, 100));
    ASSERT_TRUE(kstest::runUntil([&] { return menuBox(scene) != nullptr; }, 5s));
    QQuickItem* under = scene.item(QStringLiteral("under"));
    // The area spans x 600 to 800 and y 400 to 500, so its centre is (700, 450). It accepts the
    // right button too; with the default of left only, the press would not be counted even if the
    // menu let it through.
    scene.mousePress(scene.centreOf(under), Qt::RightButton);
    scene.mouseRelease(scene.centreOf(under), Qt::RightButton);
    EXPECT_FALSE(app::FxMenuHost::instance().menuOpen());
    // One press was sent and one arrived, so closing the menu neither swallows it nor delivers it
    // twice.
    EXPECT_EQ(root->property("below").toInt(), 1);
    ASSERT_TRUE(kstest::runUntil([&] { return menuBox(scene) == nullptr; }, 2s));

    // Opening another menu closes the first one at once.
    QMetaObject::invokeMethod(root, "openAt", Q_ARG(QVariant, 100), Q_ARG(QVariant, 100));
    ASSERT_TRUE(kstest::runUntil([&] { return menuBox(scene) != nullptr; }, 5s));
    // The host's own pointer is kept to compare with, because a search by name could find either
    // menu while the first fades and the second is open.
    QQuickItem* first = app::FxMenuHost::instance().openMenu();
    QMetaObject::invokeMethod(root, "openAt", Q_ARG(QVariant, 300), Q_ARG(QVariant, 100));
    EXPECT_NE(app::FxMenuHost::instance().openMenu(), first);
    // Read straight after the second opening, before events run again: the closing menu is still
    // in the scene only until its fade is over.
    EXPECT_TRUE(first->property("closing").toBool());
    app::FxMenuHost::instance().closeCurrent();
    ASSERT_TRUE(kstest::runUntil([&] { return menuGone(scene); }, 5s));
}

// The host the program's own code reads is the one every window's QML opens menus through, also
// when the program asks for it before any window does and while several engines come and go.
TEST(FxMenuScreen, theProgramAndEveryEngineShareOneHost) {
    // Taken before any scene exists, which is the case where the program asks first. The checks
    // below compare the menus opened from QML with this same object.
    app::FxMenuHost& host = app::FxMenuHost::instance();
    // Opens a menu at height 100 and returns the item that openAt() stored in menuItem. That
    // property belongs to the scene's root, so each window reports its own menu even when both
    // have one.
    const auto openIn = [](QmlScene& scene, int x) {
        QMetaObject::invokeMethod(scene.root(), "openAt", Q_ARG(QVariant, x), Q_ARG(QVariant, 100));
        return scene.root()->property("menuItem").value<QQuickItem*>();
    };
    QmlScene first(menuScene, QSize(900, 600));
    QQuickItem* firstMenu = openIn(first, 100);
    ASSERT_NE(firstMenu, nullptr);
    EXPECT_EQ(host.openMenu(), firstMenu);
    {
        // A menu of a second window closes the first window's; Escape there reaches the host.
        QmlScene second(menuScene, QSize(900, 600));
        // Nothing in this window knows of the first one; only the shared host can connect the two.
        // With a host for each engine, firstMenu would stay open and the closing check below would
        // fail.
        QQuickItem* secondMenu = openIn(second, 300);
        ASSERT_NE(secondMenu, nullptr);
        EXPECT_EQ(host.openMenu(), secondMenu);
        EXPECT_TRUE(firstMenu->property("closing").toBool());
        // Waits for both: the second window's box has to be there before it gets the key, and the
        // first window's has to have faded out of its own scene.
        ASSERT_TRUE(kstest::runUntil([&] { return menuBox(second) != nullptr && menuBox(first) == nullptr; }, 5s));
        second.keyClick(Qt::Key_Escape);
        EXPECT_FALSE(host.menuOpen());
        ASSERT_TRUE(kstest::runUntil([&] { return menuGone(second); }, 5s));
    }
    // Once the second engine has gone, the first window's menus still go through the same host.
    EXPECT_NE(openIn(first, 100), nullptr);
    // The second scene and its engine ended with the block above. A host owned by that engine
    // would have gone with it, and this check would then fail.
    EXPECT_TRUE(host.menuOpen());
    host.closeCurrent();
    ASSERT_TRUE(kstest::runUntil([&] { return menuGone(first); }, 5s));
}

// hiRes and squeezed have the same format and differ only in space: the latter must fit into 30 by
// 20 px. lossless has no bit rate, so its text ends after the sample rate, and none has numbers
// but no codec.
const QString badges = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 420; height: 200
    color: Fx.base
    Column {
        x: 20; y: 20; spacing: 12
        FormatBadge { objectName: "hiRes"; codec: "flac"; bitDepth: 24; sampleRate: 96000; bitrate: 2304 }
        FormatBadge { objectName: "lossless"; codec: "flac"; bitDepth: 16; sampleRate: 44100 }
        FormatBadge { objectName: "lossy"; codec: "mp3"; bitDepth: 16; sampleRate: 44100; bitrate: 320 }
        FormatBadge { objectName: "none"; codec: ""; bitDepth: 24; sampleRate: 96000 }
        Item {
            width: 30; height: 20
            FormatBadge { objectName: "squeezed"; anchors.fill: parent; fit: true
                          codec: "flac"; bitDepth: 24; sampleRate: 96000; bitrate: 2304 }
        }
    }
}
)");

// A hidden text and a missing one both give an empty string, so comparing with a non-empty text
// also proves that it is visible. The badges share the names of their inner items, hence the check
// that the item lies within the given badge.
QString childText(QmlScene& scene, QQuickItem* badge, const QString& name) {
    for (QQuickItem* item : scene.items(name))
        if (badge->isAncestorOf(item)) return item->isVisible() ? item->property("text").toString() : QString();
    return {};
}

TEST(FormatBadgeScreen, numbersColoursAndFramesFollowTheTier) {
    QmlScene scene(badges, QSize(420, 200));
    QQuickItem* hiRes = scene.item(QStringLiteral("hiRes"));
    QQuickItem* lossless = scene.item(QStringLiteral("lossless"));
    QQuickItem* lossy = scene.item(QStringLiteral("lossy"));
    ASSERT_TRUE(hiRes && lossless && lossy);
    EXPECT_EQ(childText(scene, hiRes, QStringLiteral("formatCapText")), "FLAC");
    // Bit depth, then the sample rate in kHz (96000 / 1000 = 96), then a dot and the bit rate.
    EXPECT_EQ(childText(scene, hiRes, QStringLiteral("formatNumbersText")), QStringLiteral("24/96·2304"));
    EXPECT_EQ(childText(scene, lossless, QStringLiteral("formatNumbersText")), "16/44.1");
    // The scene sets a bit depth of 16 here as well, but a lossy badge leaves it out and shows
    // only 44100 / 1000 = 44.1 and the bit rate.
    EXPECT_EQ(childText(scene, lossy, QStringLiteral("formatNumbersText")), QStringLiteral("44.1·320"));
    const auto look = [](QQuickItem* badge) { return badge->property("look").toMap(); };
    EXPECT_EQ(look(hiRes).value("frame").toString(), "none");
    EXPECT_EQ(look(lossless).value("frame").toString(), "solid");
    EXPECT_EQ(look(lossy).value("frame").toString(), "dashed");
    // The value is in AARRGGBB order, so the leading FF also requires the colour to be fully
    // opaque.
    EXPECT_EQ(look(hiRes).value("numbersColour").value<QColor>().rgba(), 0xFF4FD6C0u);
    // No codec: a box of zero size.
    QQuickItem* none = scene.item(QStringLiteral("none"));
    // The implicit size counts here: the column would otherwise keep room for a badge that shows
    // nothing.
    EXPECT_EQ(none->implicitWidth(), 0);
    EXPECT_FALSE(none->isVisible());
    // Too narrow for every form: the cap alone, scaled down inside the space.
    QQuickItem* squeezed = scene.item(QStringLiteral("squeezed"));
    // Dropping the numbers comes before scaling: the text must be empty and the remaining cap must
    // still be marked as scaled down, since it does not fit the 30 px either.
    EXPECT_EQ(squeezed->property("numbersText").toString(), "");
    EXPECT_TRUE(squeezed->property("scaledDown").toBool());
    scene.save(QStringLiteral("fx_format_badges"));
}

// A roll that counts, by piece, how often it was given a new key, and swaps the piece it made
// before for a new one.
const QString rolledBadges = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 320; height: 120
    color: Fx.base
    property var rolls: ({})
    Component {
        id: swap
        Item {
            id: slot
            property string rollKey
            property Component piece: null
            property Item shown: null
            implicitWidth: shown ? shown.implicitWidth : 0
            implicitHeight: shown ? shown.implicitHeight : 0
            function renew() {
                if (!piece) return
                const name = slot.parent ? slot.parent.parent.objectName : ""
                const counts = badgeRoot.rolls
                counts[name] = (counts[name] || 0) + 1
                badgeRoot.rolls = counts
                if (shown) shown.destroy()
                shown = piece.createObject(slot, { objectName: "rolled:" + name })
            }
            onRollKeyChanged: if (piece) renew()
            onPieceChanged: renew()
        }
    }
    id: badgeRoot
    FormatBadge {
        objectName: "rolled"
        x: 20; y: 20
        roll: swap
        outline: false
        codec: "flac"; bitDepth: 24; sampleRate: 96000; bitrate: 2304
    }
}
)");

TEST(FormatBadgeScreen, aRollIsGivenEveryPieceAndOnlyTheChangedOnesAgain) {
    QmlScene scene(rolledBadges, QSize(320, 120));
    QQuickItem* badge = scene.item(QStringLiteral("rolled"));
    ASSERT_TRUE(badge);
    // Fetches the counts anew at each call, keyed by the name of the badge item that holds the
    // piece.
    const auto rolls = [&] { return scene.root()->property("rolls").toMap(); };
    // The last match is taken because QML's destroy() removes a replaced piece only later, so the
    // old and the new one can be in the scene together for a moment.
    const auto shownText = [&](const char* piece) {
        const QList<QQuickItem*> made = scene.items(QStringLiteral("rolled:") + QLatin1String(piece));
        return made.isEmpty() ? QString() : made.last()->property("text").toString();
    };
    // The roll ignores a key that arrives before its piece, so the first making of a piece counts
    // once and not twice. Four names in the map mean that cap, numbers, dot and bit rate have each
    // been made.
    ASSERT_TRUE(kstest::runUntil([&] { return rolls().size() == 4; }, 5s)) << rolls().size();
    for (const char* piece : {"formatCapPiece", "formatNumbersPart", "formatDot", "formatExtra"})
        EXPECT_EQ(rolls().value(QLatin1String(piece)).toInt(), 1) << piece;
    // The numbers text 24/96·2304 is handed to the roll in three parts, so that each part can
    // change alone.
    EXPECT_EQ(shownText("formatCapPiece"), "FLAC");
    EXPECT_EQ(shownText("formatNumbersPart"), "24/96");
    EXPECT_EQ(shownText("formatDot"), QStringLiteral("·"));
    EXPECT_EQ(shownText("formatExtra"), "2304");
    // The plain texts give way to the rolled pieces.
    EXPECT_FALSE(scene.item(QStringLiteral("formatNumbersText"))->isVisible());

    // A new bit rate rolls the bit rate alone; losing it rolls the dot too.
    badge->setProperty("bitrate", 2116);
    // Waiting for the piece that must change comes first; the counts still at 1 below mean
    // something only once the change has gone through.
    ASSERT_TRUE(kstest::runUntil([&] { return rolls().value("formatExtra").toInt() == 2; }, 5s));
    EXPECT_EQ(rolls().value("formatNumbersPart").toInt(), 1);
    EXPECT_EQ(rolls().value("formatDot").toInt(), 1);
    EXPECT_EQ(rolls().value("formatCapPiece").toInt(), 1);
    // An empty QVariant stands for no bit rate. The dot exists only to separate the bit rate from
    // the numbers, so its key changes as well, while 24/96 stays as it is and is not rolled.
    badge->setProperty("bitrate", QVariant());
    ASSERT_TRUE(kstest::runUntil([&] { return rolls().value("formatDot").toInt() == 2; }, 5s));
    EXPECT_EQ(rolls().value("formatNumbersPart").toInt(), 1);

    // A lossy codec changes the tier: without an outline the numbers lose their right padding and
    // their wash, and both glide over 300 ms instead of jumping.
    ASSERT_DOUBLE_EQ(badge->property("shownPadRight").toDouble(), 5);
    ASSERT_GT(badge->property("shownWash").value<QColor>().alpha(), 0);
    // The four values arrive one at a time, so the badge passes through mixtures such as mp3 with
    // 24 bits at 96000. No events are run before the waits below, and what is shown then must
    // match the final set alone.
    badge->setProperty("codec", "mp3");
    badge->setProperty("bitDepth", 16);
    badge->setProperty("sampleRate", 44100);
    badge->setProperty("bitrate", 320);
    ASSERT_EQ(badge->property("look").toMap().value("tier").toString(), "lossy");
    // padRight is the goal and changes at once, while shownPadRight is the value being drawn. No
    // time has passed for the animation yet, so the drawn one is still exactly 5.
    EXPECT_DOUBLE_EQ(badge->property("padRight").toDouble(), 0);
    EXPECT_DOUBLE_EQ(badge->property("shownPadRight").toDouble(), 5);
    // The limit of 2 s leaves ample room beyond the glide's 300 ms, so a slow machine does not
    // fail the test.
    EXPECT_TRUE(kstest::runUntil([&] { return badge->property("shownPadRight").toDouble() == 0; }, 2s));
    EXPECT_TRUE(kstest::runUntil([&] { return badge->property("shownWash").value<QColor>().alpha() == 0; }, 2s));
    EXPECT_TRUE(kstest::runUntil([&] { return rolls().value("formatCapPiece").toInt() == 2; }, 5s));
    // The pieces made on a change hold the new content, whatever order the properties changed in.
    EXPECT_EQ(shownText("formatCapPiece"), "MP3");
    // As in the plain badge, a lossy codec drops the bit depth: 16 at 44100 becomes 44.1 and not
    // 16/44.1.
    EXPECT_EQ(shownText("formatNumbersPart"), "44.1");
    EXPECT_EQ(shownText("formatExtra"), "320");
    scene.save(QStringLiteral("fx_format_badge_rolled"));
}

// The columns leave out the artist although the sort is by artist, which the cell test relies on.
// The artist's name holds markup to show whether it is drawn literally. Both rows add to the same
// plays, and each selection appends its row's id and the two modifier flags to picks, so the order
// of selections can be read back. Only rowA has a rating and a menu button; only rowB is playing
// and turned off.
const QString rows = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    id: table
    width: 900; height: 260
    color: Fx.base
    property int plays: 0
    property var picks: []
    property real rated: -1
    readonly property var tableColumns: ["title", "album", "format", "rating", "duration"]
    function makeTrack(id, title) {
        return { id: id, title: title, artistName: "Ann <b>Lee</b>", albumTitle: "   ", albumBlank: true,
                 codec: "flac", bitDepth: 24, sampleRate: 96000, duration: "4:09" }
    }
    Column {
        x: 10; y: 10; width: 880
        TrackHeader { objectName: "header"; width: parent.width; columns: table.tableColumns; sortColumn: "artist"
                      ascending: false }
        TrackRow { objectName: "rowA"; width: parent.width; number: 1; track: table.makeTrack("a", "First")
                   columns: table.tableColumns
                   play: () => table.plays++
                   select: (extend, toggle) => table.picks = table.picks.concat([["a", extend, toggle]])
                   rating: 7; rate: (r) => table.rated = r
                   menuButton: Component { Rectangle { objectName: "rowMenu"; implicitWidth: 20; implicitHeight: 20 } } }
        TrackRow { objectName: "rowB"; width: parent.width; number: 2; track: table.makeTrack("b", "Second")
                   columns: table.tableColumns
                   play: () => table.plays++
                   select: (extend, toggle) => table.picks = table.picks.concat([["b", extend, toggle]])
                   playing: true; off: true }
    }
}
)");

TEST(TrackRowScreen, aSecondPressWithin350MsPlaysAndOtherwiseSelects) {
    kstest::FakeClock clock;
    // Set before the scene is made, so that every press in it is timed by the fake clock. Time
    // then passes only through advance(), which makes the limit testable to the millisecond.
    app::FxViews::setPressClock(clock);
    QmlScene scene(rows, QSize(900, 260));
    QQuickItem* root = scene.root();
    QQuickItem* rowA = scene.item(QStringLiteral("rowA"));
    QQuickItem* rowB = scene.item(QStringLiteral("rowB"));
    ASSERT_TRUE(rowA && rowB);
    const QPointF onA = scene.pointOf(rowA, QPointF(300, rowA->height() / 2));
    const QPointF onB = scene.pointOf(rowB, QPointF(300, rowB->height() / 2));

    // The first click selects, giving one pick. The second, 349 ms later, plays instead of
    // selecting again, so plays becomes 1 and picks stays at 1.
    scene.click(onA);
    clock.advance(349);
    scene.click(onA);
    EXPECT_EQ(root->property("plays").toInt(), 1);
    EXPECT_EQ(root->property("picks").toList().size(), 1);

    // The pause of a second keeps the next click from pairing with the one before. The limit
    // itself is outside the window: at exactly 350 ms the second click selects, so picks goes from
    // 1 to 3 and plays stays at 1.
    clock.advance(1000);
    scene.click(onA);
    clock.advance(350);
    scene.click(onA);
    EXPECT_EQ(root->property("plays").toInt(), 1);
    EXPECT_EQ(root->property("picks").toList().size(), 3);

    // A then B within 350 ms: B is selected, nothing plays.
    clock.advance(1000);
    scene.click(onA);
    clock.advance(100);
    scene.click(onB);
    EXPECT_EQ(root->property("plays").toInt(), 1);
    const QVariantList picks = root->property("picks").toList();
    // Time alone would have made this a double press, since only 100 ms lie between the clicks.
    // The row remembered from the first press has to match too.
    EXPECT_EQ(picks.last().toList().first().toString(), "b");
}

TEST(TrackRowScreen, thePlayAndMenuButtonsAreMadeWhenTheRowIsHovered) {
    QmlScene scene(rows, QSize(900, 260));
    QQuickItem* rowA = scene.item(QStringLiteral("rowA"));
    ASSERT_TRUE(rowA);
    // Neither button exists before the row is hovered, so a long list does not pay for buttons
    // that nobody sees.
    EXPECT_EQ(scene.item(QStringLiteral("rowPlay")), nullptr);
    EXPECT_EQ(scene.item(QStringLiteral("rowMenu")), nullptr);
    scene.mouseMove(scene.pointOf(rowA, QPointF(300, rowA->height() / 2)));
    ASSERT_TRUE(kstest::runUntil([&] { return scene.item(QStringLiteral("rowMenu")) != nullptr; }, 2s));
    QQuickItem* play = scene.item(QStringLiteral("rowPlay"));
    // Asserted without a wait of its own: by the time the menu button is there, the play button
    // has been made too.
    ASSERT_TRUE(play);
    EXPECT_TRUE(play->isVisible());
    // The fade is on the item that holds the button, so the parent's opacity is read; the button's
    // own would tell nothing.
    EXPECT_TRUE(kstest::runUntil([&] { return scene.item(QStringLiteral("rowMenu"))->parentItem()->opacity() == 1; }, 2s));
    // Leaving: the play button goes, the menu button stays made and fades out.
    scene.mouseMove(QPointF(450, 250));
    EXPECT_TRUE(kstest::runUntil([&] { return scene.item(QStringLiteral("rowPlay")) == nullptr; }, 2s));
    // The menu button must still be there after the play button has gone, since the fade-out below
    // is read through it.
    ASSERT_TRUE(scene.item(QStringLiteral("rowMenu")));
    EXPECT_TRUE(kstest::runUntil([&] { return scene.item(QStringLiteral("rowMenu"))->parentItem()->opacity() == 0; }, 2s));
}

TEST(TrackRowScreen, cellsShowTheTrackAndTheHeaderMarksTheSort) {
    QmlScene scene(rows, QSize(900, 260));
    QQuickItem* rowA = scene.item(QStringLiteral("rowA"));
    QQuickItem* rowB = scene.item(QStringLiteral("rowB"));
    ASSERT_TRUE(rowA && rowB);
    // The rows use the same names for their inner items, so a name alone would not tell them
    // apart. The return type is spelled out because the lambda returns both a pointer and nullptr,
    // which cannot be deduced as one type.
    const auto inRow = [&](QQuickItem* row, const QString& name) -> QQuickItem* {
        for (QQuickItem* item : scene.items(name))
            if (row->isAncestorOf(item)) return item;
        return nullptr;
    };
    // Without an artist column the artist line is the title's second line, as plain text.
    QQuickItem* subtitle = inRow(rowA, QStringLiteral("rowSubtitle"));
    ASSERT_TRUE(subtitle);
    EXPECT_EQ(subtitle->property("text").toString(), "Ann <b>Lee</b>");
    // 0 is Qt's plain text format. With automatic detection the <b> would be taken as markup and
    // the name drawn in bold.
    EXPECT_EQ(subtitle->property("textFormat").toInt(), 0);
    // The playing, turned-off row: the bars instead of the number, cells at 50 %.
    EXPECT_FALSE(inRow(rowB, QStringLiteral("rowNumber"))->isVisible());
    EXPECT_DOUBLE_EQ(inRow(rowB, QStringLiteral("cell_album"))->opacity(), 0.5);
    // The title cell is the exception to the fading: it keeps full opacity as a cell, while the
    // album cell next to it drops to half.
    EXPECT_DOUBLE_EQ(inRow(rowB, QStringLiteral("cell_title"))->opacity(), 1.0);
    EXPECT_EQ(inRow(rowB, QStringLiteral("rowTitle"))->property("color").value<QColor>().rgba(), 0xFFA68BFFu);
    // Fixed columns get their width.
    EXPECT_DOUBLE_EQ(inRow(rowA, QStringLiteral("cell_duration"))->width(), 56);
    EXPECT_DOUBLE_EQ(inRow(rowA, QStringLiteral("cell_format"))->width(), 140);
    // Sorted by artist without an artist column: the title heading reads ARTIST with a chevron.
    QQuickItem* header = scene.item(QStringLiteral("header"));
    QQuickItem* title = inRow(header, QStringLiteral("heading_title"));
    ASSERT_TRUE(title);
    // The columns hold no artist, so without this rule the header would show no sign of how the
    // list is sorted. The heading's text and its active mark both come from the same cell map.
    EXPECT_EQ(title->property("cell").toMap().value("text").toString(), "ARTIST");
    EXPECT_TRUE(title->property("cell").toMap().value("active").toBool());
    // The rating: 7 shows; a click on the first star's left half picks ½ star.
    QQuickItem* stars = inRow(rowA, QStringLiteral("rowStars"));
    ASSERT_TRUE(stars);
    // Ratings count half stars from 0 to 10, so 7 is three and a half stars.
    EXPECT_EQ(stars->property("shown").toInt(), 7);
    scene.save(QStringLiteral("fx_track_rows"));
}

TEST(StarRatingScreen, keysStepAndClampAndClickingTheCurrentRatingClearsIt) {
    // The first control does not change its own value: rate writes to the root, and the binding
    // brings the value back. changes counts the calls, so a key that has no effect can be told
    // from one that sets the same value again. The second control has no rate function, which is
    // what makes it read-only.
    QmlScene scene(QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 300; height: 120
    color: Fx.base
    property real value: 7
    property int changes: 0
    StarRating { objectName: "stars"; x: 20; y: 20; width: 5 * 20 + 4 * 3; height: 20; size: 20; gap: 3
                 value: parent.value; rate: (r) => { parent.value = r; parent.changes++ } }
    StarRating { objectName: "readOnly"; x: 20; y: 60; size: 20; gap: 3; value: 4 }
}
)"),
                   QSize(300, 120));
    QQuickItem* root = scene.root();
    QQuickItem* stars = scene.item(QStringLiteral("stars"));
    ASSERT_TRUE(stars);
    // Clicking the left half of the fourth star picks 7, the current rating: cleared.
    scene.click(scene.pointOf(stars, QPointF(3 * 23 + 4, 10)));
    // Each star takes 20 px and a gap of 3, so the fourth starts at 3 * 23 = 69. The click at 73
    // is 4 px into it, in the left half, which means 3 * 2 + 1 = 7. As 7 is already set, the
    // rating goes to 0 instead.
    EXPECT_EQ(root->property("value").toInt(), 0);
    // The click must also have given the stars the focus, or the keys below would go elsewhere.
    ASSERT_TRUE(stars->property("activeFocus").toBool());
    // Backspace at 0 changes nothing but is still taken.
    scene.keyClick(Qt::Key_Backspace);
    // The single change so far is the click that cleared the rating; a step below 0 does not call
    // rate.
    EXPECT_EQ(root->property("changes").toInt(), 1);
    for (int i = 0; i < 12; ++i) scene.keyClick(Qt::Key_Right);
    EXPECT_EQ(root->property("value").toInt(), 10);
    EXPECT_EQ(root->property("changes").toInt(), 11); // ten steps; the two at 10 changed nothing
    scene.keyClick(Qt::Key_Down);
    // Down lowers the rating by one half star, from 10 to 9.
    EXPECT_EQ(root->property("value").toInt(), 9);
    // Read-only stars take no focus.
    QQuickItem* readOnly = scene.item(QStringLiteral("readOnly"));
    EXPECT_FALSE(readOnly->property("editable").toBool());
    // Tab must pass over them as well, since keys could change nothing there.
    EXPECT_FALSE(readOnly->property("activeFocusOnTab").toBool());
    scene.save(QStringLiteral("fx_star_rating"));
}

TEST(FxArtScreen, aMissingPictureShowsTheGlyphAndReportsAfterTheFrameEveryTime) {
    QTemporaryDir folder;
    // The space in the name checks that a file address made from such a path still leads to the
    // picture.
    const QString good = folder.filePath(QStringLiteral("cover one.png"));
    QImage picture(300, 300, QImage::Format_ARGB32);
    picture.fill(QColor::fromRgb(0xA6, 0x8B, 0xFF));
    ASSERT_TRUE(picture.save(good));
    // Both addresses are filled in by one arg() call, which replaces them in a single pass. With
    // two calls in a row, a percent sign and digit in the first address could be taken for a
    // placeholder.
    const QString qml = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 300; height: 140
    color: Fx.base
    property int failures: 0
    FxArt { objectName: "good"; x: 10; y: 10; width: 100; height: 100; radius: 6; address: "%1"; decodeWidth: 128 }
    FxArt { objectName: "bad"; x: 130; y: 10; width: 100; height: 100; radius: 6; address: "%2"; decodeWidth: 128
            failed: () => failures++ }
}
)")
                            .arg(QUrl::fromLocalFile(good).toString(), QUrl::fromLocalFile(folder.filePath("none.png")).toString());
    // Declared before the scene and so destroyed after it: the engine uses these images for as
    // long as the scene lives.
    app::FxArtImages images;
    QmlScene scene(qml, QSize(300, 140), [&](QQmlEngine& engine) { images.install(engine); });
    QQuickItem* goodArt = scene.item(QStringLiteral("good"));
    QQuickItem* badArt = scene.item(QStringLiteral("bad"));
    ASSERT_TRUE(kstest::runUntil([&] { return goodArt->property("showing").toBool(); }, 10s));
    ASSERT_TRUE(kstest::runUntil([&] { return scene.root()->property("failures").toInt() == 1; }, 10s));
    EXPECT_TRUE(badArt->property("failedNow").toBool());
    // One load for each of the two addresses: the failed one is not tried again by itself.
    EXPECT_EQ(images.loadsStarted(), 2);
    scene.save(QStringLiteral("fx_art"));
    // The picture's texture is released while the window still draws (a hidden window keeps it).
    goodArt->setProperty("address", QString());
    // The frame has to be drawn before the scene is torn down at the end of the test, because the
    // release happens as part of drawing.
    EXPECT_TRUE(scene.waitForFrame());
}

} // namespace

namespace {

// result tells three endings apart: "none" while nothing has closed, "dismissed" when the dialog
// closed without a value, and otherwise the value given to close(). The button closes through
// page.route, so open() has to store the route before it can be pressed. The toast lasts 60 s so
// that it cannot run out while the test is looking at it.
const QString dialogs = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    id: page
    width: 800; height: 500
    color: Fx.base
    property var route: null
    property var result: "none"
    function open(dismissible) {
        route = FxDialogHost.showDialog(page, confirm, { barrierDismissible: dismissible })
        route.closedWith.connect((value) => result = value === undefined ? "dismissed" : value)
    }
    function toast() { return FxDialogHost.showToast(page, "Saved <b>3</b> tracks", { durationMs: 60000 }) }
    Component {
        id: confirm
        FxAlertDialog {
            objectName: "alert"
            title: "Delete this playlist?"
            message: "Its tracks stay in the library."
            actions: Component {
                FxPill { objectName: "deleteButton"; label: "Delete"; primary: true; action: () => page.route.close("delete") }
            }
        }
    }
}
)");

TEST(FxDialogScreen, theBackdropDismissesOnlyWhenAllowedAndToastsSitAtTheTop) {
    QmlScene scene(dialogs, QSize(800, 500));
    QQuickItem* root = scene.root();
    QMetaObject::invokeMethod(root, "open", Q_ARG(QVariant, false));
    ASSERT_TRUE(kstest::runUntil([&] { return scene.item(QStringLiteral("alert")) != nullptr; }, 5s));
    scene.click(QPointF(20, 20));
    // The click at (20, 20) lands on the backdrop near the window's corner. With dismissal turned
    // off the route must stay open, so no ending has been reported.
    EXPECT_EQ(root->property("result").toString(), "none");
    QQuickItem* button = scene.item(QStringLiteral("deleteButton"));
    ASSERT_TRUE(button);
    // The picture is taken once the backdrop and the dialog have faded in.
    ASSERT_TRUE(kstest::runUntil([&] { return scene.property(QStringLiteral("frostedBarrier"), "opacity").toDouble() >= 1; }, 5s));
    ASSERT_TRUE(scene.waitForFrame());
    scene.save(QStringLiteral("fx_dialog"));
    scene.click(scene.centreOf(button));
    EXPECT_EQ(root->property("result").toString(), "delete");
    // The first dialog has to leave the scene before the second opens, or the next wait would find
    // the old one under the same name.
    ASSERT_TRUE(kstest::runUntil([&] { return scene.item(QStringLiteral("alert")) == nullptr; }, 5s));

    QMetaObject::invokeMethod(root, "open", Q_ARG(QVariant, true));
    ASSERT_TRUE(kstest::runUntil([&] { return scene.item(QStringLiteral("alert")) != nullptr; }, 5s));
    scene.click(QPointF(20, 20));
    // result still held "delete" from the first dialog, so this value can only come from the
    // second one closing without a value.
    EXPECT_EQ(root->property("result").toString(), "dismissed");

    QVariant toast;
    QMetaObject::invokeMethod(root, "toast", Q_RETURN_ARG(QVariant, toast));
    QQuickItem* card = nullptr;
    // The card is looked up again at each try and kept once it has fully faded in, so after this
    // wait the pointer is set and its place can be measured.
    ASSERT_TRUE(kstest::runUntil([&] {
        card = scene.item(QStringLiteral("toastCard"));
        return card && card->opacity() == 1.0;
    }, 5s));
    EXPECT_DOUBLE_EQ(card->mapToScene(QPointF(0, 0)).y(), 58);
    // The tags must come through unchanged, as the message is text and not markup.
    EXPECT_EQ(scene.property(QStringLiteral("toastText"), "text").toString(), "Saved <b>3</b> tracks");
    scene.save(QStringLiteral("fx_toast"));
}

} // namespace
