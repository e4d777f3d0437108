import QtQuick

// The app's content, filling the view of the host's main window.
Item {
    id: root
    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: "#141416"
    }
}
