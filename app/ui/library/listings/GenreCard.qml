import QtQuick
import Kestrand

// A genre's card on the genres page: its name in the display style, its libraries (a dot and the
// names, with two libraries or more), and while hovered the pills Play and Shuffle. A click
// anywhere else opens the genre's page.
Rectangle {
    id: card

    property var genre: ({})
    property bool showLibraries: false
    property var open: null       // ()
    property var target: null     // () → PlayTarget
    property bool previewHover: false

    readonly property bool hovered: hover.hovered || previewHover

    radius: 12
    color: hovered ? Fx.raisedHigh : Fx.raised
    border.width: 1
    border.color: hovered ? Fx.line : Fx.divider
    Behavior on color { ColorAnimation { duration: 120 } }
    Behavior on border.color { ColorAnimation { duration: 120 } }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: if (typeof card.open === "function") card.open()
    }

    Column {
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 6
        FxText {
            objectName: "genreCardName"
            width: parent.width
            style: Fx.derive(Fx.displayStyle, 19)
            lineHeight: 24
            text: card.genre.name || ""
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Row {
            visible: card.showLibraries
            width: parent.width
            spacing: 6
            Repeater {
                model: card.showLibraries ? card.genre.libraries : []
                LibraryDot {
                    anchors.verticalCenter: parent.verticalCenter
                    size: 6
                    on: true
                    dotColor: modelData.colour
                }
            }
            FxText {
                width: Math.max(0, parent.width - parent.children.length * 12)
                style: Fx.derive(Fx.rowSub, 12, Fx.sub)
                text: card.genre.librariesText || ""
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
    Row {
        x: 16
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        spacing: 8
        opacity: card.hovered ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
        FxPill {
            objectName: "genreCardPlay"
            height: 28
            compact: true
            primary: true
            icon: "play"
            label: "Play"
            action: () => { const target = card.target(); if (target) target.run("play") }
        }
        FxPill {
            objectName: "genreCardShuffle"
            height: 28
            compact: true
            icon: "shuffle"
            label: "Shuffle"
            action: () => { const target = card.target(); if (target) target.run("shuffle") }
        }
    }
}
