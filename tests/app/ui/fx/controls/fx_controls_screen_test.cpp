// Screen tests of the small controls: real QML in an offscreen window, asserted from the item
// tree, each saved under build/screenshots/.
#include "app/ui/fx/menus/fx_tip_state.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include "tests/support/app_qml_plugin.h"

namespace {

using kstest::QmlScene;

// "play" and "shuffle" count into different properties, so the test can tell which one ran. "off"
// and "nothing" have no action, which is what disables them. The hostile pill's label is far wider
// than its 240 px, and the key text "Ctrl + Shift++P" contains an empty part between two plus
// signs.
const QString controls = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 560; height: 220
    color: Fx.base
    property int runs: 0
    property int otherRuns: 0
    Row {
        x: 20; y: 20; spacing: 12
        FxPill { objectName: "play"; label: "Play"; icon: "play"; primary: true; action: () => runs++ }
        FxPill { objectName: "shuffle"; label: "Shuffle"; icon: "shuffle"; action: () => otherRuns++ }
        FxPill { objectName: "off"; label: "Not now" }
        FxIconButton { objectName: "queue"; icon: "listMusic"; active: true; action: () => {} }
        FxIconButton { objectName: "nothing"; icon: "x" }
    }
    Row {
        x: 20; y: 80; spacing: 12
        FxChip { objectName: "chip"; label: "A very long library name that does not fit"; labelWidthLimit: 90
                 count: "1,204"; selected: true; libraryColor: "#4FD6C0"; action: () => {} }
        FxChip { label: "Dashed"; dashed: true }
        FxCheckBox { objectName: "box"; checked: true; mixed: true; size: 20 }
        FxKbd { objectName: "kbd"; keys: "Ctrl + Shift++P" }
        OffBadge {}
    }
    FxPill {
        objectName: "hostile"; x: 20; y: 140; width: 240
        label: "<b>bold?</b> " + "x".repeat(300)
        action: () => {}
    }
    FxError {
        objectName: "error"; x: 280; y: 120; width: 260; height: 90
        error: ({ title: "Something went wrong", hint: "The database is locked." })
    }
}
)");

// Pill labels share one object name, so the right one is found by its place in the tree: the
// label's grandparent must be the named pill. Returns null when no label matches, and a change in
// the nesting inside the pill would have the same effect.
QQuickItem* labelOf(QmlScene& scene, const QString& pill) {
    for (QQuickItem* label : scene.items(QStringLiteral("pillLabel"))) {
        if (label->parentItem() && label->parentItem()->parentItem() == scene.item(pill)) return label;
    }
    return nullptr;
}

// The steps build on each other: the counters are never reset, and the focus that the first Tab
// sets is the one the later key and click checks rely on.
TEST(FxControlsScreen, enabledExactlyWithAnActionAndActivatedOnceByKeyboard) {
    QmlScene scene(controls, QSize(560, 220));
    QQuickItem* play = scene.item(QStringLiteral("play"));
    QQuickItem* off = scene.item(QStringLiteral("off"));
    QQuickItem* nothing = scene.item(QStringLiteral("nothing"));
    ASSERT_TRUE(play && off && nothing);
    // Nothing in the scene sets actionable; it follows from whether the pill was given an action.
    EXPECT_TRUE(play->property("actionable").toBool());
    EXPECT_FALSE(off->property("actionable").toBool());
    EXPECT_DOUBLE_EQ(play->opacity(), 1.0);
    // A disabled pill fades to 0.45 and a disabled icon button to 0.4, so the two checks are not
    // interchangeable.
    EXPECT_DOUBLE_EQ(off->opacity(), 0.45);
    EXPECT_DOUBLE_EQ(nothing->opacity(), 0.4);
    EXPECT_EQ(play->height(), 36);

    // Tab moves focus to the first pill: its ring shows.
    scene.keyClick(Qt::Key_Tab);
    ASSERT_TRUE(kstest::runUntil([&] { return play->property("focused").toBool(); }, std::chrono::seconds(2)));
    // Holding Space runs the action once; releasing it runs nothing; Ctrl+Enter runs nothing.
    scene.keyPress(Qt::Key_Space);
    // The last argument marks the press as an automatic repeat, as the system sends while a key is
    // held. Without it these would count as new presses and run the action again.
    scene.keyPress(Qt::Key_Space, Qt::NoModifier, true);
    scene.keyPress(Qt::Key_Space, Qt::NoModifier, true);
    scene.keyRelease(Qt::Key_Space);
    EXPECT_EQ(scene.root()->property("runs").toInt(), 1);
    scene.keyClick(Qt::Key_Return, Qt::ControlModifier);
    // Still 1: the modifier makes the key a different shortcut, which the pill must leave alone.
    EXPECT_EQ(scene.root()->property("runs").toInt(), 1);
    // Key_Enter is the key on the number pad and Key_Return the one on the main block. The plain
    // press has to raise the count from 1 to 2.
    scene.keyClick(Qt::Key_Enter);
    EXPECT_EQ(scene.root()->property("runs").toInt(), 2);
    scene.save(QStringLiteral("fx_controls_keyboard_focus"));

    // A click runs the other pill and leaves the keys where they were: it takes no focus, no ring.
    QQuickItem* shuffle = scene.item(QStringLiteral("shuffle"));
    // "play" has the focus from the Tab above, so this click shows whether the mouse moves the
    // focus away.
    scene.click(scene.centreOf(shuffle));
    EXPECT_EQ(scene.root()->property("otherRuns").toInt(), 1);
    EXPECT_FALSE(shuffle->property("hasActiveFocus").toBool());
    EXPECT_FALSE(shuffle->property("focused").toBool());
    EXPECT_TRUE(play->property("hasActiveFocus").toBool());

    // A pill without an action takes neither clicks nor keys, nor focus by Tab.
    scene.click(scene.centreOf(off));
    EXPECT_FALSE(off->property("hasActiveFocus").toBool());
    // Checked after every Tab and not just at the end, so a disabled control that takes the focus
    // for one step on the way round is noticed.
    for (int i = 0; i < 6; ++i) {
        scene.keyClick(Qt::Key_Tab);
        EXPECT_FALSE(off->property("hasActiveFocus").toBool());
        EXPECT_FALSE(nothing->property("hasActiveFocus").toBool());
    }
    scene.save(QStringLiteral("fx_controls"));
}

TEST(FxControlsScreen, hoverTurnsTheFillAndDisabledPillsKeepTheirFade) {
    QmlScene scene(controls, QSize(560, 220));
    QQuickItem* shuffle = scene.item(QStringLiteral("shuffle"));
    QQuickItem* off = scene.item(QStringLiteral("off"));
    // Moves the pointer without pressing. The hovered state may follow later, so the test waits
    // for it before it reads the fill.
    scene.mouseMove(scene.centreOf(shuffle));
    ASSERT_TRUE(kstest::runUntil([&] { return shuffle->property("hovered").toBool(); }, std::chrono::seconds(2)));
    EXPECT_EQ(shuffle->property("look").toMap().value(QStringLiteral("fill")).value<QColor>().rgba(), 0xFF28262Eu);
    scene.mouseMove(scene.centreOf(off));
    ASSERT_TRUE(kstest::runUntil([&] { return off->property("hovered").toBool(); }, std::chrono::seconds(2)));
    // The same opaque colour as on the enabled pill: lacking an action changes the opacity and not
    // the fill under the pointer.
    EXPECT_EQ(off->property("look").toMap().value(QStringLiteral("fill")).value<QColor>().rgba(), 0xFF28262Eu);
    // Read while the pointer is still over the pill, so hovering must not bring back the full
    // opacity.
    EXPECT_DOUBLE_EQ(off->opacity(), 0.45);
    scene.save(QStringLiteral("fx_controls_hover_disabled"));
}

TEST(FxControlsScreen, longAndMarkupLookingTextsAreCutWithinTheirControls) {
    QmlScene scene(controls, QSize(560, 220));
    QQuickItem* hostile = scene.item(QStringLiteral("hostile"));
    QQuickItem* label = labelOf(scene, QStringLiteral("hostile"));
    ASSERT_TRUE(hostile && label);
    // The first 12 characters are exactly "<b>bold?</b>", so the tags are still part of the text
    // that the label holds.
    EXPECT_EQ(label->property("text").toString().left(12), QStringLiteral("<b>bold?</b>"));
    EXPECT_EQ(label->property("textFormat").toInt(), 0); // Text.PlainText
    EXPECT_TRUE(label->property("truncated").toBool());
    // The label's rectangle is converted to the pill's coordinates so that it can be compared with
    // the paddings: at least 16 px on the left and 20 px on the right. In the 240 px pill the
    // right edge may reach 220, with half a pixel allowed for rounding.
    const QRectF inPill = label->mapRectToItem(hostile, QRectF(0, 0, label->width(), label->height()));
    EXPECT_GE(inPill.left(), 16);
    EXPECT_LE(inPill.right(), hostile->width() - 20 + 0.5);

    // The chip's label stops at its limit with an ellipsis; the count stays whole.
    QQuickItem* chipLabel = scene.item(QStringLiteral("chipLabel"));
    QQuickItem* count = scene.item(QStringLiteral("chipCount"));
    ASSERT_TRUE(chipLabel && count);
    // The width equals the chip's labelWidthLimit, because the name needs more than 90 px.
    EXPECT_EQ(chipLabel->width(), 90);
    EXPECT_TRUE(chipLabel->property("truncated").toBool());
    EXPECT_FALSE(count->property("truncated").toBool());
    // A width of at least the implicit width means that the count was not squeezed to make room
    // for the long name.
    EXPECT_GE(count->width(), count->implicitWidth());

    // Key caps: only the non-empty parts.
    EXPECT_EQ(scene.items(QStringLiteral("keyCap")).size(), 3);
    // Mixed wins over checked.
    EXPECT_TRUE(scene.item(QStringLiteral("mixedBar"))->isVisible());
    // The box has both checked and mixed set, so the bar has to replace the check mark, not be
    // drawn over it.
    EXPECT_FALSE(scene.item(QStringLiteral("checkMark"))->isVisible());
    // The error page: its title and the failure's sentence below it.
    EXPECT_EQ(scene.property(QStringLiteral("emptyTitle"), "text").toString(), QStringLiteral("Something went wrong"));
    // The scene passes the error as a title and a hint, and each has to arrive in its own text
    // item.
    EXPECT_EQ(scene.property(QStringLiteral("emptyHint"), "text").toString(), QStringLiteral("The database is locked."));
    scene.save(QStringLiteral("fx_controls_long_texts"));
}

// The first button stands at x 470 in a 520 px window, so its tip asks for the right side where
// there is no room for it. Its neighbour has a short tip given through the tooltip property, which
// makes it easy to tell which of the two tips is showing.
const QString tips = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 520; height: 240
    color: Fx.base
    FxIconButton {
        objectName: "edge"; x: 470; y: 100; icon: "info"; action: () => {}
        FxTip {
            objectName: "edgeTip"
            side: "right"
            message: "Play the whole album from the first track again, then the rest of the queue"
            detail: "The queue keeps what you added by hand."
            lines: [{ label: "Set", keys: "Drag" }, { label: "Reset", keys: "Double-click" }]
        }
    }
    FxIconButton { objectName: "neighbour"; x: 420; y: 100; icon: "gear"; tooltip: "Settings"; action: () => {} }
    Text {
        objectName: "rtl"; x: 20; y: 20; width: 300
        text: "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd \u2014 \u0645\u0631\u062d\u0628\u0627"
        color: Fx.text; textFormat: Text.PlainText
    }
}
)");

TEST(FxTipScreen, aRestingPointerShowsTheCardBesideTheAnchorAndLeavingHidesIt) {
    // When a tip was last hidden decides how soon the next one opens, and that memory is shared by
    // all tips and outlives a scene. It is cleared here so that the first tip has its full delay,
    // and again at the end so that later tests start without it.
    app::FxTipState::forgetLastHidden();
    QmlScene scene(tips, QSize(520, 240));
    QQuickItem* edge = scene.item(QStringLiteral("edge"));
    ASSERT_TRUE(edge);
    scene.mouseMove(scene.centreOf(edge));
    // Checked directly after the move: the tip must wait for the pointer to rest and not open at
    // once.
    EXPECT_EQ(scene.item(QStringLiteral("fxTipCard")), nullptr);
    ASSERT_TRUE(kstest::runUntil([&] { return scene.item(QStringLiteral("fxTipCard")) != nullptr; }, std::chrono::seconds(3)));
    QQuickItem* card = scene.item(QStringLiteral("fxTipCard"));
    // Card and button have different parents, so both rectangles are converted to scene
    // coordinates before they are compared.
    const QRectF cardRect = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
    const QRectF anchor = edge->mapRectToScene(QRectF(0, 0, edge->width(), edge->height()));
    // No room on the right: it opens on the left, 8 px from the anchor, inside the window.
    EXPECT_NEAR(cardRect.right(), anchor.left() - 8, 0.5);
    EXPECT_GE(cardRect.top(), 8);
    EXPECT_LE(cardRect.width(), 300);
    // The title wraps into two lines of even length.
    QQuickItem* title = scene.item(QStringLiteral("tipTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("lineCount").toInt(), 2);
    // Less than 276 px shows that the title shrank to its balanced lines and did not keep the
    // widest size it could have.
    EXPECT_LT(title->width(), 276);
    // One cap each for "Drag" and "Double-click", as a hyphen does not split a key text.
    EXPECT_EQ(scene.items(QStringLiteral("keyCap")).size(), 2);
    scene.save(QStringLiteral("fx_tip"));

    // Leaving hides it at once; the neighbour's tip follows quickly.
    QQuickItem* neighbour = scene.item(QStringLiteral("neighbour"));
    scene.mouseMove(scene.centreOf(neighbour));
    ASSERT_TRUE(kstest::runUntil([&] { return scene.items(QStringLiteral("fxTipCard")).size() == 1; }, std::chrono::seconds(1)));
    // The time limit is part of the test. The first tip was given 3 s, but this one has to appear
    // within 450 ms because another tip was hidden just before. The text is compared as well,
    // since the wait above could also be met by the old card.
    ASSERT_TRUE(kstest::runUntil([&] { return scene.items(QStringLiteral("tipTitle")).size() == 1 &&
                                              scene.property(QStringLiteral("tipTitle"), "text") == QStringLiteral("Settings"); },
                                 std::chrono::milliseconds(450)));
    // Pressing hides it.
    scene.mousePress(scene.centreOf(neighbour));
    // The button is still held down here, so it is the press that hides the tip, not the release.
    ASSERT_TRUE(kstest::runUntil([&] { return scene.item(QStringLiteral("fxTipCard")) == nullptr; }, std::chrono::seconds(1)));
    scene.mouseRelease(scene.centreOf(neighbour));
    app::FxTipState::forgetLastHidden();
}

// Each pair differs in one property alone, pinned or playing, so the still item serves as the
// reference for the moving one. tapped starts at -1 because 0 is a valid index of an entry.
const QString motion = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 320; height: 120
    color: Fx.base
    Row {
        x: 20; y: 20; spacing: 20
        AnimatedPin { objectName: "pinned"; pinned: true }
        AnimatedPin { objectName: "loose"; pinned: false }
        NowPlayingBars { objectName: "paused"; glyphHeight: 14; barWidth: 3; playing: false }
        NowPlayingBars { objectName: "playing"; glyphHeight: 14; barWidth: 3; playing: true }
        CreditLinks { objectName: "credits"; width: 150
                      entries: [{ name: "Ann <i>Lee</i>" }, { name: "Bob", role: "producer" }]
                      roleColor: Fx.dim; action: i => tapped = i }
    }
    property int tapped: -1
}
)");

TEST(FxMotionScreen, aPinCreatedPinnedStandsStillAndPausedBarsStandAtTheirHeights) {
    QmlScene scene(motion, QSize(320, 120));
    QQuickItem* pinned = scene.item(QStringLiteral("pinned"));
    QQuickItem* loose = scene.item(QStringLiteral("loose"));
    ASSERT_TRUE(pinned && loose);
    // A pin that is created pinned starts at the end of its motion. It must not play the animation
    // when a page with pinned entries opens.
    EXPECT_DOUBLE_EQ(pinned->property("progress").toDouble(), 1);
    EXPECT_DOUBLE_EQ(loose->property("progress").toDouble(), 0);

    QQuickItem* paused = scene.item(QStringLiteral("paused"));
    const QVariantList heights = paused->property("heights").toList();
    ASSERT_EQ(heights.size(), 3);
    // The paused heights are fixed shares of the glyph height, 1, 0.57 and 0.78, which at 14 px
    // gives 14, 7.98 and 10.92.
    EXPECT_DOUBLE_EQ(heights[0].toDouble(), 14);
    EXPECT_NEAR(heights[1].toDouble(), 14 * 0.57, 1e-9);
    EXPECT_NEAR(heights[2].toDouble(), 14 * 0.78, 1e-9);
    // Kept for the comparison after the wait below, which shows that the paused bars did not move
    // in the meantime.
    const double pausedValue = paused->property("value").toDouble();

    // Pinning hops the pin: within the first 30 % it rises.
    loose->setProperty("pinned", true);
    QQuickItem* playing = scene.item(QStringLiteral("playing"));
    const double before = playing->property("value").toDouble();
    // Waiting for the pin to finish also gives the playing bars the time to move on, so the next
    // two checks need no delay of their own.
    ASSERT_TRUE(kstest::runUntil([&] { return loose->property("progress").toDouble() >= 1; }, std::chrono::seconds(2)));
    EXPECT_NE(playing->property("value").toDouble(), before);
    EXPECT_EQ(paused->property("value").toDouble(), pausedValue);

    QQuickItem* credits = scene.item(QStringLiteral("credits"));
    // The text is rich text, so a name must be escaped in it; otherwise the tags in "Ann
    // <i>Lee</i>" would be read as formatting.
    EXPECT_TRUE(credits->property("text").toString().contains(QStringLiteral("Ann &lt;i&gt;Lee&lt;/i&gt;")));
    // Emits the link signal directly, so the test does not depend on where the link is drawn. The
    // number after the colon is the index of the entry, here the second one.
    QMetaObject::invokeMethod(credits, "linkActivated", Q_ARG(QString, QStringLiteral("credit:1")));
    EXPECT_EQ(scene.root()->property("tapped").toInt(), 1);
    scene.save(QStringLiteral("fx_motion"));
}

} // namespace
