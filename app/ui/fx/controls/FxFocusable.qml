import QtQuick
import QtQuick.Templates as T
import Kestrand

// A keyboard-focusable button: Enter, numpad Enter or Space without modifiers runs the action
// once (holding the key repeats nothing), a click runs it too. It is enabled exactly when there
// is an action; `focused` is true only while focus came by keyboard (Tab). A click never takes
// the keyboard's focus, as on the desktop: the keys stay where they were. A control with pointer
// areas of its own (a right press, a part that does something else) turns `takesClicks` off.
Item {
    id: root

    property var action: null
    property string accessibleName: ""
    property bool takesClicks: true
    // The gallery's way to show a state without real input: "", "hover", "pressed" or "focused".
    property string preview: ""

    readonly property bool actionable: typeof action === "function"
    readonly property bool focused: actionable && (control.visualFocus || preview === "focused")
    readonly property bool hovered: hover.hovering || preview === "hover" || preview === "pressed"
    readonly property bool pressed: tap.pressed || preview === "pressed"
    readonly property alias hasActiveFocus: control.activeFocus
    property alias focusControl: control

    function activate() {
        if (actionable)
            action()
    }

    T.Control {
        id: control
        objectName: "fxFocusNode"
        anchors.fill: parent
        enabled: root.actionable
        focusPolicy: Qt.TabFocus
        activeFocusOnTab: root.actionable
        Accessible.role: Accessible.Button
        Accessible.name: root.accessibleName
        Accessible.onPressAction: root.activate()

        function isActivationKey(event) {
            const key = event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space
            const modifiers = Qt.ControlModifier | Qt.ShiftModifier | Qt.AltModifier | Qt.MetaModifier
            return key && (event.modifiers & modifiers) === 0
        }
        Keys.onPressed: event => {
            if (!root.actionable || !isActivationKey(event)) {
                event.accepted = false
                return
            }
            if (!event.isAutoRepeat)
                root.action()
            event.accepted = true
        }
        Keys.onReleased: event => {
            event.accepted = root.actionable && isActivationKey(event)
        }
    }

    Hover {
        id: hover
        cursorShape: root.actionable ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    MouseArea {
        id: tap
        anchors.fill: parent
        enabled: root.actionable && root.takesClicks
        cursorShape: Qt.PointingHandCursor
        onClicked: root.activate()
    }
}
