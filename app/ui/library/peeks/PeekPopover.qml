import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Kestrand

// The popover of one peek, made by PeekHost.showPeek over the whole window: the card beside the
// control it was opened from (`anchorRect`, in window coordinates), with an arrow pointing at
// it, fading in and out over 120 ms. Under the card lies a see-through listener: a press on it
// closes the peek (remembering its key) and still reaches what lies under it. Escape closes it.
FocusScope {
    id: route

    property Item context: null
    property rect anchorRect
    property string key: ""
    property Component card: null
    property var cardProperties: ({})
    property bool done: false
    property real shown: 0
    signal finished()

    readonly property var placement: PeekHost.place(anchorRect, Qt.size(width, height))
    readonly property bool above: placement.above === true
    readonly property alias cardItem: cardLoader.item

    parent: context && context.Overlay.overlay ? context.Overlay.overlay : null
    anchors.fill: parent
    z: 8500
    focus: true
    Component.onCompleted: route.forceActiveFocus()

    NumberAnimation on shown { id: fadeIn; from: 0; to: 1; duration: 120; easing.type: Easing.OutCubic }
    NumberAnimation {
        id: fadeOut
        target: route
        property: "shown"
        to: 0
        duration: 120
        easing.type: Easing.OutCubic
        onFinished: route.finished()
    }

    // Closes the peek (at once when `immediate`).
    function close(immediate) {
        if (done) return
        done = true
        fadeIn.stop()
        if (immediate === true) {
            visible = false
            finished()
        } else {
            fadeOut.start()
        }
    }

    Keys.onEscapePressed: (event) => {
        event.accepted = true
        route.close(false)
    }

    // The see-through listener: it takes no press, so the press also acts on what lies under it.
    MouseArea {
        objectName: "peekOutside"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: (mouse) => {
            mouse.accepted = false
            // A menu opened from the card is the top one; its own outside press closes only it.
            if (route.done || FxMenuHost.menuOpen) return
            PeekHost.closedByPress(route.key)
            route.close(false)
        }
    }

    Item {
        id: box
        objectName: "peekCard"
        x: route.placement.left
        width: route.placement.width
        height: Math.min(cardLoader.item ? cardLoader.item.implicitHeight : 0, route.placement.maxHeight)
        y: route.above ? route.placement.bottom - height : route.placement.top
        opacity: route.shown

        Loader {
            active: GraphicsInfo.api !== GraphicsInfo.Software
            anchors.fill: frame
            sourceComponent: DropShadow {
                source: frame
                verticalOffset: 14
                radius: 36
                samples: 49
                color: "#99000000"
            }
        }
        Rectangle {
            id: frame
            anchors.fill: parent
            color: Fx.raised
            border.width: 1
            border.color: Fx.line
            radius: 12
            Behavior on color { ColorAnimation { duration: 200 } }
        }
        // Presses on the card never reach the listener or what lies under the peek.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: (wheel) => wheel.accepted = true
        }
        Loader {
            id: cardLoader
            anchors.fill: parent
            clip: true
            sourceComponent: route.card
            onLoaded: {
                const given = route.cardProperties || {}
                for (const name in given) {
                    if (item.hasOwnProperty(name)) item[name] = given[name]
                }
                if (item.hasOwnProperty("popover")) item.popover = route
            }
        }
        PeekArrow {
            objectName: "peekArrow"
            direction: route.above ? "down" : "up"
            x: route.placement.arrowAt - 9
            y: route.above ? box.height - 1 : -height + 1
            fill: frame.color
            edge: Fx.line
        }
    }
}
