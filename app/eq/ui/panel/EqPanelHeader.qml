import QtQuick
import Kestrand

// The panel's header: the title, the on switch and the bypass on the left; the reset pill, undo
// and redo, the view choice, the pop button and the close button on the right. In the pop-out
// window the whole row moves the window.
Item {
    id: header

    property EqPanelState panelState: null
    property Item view: null
    readonly property bool draggable: view !== null && typeof view.onDragStart === "function"

    height: 16 + 32

    // The window's drag handle, under the controls.
    MouseArea {
        objectName: "eqHeaderDrag"
        anchors.fill: parent
        enabled: header.draggable
        onPressed: (mouse) => header.view.onDragStart(mapToGlobal(mouse.x, mouse.y))
        onPositionChanged: (mouse) => { if (pressed && typeof header.view.onDragUpdate === "function") header.view.onDragUpdate(mapToGlobal(mouse.x, mouse.y)) }
        onReleased: if (typeof header.view.onDragEnd === "function") header.view.onDragEnd()
        onCanceled: if (typeof header.view.onDragEnd === "function") header.view.onDragEnd()
    }

    Row {
        x: 20
        y: 16
        height: 32
        spacing: 14
        Text {
            objectName: "eqTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: "Equalizer"
            textFormat: Text.PlainText
            font: Eq.displayFont(18)
            color: Eq.nearWhite
        }
        EqSwitch {
            objectName: "eqOnSwitch"
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 22
            knob: 16
            gap: 3
            power: true
            label: "Equalizer on"
            value: header.panelState ? header.panelState.on : false
            onChanged: (on) => header.panelState.setOn(on)
        }
        EqBypassButton {
            objectName: "eqBypass"
            anchors.verticalCenter: parent.verticalCenter
            height: 30
            bypassed: header.panelState ? header.panelState.bypassHeld : false
            available: header.panelState ? header.panelState.on : false
            onHold: (held) => header.panelState.holdBypass(held)
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: 16
        height: 32
        spacing: 0

        EqPress {
            id: reset
            objectName: "eqReset"
            visible: header.panelState ? header.panelState.resetShown : false
            anchors.verticalCenter: parent.verticalCenter
            width: resetRow.implicitWidth + 24
            height: 30
            radius: 15
            inset: -2
            label: header.panelState ? header.panelState.resetLabel : ""
            tip: header.panelState ? header.panelState.resetTip : ""
            onPress: () => header.panelState.reset()
            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: reset.hovered ? Eq.raisedHigh : Eq.raised
                border.width: 1
                border.color: Eq.border
                Behavior on color { ColorAnimation { duration: 120 } }
            }
            Row {
                id: resetRow
                anchors.centerIn: parent
                spacing: 6
                EqGlyph { anchors.verticalCenter: parent.verticalCenter; width: 14; height: 14; size: 14; glyph: "reset"; color: Eq.nearWhite }
                Text {
                    Accessible.ignored: true
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Reset"
                    textFormat: Text.PlainText
                    font: Eq.font(12.5, 500)
                    color: Eq.nearWhite
                }
            }
        }
        Item { visible: reset.visible; width: 10; height: 1 }

        EqIconButton {
            objectName: "eqUndo"
            readonly property bool available: header.panelState ? header.panelState.canUndo : false
            anchors.verticalCenter: parent.verticalCenter
            glyph: "undo"
            label: "Undo"
            color: available ? Eq.dimGrey : Eq.mutedGrey
            opacity: available ? 1 : 0.4
            onPress: available ? () => header.panelState.history(true) : null
            tip: available ? "Undo the last edit" : ""
            tipSide: "bottom"
            tipLines: [{ label: "Undo", keys: "Ctrl+Z" }]
        }
        EqIconButton {
            objectName: "eqRedo"
            readonly property bool available: header.panelState ? header.panelState.canRedo : false
            anchors.verticalCenter: parent.verticalCenter
            glyph: "redo"
            label: "Redo"
            color: available ? Eq.dimGrey : Eq.mutedGrey
            opacity: available ? 1 : 0.4
            onPress: available ? () => header.panelState.history(false) : null
            tip: available ? "Redo the edit undone" : ""
            tipSide: "bottom"
            tipLines: [{ label: "Redo", keys: "Ctrl+Y" }]
        }
        Item { width: 8; height: 1 }
        EqSeg {
            objectName: "eqViewChoice"
            anchors.verticalCenter: parent.verticalCenter
            label: "View"
            options: [{ value: "parametric", label: "Parametric" }, { value: "graphic", label: "Graphic" }]
            value: header.panelState ? header.panelState.view : "parametric"
            onChanged: (view) => header.panelState.chooseView(view)
            optionHeight: 28
            padding: 12
            radius: 9
            optionRadius: 7
            size: 12.5
        }
        Item { width: 8; height: 1 }
        EqIconButton {
            objectName: "eqPop"
            visible: header.view !== null && typeof header.view.onPop === "function"
            anchors.verticalCenter: parent.verticalCenter
            glyph: header.panelState && header.panelState.inWindow ? "popIn" : "popOut"
            label: header.panelState && header.panelState.inWindow ? "Pop in" : "Pop out"
            tip: header.panelState && header.panelState.inWindow ? "Pop in, into the app\u2019s window"
                                                                 : "Pop out, into a window of its own"
            onPress: () => header.view.onPop()
        }
        Item { visible: header.view !== null && typeof header.view.onPop === "function"; width: 4; height: 1 }
        EqIconButton {
            objectName: "eqClose"
            anchors.verticalCenter: parent.verticalCenter
            glyph: "close"
            label: "Close equalizer"
            onPress: () => header.view.close()
        }
    }
}
