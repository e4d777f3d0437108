import QtQuick
import Kestrand

// One focus stop of the source menu: a 32-unit line with a light background while the pointer is
// over it or its keyboard ring shows, an optional "Only" chip at its right end, and the keys of
// a stop. `menu` is the SourceMenu that owns it; `stopKey` names it in the menu's focus order.
FocusScope {
    id: line
    required property var menu
    required property string stopKey
    property string accessibleName: ""
    property var clickAction: null   // a click (with the Alt flag)
    property var pressAction: null   // Enter, Numpad Enter or Space
    property var onlyAction: null
    property var leftAction: null
    property var rightAction: null
    property string onlyLabel: ""
    property bool enabledLine: true
    property bool checkable: false
    property bool checked: false
    property bool expandable: false
    property bool expanded: false
    property real inset: 4
    default property alias content: body.data

    readonly property bool hovered: enabledLine && hover.hovered
    readonly property bool ring: activeFocus && menu.keyboardMode
    readonly property bool lit: hovered || ring

    implicitHeight: 32
    width: parent ? parent.width : 0
    activeFocusOnTab: false

    Accessible.role: checkable ? Accessible.CheckBox : Accessible.Button
    Accessible.name: accessibleName
    Accessible.checkable: checkable
    Accessible.checked: checked
    Accessible.onPressAction: if (typeof pressAction === "function") pressAction()

    Component.onCompleted: menu.registerStop(stopKey, line)
    Component.onDestruction: menu.forgetStop(stopKey, line)
    onActiveFocusChanged: if (activeFocus) menu.focusedKey = stopKey

    Rectangle {
        objectName: "sourceLineFill"
        anchors.fill: parent
        anchors.leftMargin: line.inset
        anchors.rightMargin: line.inset
        radius: 7
        color: line.lit ? Fx.raisedHigh : "transparent"
        border.width: line.ring ? 2 : 0
        border.color: Fx.accent
    }

    Item {
        id: body
        anchors.fill: parent
        anchors.rightMargin: chip.visible && line.lit ? chip.width + 10 : 0
    }

    HoverHandler { id: hover; cursorShape: line.enabledLine && line.clickAction ? Qt.PointingHandCursor : Qt.ArrowCursor }

    MouseArea {
        anchors.fill: parent
        enabled: line.enabledLine && typeof line.clickAction === "function"
        onPressed: line.menu.keyboardMode = false
        onClicked: mouse => line.clickAction((mouse.modifiers & Qt.AltModifier) !== 0)
    }

    Rectangle {
        id: chip
        objectName: "onlyChip"
        visible: typeof line.onlyAction === "function"
        opacity: line.lit ? 1 : 0
        enabled: line.lit
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        height: 22
        width: onlyText.implicitWidth + 16
        radius: 11
        color: chipHover.hovered ? Fx.line : Fx.raised
        FxText {
            id: onlyText
            anchors.centerIn: parent
            style: SourceTokens.onlyButtonStyle
            text: "Only"
        }
        HoverHandler { id: chipHover }
        MouseArea {
            anchors.fill: parent
            enabled: chip.enabled
            onClicked: line.onlyAction()
        }
        Accessible.role: Accessible.Button
        Accessible.name: line.onlyLabel
    }

    Keys.onPressed: event => {
        if (FxMenuHost.menuOpen) { event.accepted = true; return }
        const alt = (event.modifiers & Qt.AltModifier) !== 0
        const enter = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
        if (event.key === Qt.Key_Down || event.key === Qt.Key_Up) {
            line.menu.keyboardMode = true
            line.menu.move(line.stopKey, event.key === Qt.Key_Down ? 1 : -1)
            event.accepted = true
        } else if (enter && alt) {
            if (typeof line.onlyAction !== "function") { event.accepted = false; return }
            if (!event.isAutoRepeat) line.onlyAction()
            event.accepted = true
        } else if (enter || event.key === Qt.Key_Space) {
            if (typeof line.pressAction !== "function") { event.accepted = false; return }
            if (!event.isAutoRepeat) line.pressAction()
            event.accepted = true
        } else if (event.key === Qt.Key_Right && typeof line.rightAction === "function") {
            line.rightAction()
            event.accepted = true
        } else if (event.key === Qt.Key_Left && typeof line.leftAction === "function") {
            line.leftAction()
            event.accepted = true
        } else {
            event.accepted = false
        }
    }
    Keys.onReleased: event => {
        event.accepted = FxMenuHost.menuOpen || event.key === Qt.Key_Down || event.key === Qt.Key_Up
    }
}
