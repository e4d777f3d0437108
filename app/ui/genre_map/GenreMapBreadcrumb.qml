import QtQuick
import Kestrand

// "‹ ALL GENRES   /   • GENRE" over a system: the first piece surfaces.
Row {
    id: crumb

    property string name: ""
    property color dot: "transparent"
    property var back: null
    readonly property var style: Fx.monoAt(10.5, Fx.sub, 500)

    spacing: 0

    Row {
        spacing: 6
        anchors.verticalCenter: parent.verticalCenter
        Text {
            objectName: "genreMapAllGenres"
            text: "‹  ALL GENRES"
            font: crumb.style.font
            color: backHover.hovered ? Fx.text : Fx.sub
            textFormat: Text.PlainText
            HoverHandler { id: backHover; cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: if (typeof crumb.back === "function") crumb.back() }
        }
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: "   /   "
        font: crumb.style.font
        color: Fx.dim
        textFormat: Text.PlainText
    }
    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: 6
        height: 6
        radius: 3
        color: crumb.dot
    }
    Item { width: 8; height: 1 }
    Text {
        objectName: "genreMapDivedName"
        anchors.verticalCenter: parent.verticalCenter
        text: crumb.name
        font: Fx.monoAt(10.5, Fx.text, 600).font
        color: Fx.text
        textFormat: Text.PlainText
    }
}
