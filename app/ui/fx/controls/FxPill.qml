import QtQuick
import Kestrand

// A fully rounded pill button: lime when primary or selected, else raised with a line border.
FxFocusable {
    id: pill

    property string label: ""
    property string icon: ""
    property bool primary: false
    property bool selected: false
    property bool compact: false

    readonly property var look: FxKit.pillLook(primary || selected, hovered, actionable, icon !== "", compact)

    implicitHeight: 36
    implicitWidth: Math.ceil(look.leftPadding + (icon !== "" ? look.iconSize + 8 : 0) + labelText.implicitWidth
                             + look.rightPadding)
    opacity: look.opacity
    accessibleName: label

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: pill.look.fill
        border.width: pill.look.borderWidth
        border.color: pill.look.border
        Behavior on color { ColorAnimation { duration: 120 } }
    }

    Row {
        id: content
        x: pill.look.leftPadding + Math.max(0, (pill.width - pill.implicitWidth) / 2)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        FxIcon {
            visible: pill.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            icon: pill.icon
            size: pill.look.iconSize
            width: size
            height: size
            color: pill.look.ink
        }
        FxText {
            id: labelText
            objectName: "pillLabel"
            anchors.verticalCenter: parent.verticalCenter
            style: Fx.derive(Fx.body, pill.look.labelSize, pill.look.ink, 600)
            text: pill.label
            elide: Text.ElideRight
            width: Math.min(implicitWidth, Math.max(0, pill.width - pill.look.leftPadding - pill.look.rightPadding
                                                      - (pill.icon !== "" ? pill.look.iconSize + 8 : 0)))
        }
    }

    FxFocusRing {
        shown: pill.focused
        radius: height / 2
    }
}
