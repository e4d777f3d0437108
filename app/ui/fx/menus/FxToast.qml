import QtQuick
import QtQuick.Controls
import Kestrand

// A transient message at the top of the window (58 px down in the library shell): a raised card
// with an accent border that slides 14 px down into place over 240 ms and leaves after its time.
Item {
    id: toast

    property Item context: null
    property string text: ""
    property int durationMs: 4000
    property real topInset: 58
    property bool busy: false
    property real entered: 0
    signal finished()

    parent: context && context.Overlay.overlay ? context.Overlay.overlay : null
    anchors.fill: parent
    z: 9500
    enabled: false

    function dismiss() { leave.start() }

    NumberAnimation on entered { from: 0; to: 1; duration: 240; easing.type: Easing.OutCubic }
    NumberAnimation {
        id: leave
        target: toast
        property: "entered"
        to: 0
        duration: 180
        onFinished: toast.finished()
    }
    Timer {
        interval: toast.durationMs
        running: toast.durationMs > 0
        onTriggered: toast.dismiss()
    }

    Rectangle {
        id: card
        objectName: "toastCard"
        width: Math.min(420, toast.width - 30)
        height: row.implicitHeight + 28
        x: (toast.width - width) / 2
        y: toast.topInset - 14 * (1 - toast.entered)
        opacity: toast.entered
        radius: 12
        color: Fx.raisedHigh
        border.width: 1
        border.color: Qt.rgba(Fx.accent.r, Fx.accent.g, Fx.accent.b, 0.6)
        Row {
            id: row
            x: 16
            y: 14
            width: card.width - 32
            spacing: 12
            FxSpinner {
                visible: toast.busy
                size: 15
                anchors.verticalCenter: parent.verticalCenter
            }
            FxText {
                objectName: "toastText"
                width: parent.width - (toast.busy ? 27 : 0)
                style: Fx.derive(Fx.body, 13.5, Fx.text, 500)
                text: toast.text
                elide: toast.busy ? Text.ElideRight : Text.ElideNone
                wrapMode: toast.busy ? Text.NoWrap : Text.Wrap
                maximumLineCount: toast.busy ? 1 : 4
            }
        }
    }
}
