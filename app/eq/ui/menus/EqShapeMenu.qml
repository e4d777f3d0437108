import QtQuick
import Qt5Compat.GraphicalEffects
import Kestrand

// The band shape menu beside a band's point: its shape, its cut slope, solo, on and off, and
// delete. Shape and slope leave it open; the other lines close it.
Item {
    id: menu
    objectName: "eqShapeMenu"

    property EqPanelState panelState: null

    EqShapeMenuState {
        id: shape
        panelState: menu.panelState
    }

    // Where the box stands: its place in the plot, in this item's coordinates.
    readonly property point origin: {
        const plot = menu.panelState ? menu.panelState.plot : null
        const at = shape.at
        if (!plot) return Qt.point(at.x, at.y)
        return plot.mapToItem(menu, at.x, at.y)
    }

    width: 0
    height: 0

    Loader {
        x: box.x
        y: box.y
        width: box.width
        height: box.height
        active: GraphicsInfo.api !== GraphicsInfo.Software
        sourceComponent: RectangularGlow {
            y: 18
            glowRadius: 25
            cornerRadius: 12 + glowRadius
            color: Qt.rgba(0, 0, 0, 0.55)
        }
    }
    Rectangle {
        id: box
        objectName: "eqShapeMenuBox"
        x: menu.origin.x
        y: menu.origin.y
        width: 220
        height: column.height + 12
        radius: 12
        color: Eq.panel
        border.width: 1
        border.color: Eq.border
        Accessible.role: Accessible.Grouping
        Accessible.name: shape.title

        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

        Column {
            id: column
            x: 6
            y: 6
            width: parent.width - 12
            spacing: 1

            Text {
                x: 10
                height: 24
                verticalAlignment: Text.AlignVCenter
                text: shape.title.toUpperCase()
                textFormat: Text.PlainText
                font: Eq.font(10.5, 500, true, 0.1)
                color: Eq.mutedGrey
            }
            Repeater {
                model: shape.shapes
                EqMenuLine {
                    required property var modelData
                    objectName: "eqShape_" + modelData.label
                    width: column.width
                    height: 30
                    isSelected: modelData.current
                    label: modelData.label
                    onPress: () => shape.setShape(modelData.shape)
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 9; height: 9; radius: 4.5
                            color: modelData.current ? Eq.green : "transparent"
                            border.width: modelData.current ? 0 : 1
                            border.color: Eq.mutedGrey
                        }
                        ShapeGlyph {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 18; height: 18; size: 18
                            shape: modelData.shape
                            color: modelData.current ? Eq.lightViolet : Eq.mutedGrey
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.label
                            textFormat: Text.PlainText
                            font: Eq.font(13)
                            color: Eq.nearWhite
                        }
                    }
                }
            }
            EqHairline { width: column.width }
            Item {
                objectName: "eqSlopeRow"
                width: column.width
                height: 32
                opacity: shape.slopeActive ? 1 : 0.4
                Text {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Slope"
                    textFormat: Text.PlainText
                    font: Eq.font(12.5)
                    color: Eq.mutedGrey
                }
                EqSeg {
                    objectName: "eqSlopeChoice"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    label: "Slope in dB per octave"
                    optionHeight: 22
                    padding: 7
                    size: 11
                    mono: true
                    value: shape.slope
                    options: [{ value: 12, label: "12" }, { value: 24, label: "24" },
                              { value: 48, label: "48" }, { value: 96, label: "96" }]
                    onChanged: shape.slopeActive ? (slope) => shape.setSlope(slope) : null
                }
            }
            EqHairline { width: column.width }
            EqMenuLine {
                objectName: "eqSoloLine"
                width: column.width
                height: 30
                label: shape.soloText
                onPress: () => shape.toggleSolo()
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: shape.soloText
                    textFormat: Text.PlainText
                    font: Eq.font(13)
                    color: Eq.nearWhite
                }
            }
            EqMenuLine {
                objectName: "eqOnLine"
                width: column.width
                height: 30
                label: shape.onText
                onPress: () => shape.toggleOn()
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: shape.onText
                    textFormat: Text.PlainText
                    font: Eq.font(13)
                    color: Eq.nearWhite
                }
            }
            EqMenuLine {
                objectName: "eqDeleteBandLine"
                width: column.width
                height: 30
                label: "Delete band"
                onPress: () => shape.remove()
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Delete band"
                    textFormat: Text.PlainText
                    font: Eq.font(13)
                    color: Qt.tint(Eq.red, Qt.rgba(1, 1, 1, 0.15))
                }
            }
        }
    }
}
