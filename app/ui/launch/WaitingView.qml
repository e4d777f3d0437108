import QtQuick
import Kestrand

// While the app state loads or connects: the main header (or the compact one, titled
// "Kestrand") over a progress indicator centred in the rest of the window.
Item {
    id: waiting
    objectName: compact ? "compactWaitingView" : "waitingView"
    required property var screens
    property bool compact: false

    Loader {
        id: header
        objectName: "waitingHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        sourceComponent: waiting.screens.of(waiting.compact ? "CompactHeader" : "AppHeader")
        onLoaded: {
            if (waiting.compact && item.hasOwnProperty("title")) item.title = "Kestrand"
        }
    }

    Item {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: parent.bottom

        FxSpinner {
            objectName: "waitingSpinner"
            anchors.centerIn: parent
            size: 28
            stroke: 2
        }
    }
}
