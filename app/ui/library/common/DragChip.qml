import QtQuick
import Qt5Compat.GraphicalEffects
import Kestrand

// The chip that follows the pointer while tracks are dragged onto a playlist: the payload's
// picture and label, at most 260 px wide.
Item {
    id: chip

    property string label: ""
    property string art: ""

    width: Math.min(260, row.implicitWidth + 20)
    height: 28 + 12

    RectangularGlow {
        visible: GraphicsInfo.api !== GraphicsInfo.Software
        anchors.fill: parent
        glowRadius: 10
        spread: 0
        color: "#80000000"
        cornerRadius: 8 + glowRadius
    }
    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Fx.raised
        border.width: 1
        border.color: Fx.divider
    }
    Row {
        id: row
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        FxArt {
            objectName: "dragChipArt"
            width: 28
            height: 28
            radius: 4
            address: chip.art
            glyph: "music"
        }
        FxText {
            objectName: "dragChipLabel"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, 260 - 20 - 28 - 10)
            style: Fx.derive(Fx.row, 13.5, Fx.text, 500)
            text: chip.label
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
