// The dialog host over a real window: a system file picker opened from inside a dialog shows above
// the dialog, where the platform draws such pickers in the window itself.
#include "app/ui/fx/menus/fx_dialog_host.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include "tests/support/app_qml_plugin.h"

namespace {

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
    QMetaObject::invokeMethod(picker, "open");
    QQuickItem* overlay = route->parentItem();
    ASSERT_TRUE(kstest::runUntil([&] { return popupIn(overlay) != nullptr; }));
    QQuickItem* popup = popupIn(overlay);
    ASSERT_NE(popup, nullptr);
    EXPECT_GT(popup->z(), route->z());
    for (QQuickItem* child : overlay->childItems())
        if (child != popup && child->isVisible()) EXPECT_LT(child->z(), popup->z()) << child->metaObject()->className();
    QMetaObject::invokeMethod(picker, "close");
}

} // namespace
