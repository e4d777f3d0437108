import QtQuick
import Kestrand

// A window button of the caption: 44 by 48, a 16 px glyph in the secondary text colour; under the
// mouse a lighter fill, or red with a white glyph for the destructive (close) button.
Item {
    id: button
    property string glyph: "minus" // minus, maximize, restore, close
    property var action: null
    property bool destructive: false
    property string accessibleName: ""
    readonly property bool hovered: hover.hovered

    implicitWidth: 44
    implicitHeight: 48
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.onPressAction: if (typeof action === "function") action()

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: !button.hovered ? "transparent" : button.destructive ? "#E5484D" : Fx.raised
        Behavior on color { ColorAnimation { duration: 120 } }
    }

    readonly property color ink: button.hovered && button.destructive ? "white" : Fx.sub

    FxIcon {
        anchors.centerIn: parent
        visible: button.glyph !== "maximize"
        width: 16
        height: 16
        size: 16
        strokeWidth: 1.25
        icon: button.glyph === "close" ? "x" : button.glyph === "restore" ? "copy" : "minus"
        color: button.ink
    }
    Rectangle {
        anchors.centerIn: parent
        visible: button.glyph === "maximize"
        width: 10.5
        height: 10.5
        radius: 1.5
        color: "transparent"
        border.width: 1.25
        border.color: button.ink
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    // Takes the press, so that a double-click here never reaches the header's background.
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: if (typeof button.action === "function") button.action()
    }
}
