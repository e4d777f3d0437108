import QtQuick
import Kestrand

// The Window page in the narrowest window the dialog takes.
Rectangle {
    id: scene
    width: 700
    height: 600
    color: Fx.base
    // Saved once the dialog has faded in.
    readonly property bool settled: route !== null && route.shown === 1
    property var route: null
    function dialog() {
        for (let i = 0; i < route.children.length; ++i)
            if (route.children[i].objectName === "dialogContent") return route.children[i].item
        return null
    }
    Component.onCompleted: Qt.callLater(() => {
        route = SettingsDialogHost.showSettingsDialog(scene, "window", "")
    })
}
