import QtQuick
import Kestrand

// A dive into Jazz halfway through its fade-out.
Rectangle {
    width: 1280
    height: 800
    color: Fx.base
    GenreMap {
        id: map
        anchors.fill: parent
        topInset: header.height
        mapData: world.genreMapData("rich")
        Component.onCompleted: world.poseGenreMap(map.mapState, { dive: "Jazz", fade: true })
    }
    PageHeader {
        id: header
        width: parent.width
        title: "Genres"
    }
}
