import QtQuick
import Kestrand

// The card of a saved radio: its square art, the name and the kind line. Hovering shades the art
// and shows the pin and the play button; the radio playing now shows the bars; the selected card
// has a lime frame. A click runs `clicked`, a right click or a long press opens its menu.
Item {
    id: card

    property var radio: ({})
    property var pages: null
    property bool selected: false
    property bool live: false
    property bool playing: false
    property var clicked: null   // ()
    property var play: null      // ()
    property var togglePin: null // ()
    property var menu: null      // (window point)
    property bool previewHover: false

    readonly property bool hovered: hover.hovering
    readonly property real side: width

    Hover {
        id: hover
        preview: card.previewHover
        cursorShape: Qt.PointingHandCursor
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        pressAndHoldInterval: 500
        cursorShape: Qt.PointingHandCursor
        onClicked: (mouse) => {
            if (mouse.button === Qt.LeftButton && typeof card.clicked === "function") card.clicked()
        }
        onPressed: (mouse) => {
            if (mouse.button === Qt.RightButton && typeof card.menu === "function") card.menu(card.mapToItem(null, mouse.x, mouse.y))
        }
        onPressAndHold: (mouse) => {
            if (typeof card.menu === "function") card.menu(card.mapToItem(null, mouse.x, mouse.y))
        }
    }

    Item {
        id: square
        objectName: "radioCardArt"
        width: card.side
        height: card.side

        RadioArt {
            anchors.fill: parent
            radio: card.radio
            pages: card.pages
            radius: 6
            shadow: true
            decodeSize: 400
        }
        Rectangle {
            anchors.fill: parent
            radius: 6
            opacity: card.hovered ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 120 } }
            gradient: Gradient {
                GradientStop { position: 0.45; color: "transparent" }
                GradientStop { position: 1.0; color: "#8C000000" }
            }
        }
        RadioPin {
            objectName: "radioCardPin"
            visible: card.hovered || card.radio.pinned === true
            x: parent.width - width - 8
            y: 8
            onArt: true
            pinned: card.radio.pinned === true
            toggle: card.togglePin
        }
        FxPlayCircle {
            objectName: "radioCardPlay"
            visible: card.hovered
            size: 42
            x: parent.width - width - 10
            y: parent.height - height - 10
            action: card.play
        }
        NowPlayingBars {
            objectName: "radioCardBars"
            visible: card.live
            x: 12
            y: parent.height - height - 12
            glyphHeight: 14
            barWidth: 3
            playing: card.live && card.playing
            solidColor: Fx.text
        }
        Rectangle {
            objectName: "radioCardFrame"
            anchors.fill: parent
            radius: 6
            color: "transparent"
            border.width: 2
            border.color: card.selected ? Fx.accent : "transparent"
            Behavior on border.color { ColorAnimation { duration: 120 } }
        }
    }

    Column {
        y: square.height + 10
        width: card.side
        spacing: 2
        FxText {
            objectName: "radioCardName"
            width: parent.width
            style: Fx.derive(Fx.cardTitle, 13.5, undefined, 600)
            text: card.radio.name || ""
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        FxText {
            objectName: "radioCardKind"
            width: parent.width
            style: Fx.cardSub
            text: card.radio.kindLine || ""
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
