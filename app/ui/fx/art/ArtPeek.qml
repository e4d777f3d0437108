import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Kestrand

// A large picture of a cover beside the small one while the pointer rests on it: after 300 ms,
// or 40 ms when a peek hid less than 400 ms ago. Leaving, or a press anywhere, hides it. The
// picture starts loading as soon as the pointer arrives.
Item {
    id: peek

    property string address: ""
    default property alias content: holder.data
    readonly property bool shown: cardLoader.active

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
    }

    HoverHandler {
        id: hover
        onHoveredChanged: hovered ? peek.arrive() : peek.hide()
    }

    function arrive() {
        if (address === "") return
        preload.address = FxViews.artSource(address, undefined)
        showTimer.interval = FxViews.artPeekDelay()
        showTimer.restart()
    }
    function hide() {
        showTimer.stop()
        if (cardLoader.active) {
            cardLoader.active = false
            FxViews.artPeekHidden()
        }
    }
    Component.onDestruction: hide()

    // Made on the first arrival only: every album cell of a long list holds a peek.
    Loader {
        id: preload
        property string address: ""
        active: address !== ""
        sourceComponent: Image {
            visible: false
            asynchronous: true
            cache: false
            source: preload.address
        }
    }

    Timer {
        id: showTimer
        onTriggered: if (!cardLoader.active && peek.address !== "" && peek.Overlay.overlay) cardLoader.active = true
    }

    Loader {
        id: cardLoader
        active: false
        // In the window's overlay only while shown: a list makes a peek for every row it shows.
        parent: active ? peek.Overlay.overlay : peek
        anchors.fill: parent
        z: 900
        sourceComponent: Item {
            id: layer
            // Any press anywhere hides the peek; the press still reaches what lies beneath.
            PointHandler {
                acceptedButtons: Qt.AllButtons
                onActiveChanged: if (active) peek.hide()
            }
            readonly property rect cover: peek.mapToItem(layer, 0, 0, peek.width, peek.height)
            readonly property var place: FxViews.artPeekPlacement(cover, Qt.size(layer.width, layer.height))

            Item {
                id: card
                objectName: "artPeekCard"
                x: layer.place.x
                y: layer.place.y
                width: 232
                height: 232
                enabled: false
                Accessible.ignored: true
                opacity: 0
                NumberAnimation on opacity { to: 1; duration: 120; easing.type: Easing.OutCubic }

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
                    color: Fx.panel
                    border.width: 1
                    border.color: Fx.line
                    radius: 12
                }
                FxArt {
                    anchors.fill: parent
                    anchors.margins: 6
                    address: peek.address
                    radius: 6
                    glyph: "disc"
                }
                PeekArrow {
                    direction: layer.place.onLeft ? "right" : "left"
                    fill: Fx.panel
                    edge: Fx.line
                    width: 10
                    height: 18
                    x: layer.place.onLeft ? card.width - 1 : -9
                    y: layer.place.arrowY - 9
                }
            }
        }
    }
}
