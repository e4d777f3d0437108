import QtQuick
import Kestrand

// The column headings of a track list with 24 px on both sides, `gap` px above, nothing below,
// and a one-pixel rule under them.
Item {
    id: header

    property TrackHeaderModel headerModel: null
    property var onSort: null
    property real gap: 0

    implicitHeight: gap + headings.height + 1
    height: implicitHeight

    SortableTrackHeader {
        id: headings
        objectName: "trackHeader"
        x: 24
        y: header.gap
        width: Math.max(0, header.width - 48)
        headerModel: header.headerModel
        onSort: header.onSort
    }
    Rectangle {
        objectName: "trackHeaderRule"
        x: 24
        y: headings.y + headings.height
        width: Math.max(0, header.width - 48)
        height: 1
        color: Fx.divider
    }
}
