import QtQuick
import Kestrand

// The card that lists the libraries in scope while the pointer rests on the switcher: the first
// ten, then how many more; over the rail it begins with the switcher's two lines.
Rectangle {
    id: card
    objectName: "sourceHoverCard"
    required property var scope
    property bool collapsed: false
    readonly property var rows: scope.tipRows

    implicitWidth: 208
    implicitHeight: column.implicitHeight + 16
    radius: 8
    color: Fx.raised
    border.width: 1
    border.color: Fx.line

    Rectangle {
        z: -1
        anchors.fill: parent
        anchors.topMargin: 12
        anchors.bottomMargin: -12
        radius: 14
        color: Qt.rgba(0, 0, 0, 0.45)
        opacity: 0.6
    }

    Column {
        id: column
        x: 8
        y: 8
        width: parent.width - 16
        spacing: 2

        FxText {
            visible: card.collapsed
            width: parent.width
            style: SourceTokens.triggerLine1
            text: card.scope.line1
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        SourceLine2 {
            visible: card.collapsed
            width: parent.width
            scope: card.scope
        }
        Repeater {
            model: card.rows.slice(0, 10)
            delegate: Item {
                required property var modelData
                objectName: "tipRow"
                width: column.width
                height: 22
                Rectangle {
                    width: 8
                    height: 8
                    radius: 4
                    anchors.verticalCenter: parent.verticalCenter
                    color: modelData.color
                }
                FxText {
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 16 - 8 - origin.width
                    style: SourceTokens.ui(12, 16)
                    text: modelData.name
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                FxText {
                    id: origin
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(84, implicitWidth)
                    style: SourceTokens.ui(11, 14, Fx.dim)
                    text: modelData.origin
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }
        FxText {
            objectName: "tipMore"
            visible: card.rows.length > 10
            height: 22
            style: SourceTokens.ui(11, 14, Fx.dim)
            text: (card.rows.length - 10) + " more"
        }
    }
}
