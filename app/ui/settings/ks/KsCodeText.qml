import QtQuick
import Kestrand

// A code or address in monospace that the user can select; never markup.
TextEdit {
    id: code

    property real size: 14
    property int weight: 500
    property real spacing: 1.0 // letter spacing in pixels

    readonly property var look: Kit.style({ size: size, weight: weight, mono: true, tracking: spacing / size })
    readOnly: true
    selectByMouse: true
    textFormat: TextEdit.PlainText
    font: look.font
    color: Kit.text
    selectionColor: Kit.accent
    selectedTextColor: "#FFFFFF"
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
