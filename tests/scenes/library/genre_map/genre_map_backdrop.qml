import QtQuick
import Kestrand

// The genre map over its galaxy backdrop at rest, at 1280 x 800, as the genres page shows it.
Rectangle {
    width: 1280
    height: 800
    color: Fx.base
    GalaxyBackdrop {
        anchors.fill: parent
    }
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
