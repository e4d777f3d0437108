import QtQuick
import Qt5Compat.GraphicalEffects
import Kestrand

// The frame of a dialog: a dark panel with a soft gradient, grain and a top hairline, a 1 px line
// border, radius 16 and three layered shadows; at least 280 px wide and kept 40 px from the
// window's sides and 24 px from its top and bottom.
Item {
    id: frame

    default property alias content: body.data
    property real padding: 24
    property bool alert: false

    readonly property real windowWidth: Window.window ? Window.window.width : 1e6
    readonly property real windowHeight: Window.window ? Window.window.height : 1e6
    implicitWidth: Math.min(Math.max(280, body.childrenRect.width + 2 * padding), windowWidth - 80)
    implicitHeight: Math.min(body.childrenRect.height + 2 * padding, windowHeight - 48)
    Accessible.role: alert ? Accessible.AlertMessage : Accessible.Dialog

    // CSS shadows (offset, blur, spread) turned into the kit's blur radius.
    Repeater {
        model: GraphicsInfo.api !== GraphicsInfo.Software
               ? [{ y: 1, blur: 2, spread: 0, colour: "#80000000" }, { y: 10, blur: 24, spread: -8, colour: "#99000000" },
                  { y: 32, blur: 64, spread: -24, colour: "#B3000000" }] : []
        RectangularGlow {
            x: -modelData.spread
            y: modelData.y - modelData.spread
            width: frame.width + 2 * modelData.spread
            height: frame.height + 2 * modelData.spread
            glowRadius: (modelData.blur / 2 - 0.5) / 0.57735
            spread: 0
            color: modelData.colour
            cornerRadius: 16 + glowRadius
        }
    }

    DialogSurface {
        objectName: "dialogSurface"
        anchors.fill: parent
        color: Fx.panel
        radius: 16
    }
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: "transparent"
        border.width: 1
        border.color: Fx.line
    }
    Item {
        id: body
        x: frame.padding
        y: frame.padding
        width: frame.width - 2 * frame.padding
        height: frame.height - 2 * frame.padding
        clip: true
    }
}
