import QtQuick
import Kestrand

// A soft shade under the top edge of a vertical list once it is scrolled: full strength after
// 24 px, none at the top. Horizontal scrolling leaves it alone.
Item {
    id: shadow
    property Flickable target: null
    readonly property real strength: target ? FxKit.shadeStrength(target.contentY - target.originY) : 0
    height: 14
    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    y: target ? target.mapToItem(parent, 0, 0).y : 0
    visible: strength > 0
    z: 10
    ShadeBand {
        anchors.fill: parent
        strength: shadow.strength
    }
}
