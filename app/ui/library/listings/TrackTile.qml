import QtQuick
import Kestrand

// One row of a library track list: the shared track row drawn from a row of the list's
// TrackListModel (`roles`, the delegate's model object), with its clicks, rating, artist links,
// context menu and More button wired to the list, and a drag onto playlists. An inactive row is
// drawn at 40 %, cannot be selected or dragged, plays nothing and offers only its extra entries.
// A click focuses the list's keys (`keys`, the enclosing TrackListKeys).
PlaylistDraggable {
    id: tile

    property TrackListModel list: null
    property int row: -1
    property var roles: null
    property Item keys: null

    readonly property bool active: roles !== null && roles.active === true

    implicitHeight: roles ? roles.rowHeight : 46
    height: implicitHeight
    opacity: roles && !active ? 0.4 : 1
    dragEnabled: active
    payload: null
    // The payload is made when the pointer first comes near; it reads the selection when a drag starts.
    // A tile given another track (a reused one, or rows changed in place) makes it anew.
    readonly property string trackId: roles ? String(roles.trackId) : ""
    onTrackIdChanged: payload = near.hovered && active && list ? list.dragPayload(row) : null
    HoverHandler {
        id: near
        onHoveredChanged: if (hovered && tile.active && tile.payload === null && tile.list) tile.payload = tile.list.dragPayload(tile.row)
    }
    // A reused tile shows its new row's fill at once.
    ListView.onPooled: rowView.pooled = true
    ListView.onReused: rowView.pooled = false

    function openMenuAt(globalPoint) {
        if (!list) return
        const entries = list.menu(row)
        if (!entries || entries.length === 0) return
        const local = rowView.mapFromGlobal(globalPoint.x, globalPoint.y)
        FxMenuHost.show(rowView, rowView.mapToItem(null, local.x, local.y), entries)
    }

    TrackRow {
        id: rowView
        objectName: "trackTile"
        width: tile.width
        height: tile.height
        track: tile.roles ? tile.roles.track : ({})
        columns: tile.list ? tile.list.columns : []
        number: tile.roles ? tile.roles.number : 0
        rowHeight: tile.height
        compact: tile.roles ? tile.roles.dense : false
        playing: tile.roles ? tile.roles.playing : false
        current: tile.roles ? tile.roles.current : false
        selected: tile.roles ? tile.roles.selected : false
        stripe: tile.roles ? tile.roles.striped : false
        off: tile.roles ? tile.roles.off : false
        titleOverride: tile.roles ? tile.roles.titleText : undefined
        subtitleOverride: tile.roles ? tile.roles.subtitleText : undefined
        composers: tile.roles ? tile.roles.composers : true
        libraryColour: tile.roles ? tile.roles.libraryColour : "transparent"
        albumArt: tile.roles ? tile.roles.cover : ""
        rating: tile.roles ? tile.roles.rating : 0
        settings: tile.list ? tile.list.settings : null
        play: () => { if (tile.list) tile.list.play(tile.row) }
        select: tile.active ? (extend, toggle) => {
            if (tile.keys) tile.keys.take()
            tile.list.select(tile.row, toggle, extend)
        } : null
        composerAction: tile.roles && tile.roles.artistLinks ? (credit) => tile.list.openComposer(tile.row, credit) : null
        artistLine: tile.roles && tile.roles.artistLinks ? tile.roles.artistLine : null
        artistAction: tile.roles && tile.roles.artistLinks ? (ref) => tile.list.openCredit(tile.row, ref) : null
        rate: tile.active ? (value) => tile.list.rate(tile.row, value) : null
        contextMenu: (point) => tile.openMenuAt(point)
        menuButton: tile.roles && tile.roles.menuButton ? moreButton : null
    }

    Component {
        id: moreButton
        FxMenuButton {
            objectName: "rowMore"
            boxSize: 32
            color: Fx.sub
            entries: () => tile.list.menu(tile.row)
        }
    }
    // The row the list's keys move, while they move it.
    FxFocusRing {
        objectName: "currentRowRing"
        shown: tile.keys !== null && tile.keys.cursorShown === true && tile.list !== null && tile.list.currentRow === tile.row
        radius: 8
    }
}
