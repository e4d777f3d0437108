import QtQuick
import Qt5Compat.GraphicalEffects
import Kestrand

// The side panel while it is not pinned: over the whole page row, a layer that catches the
// pointer while the panel is out (a left press slides it out, a right press goes on to what lies
// beneath, so that context menus still open), and the card, 400 px wide, sliding in from the
// right edge and fading in with the slide, with a shadow cast over the pages.
Item {
    id: layer
    objectName: "floatingSidePanel"

    required property var panel // SidePanelState
    property var screens: null
    property var lyrics: null
    property var openSettings: null
    property var toasts: null
    property var navigatorState: null
    property var navigator: null
    property var library: null
    property var appState: null
    property var filter: null

    // The panel floats only where the layout does not pin it.
    property bool floating: true

    visible: floating && panel.slide > 0

    MouseArea {
        id: catcher
        objectName: "floatingSidePanelCatcher"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: (mouse) => {
            // A right press is not ours: it goes on to the row beneath, and the panel stays.
            if (mouse.button === Qt.RightButton) {
                mouse.accepted = false
                return
            }
            layer.panel.slideOut()
        }
    }

    // The floating card casts a wide shadow to its left, over the pages.
    RectangularGlow {
        objectName: "floatingCardShadow"
        visible: GraphicsInfo.api !== GraphicsInfo.Software
        x: card.x - 18
        y: card.y
        width: card.width
        height: card.height
        glowRadius: (44 / 2 - 0.5) / 0.57735
        spread: 0
        color: Qt.rgba(0, 0, 0, 0.35)
        cornerRadius: 16 + glowRadius
        opacity: card.opacity
    }

    SidePanelCard {
        id: card
        panel: layer.panel
        screens: layer.screens
        lyrics: layer.lyrics
        openSettings: layer.openSettings
        toasts: layer.toasts
        navigatorState: layer.navigatorState
        navigator: layer.navigator
        library: layer.library
        appState: layer.appState
        filter: layer.filter
        width: 400
        y: 2
        height: parent.height - 4
        x: parent.width - width - layer.panel.rightMargin
        opacity: layer.panel.eased
        pinned: false
        canPin: layer.panel.panelFits
        onClose: () => layer.panel.slideOut()
    }
}
