import QtQuick
import Kestrand

// One preset of the card's list, 44 high: its name and, under it, the folder it lies in; the
// current preset in violet, hidden ones dim, selected ones washed in the accent. The star shows
// while the pointer is over the row or for a favourite, the eye only under the pointer.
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
    property var tapAction: null      // function (keyboard modifiers)
    property var favoriteAction: null // function (on)
    property var hideAction: null     // function (on)
    property var menuAction: null     // function (item, x, y)

    height: 44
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
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: (mouse) => {
            if (mouse.button === Qt.RightButton && typeof row.menuAction === "function") row.menuAction(row, mouse.x, mouse.y)
        }
        onClicked: (mouse) => {
            if (mouse.button === Qt.LeftButton && typeof row.tapAction === "function") row.tapAction(mouse.modifiers)
        }
    }

    Column {
        x: 10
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
            visible: row.group !== ""
            width: parent.width
            style: Fx.derive(Fx.small, 11.5, "#8C8995")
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
        FxIconButton {
            objectName: "presetStar"
            visible: hover.hovered || row.favorite
            boxSize: 28
            iconSize: 15
            icon: row.favorite ? "starFilled" : "star"
            color: row.favorite ? PlateLook.favorite : "transparent"
            tooltip: row.favorite ? "Remove from favorites" : "Add to favorites"
            action: () => { if (typeof row.favoriteAction === "function") row.favoriteAction(!row.favorite) }
        }
        FxIconButton {
            objectName: "presetEye"
            visible: hover.hovered
            boxSize: 28
            iconSize: 15
            icon: row.hidden ? "eye" : "eyeOff"
            tooltip: row.hidden ? "Show in the rotation" : "Hide from the rotation"
            action: () => { if (typeof row.hideAction === "function") row.hideAction(!row.hidden) }
        }
    }
}
