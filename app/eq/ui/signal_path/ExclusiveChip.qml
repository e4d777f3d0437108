import QtQuick
import Kestrand

// "EM" on violet: exclusive mode is on.
Rectangle {
    objectName: "exclusiveChip"
    implicitWidth: em.implicitWidth + 8
    implicitHeight: em.implicitHeight + 6
    radius: 4
    color: Eq.violet
    Accessible.role: Accessible.StaticText
    Accessible.name: "Exclusive mode"

    Text {
        id: em
        anchors.centerIn: parent
        text: "EM"
        textFormat: Text.PlainText
        font: Eq.font(10.5, 500, true)
        color: "white"
    }
}
