import QtQuick
import Kestrand

// "BIT-PERFECT" in the codec's colour when nothing changes the sound on its way out, else
// "NOT BIT-PERFECT" with the reasons in its tooltip.
EqPress {
    id: chip
    objectName: "bitPerfectChip"

    property var reasons: []
    property color accent: Eq.mutedGrey
    readonly property bool perfect: reasons.length === 0

    implicitWidth: caps.implicitWidth + 10
    implicitHeight: 18
    radius: 4
    role: Accessible.StaticText
    focusable: false
    label: perfect ? "Bit-perfect: the song reaches the output untouched"
                   : "Not bit-perfect. " + reasons.join(" ")
    tip: perfect ? "" : "Not bit-perfect"
    tipLines: perfect ? [] : [{ label: reasons.join(" "), keys: "" }]

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: chip.perfect ? chip.accent : "transparent"
        border.width: chip.perfect ? 0 : 1
        border.color: Eq.darkGrey
    }
    Text {
        id: caps
        anchors.centerIn: parent
        text: chip.perfect ? "BIT-PERFECT" : "NOT BIT-PERFECT"
        textFormat: Text.PlainText
        font: Eq.font(9.5, 600, true, 0.06)
        lineHeight: 1.0
        color: chip.perfect ? Eq.nearBlack : Eq.mutedGrey
    }
}
