import QtQuick
import Kestrand

// The rule picker after a search that matched nothing.
Rectangle {
    id: scene
    width: 900
    height: 800
    color: Fx.base
    property var launcher: null
    readonly property bool settled: launcher !== null && launcher.model !== null && !launcher.model.searching
                                    && launcher.model.showsBox && launcher.route.shown === 1
    Component { id: dialog; KsRulePicker {} }
    Component.onCompleted: Qt.callLater(() => {
        launcher = dialog.createObject(scene, { server: ksWorld.server("empty"), rules: [] })
        launcher.open(scene)
        Qt.callLater(() => launcher.model.typed("zzz <i>nothing</i>"))
    })
}
