import QtQuick
import Kestrand

// The progress of a book laid over the lower part of a card's square cover: the percent heard on
// a dark pill near the lower left corner, and a thin bar in the accent colour across the bottom.
// Neither takes the pointer, so clicks reach the card. `progress` is {shown, percent, fraction}.
Item {
    id: overlay
    property var progress: ({ shown: false })
    property real side: 168

    width: side
    height: side
    visible: progress !== undefined && progress !== null && progress.shown === true

    Rectangle {
        objectName: "bookPercent"
        x: 8
        y: overlay.side - height - 12
        width: percentText.implicitWidth + 12
        height: 18
        radius: 9
        color: "#B3000000"
        Mono {
            id: percentText
            anchors.centerIn: parent
            size: 10.5
            tint: "white"
            text: overlay.visible ? overlay.progress.percent : ""
        }
    }
    Item {
        objectName: "bookBar"
        x: 6
        y: overlay.side - 6
        width: overlay.side - 12
        height: 3
        Rectangle {
            anchors.fill: parent
            radius: 1.5
            color: "#59FFFFFF"
        }
        Rectangle {
            objectName: "bookBarFill"
            width: parent.width * (overlay.visible ? Math.max(0, Math.min(1, overlay.progress.fraction)) : 0)
            height: parent.height
            radius: 1.5
            color: Fx.accent
        }
    }
}
