// The equalizer popover: the room rule and the centred layout, and the popover over the real
// library shell (the program's objects over a real music folder): it opens once however often it
// is asked, holds the panel at its natural size or scaled down to fit, and a click on its barrier
// or Escape closes it. Screenshots: the popover over the shell, and in a 700×500 window.
#include "app/eq/ui/window/eq_panel_size.h"
#include "app/eq/ui/window/eq_popover.h"
#include "app/ui/shell/frame/shell_controls.h"
#include "app/windows/window_state.h"
#include "tests/support/folder_library.h"
#include "tests/support/program_world.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include "tests/support/app_qml_plugin.h"

using namespace std::chrono_literals;
using app::EqPopover;
using kstest::QmlScene;
using kstest::runUntil;

namespace {

QRectF sceneRectOf(const QQuickItem* item) {
    return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
}

int countNamed(QQuickItem* item, const QString& name) {
    int n = item->objectName() == name ? 1 : 0;
    for (QQuickItem* child : item->childItems()) n += countNamed(child, name);
    return n;
}

} // namespace

TEST(EqPopoverRoom, TheMainWindowHasRoomForTheUnscaledPanelWithEightToSpare) {
    struct Case {
        bool collapsed;
        bool onScreen;
        std::optional<QSizeF> view;
        bool room;
    };
    const Case cases[] = {
        {false, true, QSizeF(935, 900), false},
        {false, true, QSizeF(936, 900), true},
        {false, true, QSizeF(1280, 660), false}, // 645 high with 8 on each side needs 661
        {false, true, QSizeF(1280, 661), true},
        {true, true, QSizeF(1280, 800), false},
        {false, false, QSizeF(1280, 800), false},
        {false, true, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view ? c.view->width() : -1);
        EXPECT_EQ(EqPopover::roomInApp(c.collapsed, c.onScreen, c.view, app::EqPanelSize::firstHeight), c.room);
    }
}

TEST(EqPopoverRoom, TheCentredPanelScalesDownToFitAndKeepsItsFirstTop) {
    // 700×500: scaled to fit within 684×484, centred across.
    const app::EqCentredPlacement small = app::eqCentred(QSizeF(700, 500), QSizeF(920, 645), std::nullopt);
    EXPECT_LT(small.scale, 1);
    EXPECT_LE(small.box.width(), 684 + 1e-9);
    EXPECT_LE(small.box.height(), 484 + 1e-9);
    EXPECT_GE(small.box.top(), 8);
    EXPECT_NEAR(small.box.center().x(), 350, 1e-9);
    // Never scaled up.
    const app::EqCentredPlacement large = app::eqCentred(QSizeF(1600, 1000), QSizeF(920, 500), std::nullopt);
    EXPECT_DOUBLE_EQ(large.scale, 1);
    EXPECT_DOUBLE_EQ(large.box.top(), 250);
    // Taller later: the top stays where it first stood while the bottom keeps 8 clear.
    const app::EqCentredPlacement taller = app::eqCentred(QSizeF(1600, 1000), QSizeF(920, 645), 500.0);
    EXPECT_DOUBLE_EQ(taller.box.top(), 250);
    const app::EqCentredPlacement tallest = app::eqCentred(QSizeF(1600, 1000), QSizeF(920, 900), 500.0);
    EXPECT_DOUBLE_EQ(tallest.box.bottom(), 992);
}

TEST(EqPopoverShell, ItOpensOverTheLibraryShellOnceAndItsBarrierOrEscapeClosesIt) {
    kstest::ProgramWorld world;
    const QString music = QDir(world.root()).filePath(QStringLiteral("Music"));
    kstest::makeFolderLibrary(music, {kstest::showcaseAlbums().front()});
    world.addFolder(music);
    std::unique_ptr<QmlScene> scene =
        world.show(QStringLiteral("import QtQuick\nimport Kestrand\nLibraryShell {}\n"), QSize(1280, 800));
    ASSERT_TRUE(scene->waitForFrame());
    EqPopover& popover = EqPopover::shared();
    ASSERT_NE(popover.shellContext(), nullptr) << "the shell registers its place";

    // Two quick requests show one popover.
    popover.show();
    popover.show();
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("eqPanel")) != nullptr; }, 5s));
    QCoreApplication::processEvents();
    EXPECT_EQ(countNamed(scene->window().contentItem(), QStringLiteral("eqPopover")), 1);
    EXPECT_TRUE(popover.isOpen());
    QQuickItem* size = scene->item(QStringLiteral("eqPanelSize"));
    ASSERT_TRUE(runUntil([&] { return size->property("opacity").toDouble() > 0.99; }, 3s));
    const QRectF box = sceneRectOf(size);
    EXPECT_DOUBLE_EQ(size->scale(), 1) << "1280×800 holds the panel unscaled";
    EXPECT_NEAR(box.center().x(), 640, 0.5);
    scene->save(QStringLiteral("eq_popover_over_shell"));

    // A click on the barrier, beside the panel, closes it.
    scene->click(QPointF(20, 20));
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("eqPopover")) == nullptr; }, 3s));
    EXPECT_FALSE(popover.isOpen());

    // Escape with no menu open closes it too.
    popover.show();
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("eqPanel")) != nullptr; }, 5s));
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("eqPanel"))->hasActiveFocus(); }, 3s));
    scene->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("eqPopover")) == nullptr; }, 3s));

    // A small window scales the panel down to fit with 8 to spare.
    scene->window().resize(700, 500);
    popover.show();
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("eqPanelSize")) != nullptr; }, 5s));
    size = scene->item(QStringLiteral("eqPanelSize"));
    ASSERT_TRUE(runUntil([&] { return size->property("opacity").toDouble() > 0.99; }, 3s));
    const QRectF fitted = sceneRectOf(size);
    EXPECT_LT(size->scale(), 1);
    EXPECT_GE(fitted.left(), 8 - 0.5);
    EXPECT_LE(fitted.right(), 692 + 0.5);
    EXPECT_GE(fitted.top(), 8 - 0.5);
    EXPECT_LE(fitted.bottom(), 492 + 0.5);
    scene->save(QStringLiteral("eq_popover_700x500"));
    popover.closeInApp();
}

TEST(EqPopoverShell, TheCompactPlayerClosesThePopoverAndOpeningItBringsTheFullWindowBack) {
    kstest::ProgramWorld world;
    app::WindowState window{nullptr};
    QmlScene scene(QStringLiteral("import QtQuick\nimport Kestrand\nLibraryShell {}\n"), QSize(1300, 800),
                   [&](QQmlEngine& engine) {
                       world.prepare(engine);
                       engine.rootContext()->setContextProperty(QStringLiteral("windowState"), &window);
                   });
    scene.root()->setSize(QSizeF(1300, 800));
    ASSERT_TRUE(scene.waitForFrame());
    auto* controls = qobject_cast<app::ShellControls*>(scene.root()->property("controls").value<QObject*>());
    ASSERT_NE(controls, nullptr);
    EqPopover& popover = EqPopover::shared();

    popover.show();
    ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("eqPanel")) != nullptr; }, 5s));
    // Switching to the compact player removes the popover first; with no second windows it does
    // not come back on its own.
    controls->collapse(true);
    ASSERT_TRUE(runUntil([&] { return window.collapsedShown(); }, 5s));
    EXPECT_TRUE(runUntil([&] { return scene.item(QStringLiteral("eqPopover")) == nullptr; }, 2s));
    EXPECT_FALSE(popover.isOpen());

    // Asked for while the compact player shows, the popover first brings the full window back.
    popover.show();
    ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("eqPanel")) != nullptr; }, 5s));
    EXPECT_FALSE(window.collapsedShown());
    popover.closeInApp();
    ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("eqPopover")) == nullptr; }, 2s));
}

TEST(EqAnchoredCard, ACardStandsAboveItsControlAndHandsBackItsResult) {
    QmlScene scene(QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    color: "#0b0b0f"
    Rectangle { objectName: "anchorButton"; x: 300; y: 500; width: 40; height: 30; color: "grey" }
    id: root
    property rect seen
    // Once the card has risen into place it notes where it stands and closes with a result.
    property Component card: Component {
        Rectangle {
            id: body
            implicitHeight: 120
            color: "#222"
            readonly property var route: parent ? parent.route : null
            readonly property bool settled: route !== null && route.shown >= 1
            onSettledChanged: if (settled) {
                root.seen = body.mapToItem(null, 0, 0, body.width, body.height)
                Qt.callLater(() => body.route.pop("chosen"))
            }
        }
    }
}
)"),
                   QSize(800, 600));
    ASSERT_TRUE(scene.waitForFrame());
    auto* component = scene.root()->property("card").value<QQmlComponent*>();
    ASSERT_NE(component, nullptr);
    QQuickItem* anchor = scene.item(QStringLiteral("anchorButton"));
    const QVariant result = kstest::runTask(EqPopover::showEqPopover(scene.root(), anchor, component), 5s);
    EXPECT_EQ(result.toString(), QStringLiteral("chosen"));
    const QRectF card = scene.root()->property("seen").toRectF();
    // 22 above the control, its left 114 before the control's centre.
    EXPECT_DOUBLE_EQ(card.bottom(), 500 - 22);
    EXPECT_DOUBLE_EQ(card.left(), 320 - 114);
    EXPECT_DOUBLE_EQ(card.width(), 380);
    EXPECT_TRUE(runUntil([&] { return scene.item(QStringLiteral("eqAnchoredPopover")) == nullptr; }, 2s));
}
