import QtQuick
import Kestrand

// The whole area takes clicks; two less than 350 ms apart run `action` once (a DoubleClickGate).
// A secondary press or a long press calls `menu` with the global point.
MouseArea {
    id: area
    property var action: null
    property var menu: null
    readonly property alias gate: gate

    acceptedButtons: Qt.LeftButton | Qt.RightButton
    hoverEnabled: true
    pressAndHoldInterval: 500

    DoubleClickGate { id: gate }

    onClicked: (mouse) => {
        if (mouse.button === Qt.LeftButton && gate.click() && typeof area.action === "function") area.action()
    }
    onPressed: (mouse) => {
        if (mouse.button === Qt.RightButton && typeof area.menu === "function") area.menu(area.mapToGlobal(mouse.x, mouse.y))
    }
    onPressAndHold: (mouse) => {
        if (typeof area.menu === "function") area.menu(area.mapToGlobal(mouse.x, mouse.y))
    }
}
