import QtQuick
import Kestrand

// The genre map with Rock selected and its panel.
Rectangle {
    width: 1280
    height: 800
    color: Fx.base
    GenreMap {
        id: map
        anchors.fill: parent
        topInset: header.height
        mapData: world.genreMapData("rich")
        Component.onCompleted: world.poseGenreMap(map.mapState, { select: "Rock" })
    }
    PageHeader {
        id: header
        width: parent.width
        title: "Genres"
    }
}
