import QtQuick
import Kestrand

// A square picture card of an album (or, round, of an artist): the picture, then the title and
// a subtitle or a credit line under it. A square card shows a gradient and a play button while
// hovered; a turned-off card shows its picture faded, an OFF badge and a dim title. A tap opens,
// a secondary or long press calls the menu action with the global press position.
Item {
    id: card

    property string address: ""
    property string title: ""
    property string subtitle: ""
    property Component credits: null // replaces the subtitle line
    property var open: null
    property var play: null
    property var menu: null          // (global point)
    property bool round: false
    property string glyph: "disc"
    property bool off: false
    // The gallery's way to show the hovered look without a pointer.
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
            if (mouse.button === Qt.LeftButton && typeof card.open === "function") card.open()
        }
        onPressed: (mouse) => {
            if (mouse.button === Qt.RightButton && typeof card.menu === "function")
                card.menu(card.mapToGlobal(mouse.x, mouse.y))
        }
        onPressAndHold: (mouse) => {
            if (typeof card.menu === "function") card.menu(card.mapToGlobal(mouse.x, mouse.y))
        }
    }

    Item {
        id: pictureBox
        objectName: "cardPicture"
        width: card.side
        height: card.side

        FxArt {
            anchors.fill: parent
            address: card.address
            radius: 6
            glyph: card.glyph
            round: card.round
            shadow: true
            fade: true
            decodeWidth: FxViews.decodeWidthFor(card.side, Screen.devicePixelRatio)
            opacity: card.off ? 0.4 : 1
        }

        // The badge and the play button are made only when shown: a grid makes a card for every
        // row that scrolls into view.
        Loader {
            active: card.off
            x: card.round ? (parent.width - width) / 2 : 10
            y: card.round ? parent.height - height - 10 : 10
            sourceComponent: OffBadge {
                objectName: "cardOffBadge"
                onArt: true
            }
        }

        Rectangle {
            objectName: "cardHoverShade"
            visible: !card.round
            anchors.fill: parent
            radius: 6
            opacity: card.hovered ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
            gradient: Gradient {
                GradientStop { position: 0.45; color: "transparent" }
                GradientStop { position: 1.0; color: "#8C000000" }
            }
        }

        Loader {
            active: !card.round && card.hovered && typeof card.play === "function"
            x: parent.width - width - 10
            y: parent.height - height - 10
            sourceComponent: FxPlayCircle {
                objectName: "cardPlay"
                size: 42
                action: card.play
            }
        }
    }

    Column {
        y: pictureBox.height + 10
        width: card.side
        spacing: 2

        FxText {
            objectName: "cardTitle"
            width: parent.width
            style: card.off ? Fx.derive(Fx.cardTitle, Fx.cardTitle.size, Fx.dim) : Fx.cardTitle
            text: card.title
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: card.round ? Text.AlignHCenter : Text.AlignLeft
        }
        Loader {
            width: parent.width
            active: card.credits !== null
            visible: active
            sourceComponent: card.credits
        }
        FxText {
            objectName: "cardSubtitle"
            visible: card.credits === null && card.subtitle !== ""
            width: parent.width
            style: Fx.cardSub
            text: card.subtitle
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: card.round ? Text.AlignHCenter : Text.AlignLeft
        }
    }
}
