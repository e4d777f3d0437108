import QtQuick
import Kestrand

// A page of a StackView drawn with FxPageTransitions: it absorbs the pointer, so a transparent
// part never passes a click to the page beneath, and carries the veil that covers it.
Item {
    id: page
    property real fxEnter: 1
    property real fxCover: 0
    default property alias content: body.data

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: false
    }
    Item {
        id: body
        anchors.fill: parent
        opacity: Fx.enterOpacity(page.fxEnter)
        transform: [
            Translate { y: Fx.enterOffset(page.fxEnter) * page.height },
            Scale {
                origin.x: page.width / 2
                origin.y: page.height / 2
                xScale: Fx.coveredScale(page.fxCover)
                yScale: xScale
            }
        ]
    }
    Rectangle {
        objectName: "veil"
        anchors.fill: parent
        color: Fx.panel
        opacity: Fx.veilOpacity(page.fxCover)
        visible: opacity > 0
    }
}
