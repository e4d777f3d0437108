import QtQuick
import QtQuick.Controls
import Kestrand

// The equalizer popover: the panel centred over the main window on a frosted barrier, at its
// natural size or scaled down to fit with 8 to spare on every side. It rises 6 px into place
// while fading in (140 ms) and does the reverse when a click on the barrier closes it (90 ms).
// When the panel grows or shrinks later its top stays where it first stood. Once risen it covers
// the window: what lies behind stops its live pictures until it closes.
Item {
    id: route
    objectName: "eqPopover"

    property Item context: null
    property var handle: null
    property bool canPop: false
    property real shown: 0
    property bool closing: false
    property real firstHeight: 0
    readonly property real eased: 1 - Math.pow(1 - shown, 3)
    readonly property var placement: EqPopover.centred(Qt.size(width, height),
                                                       Qt.size(size.implicitWidth, size.implicitHeight), firstHeight)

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
    // Closes it by its own transition.
    function pop() {
        if (closing) return
        closing = true
        opening.stop()
        closingAnimation.start()
    }

    FxFrostedBarrier {
        objectName: "eqFrostedBarrier"
        anchors.fill: parent
        behind: route.context && route.context.Window.window ? route.context.Window.window.contentItem : null
        opacity: route.eased
    }
    WindowCover {
        layer: route
        active: route.shown >= 1 && !route.closing
    }
    MouseArea {
        objectName: "eqBarrier"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onClicked: route.pop()
        onWheel: (wheel) => wheel.accepted = true
        Accessible.role: Accessible.Button
        Accessible.name: "Close Equalizer"
        Accessible.onPressAction: route.pop()
    }

    EqPanelSize {
        id: size
        objectName: "eqPanelSize"
        x: route.placement.x
        y: route.placement.y + (1 - route.eased) * 6
        width: implicitWidth
        height: implicitHeight
        scale: route.placement.scale
        transformOrigin: Item.TopLeft
        opacity: route.eased
        onImplicitHeightChanged: if (route.firstHeight <= 0 && implicitHeight > 0) route.firstHeight = route.placement.height

        EqPanel {
            id: panel
            onClose: () => EqPopover.close()
            onPop: route.canPop ? () => EqPopover.popOut() : null
            inWindow: false
        }
    }

    Component.onDestruction: if (route.handle) route.handle.finish()
}
