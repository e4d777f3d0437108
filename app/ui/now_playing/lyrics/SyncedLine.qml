import QtQuick
import Kestrand

// One line of synced lyrics: larger and brightest while it is sung, dimmed once sung. A hovered
// line brightens on a raised ground; the keyboard ring draws an accent edge.
Item {
    id: line

    property string text: ""
    property string mode: "coming" // "past", "current" or "coming"
    property bool ring: false
    property bool animationsOff: false
    property var styles: null // { current, coming, past }
    property var onTap: null

    readonly property var style: mode === "current" ? styles.current : mode === "past" ? styles.past : styles.coming
    property bool hovered: false // the list tracks the pointer for all its lines at once
    property real size: style.size
    Behavior on size {
        enabled: !line.animationsOff
        NumberAnimation { duration: 220; easing.type: Easing.BezierSpline; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
    }

    implicitHeight: words.implicitHeight + 12

    Accessible.role: Accessible.Button
    Accessible.name: line.text
    Accessible.selected: line.mode === "current"
    Accessible.onPressAction: if (typeof line.onTap === "function") line.onTap()

    Rectangle {
        objectName: "lineGround"
        anchors.fill: parent
        radius: 9
        color: line.hovered ? Fx.raised : "transparent"
        border.width: line.ring ? 1.5 : 0
        border.color: Fx.accent
        Behavior on color {
            enabled: !line.animationsOff
            ColorAnimation { duration: 120 }
        }
    }

    Text {
        id: words
        objectName: "lineText"
        x: 12
        y: 6
        width: parent.width - 24
        text: line.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: line.style.font.family
        font.weight: line.style.wght
        font.pixelSize: line.size
        lineHeightMode: Text.FixedHeight
        lineHeight: line.size * line.style.lineFactor
        color: line.hovered ? Fx.text : line.style.colour
        Behavior on color {
            enabled: !line.animationsOff
            ColorAnimation { duration: 220; easing.type: Easing.BezierSpline; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
        }
    }
}
