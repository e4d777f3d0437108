import QtQuick
import Kestrand

// A 40-high box showing the current choice, cut with an ellipsis, and a down chevron; a tap opens
// the choices in a menu below it. `choices` answers {label, checked} per choice; `choose` gets
// the index chosen.
Rectangle {
    id: drop

    property string label: ""
    property var choices: null
    property var choose: null
    property bool enabledNow: true

    height: 40
    radius: 9
    color: tap.containsMouse ? Fx.raisedHigh : Fx.raised
    border.width: 1
    border.color: Fx.line

    function open() {
        if (!choices || !choose) return
        const listed = choices()
        const entries = listed.map((each, index) => ({
            label: each.label,
            icon: each.checked ? "check" : "",
            checked: each.checked,
            onTap: () => drop.choose(index)
        }))
        FxMenuHost.showBelow(drop, entries, { minWidth: drop.width > 0 ? Math.max(160, Math.min(320, drop.width)) : 160 })
    }

    FxText {
        objectName: "dropLabel"
        x: 12
        width: parent.width - 40
        anchors.verticalCenter: parent.verticalCenter
        style: Fx.derive(Fx.row, 13, Fx.text)
        text: drop.label
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    FxIcon {
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 13
        height: 13
        size: 13
        icon: "chevronDown"
        color: Fx.dim
    }
    MouseArea {
        id: tap
        anchors.fill: parent
        hoverEnabled: true
        enabled: drop.enabledNow
        cursorShape: Qt.PointingHandCursor
        onClicked: drop.open()
    }
}
