import QtQuick
import Kestrand

// A dive into Rock with an artist selected: its panel and its covers.
Rectangle {
    width: 1280
    height: 800
    color: Fx.base
    GenreMap {
        id: map
        anchors.fill: parent
        topInset: header.height
        mapData: world.genreMapData("rich")
        Component.onCompleted: world.poseGenreMap(map.mapState, { dive: "Rock", artist: 1 })
    }
    PageHeader {
        id: header
        width: parent.width
        title: "Genres"
    }
}
