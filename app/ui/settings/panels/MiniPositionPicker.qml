import QtQuick
import QtQuick.Shapes
import Kestrand

// The control of "Position": a small screen with the mini player sketched in the chosen corner
// (a click on a corner picks it), the caption under it, the screen's select where there are two
// displays or more, and "Preview", which replays the slide and asks the mini player to peek.
Item {
    id: root

    property var picker: null
    readonly property var storeTree: typeof stores !== "undefined" ? stores : null
    readonly property bool beside: positions.sideBySide(width)

    objectName: "miniPositionPicker"
    width: parent ? parent.width : 480
    height: beside ? Math.max(pictureColumn.height, controls.height) : pictureColumn.height + 16 + controls.height

    MiniPositionModel {
        id: positions
        picker: root.picker
        stores: root.storeTree
    }

    // The slide of the sketch: 1 at rest, run from 0 by each Preview.
    property real slide: 1
    NumberAnimation {
        id: slideIn
        target: root
        property: "slide"
        from: 0
        to: 1
        duration: 700
    }
    function preview() {
        slideIn.restart()
        positions.preview()
    }

    Column {
        id: pictureColumn
        width: 204

        Rectangle {
            id: screenBox
            objectName: "miniPositionScreen"
            width: 204
            height: 126
            radius: 9
            color: "#1B1B22"
            border.width: 1
            border.color: "#30303A"
            clip: true
            Accessible.role: Accessible.Grouping
            Accessible.name: "Corner"

            Grid {
                x: 4
                y: 4
                columns: 2
                spacing: 2
                Repeater {
                    model: positions.corners
                    KitPressable {
                        id: cell
                        required property var modelData
                        required property int index
                        readonly property bool atTop: index < 2
                        readonly property bool atLeft: index % 2 === 0

                        objectName: "miniCorner:" + modelData.value
                        width: (screenBox.width - 8 - 2) / 2
                        height: (screenBox.height - 8 - 2) / 2
                        radius: 6
                        label: modelData.label
                        selected: modelData.chosen
                        onTap: () => positions.pickCorner(cell.modelData.value)

                        Rectangle {
                            anchors.fill: parent
                            radius: 6
                            color: cell.hovered && !cell.modelData.chosen ? "#0AFFFFFF" : "transparent"
                            Behavior on color { ColorAnimation { duration: 120 } }
                        }
                        // The mini player in the chosen corner, risen into place by the slide.
                        Rectangle {
                            objectName: "miniPositionChip"
                            readonly property real t: 1 - Math.pow(1 - root.slide, 3)
                            visible: cell.modelData.chosen
                            width: 56
                            height: 22
                            radius: 5
                            color: "#2A2442"
                            border.width: 1
                            border.color: "#7C5CFF"
                            opacity: t
                            x: cell.atLeft ? 5 : cell.width - width - 5
                            y: (cell.atTop ? 5 : cell.height - height - 5) + (1 - t) * 30
                            Rectangle {
                                x: 6
                                width: parent.width - 6 - 22
                                height: 2
                                radius: 2
                                y: parent.height - 5 - height
                                color: "#B4A2FF"
                            }
                        }
                        // Where the mini player would go: a dashed outline while hovered.
                        Shape {
                            visible: !cell.modelData.chosen
                            opacity: cell.hovered ? 1 : 0
                            Behavior on opacity { NumberAnimation { duration: 120 } }
                            width: 56
                            height: 22
                            x: cell.atLeft ? 5 : cell.width - width - 5
                            y: cell.atTop ? 5 : cell.height - height - 5
                            ShapePath {
                                strokeColor: "#44444F"
                                strokeWidth: 1
                                fillColor: "transparent"
                                strokeStyle: ShapePath.DashLine
                                dashPattern: [3, 3]
                                startX: 5.5; startY: 0.5
                                PathLine { x: 50.5; y: 0.5 }
                                PathArc { x: 55.5; y: 5.5; radiusX: 5; radiusY: 5 }
                                PathLine { x: 55.5; y: 16.5 }
                                PathArc { x: 50.5; y: 21.5; radiusX: 5; radiusY: 5 }
                                PathLine { x: 5.5; y: 21.5 }
                                PathArc { x: 0.5; y: 16.5; radiusX: 5; radiusY: 5 }
                                PathLine { x: 0.5; y: 5.5 }
                                PathArc { x: 5.5; y: 0.5; radiusX: 5; radiusY: 5 }
                            }
                        }
                    }
                }
            }
        }
        // The stand under the screen.
        Item {
            width: parent.width
            height: 6
            // Square above, rounded below.
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 52
                height: 6
                radius: 4
                color: "#2A2A33"
            }
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 52
                height: 3
                color: "#2A2A33"
            }
        }
        Item { width: 1; height: 8 }
        FxText {
            objectName: "miniPositionCaption"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            style: Kit.style({ size: 12, color: "#85858F" })
            text: positions.caption
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }

    Column {
        id: controls
        x: root.beside ? pictureColumn.width + 24 : 0
        y: root.beside ? 0 : pictureColumn.height + 16
        width: root.beside ? root.width - pictureColumn.width - 24 : root.width

        Row {
            visible: positions.hasScreen
            spacing: 8
            FxText {
                objectName: "miniPositionScreenHeading"
                style: Kit.style({ size: 12, weight: 500, color: "#A1A1AC" })
                text: "Screen"
            }
            KitDot {
                objectName: "miniPositionScreenDot"
                dotColor: "#9D85FF"
                visible: positions.screenModified
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Item { visible: positions.hasScreen; width: 1; height: 6 }
        KitSelect {
            objectName: "miniPositionScreenSelect"
            visible: positions.hasScreen
            width: parent.width
            fieldWidth: parent.width
            value: positions.screenLabel
            fieldLabel: "Screen"
            onOpen: (face) => { if (positions.screenRow) positions.screenRow.openMenu(face, width) }
        }
        Item { visible: positions.hasScreen; width: 1; height: 16 }
        KitButton {
            objectName: "miniPositionPreview"
            text: "Preview"
            icon: "eye"
            kind: "secondary"
            buttonHeight: 32
            onTap: () => root.preview()
        }
        Item { width: 1; height: 6 }
        FxText {
            objectName: "miniPositionNote"
            width: parent.width
            style: Kit.style({ size: 12, color: "#85858F", height: 1.45 })
            text: positions.note
            wrapMode: Text.Wrap
        }
    }
}
