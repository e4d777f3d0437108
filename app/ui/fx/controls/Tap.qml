import QtQuick

// Passes every tap anywhere in its bounds (transparent parts too) to the action, with the click
// cursor while there is one; without an action it leaves the pointer to what lies under it.
MouseArea {
    property var action: null
    readonly property bool actionable: typeof action === "function"
    anchors.fill: parent
    enabled: actionable
    cursorShape: Qt.PointingHandCursor
    onClicked: action()
}
