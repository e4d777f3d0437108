import QtQuick
import Qt5Compat.GraphicalEffects
import Kestrand

// The surface of the shell's panels: panel fill, a divider border and 16 px corners, the
// content clipped to the rounded shape. On a solid `surround` (the shell's base around its cards)
// the content is kept with its fill as one still, opaque picture that is redrawn only when the
// content changes, and the corners outside the rounded shape are painted over in that colour: a
// frame in which only something outside the card moved copies one picture here, with nothing
// under it drawn. Without one (a card floating over a page) the picture is masked to the rounded
// shape. What changes many times a second (the sidebar's meters) goes in `live` instead: drawn
// over the picture and under the corners, its frames leave the picture as it is. `live` is
// clipped to the card's box, not to its rounded shape.
Item {
    id: card
    default property alias content: inner.data
    readonly property alias live: liveSlot
    // The solid colour around the card, or "transparent" where something else lies around it.
    property color surround: "transparent"
    readonly property bool painted: GraphicsInfo.api !== GraphicsInfo.Software
    readonly property bool masked: painted && surround.a < 1
    // The picture holds the fill and covers the card: it is copied without blending.
    readonly property bool opaque: painted && !masked

    Rectangle {
        id: shape
        visible: !card.opaque
        anchors.fill: parent
        radius: 16
        color: Fx.panel
    }
    // While the card changes size (the window is resized), the still picture would be made again
    // at each step, only to be copied once: the content is drawn straight into the window instead,
    // clipped to the card's box under the corners, and the picture comes back once the size holds.
    property bool resizing: false
    function sizeChanges() {
        resizing = true
        holdsSize.restart()
    }
    onWidthChanged: sizeChanges()
    onHeightChanged: sizeChanges()
    Timer {
        id: holdsSize
        interval: 300
        onTriggered: card.resizing = false
    }
    // Drawings in the content that change many times a second (a detail page's moving backdrop,
    // the playing marks, a spinner) count themselves here while they move (FxTicker): the picture
    // would be made again at each of their steps, so the content is drawn straight into the window
    // while one moves.
    property int movingDrawings: 0
    readonly property bool still: painted && (masked || (!resizing && movingDrawings === 0))

    Item {
        id: inner
        anchors.fill: parent
        layer.enabled: card.still
        layer.effect: card.masked ? mask : copy
        clip: !card.still
        Rectangle {
            visible: card.opaque
            anchors.fill: parent
            color: Fx.panel
        }
    }
    Component {
        id: copy
        ShaderEffect {
            blending: false
        }
    }
    Item {
        id: liveSlot
        objectName: "shellCardLive"
        // The content is kept as the still picture now: what is drawn here instead of in the
        // content spares it being made again. While it is drawn straight into each frame, drawing
        // a part here too would only draw it twice.
        readonly property bool keptStill: card.still
        anchors.fill: parent
        clip: true
    }
    Component {
        id: mask
        OpacityMask {
            maskSource: Rectangle {
                width: inner.width
                height: inner.height
                radius: 16
            }
        }
    }
    Item {
        // The corners outside the shape, in the surround: in each 16 px corner square, a band whose
        // inner edge is the card's rounded outline (a 16 px corner lies within 6.7 px of its arc).
        // Only the squares are drawn, not a band around the whole card.
        objectName: "shellCardCorners"
        visible: card.painted && !card.masked
        anchors.fill: parent
        Repeater {
            model: 4
            Item {
                id: corner
                x: index % 2 === 1 ? card.width - 16 : 0
                y: index >= 2 ? card.height - 16 : 0
                width: 16
                height: 16
                clip: true
                Rectangle {
                    x: -corner.x - 7
                    y: -corner.y - 7
                    width: card.width + 14
                    height: card.height + 14
                    radius: 16 + 7
                    color: "transparent"
                    border.width: 7
                    border.color: card.surround
                }
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: "transparent"
        border.width: 1
        border.color: Fx.divider
    }
}
