import QtQuick
import Kestrand

// The tracks of a list (its TrackListModel) as a grid of 168 px cards in list order: the cover,
// the title, the artist and the album; a click on the card or its play button plays the list from
// that card with the list's label, a right or long press opens the track's menu, and a card can
// be dragged onto a playlist.
CardGrid {
    id: trackGrid

    property TrackListModel list: null

    cardWidth: 168
    model: list
    // Rows changed in place show the grid from its top, as a list made anew does.
    Connections {
        target: trackGrid.list
        function onRowsReplaced() { trackGrid.view.positionViewAtBeginning() }
    }
    delegate: Component {
        PlaylistDraggable {
            id: source
            objectName: "trackCard"
            width: trackGrid.cells.cellWidth
            height: trackGrid.cells.cellHeight
            // A card given another track drops the payload made for the one before.
            readonly property string trackId: model.trackId
            onTrackIdChanged: payload = null
            HoverHandler {
                onHoveredChanged: if (hovered && source.payload === null) source.payload = trackGrid.list.cardPayload(index)
            }
            AlbumCard {
                width: source.width
                height: source.height
                address: model.cardCover
                title: model.track.title || ""
                subtitle: model.cardSubtitle
                glyph: "music"
                off: model.off
                open: () => trackGrid.list.playCard(index)
                play: () => trackGrid.list.playCard(index)
                menu: (point) => {
                    const entries = trackGrid.list.cardMenu(index)
                    if (!entries || entries.length === 0) return
                    const local = source.mapFromGlobal(point.x, point.y)
                    FxMenuHost.show(source, source.mapToItem(null, local.x, local.y), entries)
                }
            }
        }
    }
}
