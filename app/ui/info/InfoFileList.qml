import QtQuick
import Kestrand

// An album's files in order: the track number and the file's name (or the track's title when it
// has no file).
Column {
    id: list

    property var entries: []

    spacing: 0
    Repeater {
        model: list.entries
        delegate: Item {
            width: list.width
            height: 30
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Fx.divider }
            FxText {
                id: number
                width: 32
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignRight
                style: Fx.monoAt(11.5, Fx.dim)
                text: modelData.number
            }
            FxText {
                objectName: "fileListName"
                horizontalAlignment: Text.AlignLeft
                anchors.left: number.right
                anchors.leftMargin: 12
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                style: Fx.monoAt(12, Fx.text)
                text: modelData.name
                elide: Text.ElideMiddle
            }
        }
    }
}
