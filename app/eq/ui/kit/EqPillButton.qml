import QtQuick
import Kestrand

// A bordered pill with one line of text, ellipsised; without an action it shows at 40 %.
EqPress {
    id: button

    property string text: ""
    property real padding: 14
    property int weight: 500
    property real size: 12.5
    property color fill: Eq.raised
    property color border: Eq.border
    property color color: Eq.nearWhite
    property bool expand: false
    property string semantics: ""

    implicitHeight: 32
    implicitWidth: caption.implicitWidth + 2 * padding
    radius: 999
    inset: -2
    label: semantics !== "" ? semantics : text
    opacity: hasPress ? 1 : 0.4

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: button.hovered ? Qt.tint(button.fill, Qt.rgba(1, 1, 1, 0.05)) : button.fill
        border.width: 1
        border.color: button.hovered ? Qt.tint(button.border, Qt.rgba(1, 1, 1, 0.08)) : button.border
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    Text {
        id: caption
        Accessible.ignored: true
        anchors.centerIn: parent
        width: Math.min(implicitWidth, button.width - 2 * button.padding)
        elide: Text.ElideRight
        text: button.text
        textFormat: Text.PlainText
        font: Eq.font(button.size, button.weight)
        color: button.color
    }
}
