import QtQuick
import Kestrand

// Lets its parent be pressed a few pixels outside its box: a press in the grown box (but outside
// the parent) reaches the parent at the nearest point inside, through `reachedAt(point)`.
MouseArea {
    id: reach
    property real reachLeft: 0
    property real reachTop: 0
    property real reachRight: 8
    property real reachBottom: 0
    signal reachedAt(point at)
    anchors.fill: parent
    anchors.leftMargin: -reachLeft
    anchors.topMargin: -reachTop
    anchors.rightMargin: -reachRight
    anchors.bottomMargin: -reachBottom
    z: -1
    onPressed: mouse => {
        const local = Qt.point(mouse.x - reachLeft, mouse.y - reachTop)
        const at = FxKit.reached(local, Qt.size(parent.width, parent.height), reachLeft, reachTop, reachRight, reachBottom)
        if (at === undefined) {
            mouse.accepted = false
            return
        }
        reachedAt(at)
    }
}
