import QtQuick
import Kestrand

// One server of the picker: its tile, name and standing, and at the right the tick (or a spinner
// while it is being added). A checkable item for accessibility.
Item {
    id: block
    objectName: "serverRow_" + (row ? row.id : "")
    property var row: null
    signal tapped()
    readonly property bool enabledRow: row !== null && row.enabled
    implicitHeight: 64

    Accessible.role: Accessible.CheckBox
    Accessible.name: row ? row.name : ""
    Accessible.checkable: true
    Accessible.checked: row !== null && row.checked

    Hover {
        id: hover
        cursorShape: block.enabledRow ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
    TapHandler {
        enabled: block.enabledRow
        onTapped: block.tapped()
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        readonly property bool chosenLook: block.row !== null && block.row.chosen
        readonly property bool hoverLook: hover.hovering && block.enabledRow
        color: chosenLook || hoverLook ? Fx.raised : Fx.panel
        border.width: chosenLook ? 1.5 : 1
        border.color: chosenLook ? Fx.accent : hoverLook ? Fx.line : Fx.divider
        Behavior on color { ColorAnimation { duration: 120 } }
        Behavior on border.color { ColorAnimation { duration: 120 } }
    }

    Rectangle {
        id: tile
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        radius: 10
        color: Fx.raisedHigh
        FxIcon {
            anchors.centerIn: parent
            icon: block.row && block.row.owned ? "server" : "cloud"
            size: 20
            color: Fx.text
        }
    }

    Column {
        anchors.left: tile.right
        anchors.leftMargin: 12
        anchors.right: end.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        FxText {
            objectName: "serverName"
            width: parent.width
            style: Fx.derive(Fx.body, 14, Fx.text, 600)
            elide: Text.ElideRight
            maximumLineCount: 1
            text: block.row ? block.row.name : ""
        }
        FxText {
            objectName: "serverStanding"
            width: parent.width
            style: Fx.derive(Fx.body, 12.5, Fx.sub)
            elide: Text.ElideRight
            maximumLineCount: 1
            text: block.row ? block.row.subtitle : ""
        }
    }

    Item {
        id: end
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        FxSpinner {
            objectName: "serverSpinner"
            visible: block.row !== null && block.row.adding
            anchors.centerIn: parent
            size: 16
        }
        Rectangle {
            objectName: "serverTick"
            visible: !(block.row !== null && block.row.adding)
            readonly property bool checked: block.row !== null && block.row.checked
            readonly property bool added: block.row !== null && block.row.added
            anchors.fill: parent
            radius: 5
            color: checked ? (added ? "#5a5862" : Fx.accent) : "transparent"
            border.width: checked ? 0 : 1.5
            border.color: "#6e6c76"
            Behavior on color { ColorAnimation { duration: 120 } }
            FxIcon {
                visible: parent.checked
                anchors.centerIn: parent
                icon: "check"
                size: 14
                strokeWidth: 2.5
                color: parent.added ? "#a9a7b0" : "white"
            }
        }
    }
}
