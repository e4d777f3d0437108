// The dialog host over a real window: a system file picker opened from inside a dialog shows above
// the dialog, where the platform draws such pickers in the window itself; a dialog that is fading
// out after Escape lets a press through to what lies behind it.
#include "app/ui/fx/menus/fx_dialog_host.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QQuickItem>

#include <functional>
#include "tests/support/app_qml_plugin.h"

namespace {

// Looks at the overlay's direct children and gives the first visible one whose class is, or
// derives from, Qt's QQuickPopupItem. The class is matched by name, so no private Qt header is
// needed. Null means that no popup shows yet, which lets the test poll with it.
QQuickItem* popupIn(QQuickItem* overlay) {
    for (QQuickItem* child : overlay->childItems())
        if (child->inherits("QQuickPopupItem") && child->isVisible()) return child;
    return nullptr;
}

TEST(FxDialogHostScreen, aFilePickerOpenedInsideADialogShowsAboveIt) {
    kstest::QmlScene scene(QStringLiteral(R"(
import QtQuick
import QtQuick.Dialogs
import Kestrand
Rectangle {
    id: page
    width: 900; height: 700
    color: Fx.base
    property var route: null
    property var picker: null
    function openDialog() { route = FxDialogHost.showDialog(page, content) }
    Component {
        id: content
        Rectangle {
            objectName: "dialogBody"
            width: 400; height: 300
            color: Fx.panel
            FileDialog { id: chooser; fileMode: FileDialog.SaveFile; Component.onCompleted: page.picker = chooser }
        }
    }
}
)"),
                           QSize(900, 700));
    QMetaObject::invokeMethod(scene.root(), "openDialog");
    ASSERT_TRUE(kstest::runUntil([&] { return scene.item(QStringLiteral("dialogBody")) != nullptr; }));
    auto* route = scene.root()->property("route").value<QQuickItem*>();
    auto* picker = scene.root()->property("picker").value<QObject*>();
    ASSERT_NE(route, nullptr);
    ASSERT_NE(picker, nullptr);
    // The picker is held as a plain QObject, so its methods are called by name through the
    // meta-object.
    QMetaObject::invokeMethod(picker, "open");
    // The popup is looked for among the dialog's siblings, because z orders items under one parent
    // and the comparison below would mean nothing across parents.
    QQuickItem* overlay = route->parentItem();
    ASSERT_TRUE(kstest::runUntil([&] { return popupIn(overlay) != nullptr; }));
    QQuickItem* popup = popupIn(overlay);
    ASSERT_NE(popup, nullptr);
    EXPECT_GT(popup->z(), route->z());
    // Strictly less: with equal z the order in the child list would decide which one is on top.
    for (QQuickItem* child : overlay->childItems())
        if (child != popup && child->isVisible()) EXPECT_LT(child->z(), popup->z()) << child->metaObject()->className();
    QMetaObject::invokeMethod(picker, "close");
}

// Closed by Escape or by a press on its backdrop, a dialog fades out for a moment: a press in that
// moment is meant for what the user sees behind it, and reaches it.
TEST(FxDialogHostScreen, aPressWhileTheDialogFadesOutReachesWhatLiesBehindIt) {
    kstest::QmlScene scene(QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    id: page
    width: 900; height: 700
    color: Fx.base
    property var route: null
    property int pressesBehind: 0
    function openDialog() { route = FxDialogHost.showDialog(page, content) }
    MouseArea {
        objectName: "besideTheDialog"
        x: 20; y: 20; width: 120; height: 60
        onPressed: page.pressesBehind++
    }
    MouseArea {
        objectName: "underTheDialog"
        x: 400; y: 300; width: 100; height: 100
        onPressed: page.pressesBehind++
    }
    Component {
        id: content
        Rectangle { objectName: "dialogBody"; width: 400; height: 300; color: Fx.panel }
    }
}
)"),
                           QSize(900, 700));
    // Clear of both mouse areas, which end at (140, 80) and (500, 400), so the closing press
    // itself adds nothing to the count.
    const QPointF backdrop(800, 650);
    const struct {
        const char* how;
        std::function<void()> close;
    } ways[] = {
        {"Escape", [&] { scene.keyClick(Qt::Key_Escape); }},
        {"a press on the backdrop", [&] { scene.click(backdrop); }},
    };
    // Two targets by two ways of closing make four rounds over one scene, so a round has to leave
    // no dialog and no count behind.
    for (const QString& target : {QStringLiteral("besideTheDialog"), QStringLiteral("underTheDialog")})
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        SCOPED_TRACE(target.toStdString());
        const QPointF behind = scene.centreOf(scene.item(target));
        scene.root()->setProperty("pressesBehind", 0);
        QMetaObject::invokeMethod(scene.root(), "openDialog");
        // A guarded pointer, since the route is destroyed during the round and the last wait
        // watches for that.
        QPointer<QQuickItem> route = scene.root()->property("route").value<QQuickItem*>();
        ASSERT_NE(route, nullptr);
        // Waits for the end of the fade in, and for the focus, without which Escape would not
        // reach the dialog.
        ASSERT_TRUE(kstest::runUntil([&] { return route->property("shown").toReal() >= 1 && route->hasActiveFocus(); }));
        way.close();
        // Together with the next check this pins the press to the middle of the fade. Once the
        // dialog had gone, the press would reach the area behind anyway and prove nothing.
        ASSERT_TRUE(route->property("done").toBool()) << "the dialog did not start to close";
        ASSERT_GT(route->property("shown").toReal(), 0) << "the dialog had already faded out";
        scene.click(behind);
        EXPECT_EQ(scene.root()->property("pressesBehind").toInt(), 1) << "the fading dialog took the press";
        // The next round must open its dialog on a page that holds no other.
        ASSERT_TRUE(kstest::runUntil([&] { return route.isNull(); }));
    }
}

} // namespace
