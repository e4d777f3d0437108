import QtQuick
import Kestrand

// The genre map of a library without genre tags.
Rectangle {
    width: 1280
    height: 800
    color: Fx.base
    GenreMap {
        id: map
        anchors.fill: parent
        topInset: header.height
        mapData: world.genreMapData("empty")
        Component.onCompleted: world.poseGenreMap(map.mapState, {})
    }
    PageHeader {
        id: header
        width: parent.width
        title: "Genres"
    }
}
