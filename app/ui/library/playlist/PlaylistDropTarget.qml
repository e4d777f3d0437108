import QtQuick
import Kestrand

// A playlist row that takes dragged tracks: `hovering` is true while an acceptable drag is over
// it; a smart playlist takes none. A drop adds the tracks through the library view.
Item {
    id: target

    property var playlist: ({})
    property LibraryView view: null
    default property alias content: holder.data
    readonly property bool accepting: view !== null && view.acceptsDrop(playlist)
    readonly property bool hovering: area.containsDrag && accepting

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item { id: holder; anchors.fill: parent }

    DropArea {
        id: area
        anchors.fill: parent
        keys: ["kestrand/playlist-drop"]
        onEntered: (drag) => drag.accepted = target.accepting
        onDropped: (drop) => {
            if (!target.accepting || !drop.source || !drop.source.payload) return
            drop.accept()
            target.view.drop(target.playlist, drop.source.payload)
        }
    }
}
