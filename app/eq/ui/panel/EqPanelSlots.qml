import QtQuick
import Kestrand

// The row of the preset, the correction and the output being edited: three slots of 288, the
// first and last at the row's ends. A slot opens its menu, or closes it when it is open.
Item {
    id: slots

    property EqPanelState panelState: null
    property Item view: null
    readonly property real rowWidth: width - 40
    readonly property real slotWidth: panelState ? (rowWidth - panelState.grow.width - 16) / 3 : 288

    height: 14 + 56

    component ModifiedMark: Row {
        spacing: 0
        Item { width: 7; height: 1 }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 6
            height: 6
            radius: 3
            color: Eq.orange
        }
        Item { width: 5; height: 1 }
        Text {
            Accessible.ignored: true
            anchors.verticalCenter: parent.verticalCenter
            text: "Modified"
            textFormat: Text.PlainText
            font: Eq.font(11.5, 500)
            color: Eq.orange
        }
    }

    component Slot: EqPress {
        id: slot
        property string menuName: ""
        property string caption: ""
        property string value: ""
        property color valueColour: Eq.nearWhite
        property bool marked: false
        default property alias swatch: swatchBox.data
        readonly property bool open: slots.panelState !== null && slots.panelState.menu === menuName

        width: slots.slotWidth
        height: 56
        radius: 10
        inset: 0
        onPress: slots.view !== null && slots.view.menuAvailable(menuName) ? () => slots.panelState.toggleMenu(slot.menuName) : null

        Rectangle {
            anchors.fill: parent
            radius: 10
            color: slot.hovered ? Eq.raisedHigh : Eq.raised
            border.width: 1
            border.color: slot.open ? Eq.violet : (slot.hovered ? Eq.borderHigh : Eq.border)
            Behavior on color { ColorAnimation { duration: 120 } }
            Behavior on border.color { ColorAnimation { duration: 120 } }
        }
        Item {
            id: swatchBox
            x: 12
            y: texts.y + 18
            width: 18
            height: 19
        }
        Column {
            id: texts
            x: 12 + 18 + 10
            y: (slot.height - 37) / 2
            width: slot.width - x - 10 - 14 - 12
            spacing: 3
            Text {
                Accessible.ignored: true
                width: parent.width
                height: 15
                verticalAlignment: Text.AlignVCenter
                text: slot.caption
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Eq.font(11.5)
                color: Eq.mutedGrey
            }
            Row {
                height: 19
                width: parent.width
                Text {
                    objectName: "eqSlotValue"
                    Accessible.ignored: true
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width - (mark.visible ? mark.implicitWidth : 0))
                    text: slot.value
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Eq.font(13.5, 500)
                    color: slot.valueColour
                }
                ModifiedMark {
                    id: mark
                    objectName: "eqModifiedMark"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: slot.marked
                }
            }
        }
        EqGlyph {
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            size: 14
            glyph: "chevronDown"
            color: Eq.dimGrey
        }
    }

    Item {
        x: 20
        y: 14
        width: slots.rowWidth
        height: 56

        Slot {
            objectName: "eqPresetSlot"
            x: 0
            menuName: "presets"
            caption: "Preset"
            value: slots.panelState ? slots.panelState.presetName : ""
            marked: slots.panelState ? slots.panelState.modified : false
            label: slots.panelState ? slots.panelState.presetLabel : ""
            Rectangle {
                anchors.centerIn: parent
                width: 14
                height: 3
                radius: 2
                color: slots.panelState ? slots.panelState.presetSwatch : Eq.mutedGrey
            }
        }
        Slot {
            objectName: "eqCorrectionSlot"
            x: (parent.width - width) / 2
            menuName: "correction"
            caption: "Correction"
            value: slots.panelState ? slots.panelState.correctionText : ""
            valueColour: slots.panelState ? slots.panelState.correctionColour : Eq.lightViolet
            marked: slots.panelState ? slots.panelState.corrModified : false
            label: slots.panelState ? slots.panelState.correctionLabel : ""
            EqDashSwatch {
                anchors.centerIn: parent
                color: Eq.lightViolet
            }
        }
        Slot {
            objectName: "eqOutputSlot"
            x: parent.width - width
            menuName: "outputs"
            caption: slots.panelState ? slots.panelState.outputCaption : ""
            value: slots.panelState ? slots.panelState.outputName : ""
            label: slots.panelState ? slots.panelState.outputLabel : ""
            EqGlyph {
                anchors.centerIn: parent
                width: 18
                height: 18
                size: 18
                strokeWidth: 1.75
                glyph: slots.panelState ? slots.panelState.outputGlyph : "speaker"
                color: Eq.dimGrey
            }
        }
    }
}
