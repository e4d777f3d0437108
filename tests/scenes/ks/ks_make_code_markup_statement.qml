import QtQuick
import Kestrand

// "Make an invite code" with a rights statement that holds markup, drawn as text.
Rectangle {
    id: scene
    width: 900
    height: 880
    color: Fx.base
    property var launcher: null
    readonly property bool settled: launcher !== null && launcher.route !== null && launcher.route.shown === 1
    Component { id: maker; KsMakeCode {} }
    Component.onCompleted: Qt.callLater(() => {
        launcher = maker.createObject(scene, { server: ksWorld.server("empty") })
        launcher.open(scene)
    })
}
