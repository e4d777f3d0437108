import QtQuick
import Kestrand

// A sub-page that a panel opened in place of the Sources page, with its back button.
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
        route = SettingsDialogHost.showSettingsDialog(scene, "sources", "")
        scene.dialog().model.openSub({ title: "People", desc: "Who may play from this server.", back: "Sources",
                                       source: fixtureViews + "FixtureSubpage.qml", properties: {} })
    })
}
