import QtQuick
import Kestrand

// The lines of a compound row that orders a fixed set of items and switches each on or off:
// Home's sections, the sidebar's pages. A line is dragged by its grip to another place; while
// dragged it is drawn as a raised card. The rules live in SectionsPickerModel.
Rectangle {
    id: root

    property var picker: null
    readonly property var storeTree: typeof stores !== "undefined" ? stores : null

    objectName: "sectionsPicker"
    width: parent ? parent.width : 480
    height: lines.height + 2
    radius: 10
    color: "#16161C"
    border.width: 1
    border.color: "#24242C"

    SectionsPickerModel {
        id: pickerModel
        picker: root.picker
        stores: root.storeTree
    }

    // The line being dragged, how far it has moved, and where the others are.
    QtObject {
        id: lift
        property int from: -1
        property real offset: 0
        function centres() {
            const list = []
            for (let i = 0; i < repeater.count; ++i) {
                const line = repeater.itemAt(i)
                list.push(line.y + line.height / 2)
            }
            return list
        }
        function drop() {
            if (from < 0) return
            const line = repeater.itemAt(from)
            const centre = line.y + line.height / 2 + offset
            const index = from
            from = -1
            offset = 0
            pickerModel.drop(index, centres(), centre)
        }
        function cancel() {
            from = -1
            offset = 0
        }
    }

    Column {
        id: lines
        x: 1
        y: 1
        width: parent.width - 2

        Repeater {
            id: repeater
            model: pickerModel.lines

            Item {
                id: line
                required property var modelData
                required property int index
                readonly property bool lifted: lift.from === index

                objectName: "sectionLine:" + modelData.key
                width: lines.width
                height: body.height
                z: lifted ? 2 : 0

                Accessible.role: Accessible.ListItem
                Accessible.name: modelData.label

                Rectangle {
                    id: body
                    objectName: "sectionLineBody"
                    width: parent.width
                    height: Math.max(52, texts.height + 24)
                    y: line.lifted ? lift.offset : 0
                    radius: line.lifted ? 8 : 0
                    color: line.lifted ? "#22222A" : "transparent"
                    border.width: line.lifted ? 1 : 0
                    border.color: "#34343E"

                    // The raised card's shadow while the line is dragged.
                    Rectangle {
                        visible: line.lifted
                        z: -1
                        x: 2
                        y: 4
                        width: parent.width
                        height: parent.height
                        radius: 8
                        color: "#66000000"
                    }

                    KitDivider {
                        visible: !line.modelData.first && !line.lifted
                        width: parent.width
                    }

                    MouseArea {
                        id: grip
                        objectName: "sectionGrip"
                        x: 6
                        width: 28
                        height: parent.height
                        hoverEnabled: true
                        preventStealing: true
                        activeFocusOnTab: true
                        cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                        property real pressY: 0
                        onPressed: (mouse) => {
                            pressY = mapToItem(lines, mouse.x, mouse.y).y
                            lift.from = line.index
                            lift.offset = 0
                        }
                        onPositionChanged: (mouse) => {
                            if (pressed && lift.from === line.index)
                                lift.offset = mapToItem(lines, mouse.x, mouse.y).y - pressY
                        }
                        onReleased: lift.drop()
                        onCanceled: lift.cancel()
                        // "Move up" and "Move down" from the keyboard.
                        Keys.onPressed: (event) => {
                            if (!(event.modifiers & Qt.AltModifier)) return
                            if (event.key === Qt.Key_Up && line.modelData.canMoveUp) {
                                pickerModel.moveUp(line.index)
                                event.accepted = true
                            } else if (event.key === Qt.Key_Down && line.modelData.canMoveDown) {
                                pickerModel.moveDown(line.index)
                                event.accepted = true
                            }
                        }
                        FxTip {
                            message: "Drag to move"
                            side: "top"
                        }
                        FxIcon {
                            anchors.centerIn: parent
                            width: 14
                            height: 14
                            size: 14
                            icon: "grip"
                            color: Kit.dim
                            opacity: grip.containsMouse || line.lifted ? 1 : 0.55
                        }
                    }

                    Column {
                        id: texts
                        x: 40
                        width: parent.width - x - toggle.width - 32
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 3
                        FxText {
                            objectName: "sectionLabel"
                            width: parent.width
                            style: Kit.style({ size: 13.5, weight: 500, height: 1.35 })
                            text: line.modelData.label
                            elide: Text.ElideRight
                        }
                        FxText {
                            objectName: "sectionDesc"
                            visible: line.modelData.desc !== ""
                            width: parent.width
                            style: Kit.descStyle
                            text: line.modelData.desc
                            wrapMode: Text.Wrap
                        }
                    }

                    KitSwitch {
                        id: toggle
                        objectName: "sectionSwitch"
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        value: line.modelData.on
                        onChanged: (on) => pickerModel.setShown(line.index, on)
                        Accessible.name: line.modelData.switchLabel
                    }
                }
            }
        }
    }
}
