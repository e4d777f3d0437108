import QtQuick

// A 1 px line between the rows of a group or a well.
Rectangle {
    implicitHeight: 1
    color: "#1F1F26"
}
