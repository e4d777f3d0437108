import QtQuick
import Kestrand

// One folder of a presets tree, 36 high and indented by its depth: a chevron that turns down
// while it is open (kept in place but unseen for an empty folder), the folder icon, the name and
// the count of presets below it. While it is the drop target it is washed and framed in the
// accent; while it is named, the name box takes the name's place and the row takes no clicks.
Item {
    id: row
    objectName: "presetFolderRow"

    required property int index
    required property string name
    required property string countText
    required property bool expanded
    required property bool empty
    required property bool isKind
    required property bool editing
    required property bool dropTarget
    required property bool dragging
    required property string folderId
    required property int depth
    property var card: null
    property var toggleAction: null // function ()
    property var dragSink: null       // the card's drag in the Favorites tree, or null
    property var menuAction: null   // function (item, x, y), or null for none

    height: 36
    opacity: dragging ? 0.4 : 1
    Accessible.role: Accessible.Button
    Accessible.name: name + ", folder"

    HoverHandler {
        id: hover
        cursorShape: row.editing ? Qt.ArrowCursor : Qt.PointingHandCursor
    }

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: row.dropTarget ? Qt.rgba(0x7C / 255, 0x4D / 255, 1, 0.18)
             : hover.hovered && !row.editing ? Fx.raised : "transparent"
        border.width: row.dropTarget ? 1 : 0
        border.color: "#7C4DFF"
    }

    MouseArea {
        id: press
        anchors.fill: parent
        enabled: !row.editing
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        preventStealing: row.dragSink !== null
        onPositionChanged: (mouse) => { if (row.dragSink && (mouse.buttons & Qt.LeftButton)) row.dragSink.moved(press, row.index, mouse) }
        onReleased: (mouse) => { if (row.dragSink && mouse.button === Qt.LeftButton) row.dragSink.released() }
        onCanceled: { if (row.dragSink && row.dragSink.active) row.dragSink.ended() }
        // The row that holds the pointer of a drag going away ends the drag: its release is lost.
        Component.onDestruction: { if (row.dragSink && row.dragSink.active && row.dragSink.origin === press) row.dragSink.ended() }
        onPressed: (mouse) => {
            if (mouse.button === Qt.LeftButton && row.dragSink) row.dragSink.pressed(press, mouse)
            if (mouse.button === Qt.RightButton && typeof row.menuAction === "function") row.menuAction(row, mouse.x, mouse.y)
        }
        onClicked: (mouse) => {
            if (row.dragSink && row.dragSink.justDragged) return
            if (mouse.button === Qt.LeftButton && typeof row.toggleAction === "function") row.toggleAction()
        }
    }

    FxIcon {
        id: chevron
        objectName: "folderChevron"
        x: 6 + 18 * row.depth
        anchors.verticalCenter: parent.verticalCenter
        width: 13
        height: 13
        size: 13
        icon: "chevronRight"
        color: Fx.dim
        opacity: row.empty && !row.isKind ? 0 : 1
        rotation: row.expanded ? 90 : 0
        Behavior on rotation { NumberAnimation { duration: 120 } }
    }
    FxIcon {
        id: folderIcon
        x: chevron.x + 13 + 5
        anchors.verticalCenter: parent.verticalCenter
        width: 15
        height: 15
        size: 15
        icon: "folder"
        color: row.dropTarget ? "#A68BFF" : Fx.dim
    }
    FxText {
        objectName: "folderRowName"
        visible: !row.editing
        x: folderIcon.x + 15 + 8
        width: count.x - 8 - x
        anchors.verticalCenter: parent.verticalCenter
        style: Fx.row
        text: row.name
        // Left in a tree, whichever way the name runs.
        horizontalAlignment: Text.AlignLeft
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    Loader {
        objectName: "folderNameEditor"
        active: row.editing
        x: folderIcon.x + 15 + 8
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: InlineName {
            maxWidth: row.width - 12 - (folderIcon.x + 15 + 8)
            card: row.card
            folderId: row.folderId
            initialText: row.name
            style: Fx.row
        }
    }
    FxText {
        id: count
        objectName: "folderRowCount"
        visible: !row.editing && row.countText !== ""
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: visible ? implicitWidth : 0
        style: Fx.derive(Fx.small, 0, Fx.dim)
        text: row.countText
    }
}
