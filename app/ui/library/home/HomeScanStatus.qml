import QtQuick
import Kestrand

// What the folder scan says under the hero's numbers: a spinner and the scan's progress while it
// runs, else its failure in the warning colour; nothing otherwise.
Item {
    id: status
    objectName: "homeScanStatus"

    property var page: null
    readonly property bool shown: page !== null && page.scanShown

    visible: shown
    implicitHeight: shown ? (page.scanAtTop ? 0 : 6) + line.height : 0

    Row {
        id: line
        y: status.page && status.page.scanAtTop ? 0 : 6
        width: parent.width
        spacing: 10
        FxSpinner {
            visible: status.page !== null && status.page.scanning
            anchors.verticalCenter: parent.verticalCenter
            size: 12
            stroke: 1.5
            color: Fx.accent
        }
        FxText {
            objectName: "homeScanText"
            width: parent.width - (status.page && status.page.scanning ? 22 : 0)
            style: Fx.derive(Fx.body, 13, status.page && status.page.scanning ? Fx.sub : Fx.warn)
            text: status.page ? status.page.scanText : ""
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            lineHeight: 18
        }
    }
}
