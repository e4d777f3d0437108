import QtQuick
import Kestrand

// The player bar's equalizer button: lit while the equalizer is on, and opening the panel above
// the bar, pointing at itself.
EqPress {
    id: button
    objectName: "eqBarButton"

    // The program's store tree, read where no inner object has a property of that name.
    property var storeTree: typeof stores !== "undefined" ? stores : null

    EqBarState {
        id: bar
        stores: button.storeTree
    }

    implicitWidth: 36
    implicitHeight: 36
    width: 36
    height: 36
    radius: 9
    inset: -2
    label: bar.label
    tip: "Equalizer"
    tipSide: "top"
    tipLines: bar.tipLines
    toggled: bar.on
    onPress: bar.ready ? () => {
        EqPopover.anchor = button
        bar.open()
    } : null

    Rectangle {
        objectName: "eqBarButtonFace"
        anchors.fill: parent
        radius: 9
        color: bar.on ? Qt.rgba(Eq.lime.r, Eq.lime.g, Eq.lime.b, 0.12)
                      : (button.hovered ? Eq.raisedHigh : "transparent")
        border.width: bar.on ? 1 : 0
        border.color: Qt.rgba(Eq.lime.r, Eq.lime.g, Eq.lime.b, 0.45)
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    EqGlyph {
        objectName: "eqBarButtonGlyph"
        anchors.centerIn: parent
        width: 17
        height: 17
        size: 17
        strokeWidth: 1.75
        path: "M4 21v-7 M4 10V3 M12 21v-9 M12 8V3 M20 21v-5 M20 12V3 M1 14h6 M9 8h6 M17 16h6"
        color: bar.on ? Eq.lime : (button.hovered ? Eq.nearWhite : Eq.dimGrey)
    }
}
