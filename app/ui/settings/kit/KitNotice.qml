import QtQuick
import Kestrand

// A small notice pill beside a row's label: an optional 12 px icon and one line of text.
Rectangle {
    id: notice

    property string text: ""
    property string icon: ""
    property real maxWidth: 400

    implicitHeight: 20
    implicitWidth: Math.min(maxWidth, content.implicitWidth + (icon !== "" ? 6 : 8) + 8)
    radius: 10
    color: "#1F1F26"
    border.width: 1
    border.color: "#2C2C35"

    Row {
        id: content
        x: notice.icon !== "" ? 6 : 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 5
        FxIcon {
            visible: notice.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            size: 12
            icon: notice.icon
            color: "#B4B4BE"
            strokeWidth: 1.75
        }
        FxText {
            objectName: "kitNoticeText"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, notice.maxWidth - content.x - 8 - (notice.icon !== "" ? 17 : 0))
            style: Kit.style({ size: 11, weight: 500, color: "#B4B4BE", height: 1 })
            text: notice.text
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
