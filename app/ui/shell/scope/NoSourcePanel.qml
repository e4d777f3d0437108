import QtQuick
import Kestrand

// Lies over the library pages: empty and letting the pointer through while nothing is waited
// on; the waiting panel, opaque and taking the pointer, while the library waits on sources. It
// fades in over 220 ms; when the waiting ends its content goes at once.
Item {
    id: cover
    objectName: "noSourcePanel"
    property var appState: null
    property var filter: null
    readonly property alias waitingOn: waitingOn
    // Someone opens a source's sign-in on `signInRequested`; until then "Sign in" is off, its tip
    // saying why.
    property bool canSignIn: false
    signal signInRequested(string tag)

    property bool shown: false
    WaitingOn {
        id: waitingOn
        appState: cover.appState
        filter: cover.filter
        onSignInRequested: tag => cover.signInRequested(tag)
        onChanged: cover.follow()
    }
    Component.onCompleted: follow()
    function follow() {
        if (waitingOn.waiting === shown) return
        shown = waitingOn.waiting
        if (shown) {
            fadeIn.restart()
        } else {
            fadeIn.stop()
            opacity = 0
        }
    }
    NumberAnimation { id: fadeIn; target: cover; property: "opacity"; from: 0; to: 1; duration: 220; easing.type: Easing.OutCubic }

    opacity: 0
    enabled: waitingOn.waiting

    // Takes the pointer from the pages below while shown.
    MouseArea {
        anchors.fill: parent
        enabled: waitingOn.waiting
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }

    Loader {
        anchors.fill: parent
        active: waitingOn.waiting
        sourceComponent: WaitingPanel { waitingOn: cover.waitingOn; canSignIn: cover.canSignIn }
    }
}
