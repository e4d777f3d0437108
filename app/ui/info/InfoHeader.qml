import QtQuick
import Kestrand

// The head of an info frame, 112 high: the picture (its children) in a 112 square with the
// "Change artwork" button in its lower right corner when there is an action for it; beside it the
// title, the subtitle, the meta line and the chips at the foot of the column; the trailing
// actions at the top right.
Item {
    id: header

    property var changeArt: null // function, or null: no art button
    property string title: ""
    property string subtitle: ""
    property string meta: ""
    property var chips: []       // [{ text, mono }]
    default property alias picture: artBox.data
    property alias trailing: trailingRow.data

    implicitHeight: 112

    Item {
        id: artBox
        width: 112
        height: 112
    }
    InfoArtButton {
        visible: header.changeArt !== null
        x: artBox.width - width - 6
        y: artBox.height - height - 6
        action: header.changeArt
    }

    Column {
        id: texts
        anchors.left: artBox.right
        anchors.leftMargin: 18
        anchors.right: trailingRow.left
        anchors.rightMargin: 12
        y: 4
        spacing: 4
        FxText {
            objectName: "editHeaderTitle"
            horizontalAlignment: Text.AlignLeft
            width: parent.width
            style: Fx.heading
            text: header.title
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        FxText {
            objectName: "editHeaderSubtitle"
            horizontalAlignment: Text.AlignLeft
            visible: text !== ""
            width: parent.width
            style: Fx.derive(Fx.row, 14, Fx.sub)
            text: header.subtitle
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        FxText {
            objectName: "editHeaderMeta"
            horizontalAlignment: Text.AlignLeft
            visible: text !== ""
            width: parent.width
            style: Fx.derive(Fx.row, 13, Fx.dim)
            text: header.meta
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
    Row {
        objectName: "editHeaderChips"
        visible: header.chips.length > 0
        anchors.left: texts.left
        anchors.right: texts.right
        anchors.bottom: artBox.bottom
        spacing: 6
        Repeater {
            model: header.chips
            // A chip of text, or a track's format badge ({ badge, codec, bitrate, sampleRate, bitDepth }).
            delegate: Loader {
                required property var modelData
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                sourceComponent: modelData.badge ? badgeChip : textChip
                Component {
                    id: badgeChip
                    FormatBadge {
                        objectName: "editHeaderFormat"
                        codec: modelData.codec
                        bitrate: modelData.bitrate
                        sampleRate: modelData.sampleRate
                        bitDepth: modelData.bitDepth
                        size: 11
                    }
                }
                Component {
                    id: textChip
                    Rectangle {
                        height: 22
                        width: chipText.implicitWidth + 16
                        radius: 5
                        color: Qt.rgba(Fx.text.r, Fx.text.g, Fx.text.b, 0.06)
                        FxText {
                            id: chipText
                            anchors.centerIn: parent
                            style: modelData.mono ? Fx.monoAt(11, Fx.sub) : Fx.derive(Fx.row, 11.5, Fx.sub, 500)
                            text: modelData.text
                            maximumLineCount: 1
                        }
                    }
                }
            }
        }
    }
    Row {
        id: trailingRow
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 8
    }
}
