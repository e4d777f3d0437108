import QtQuick
import Kestrand

// The access dialog of an account with twelve rules, one this app can't show, and templates.
Rectangle {
    id: scene
    width: 900
    height: 1500
    color: Fx.base
    property var launcher: null
    readonly property bool settled: launcher !== null && launcher.route !== null && launcher.route.shown === 1
                                    && launcher.model !== null && launcher.model.templateMenu.length > 5
    Component { id: dialog; KsAccessDialog {} }
    Component.onCompleted: Qt.callLater(() => {
        launcher = dialog.createObject(scene, { server: ksWorld.server("rules"), title: "What <b>Viola</b> can do and see",
                                                access: ksWorld.accessWithRules(12), saveTo: "user", saveId: "u1" })
        launcher.open(scene)
    })
}
