import QtQuick
import Kestrand

// The genre map's overview: clustered genres, long, right-to-left and markup-looking names among them.
Rectangle {
    width: 1280
    height: 800
    color: Fx.base
    GenreMap {
        id: map
        anchors.fill: parent
        topInset: header.height
        mapData: world.genreMapData("rich")
        Component.onCompleted: world.poseGenreMap(map.mapState, {})
    }
    PageHeader {
        id: header
        width: parent.width
        title: "Genres"
    }
}
