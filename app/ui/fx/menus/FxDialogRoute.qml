import QtQuick
import QtQuick.Controls
import Kestrand

// A modal dialog over a frosted backdrop, made by FxDialogHost.showDialog: the backdrop and the
// dialog fade in and out over 150 ms; a tap on the backdrop dismisses it when allowed. `close`
// ends it with a value; `closedWith` reports it once. It owns the keyboard while open (the
// window's focus keeper gives its first field the focus and keeps Tab inside it); Escape closes
// it when the backdrop may. Once it has faded in it covers the window: what lies behind stops its
// live pictures until it starts to close.
FocusScope {
    id: route
    readonly property bool ownsKeyboard: true

    property Item context: null
    property Component content: null
    property bool barrierDismissible: true
    property real dialogTop: -1 // below 0: centred both ways
    property bool done: false
    property real shown: 0
    signal closedWith(var value)
    signal finished()

    parent: context && context.Overlay.overlay ? context.Overlay.overlay : null
    anchors.fill: parent
    z: 9000
    // Once it starts to close it takes no more input: a press while it fades out is meant for what
    // shows through it.
    enabled: !done

    NumberAnimation on shown { id: fadeIn; from: 0; to: 1; duration: 150; easing.type: Easing.OutCubic }
    NumberAnimation {
        id: fadeOut
        target: route
        property: "shown"
        to: 0
        duration: 150
        easing.type: Easing.OutCubic
        onFinished: route.finished()
    }

    function close(value) {
        if (done) return
        done = true
        fadeIn.stop()
        fadeOut.start()
        closedWith(value)
    }

    FxFrostedBarrier {
        objectName: "frostedBarrier"
        anchors.fill: parent
        behind: route.context && route.context.Window.window ? route.context.Window.window.contentItem : null
        opacity: route.shown
    }
    WindowCover {
        layer: route
        active: route.shown >= 1 && !route.done
    }

    // The route's own barrier: transparent, it takes every press behind the dialog.
    MouseArea {
        objectName: "dialogBarrier"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onClicked: if (route.barrierDismissible) route.close(undefined)
        onWheel: (wheel) => wheel.accepted = true
    }

    Loader {
        id: dialog
        objectName: "dialogContent"
        anchors.centerIn: route.dialogTop < 0 ? parent : undefined
        anchors.horizontalCenter: route.dialogTop >= 0 ? parent.horizontalCenter : undefined
        y: route.dialogTop >= 0 ? route.dialogTop : 0
        opacity: route.shown
        sourceComponent: route.content
        readonly property Item route: route
        focus: true
    }

    Keys.onEscapePressed: (event) => {
        if (route.barrierDismissible) route.close(undefined)
        else event.accepted = false
    }
}
