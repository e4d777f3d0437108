import QtQuick
import Kestrand

// One preset of the card's lists, 44 high: its name and, under it, the folder it lies in; in the
// kinds tree 36 high with its name only, indented by its depth. The current preset in violet,
// hidden ones dim, selected ones washed in the accent, dragged ones faded. The star shows while
// the pointer is over the row or for a favourite, the eye only under the pointer; both are made
// only when shown, so that a long list scrolls light.
Item {
    id: row
    objectName: "presetRow"

    required property int index
    required property string name
    required property string group
    required property bool current
    required property bool selected
    required property bool favorite
    required property bool hidden
    required property bool compact
    required property int depth
    required property bool dragging
    property var tapAction: null      // function (keyboard modifiers)
    property var favoriteAction: null // function (on)
    property var hideAction: null     // function (on)
    // The folder line's style; a list hands all its rows one made once.
    property var groupStyle: Fx.derive(Fx.small, 11.5, "#8C8995")
    property var dragSink: null       // the card's drag in the Favorites tree, or null
    property var menuAction: null     // function (item, x, y)

    height: compact ? 36 : 44
    opacity: dragging ? 0.4 : 1
    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.selected: current || selected

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: row.selected ? Qt.rgba(0x7C / 255, 0x4D / 255, 1, hover.hovered ? 0.26 : 0.20)
             : row.current ? "#28262E"
             : hover.hovered ? "#1D1C22" : "transparent"
    }

    MouseArea {
        id: press
        anchors.fill: parent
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
            if (mouse.button === Qt.LeftButton && typeof row.tapAction === "function") row.tapAction(mouse.modifiers)
        }
    }

    Column {
        x: 10 + 18 * row.depth
        width: buttons.x - 8 - x
        anchors.verticalCenter: parent.verticalCenter
        FxText {
            objectName: "presetRowName"
            width: parent.width
            style: Fx.row
            color: row.current ? "#A68BFF" : row.hidden ? "#8C8995" : "#EFEDF3"
            text: row.name
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        FxText {
            objectName: "presetRowGroup"
            visible: !row.compact && row.group !== ""
            width: parent.width
            style: row.groupStyle
            text: row.group
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        Loader {
            active: hover.hovered || row.favorite
            visible: active
            sourceComponent: FxIconButton {
                objectName: "presetStar"
                boxSize: 28
                iconSize: 15
                icon: row.favorite ? "starFilled" : "star"
                color: row.favorite ? PlateLook.favorite : "transparent"
                tooltip: row.favorite ? "Remove from favorites" : "Add to favorites"
                action: () => { if (typeof row.favoriteAction === "function") row.favoriteAction(!row.favorite) }
            }
        }
        Loader {
            active: hover.hovered
            visible: active
            sourceComponent: FxIconButton {
                objectName: "presetEye"
                boxSize: 28
                iconSize: 15
                icon: row.hidden ? "eye" : "eyeOff"
                tooltip: row.hidden ? "Show in the rotation" : "Hide from the rotation"
                action: () => { if (typeof row.hideAction === "function") row.hideAction(!row.hidden) }
            }
        }
    }
}
