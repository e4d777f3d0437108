import QtQuick
import Kestrand

// A 30 px filter chip: raised with a line border when selected, transparent with a divider
// border when not, or a dashed outline. Leading component, library dot, label, count, trailing.
// A chip with an action is a Tab stop with the focus ring; Space or Enter runs the action.
FxFocusable {
    id: chip

    property string label: ""
    property bool selected: false
    property color libraryColor: "transparent" // transparent: no dot
    property string count: ""
    property bool dashed: false
    property Component leading: null
    property Component trailing: null
    property real labelWidthLimit: 0 // 0: none

    readonly property bool hasDot: libraryColor.a > 0
    readonly property var look: FxKit.chipLook(selected, dashed, hasDot || leading !== null, trailing !== null)

    implicitHeight: 30
    implicitWidth: look.leftPadding + row.implicitWidth + look.rightPadding
    accessibleName: label

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: chip.look.fill
        border.width: chip.look.borderWidth
        border.color: chip.look.border
    }
    DashedBorder {
        visible: chip.dashed
        anchors.fill: parent
        color: Fx.line
        radius: 999
    }

    Row {
        id: row
        x: chip.look.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        Loader {
            active: chip.leading !== null
            sourceComponent: chip.leading
            anchors.verticalCenter: parent.verticalCenter
        }
        Item { width: chip.leading !== null ? 7 : 0; height: 1 }
        LibraryDot {
            visible: chip.hasDot
            anchors.verticalCenter: parent.verticalCenter
            dotColor: chip.libraryColor
            on: chip.selected
            size: 7
        }
        Item { width: chip.hasDot ? 7 : 0; height: 1 }
        FxText {
            objectName: "chipLabel"
            anchors.verticalCenter: parent.verticalCenter
            style: Fx.derive(Fx.cardSub, 0, chip.look.labelColour)
            text: chip.label
            elide: Text.ElideRight
            maximumLineCount: 1
            width: chip.labelWidthLimit > 0 ? Math.min(implicitWidth, chip.labelWidthLimit) : implicitWidth
        }
        Item { width: chip.count !== "" ? 6 : 0; height: 1 }
        Mono {
            objectName: "chipCount"
            visible: chip.count !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: chip.count
            size: 11
            tint: Fx.dim
            weight: 500
        }
        Item { width: chip.trailing !== null ? 6 : 0; height: 1 }
        Loader {
            active: chip.trailing !== null
            sourceComponent: chip.trailing
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    FxFocusRing {
        shown: chip.focused
        radius: height / 2
    }
}
