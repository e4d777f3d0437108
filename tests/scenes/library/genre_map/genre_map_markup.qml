import QtQuick
import Kestrand

// A dive into the genre whose name looks like markup.
Rectangle {
    width: 1280
    height: 800
    color: Fx.base
    GenreMap {
        id: map
        anchors.fill: parent
        topInset: header.height
        mapData: world.genreMapData("rich")
        Component.onCompleted: world.poseGenreMap(map.mapState, { dive: "<b>Bold</b> & <i>Wave</i>" })
    }
    PageHeader {
        id: header
        width: parent.width
        title: "Genres"
    }
}
