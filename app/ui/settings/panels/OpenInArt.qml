import QtQuick

// The pictures of the "Opens in" cards: the main window with its sidebar, the mini player in the
// corner, or the window with the mini player over it. The accent when the card is chosen.
Item {
    id: art

    property string kind: "window" // "window", "mini" or "last"
    property bool selected: false

    readonly property color colour: selected ? "#7C5CFF" : "#2A2A33"

    objectName: "openInArt:" + kind
    anchors.fill: parent

    // The window sketch: a box with a darker strip over its left 26 %.
    Rectangle {
        visible: art.kind !== "mini"
        width: art.kind === "last" ? parent.width - 34 : parent.width
        height: art.kind === "last" ? parent.height - 12 : parent.height
        radius: 4
        color: art.colour
        opacity: art.kind === "last" ? 0.55 : 1
        clip: true
        Rectangle {
            width: parent.width * 0.26
            height: parent.height
            radius: 4
            color: "#40000000"
        }
    }
    // The mini player.
    Rectangle {
        visible: art.kind !== "window"
        width: art.kind === "last" ? 56 : 64
        height: art.kind === "last" ? 20 : 22
        x: parent.width - width
        y: parent.height - height
        radius: 4
        color: art.colour
        border.width: art.kind === "last" ? 2 : 0
        border.color: "#1B1B22"
    }
}
