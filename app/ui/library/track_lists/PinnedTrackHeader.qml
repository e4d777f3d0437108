import QtQuick
import Kestrand

// The column headings pinned at the top of a page's scroll view: an opaque band that casts a
// shadow once content scrolls under it (`overlap`: how far the content has gone under it).
Item {
    id: pinned

    property TrackHeaderModel headerModel: null
    property var onSort: null
    property real overlap: 0

    implicitHeight: header.height
    height: implicitHeight
    z: 4

    Rectangle {
        anchors.fill: parent
        color: Fx.panel
    }
    TrackListHeader {
        id: header
        width: pinned.width
        headerModel: pinned.headerModel
        onSort: pinned.onSort
    }
    PinnedShadow {
        visible: pinned.overlap > 0
        anchors.top: parent.bottom
        width: parent.width
        overlap: pinned.overlap
    }
}
