import QtQuick
import Kestrand

// The screen of the start-up stage: the waiting views of the launch, or the screen of the stage
// as the launch model names it.
Item {
    id: root
    objectName: "root"
    required property var model
    required property var screens
    // Until the start hands over the launch model there is none, and no screen.
    readonly property string screen: model ? model.rootScreen : ""

    Component {
        id: waiting
        WaitingView { screens: root.screens }
    }
    Component {
        id: compactWaiting
        WaitingView { screens: root.screens; compact: true }
    }

    // A pairing link that came from outside opens the add-server dialog at KS Server, over
    // whatever screen is shown.
    Component {
        id: pairingDialog
        AddServerDialog {}
    }
    Connections {
        target: SourceDialogRequests
        function onPairingAsked(link) {
            const state = typeof stores !== "undefined" && stores ? stores.reach("AppState") : null
            const launcher = pairingDialog.createObject(root, { appState: state, kinds: ["ksserver"], pairLink: link })
            const route = launcher.open(root)
            if (route) route.finished.connect(() => launcher.destroy())
            else launcher.destroy()
        }
    }

    Loader {
        objectName: "rootScreen"
        anchors.fill: parent
        sourceComponent: root.screen === "WaitingView" ? waiting
                       : root.screen === "CompactWaitingView" ? compactWaiting
                       : root.screens.of(root.screen)
    }
}
