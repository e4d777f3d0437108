import QtQuick

// A library's dot: filled with its colour when on, a 1.5 px ring of it when off.
Rectangle {
    property color dotColor: "white"
    property bool on: false
    property real size: 7
    width: size
    height: size
    radius: size / 2
    color: on ? dotColor : "transparent"
    border.width: on ? 0 : 1.5
    border.color: dotColor
}
