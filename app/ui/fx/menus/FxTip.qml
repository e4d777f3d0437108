import QtQuick
import QtQuick.Controls
import Kestrand

// The hover tooltip of its parent (the anchor): placed inside the anchor, it shows a card beside
// it after the pointer rested 500 ms on it (40 ms when a tip hid less than 400 ms ago). Leaving
// or pressing hides it. The card ignores the pointer, so it never blocks what lies under it.
Item {
    id: tip

    property string message: ""
    property string detail: ""
    property var lines: [] // [{ label, keys }]
    property string side: "top"
    property bool tipEnabled: true
    readonly property alias showing: state.showing
    readonly property string accessibleText: state.enabled ? (detail !== "" ? message + "\n" + detail : message) : ""

    anchors.fill: parent

    FxTipState {
        id: state
        enabled: tip.tipEnabled && tip.message !== ""
    }

    HoverHandler {
        id: hover
        onHoveredChanged: hovered ? state.enter() : state.leave()
    }

    PointHandler {
        acceptedButtons: Qt.AllButtons
        onActiveChanged: if (active) state.press()
    }

    Loader {
        id: cardLoader
        parent: tip.Overlay.overlay
        active: state.showing && parent !== null
        z: 1000
        sourceComponent: FxTipCard {
            objectName: "fxTipCard"
            message: tip.message
            detail: tip.detail
            lines: tip.lines
            readonly property rect anchorRect: tip.mapToItem(cardLoader.parent, 0, 0, tip.width, tip.height)
            readonly property var placement: FxKit.tipPlacement(anchorRect, tip.side,
                                                                Qt.size(cardLoader.parent.width, cardLoader.parent.height),
                                                                Qt.size(implicitWidth, implicitHeight))
            x: placement.x
            y: placement.y
            width: placement.width
            height: placement.height
        }
    }
}
