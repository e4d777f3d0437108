import QtQuick
import Kestrand

// The Sources page over the scenes' music folder: no server yet, the folder with its count.
Rectangle {
    id: scene
    width: 1260
    height: 900
    color: Fx.base
    // Saved once the dialog has faded in.
    readonly property bool settled: route !== null && route.shown === 1
    property var route: null
    Component.onCompleted: Qt.callLater(() => { route = SettingsDialogHost.showSettingsDialog(scene, "sources", "") })
}
