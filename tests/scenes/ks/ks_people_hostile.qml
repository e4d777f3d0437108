import QtQuick
import Kestrand

// The people panel of a KS Server's owner: hostile.
Rectangle {
    id: scene
    width: 760
    height: 900
    color: Fx.base
    property var panel: null
    readonly property bool settled: panel !== null && !panel.model.busy && (panel.model.loaded || panel.model.error !== "")
    Component { id: people; KsServerPeople {} }
    Component.onCompleted: Qt.callLater(() => {
        panel = people.createObject(scene, { server: ksWorld.server("hostile"), x: 40, y: 32, width: scene.width - 80 })
    })
}
