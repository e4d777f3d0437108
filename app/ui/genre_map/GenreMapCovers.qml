import QtQuick
import Kestrand

// The selected artist's albums, newest first, beside its panel: square covers 8 px apart pushed
// to the bottom-left, or a scrolling grid with faded edges when they need more height.
Item {
    id: covers

    property var covers: []
    property var map: null
    readonly property var grid: map ? map.coversLayout(width, height, covers.covers.length) : ({ columns: 1, side: 0, scrolls: false })

    Flickable {
        id: flick
        objectName: "genreMapCoversGrid"
        anchors.fill: parent
        clip: true
        interactive: covers.grid.scrolls
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: Math.max(height, covers.grid.needed || 0)
        readonly property var edges: covers.map ? covers.map.coversFade(contentY, contentHeight - height - contentY, height)
                                                : ({ band: 0, top: 1, bottom: 1 })

        Flow {
            objectName: "genreMapCoverTiles"
            width: parent.width
            y: covers.grid.scrolls ? 0 : flick.height - (covers.grid.needed || 0)
            spacing: 8
            Repeater {
                model: covers.covers
                delegate: GenreMapCover {
                    required property var modelData
                    required property int index
                    width: covers.grid.side
                    height: covers.grid.side
                    cover: modelData
                    map: covers.map
                    opacity: {
                        if (!covers.grid.scrolls) return 1
                        const band = flick.edges.band
                        const top = y - flick.contentY
                        const bottom = flick.height - (top + height)
                        const fromTop = band > 0 ? Math.min(1, flick.edges.top + (1 - flick.edges.top) * Math.max(0, top) / band) : 1
                        const fromBottom = band > 0 ? Math.min(1, flick.edges.bottom + (1 - flick.edges.bottom) * Math.max(0, bottom) / band) : 1
                        return Math.min(fromTop, fromBottom)
                    }
                }
            }
        }
    }
    SmoothWheel { flickable: covers.grid.scrolls ? flick : null }
}
