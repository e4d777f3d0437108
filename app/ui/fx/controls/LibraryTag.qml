import QtQuick
import Kestrand

// A library's pill: its coloured dot and its name.
Rectangle {
    id: tag
    property string name: ""
    property color dotColor: FxCards.libraryColor(name, 0)
    implicitWidth: row.implicitWidth + 18
    implicitHeight: 22
    width: implicitWidth
    height: 22
    radius: 11
    color: Qt.rgba(Fx.panel.r, Fx.panel.g, Fx.panel.b, 0.85)
    border.width: 1
    border.color: Fx.line
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        LibraryDot {
            anchors.verticalCenter: parent.verticalCenter
            size: 6
            on: true
            dotColor: tag.dotColor
        }
        FxText {
            objectName: "libraryTagName"
            anchors.verticalCenter: parent.verticalCenter
            style: Fx.derive(Fx.body, 11.5, Fx.sub, 400)
            text: tag.name
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
