import QtQuick
import Kestrand

// "Hold to bypass": while the primary button or Space (or Enter) is held on it, the output plays
// without the equalizer. Releasing, cancelling, leaving the button and losing the focus end the
// hold. Both labels are laid over each other, so the button keeps one width.
Item {
    id: bypass
    objectName: "eqBypassButton"

    property bool bypassed: false
    property bool available: true // the equalizer is on
    property var onHold: null // function(flag)
    property bool ringShown: false

    function hold(flag) {
        if (flag && !bypass.available) return
        if (flag !== bypass.bypassed && typeof bypass.onHold === "function") bypass.onHold(flag)
    }

    implicitHeight: 30
    implicitWidth: 12 + 14 + 8 + Math.max(holdText.implicitWidth, heldText.implicitWidth) + 14
    opacity: available ? 1 : 0.4
    activeFocusOnTab: true
    onActiveFocusChanged: {
        ringShown = activeFocus && Eq.desktopHighlight()
        if (!activeFocus) hold(false)
    }

    Accessible.role: Accessible.CheckBox
    Accessible.name: bypassed ? "Bypassed" : "Hold to bypass"
    Accessible.checkable: true
    Accessible.checked: bypassed
    Accessible.focusable: true

    Keys.onPressed: (event) => {
        if (event.key !== Qt.Key_Space && event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter) {
            event.accepted = false
            return
        }
        if (!event.isAutoRepeat) hold(true)
        event.accepted = true
    }
    Keys.onReleased: (event) => {
        if (event.key !== Qt.Key_Space && event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter) {
            event.accepted = false
            return
        }
        if (!event.isAutoRepeat) hold(false)
        event.accepted = true
    }

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: bypass.bypassed ? Eq.lime : Eq.raised
        border.width: bypass.ringShown ? 2 : 1
        border.color: bypass.ringShown ? Eq.lightViolet : (bypass.bypassed ? Eq.lime : Eq.borderHigh)
    }
    EqGlyph {
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 14
        size: 14
        glyph: "bypass"
        color: bypass.bypassed ? Eq.nearBlack : Eq.nearWhite
    }
    Text {
        id: holdText
        Accessible.ignored: true
        x: 34
        anchors.verticalCenter: parent.verticalCenter
        visible: !bypass.bypassed
        text: "Hold to bypass"
        textFormat: Text.PlainText
        font: Eq.font(12.5, 500)
        color: Eq.nearWhite
    }
    Text {
        id: heldText
        Accessible.ignored: true
        x: 34
        anchors.verticalCenter: parent.verticalCenter
        visible: bypass.bypassed
        text: "Bypassed"
        textFormat: Text.PlainText
        font: Eq.font(12.5, 500)
        color: Eq.nearBlack
    }

    MouseArea {
        id: area
        objectName: "eqBypassArea"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.PointingHandCursor
        onPressed: (mouse) => {
            if (mouse.buttons !== Qt.LeftButton) return
            bypass.forceActiveFocus()
            bypass.hold(true)
        }
        onReleased: bypass.hold(false)
        onCanceled: bypass.hold(false)
        onContainsMouseChanged: if (!containsMouse) bypass.hold(false)
    }
}
