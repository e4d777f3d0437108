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

    Loader {
        objectName: "rootScreen"
        anchors.fill: parent
        sourceComponent: root.screen === "WaitingView" ? waiting
                       : root.screen === "CompactWaitingView" ? compactWaiting
                       : root.screens.of(root.screen)
    }
}
