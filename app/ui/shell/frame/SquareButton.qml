import QtQuick
import Kestrand

// A 30 px square header button with a 1 px border and a 16 px icon; its tip opens below with the
// tip text and its shortcut lines.
FxFocusable {
    id: button
    property string icon: ""
    property string tip: ""
    property var lines: [] // [{ label, keys }]

    implicitWidth: 30
    implicitHeight: 30
    accessibleName: tip

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: button.hovered ? Fx.raisedHigh : Fx.raised
        border.width: 1
        border.color: Fx.line
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    FxIcon {
        anchors.centerIn: parent
        width: 16
        height: 16
        size: 16
        strokeWidth: 1.75
        icon: button.icon
        color: button.hovered ? Fx.text : Fx.sub
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    FxFocusRing {
        shown: button.focused
        radius: 8
    }
    FxTip {
        message: button.tip
        lines: button.lines
        side: "bottom"
    }
}
