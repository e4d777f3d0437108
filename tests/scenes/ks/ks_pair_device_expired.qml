import QtQuick
import Kestrand

// "Add a device" with its pairing link as a QR code: expired.
Rectangle {
    id: scene
    width: 900
    height: 860
    color: Fx.base
    property var launcher: null
    readonly property bool settled: launcher !== null && launcher.route !== null && launcher.route.shown === 1
                                    && launcher.model !== null && launcher.model.hasOffer
    Component { id: dialog; KsPairDevice {} }
    Component.onCompleted: Qt.callLater(() => {
        launcher = dialog.createObject(scene, { server: ksWorld.server("expired") })
        launcher.open(scene)
    })
}
