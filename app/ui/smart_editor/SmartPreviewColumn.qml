import QtQuick
import Kestrand

// The editor's right-hand column: how many tracks the shown rules put into the playlist, the
// line of where they come from, their order and length, and the first five of them; the
// counting line while a pick runs, the failure when the library could not be read.
Item {
    id: column

    property SmartEditorModel model: null
    readonly property string state_: model ? model.previewState : "counting"

    Column {
        x: 20
        y: 20
        width: column.width - 40
        spacing: 12

        FxText {
            style: Fx.derive(Fx.row, 11, Fx.dim)
            font.capitalization: Font.AllUppercase
            font.letterSpacing: 0.6
            text: "Preview"
        }

        FxText {
            objectName: "smart.failure"
            visible: column.state_ === "failed"
            width: parent.width
            style: Fx.derive(Fx.row, 13, Fx.warn)
            text: column.model ? column.model.previewFailure : ""
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
        }

        Row {
            objectName: "smart.counting"
            visible: column.state_ === "counting"
            spacing: 8
            FxSpinner { anchors.verticalCenter: parent.verticalCenter; size: 14 }
            FxText {
                anchors.verticalCenter: parent.verticalCenter
                style: Fx.derive(Fx.row, 13, Fx.sub)
                text: "Counting the tracks that match…"
            }
        }

        Column {
            visible: column.state_ === "ready"
            width: parent.width
            spacing: 12
            Row {
                spacing: 8
                FxText {
                    id: count
                    objectName: "smart.count"
                    style: Fx.derive(Fx.heading, 34, Fx.text, 600)
                    text: column.model ? column.model.countText : ""
                }
                FxText {
                    objectName: "smart.countWord"
                    anchors.baseline: count.baseline
                    style: Fx.derive(Fx.row, 13.5, Fx.sub)
                    text: column.model ? column.model.countWord : ""
                }
            }
            FxText {
                objectName: "smart.from"
                width: parent.width
                style: Fx.derive(Fx.row, 12, Fx.dim)
                text: column.model ? column.model.fromLine : ""
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
            Rectangle {
                objectName: "smart.sample"
                visible: column.model !== null && column.model.samples.length > 0
                width: parent.width
                height: lines.height
                radius: 10
                color: "transparent"
                border.width: 1
                border.color: Fx.line
                Column {
                    id: lines
                    width: parent.width
                    Repeater {
                        model: column.model ? column.model.samples : []
                        delegate: Item {
                            required property var modelData
                            required property int index
                            objectName: "smart.sampleLine"
                            width: lines.width
                            height: 52
                            Rectangle {
                                visible: index > 0
                                width: parent.width
                                height: 1
                                color: Fx.divider
                            }
                            FxArt {
                                id: thumb
                                x: 10
                                anchors.verticalCenter: parent.verticalCenter
                                width: 32
                                height: 32
                                radius: 5
                                glyph: "music"
                                address: modelData.picture
                                decodeWidth: 64
                            }
                            Column {
                                anchors.left: thumb.right
                                anchors.leftMargin: 10
                                anchors.right: parent.right
                                anchors.rightMargin: 10
                                anchors.verticalCenter: parent.verticalCenter
                                FxText {
                                    objectName: "smart.sampleTitle"
                                    width: parent.width
                                    style: Fx.derive(Fx.row, 13, Fx.text)
                                    text: modelData.title
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                                FxText {
                                    width: parent.width
                                    style: Fx.derive(Fx.row, 11.5, Fx.dim)
                                    text: modelData.artist
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                            }
                        }
                    }
                    Item {
                        visible: column.model !== null && column.model.moreText !== ""
                        width: lines.width
                        height: visible ? 36 : 0
                        Rectangle { width: parent.width; height: 1; color: Fx.divider }
                        FxText {
                            objectName: "smart.more"
                            x: 12
                            anchors.verticalCenter: parent.verticalCenter
                            style: Fx.derive(Fx.row, 12, Fx.dim)
                            text: column.model ? column.model.moreText : ""
                        }
                    }
                }
            }
        }
    }
}
