import QtQuick

Rectangle {
    objectName: "fixtureBackdrop"
    gradient: Gradient {
        GradientStop { position: 0; color: "#1A1533" }
        GradientStop { position: 1; color: "#121217" }
    }
}
