import QtQuick
import Kestrand

// The play history in a pane of the collapsed player: flat, roomy in the wide layout.
Item {
    id: pane
    objectName: "historyPane"
    property var player: null
    property var navigator: null
    property var pages: null
    readonly property bool wide: player ? player.wideLayout : false

    Loader {
        anchors.fill: parent
        anchors.leftMargin: pane.wide ? 8 : 0
        anchors.rightMargin: pane.wide ? 8 : 0
        sourceComponent: pane.player ? pane.player.screen("HistoryList") : null
        onLoaded: {
            if (item.hasOwnProperty("flat")) item.flat = true
            if (item.hasOwnProperty("roomy")) item.roomy = Qt.binding(() => pane.wide)
            if (item.hasOwnProperty("library") && pane.pages) item.library = pane.pages.view
        }
    }
}
