import QtQuick
import Kestrand

// Where the toast host's current toast shows: a raised card centred at the top, `topInset` px down,
// sliding 14 px into place; it fades out while the host lets it leave. A plain message wraps to
// four lines; the busy, undo and pass toasts keep to one line, cut with an ellipsis.
Item {
    id: area
    property var host: null
    property real topInset: 58
    readonly property var toast: host ? host.current : null

    Item {
        id: slot
        anchors.fill: parent
        property var shown: area.toast
        property real entered: 0
        onShownChanged: {
            entered = 0
            if (shown) enter.restart()
        }
        NumberAnimation {
            id: enter
            target: slot
            property: "entered"
            from: 0; to: 1
            duration: 240
            easing.type: Easing.OutCubic
        }

        Rectangle {
            id: card
            objectName: "toastCard"
            visible: slot.shown !== null && slot.shown !== undefined
            width: Math.min(420, area.width - 30)
            height: content.implicitHeight + 28
            x: (area.width - width) / 2
            y: area.topInset - 14 * (1 - slot.entered)
            // Leaving fades the card out while the host waits for it.
            property real fade: slot.shown && slot.shown.leaving ? 0 : 1
            Behavior on fade { NumberAnimation { duration: 180 } }
            opacity: slot.entered * fade
            radius: 12
            color: Fx.raisedHigh
            border.width: 1
            border.color: Qt.rgba(Fx.accent.r, Fx.accent.g, Fx.accent.b, 0.6)

            Item {
                id: content
                x: 16
                y: 14
                width: card.width - 32
                readonly property string kind: slot.shown ? slot.shown.kind : ""
                implicitHeight: kind === "undo" ? 32 : kind === "text" ? message.implicitHeight : 20

                FxText {
                    id: message
                    objectName: "toastText"
                    visible: content.kind === "text"
                    width: parent.width
                    style: Fx.derive(Fx.body, 13.5, Fx.text, 500)
                    text: visible ? slot.shown.text : ""
                    wrapMode: Text.Wrap
                    maximumLineCount: 4
                    elide: Text.ElideRight
                }

                Row {
                    visible: content.kind === "busy" || content.kind === "pass"
                    width: parent.width
                    height: 20
                    spacing: 12
                    FxSpinner {
                        size: content.kind === "busy" ? 15 : 12
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    FxText {
                        objectName: "toastLine"
                        width: parent.width - 12 - (content.kind === "busy" ? 15 : 12)
                        anchors.verticalCenter: parent.verticalCenter
                        style: content.kind === "busy" ? Fx.derive(Fx.body, 13.5, Fx.text, 500) : Fx.derive(Fx.body, 13, Fx.text, 400)
                        text: parent.visible ? slot.shown.text : ""
                        elide: Text.ElideRight
                        wrapMode: Text.NoWrap
                        maximumLineCount: 1
                    }
                }

                Item {
                    visible: content.kind === "undo"
                    width: parent.width
                    height: 32
                    UndoRing {
                        id: ring
                        objectName: "undoRing"
                        anchors.verticalCenter: parent.verticalCenter
                        countdown: parent.visible ? slot.shown.countdown : null
                    }
                    FxText {
                        objectName: "undoMessage"
                        x: ring.width + 12
                        width: parent.width - x - 12 - undoButton.width
                        anchors.verticalCenter: parent.verticalCenter
                        style: Fx.derive(Fx.body, 13, Fx.text, 400)
                        text: parent.visible ? slot.shown.text : ""
                        elide: Text.ElideRight
                        wrapMode: Text.NoWrap
                        maximumLineCount: 1
                    }
                    FxPill {
                        id: undoButton
                        objectName: "undoButton"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        height: 30
                        compact: true
                        label: "Undo"
                        icon: "undo"
                        action: () => { if (slot.shown) slot.shown.undo() }
                    }
                }
            }
        }
    }
}
