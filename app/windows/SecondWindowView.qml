import QtQuick

// The content of one second window, drawn into its window. The redraw layer under it changes by
// one unnoticeable step on every redraw, so that the window paints and presents a new frame.
// A focus scope: its content holds the keys within it whenever the view has the focus.
FocusScope {
    id: view
    required property var secondWindow
    readonly property bool odd: secondWindow ? secondWindow.redrawCount % 2 === 1 : false

    objectName: "secondWindowView"
    parent: secondWindow ? secondWindow.slot : null
    anchors.fill: parent
    // A window that may not take keyboard focus gets a view whose content cannot take it either.
    focus: secondWindow ? secondWindow.focusable : false
    activeFocusOnTab: false

    Rectangle {
        objectName: "secondWindowRedrawLayer"
        anchors.fill: parent
        color: view.odd ? Qt.rgba(0, 0, 0, 1 / 255) : Qt.rgba(0, 0, 0, 0)
    }

    Loader {
        objectName: "secondWindowContent"
        anchors.fill: parent
        focus: true
        sourceComponent: view.secondWindow ? view.secondWindow.builder : null
        Accessible.ignored: true
    }
}
