import QtQuick
import QtQuick.Controls
import Kestrand

// Makes its content a drag source for a PlaylistDrop: a drag with the primary button shows the
// payload's chip 14 px right of and 10 px below the pointer, above everything in the window,
// and drops it on the playlist under the pointer. The content stays where it is.
Item {
    id: source

    property PlaylistDrop payload: null
    property bool dragEnabled: true
    default property alias content: holder.data
    readonly property bool dragging: chip !== null
    property Item chip: null

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item { id: holder; anchors.fill: parent }

    Component {
        id: chipComponent
        DragChip {
            objectName: "dragChip"
            z: 1000000
            Drag.dragType: Drag.Internal
            Drag.hotSpot.x: -14
            Drag.hotSpot.y: -10
            Drag.keys: ["kestrand/playlist-drop"]
            property PlaylistDrop payload: null
        }
    }

    // The window's overlay holds dialogs and menus too; the chip floats above them.
    function overlay() {
        if (source.Overlay.overlay) return source.Overlay.overlay
        return source.Window.window ? source.Window.window.contentItem : null
    }
    function place(scenePoint) {
        if (!chip) return
        chip.x = scenePoint.x + 14
        chip.y = scenePoint.y + 10
    }

    DragHandler {
        id: handler
        target: null
        enabled: source.dragEnabled && source.payload !== null
        acceptedButtons: Qt.LeftButton
        onActiveChanged: {
            if (active) {
                if (source.chip) return // one drag at a time
                const layer = source.overlay()
                if (!layer) return
                source.chip = chipComponent.createObject(layer, { label: source.payload.label, art: source.payload.art,
                                                                  payload: source.payload })
                source.place(centroid.scenePosition)
                source.chip.Drag.active = true
            } else if (source.chip) {
                source.chip.Drag.drop()
                source.chip.Drag.active = false
                source.chip.destroy()
                source.chip = null
            }
        }
        onCentroidChanged: if (active) source.place(centroid.scenePosition)
    }
}
