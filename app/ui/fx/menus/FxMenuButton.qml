import QtQuick
import Kestrand

// The "More" button: three dots that open the entries of `entries` (a function returning a
// list) under the button, aligned to its right edge. Without `shown` it takes no room (rows then
// offer their menu on right-click).
Item {
    id: more

    property var entries: null
    property real boxSize: 32
    property color color: "transparent"
    property bool outlined: false
    property bool shown: true

    implicitWidth: shown ? boxSize : 0
    implicitHeight: shown ? boxSize : 0
    visible: shown

    function open() {
        if (typeof entries !== "function") return null
        return FxMenuHost.showBelow(more, entries(), { alignRight: true })
    }

    FxIconButton {
        objectName: "moreButton"
        anchors.fill: parent
        boxSize: more.boxSize
        icon: "more"
        iconSize: 16
        color: more.color
        outlined: more.outlined
        tooltip: "More"
        action: typeof more.entries === "function" ? (() => more.open()) : null
    }
}
