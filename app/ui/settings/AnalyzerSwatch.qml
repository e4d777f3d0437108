import QtQuick

// A colour scheme of the sidebar's analyzer as a small bar of its gradient, at the right of its
// menu line.
Rectangle {
    property var colors: []

    implicitWidth: 34
    implicitHeight: 10
    radius: 3
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0.0; color: colors.length > 0 ? colors[0] : "transparent" }
        GradientStop { position: 0.32; color: colors.length > 1 ? colors[1] : "transparent" }
        GradientStop { position: 0.65; color: colors.length > 2 ? colors[2] : "transparent" }
        GradientStop { position: 1.0; color: colors.length > 3 ? colors[3] : "transparent" }
    }
}
