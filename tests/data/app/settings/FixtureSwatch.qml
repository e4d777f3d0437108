import QtQuick

Rectangle {
    objectName: "fixtureSwatch"
    implicitWidth: 28
    implicitHeight: 10
    radius: 3
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: "#7C5CFF" }
        GradientStop { position: 1; color: "#4FD1C5" }
    }
}
