import QtQuick
import Kestrand

// The genre map with its 300-character genre selected.
Rectangle {
    width: 1280
    height: 800
    color: Fx.base
    GenreMap {
        id: map
        anchors.fill: parent
        topInset: header.height
        mapData: world.genreMapData("rich")
        Component.onCompleted: world.poseGenreMap(map.mapState, { select: "Extremely Long Progressive Post-Everything Genre ".repeat(7).substring(0, 300).trim() })
    }
    PageHeader {
        id: header
        width: parent.width
        title: "Genres"
    }
}
