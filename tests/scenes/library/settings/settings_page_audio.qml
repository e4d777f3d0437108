import QtQuick
import Kestrand

// The Audio page over the music folder: exclusive output where the machine has it, loudness leveling with its readout of the resting track, and the streaming quality with no server connected.
Rectangle {
    id: scene
    width: 1260
    height: 900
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
        route = SettingsDialogHost.showSettingsDialog(scene, "audio", "")
    })
}
