import QtQuick
import Kestrand

// One option of a playlist list: its picture in a 28 px square, its name and a line under it;
// 44 px high, highlighted while the pointer is over it.
Item {
    id: option

    property string name: ""
    property string detail: ""
    property string picture: ""
    property bool newPlaylist: false
    signal chosen()

    implicitHeight: 44
    height: 44

    Rectangle {
        objectName: "optionHighlight"
        anchors.fill: parent
        radius: 8
        color: Fx.raised
        opacity: pointer.containsMouse ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
    }

    Item {
        id: art
        x: 8
        width: 28
        height: 28
        anchors.verticalCenter: parent.verticalCenter
        Rectangle {
            visible: option.newPlaylist
            anchors.fill: parent
            radius: 4
            color: "transparent"
            border.width: 1
            border.color: Fx.line
            FxIcon { anchors.centerIn: parent; width: 16; height: 16; icon: "plus"; size: 16; color: Fx.sub }
        }
        FxArt {
            visible: !option.newPlaylist
            anchors.fill: parent
            radius: 4
            address: option.picture
            glyph: "listMusic"
        }
    }

    Column {
        anchors.left: art.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        FxText {
            objectName: "optionName"
            width: parent.width
            style: Fx.derive(Fx.row, 13.5, Fx.text, 500)
            lineHeight: 18
            text: option.name
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        FxText {
            objectName: "optionDetail"
            visible: option.detail !== ""
            width: parent.width
            style: Fx.derive(Fx.row, 12, Fx.sub)
            lineHeight: 16
            text: option.detail
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: option.chosen()
    }
}
