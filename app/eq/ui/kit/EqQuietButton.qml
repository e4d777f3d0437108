import QtQuick
import Kestrand

// A text link with a soft accent wash while hovered.
EqPress {
    id: button

    property string text: ""
    property color color: Eq.paleViolet
    property real padding: 10

    implicitHeight: 28
    implicitWidth: caption.implicitWidth + 2 * padding
    radius: 999
    inset: -2

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: button.hovered ? Qt.rgba(Eq.lightViolet.r, Eq.lightViolet.g, Eq.lightViolet.b, 0.14) : "transparent"
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    Text {
        id: caption
        anchors.centerIn: parent
        text: button.text
        textFormat: Text.PlainText
        font: Eq.font(12.5, 500)
        color: button.color
    }
}
