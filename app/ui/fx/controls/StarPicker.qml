import QtQuick
import Qt5Compat.GraphicalEffects
import Kestrand

// The floating rating picker of a table's stars: 26 px stars, a separator and a clear button,
// 205 × 42 px. It is hidden from accessibility (the stars it opens from carry the rating).
Item {
    id: picker

    property real value: 0
    signal picked(int rating)
    signal entered()
    signal exited()

    width: 205
    height: 42
    Accessible.ignored: true

    Loader {
        active: GraphicsInfo.api !== GraphicsInfo.Software
        anchors.fill: box
        sourceComponent: DropShadow {
            source: box
            verticalOffset: 6
            radius: 18
            samples: 37
            color: "#99000000"
        }
    }

    Rectangle {
        id: box
        anchors.fill: parent
        color: Fx.raised
        border.width: 1
        border.color: Fx.line
        radius: 12
    }

    HoverHandler {
        onHoveredChanged: hovered ? picker.entered() : picker.exited()
    }

    Row {
        x: 11
        y: 7
        height: 28
        StarRating {
            objectName: "pickerStars"
            anchors.verticalCenter: parent.verticalCenter
            value: picker.value
            size: 26
            gap: Math.round(26 / 6)
            showEmpty: true
            alignLeft: true
            rate: (rating) => picker.picked(rating)
            width: 5 * 26 + 4 * 4
            height: 28
        }
        Item { width: 10; height: 1 }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 1
            height: 0.7 * 26
            color: Fx.line
        }
        Item { width: 4; height: 1 }
        FxIconButton {
            objectName: "clearRating"
            boxSize: 28
            iconSize: 14
            icon: "x"
            tooltip: "Clear rating"
            action: FxViews.clampedRating(picker.value) === 0 ? null : (() => picker.picked(0))
        }
    }
}
