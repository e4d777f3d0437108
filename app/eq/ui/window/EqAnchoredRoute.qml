import QtQuick
import QtQuick.Controls
import Kestrand

// A small card above a control, pointing at it with an arrow: 380 wide, scaled down on a narrow
// window, growing upwards from 22 above the control (110 above the window's bottom, centred and
// without an arrow, when the control is not laid out). A click beside the card closes it.
Item {
    id: route
    objectName: "eqAnchoredPopover"

    property Item context: null
    property var handle: null
    property Item anchor: null
    property Component content: null
    property color arrowFill: Eq.raised
    property color arrowBorder: Eq.border
    property real shown: 0
    property bool closing: false
    readonly property real cardWidth: 380
    readonly property real eased: 1 - Math.pow(1 - shown, 3)
    readonly property rect anchorRect: anchor && anchor.visible && anchor.width > 0 && route.parent
        ? anchor.mapToItem(route, 0, 0, anchor.width, anchor.height) : Qt.rect(0, 0, -1, -1)
    readonly property var placement: EqPopover.anchored(Qt.size(width, height), anchorRect, cardWidth,
                                                         body.item ? body.item.implicitHeight : 0)

    parent: context && context.Overlay.overlay ? context.Overlay.overlay : null
    Component.onCompleted: FxDialogHost.keepSystemDialogsOnTop(parent)
    anchors.fill: parent
    z: 900

    NumberAnimation on shown { id: opening; from: 0; to: 1; duration: 140 }
    NumberAnimation {
        id: closingAnimation
        target: route
        property: "shown"
        to: 0
        duration: 90
        onFinished: if (route.handle) route.handle.finish()
    }
    // Closes the card with its result.
    function pop(result) {
        if (closing) return
        closing = true
        if (route.handle && result !== undefined) route.handle.result = result
        opening.stop()
        closingAnimation.start()
    }

    MouseArea {
        objectName: "eqAnchoredBarrier"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onClicked: route.pop()
        onWheel: (wheel) => wheel.accepted = true
        Accessible.role: Accessible.Button
        Accessible.name: "Close Signal path"
        Accessible.onPressAction: route.pop()
    }

    Item {
        objectName: "eqAnchoredPage"
        anchors.fill: parent
        opacity: route.eased
        transform: Translate { y: (1 - route.eased) * 6 }

        Item {
            objectName: "eqAnchoredCard"
            x: route.placement.left
            y: route.placement.bottom - height
            width: route.cardWidth * route.placement.scale
            height: (body.item ? body.item.implicitHeight : 0) * route.placement.scale
            MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }
            Loader {
                id: body
                width: route.cardWidth
                height: item ? item.implicitHeight : 0
                scale: route.placement.scale
                transformOrigin: Item.TopLeft
                sourceComponent: route.content
                readonly property Item route: route
            }
        }
        Rectangle {
            objectName: "eqAnchoredArrow"
            visible: route.placement.arrowX !== undefined
            x: route.placement.arrowX !== undefined ? route.placement.arrowX : 0
            y: route.placement.arrowY !== undefined ? route.placement.arrowY : 0
            width: 14
            height: 14
            rotation: 45
            color: route.arrowFill
            enabled: false
            // The border on the right and bottom sides only.
            Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: route.arrowBorder }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: route.arrowBorder }
        }
    }

    Component.onDestruction: if (route.handle) route.handle.finish()
}
