// The settings kit: its layout rules as tables, and its controls in a real window (the stepper's
// reading of typed text, the segmented control's width, the focus ring after Tab only).
#include "app/theme/fx_fonts.h"
#include "app/ui/settings/kit/kit_rules.h"
#include "app/ui/settings/kit/kit_style.h"
#include "app/ui/settings/rows/setting_row_model.h"
#include "tests/app/ui/settings/settings_fixture.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <QFontMetricsF>
#include <QQmlContext>

#include <gtest/gtest.h>

using namespace app;

namespace {

// Each expectation feeds plain numbers to a rule and compares the result, so no window or font is
// needed here.
TEST(KitRules, segmentsRowsCardsAndDialogsTakeTheRoomTheirRulesGive) {
    // Frame 6, 2 between segments, 24 of insets each.
    EXPECT_EQ(kitRules::segWidth({30, 40, 50}, {}), 202);
    // The true flag on the middle segment adds 20 to the 202 of the same labels without flags.
    EXPECT_EQ(kitRules::segWidth({30, 40, 50}, {false, true, false}), 222);

    // One input row and the answer it should give. An empty control means the row has no control
    // at all, which differs from a control of width 0.
    struct Placement {
        double width;
        std::optional<double> control;
        bool reset;
        bool stacked;
    };
    // The text needs 180 beside the control. 233 − 41 − 12 leaves exactly 180 and stays on one
    // line, while 232 leaves 179 and stacks. A reset button costs 34 more: 267 − 41 − 12 − 34 is
    // 180 again, and 266 falls one short. With no control there is nothing to move, so even a
    // width of 100 does not stack.
    const std::vector<Placement> placements = {
        // 232 − 41 − 12 leaves 179 for the text: under it. A control of 40 never moves.
        {232, 41, false, true},
        {232, 40, false, false},
        {233, 41, false, false},
        {266, 41, true, true},
        {267, 41, true, false},
        {100, std::nullopt, false, false},
    };
    for (const Placement& p : placements) {
        SCOPED_TRACE(p.width);
        EXPECT_EQ(kitRules::rowPlacement(p.width, true, p.control, p.reset, false, false).stacked, p.stacked);
    }
    // Stacked and wider than the row, the narrow select stands in.
    EXPECT_TRUE(kitRules::rowPlacement(200, true, 260, false, false, true).narrow);
    // A control of 150 still fits the full width of 200, so it keeps its normal form.
    EXPECT_FALSE(kitRules::rowPlacement(200, true, 150, false, false, true).narrow);

    // Three cards take 3 × 150 + 2 × 12 = 474 of the 500, and a fourth would need 636. The last
    // argument caps the columns at the number of cards, and a width below one card still gives one
    // column.
    EXPECT_EQ(kitRules::cardColumns(500, 150, 12, 9), 3);
    EXPECT_EQ(kitRules::cardColumns(500, 150, 12, 2), 2);
    EXPECT_EQ(kitRules::cardColumns(100, 150, 12, 9), 1);

    // The height is streamed into the failure text, since this loop has no trace of its own to say
    // which pair failed.
    for (const auto& [screen, top] : std::vector<std::pair<double, double>>{{1000, 72}, {500, 40}, {200, 24}})
        EXPECT_EQ(kitRules::dialogTop(screen), top) << screen;
}

TEST(KitRules, tabularFiguresGiveEveryDigitTheSameAdvance) {
    // The fonts have to be loaded before any metrics are taken, or the digits would be measured in
    // whatever font Qt falls back to.
    FxFonts::ensureLoaded();
    // Digits are compared with the zero of their own weight. Widths may differ between weights,
    // but not inside one.
    for (const int weight : {400, 550, 650}) {
        const QFontMetricsF metrics(kitStyle({.size = 13, .tabular = true, .weight = weight}).font());
        const double zero = metrics.horizontalAdvance(QStringLiteral("0"));
        for (char digit = '1'; digit <= '9'; ++digit)
            EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QString(QChar(digit))), zero) << weight << ' ' << digit;
    }
    // Proportional figures do differ, so that the check above means something.
    const QFontMetricsF plain(kitStyle({.size = 13}).font());
    EXPECT_NE(plain.horizontalAdvance(QStringLiteral("1")), plain.horizontalAdvance(QStringLiteral("0")));
}

// A number row from 0 to 10 in halves, over real settings.
class KitStepperScreen : public ::testing::Test {
protected:
    // Declared before the row because the row is built from its context. Members are constructed
    // in this order and destroyed in reverse.
    kstest::SettingsWorld world;
    // The getter is fixed at 2 and the setter ignores the number it is given, so this row supplies
    // the range, step, unit and decimals but never remembers a typed value.
    SettingRowModel row{numberRow({.id = QStringLiteral("test.volume"), .label = QStringLiteral("Volume")},
                                  {.get = [](const AppSettings&) { return 2.0; },
                                   .set = [](AppSettings& s, double) { return s.setQueuePinned(true); },
                                   .defaultValue = 2, .min = 0, .max = 10, .step = 0.5, .unit = QStringLiteral("dB"),
                                   .decimals = 1}),
                        world.context()};
};

TEST_F(KitStepperScreen, typedTextIsSnappedClampedOrGivesTheShownValueBack) {
    // The handler assigns a new array from concat, because pushing into the old one would not
    // notify a QML var property. The stepper's value stays at 2 whatever is committed, which is
    // the value that unreadable text falls back to. The row reaches the scene as a context
    // property, and as a fixture member it outlives the scene.
    kstest::QmlScene scene(QStringLiteral(R"(
import QtQuick
import Kestrand
Item {
    property var committed: []
    KitStepper {
        objectName: "stepper"
        row: stepperRow
        value: 2
        onChanged: (value) => parent.committed = parent.committed.concat([value])
    }
}
)"),
                           QSize(300, 100),
                           [this](QQmlEngine& engine) { engine.rootContext()->setContextProperty(QStringLiteral("stepperRow"), &row); });
    QQuickItem* field = scene.item(QStringLiteral("kitStepperField"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->property("text").toString(), "2");

    struct Case {
        QString typed;
        std::optional<double> committed; // none: nothing is committed
        QString shown;
    };
    // 3.26 lies 0.24 from 3.5 and 0.26 from 3, so it snaps up. Both the typographic minus U+2212
    // and the plain hyphen are read as a sign, then clamped to 0; an unread minus would have shown
    // 2 instead. Whole results are shown without a decimal, although the row allows one.
    const std::vector<Case> cases = {
        {QStringLiteral("3.26"), 3.5, QStringLiteral("3.5")},
        {QStringLiteral("\u22122"), 0, QStringLiteral("0")},
        {QStringLiteral("-2"), 0, QStringLiteral("0")},
        {QStringLiteral("abc"), std::nullopt, QStringLiteral("2")},
        {QStringLiteral("12"), 10, QStringLiteral("10")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The scene is shared by all cases, so the list is emptied first; otherwise the check for
        // exactly one commit would count earlier ones.
        scene.root()->setProperty("committed", QVariantList());
        // Return goes to the item with active focus, and setting the text from C++ does not give
        // the field focus.
        field->forceActiveFocus();
        field->setProperty("text", c.typed);
        scene.keyClick(Qt::Key_Return);
        const QVariantList committed = scene.root()->property("committed").toList();
        if (c.committed) {
            ASSERT_EQ(committed.size(), 1);
            EXPECT_DOUBLE_EQ(committed.first().toDouble(), *c.committed);
        } else {
            EXPECT_TRUE(committed.isEmpty());
        }
        EXPECT_EQ(field->property("text").toString(), c.shown);
    }
}

TEST(KitControls, aSegmentedControlKeepsItsWidthAndTheFocusRingFollowsOnlyTheKeyboard) {
    kstest::QmlScene scene(QStringLiteral(R"(
import QtQuick
import Kestrand
Column {
    spacing: 12
    property int chosen: 0
    KitSeg {
        objectName: "seg"
        options: [{ value: 0, label: "Off" }, { value: 1, label: "Always" }, { value: 2, label: "When hidden" }]
        value: parent.chosen
        onChanged: (value) => parent.chosen = value
    }
    KitButton { objectName: "first"; text: "First"; onTap: () => {} }
    KitButton { objectName: "second"; text: "Second"; onTap: () => {} }
}
)"),
                           QSize(400, 200));
    // The width with the first option chosen is the reference. The loop then visits the other two
    // options and comes back to the first, waiting for a frame each time so that a late layout
    // change would be seen.
    QQuickItem* seg = scene.item(QStringLiteral("seg"));
    ASSERT_NE(seg, nullptr);
    const double width = seg->implicitWidth();
    EXPECT_GT(width, 0);
    for (int chosen : {1, 2, 0}) {
        scene.root()->setProperty("chosen", chosen);
        scene.waitForFrame();
        EXPECT_EQ(seg->implicitWidth(), width) << chosen;
    }

    // A click rings nothing; Tab reaches the button and rings it.
    QQuickItem* first = scene.item(QStringLiteral("first"));
    QQuickItem* second = scene.item(QStringLiteral("second"));
    scene.click(scene.centreOf(first));
    EXPECT_FALSE(first->property("focusShown").toBool());
    // The ring is looked up inside the second button, so that a ring belonging to the first cannot
    // be taken for it.
    QQuickItem* ring = kstest::itemNamed(second, QStringLiteral("kitFocusRing"));
    ASSERT_NE(ring, nullptr);
    EXPECT_FALSE(ring->isVisible());
    // The number of Tab stops on the way is not fixed, so the loop presses until the button has
    // focus. The limit of 8 turns a broken focus chain into a failed assertion instead of an
    // endless loop.
    for (int tabs = 0; tabs < 8 && !second->property("hasActiveFocus").toBool(); ++tabs) scene.keyClick(Qt::Key_Tab);
    ASSERT_TRUE(second->property("hasActiveFocus").toBool());
    EXPECT_TRUE(second->property("focusShown").toBool());
    EXPECT_TRUE(ring->isVisible());
    EXPECT_FALSE(first->property("focusShown").toBool());
}

} // namespace
