import QtQuick
import Kestrand

// The wall of covers behind the hero: the wall's cells laid out for this size, in a box turned by
// −9° around the top-left corner so that the covers reach past every edge. The covers change
// only while the wall can be seen. A `copy` is a second drawing of a wall that another one lays
// out and watches: it shows the covers and takes no clicks, while the other one, without its
// `pictures`, takes the clicks and shows nothing.
Item {
    id: area
    objectName: "homeWall"

    property Collage wall: null
    property bool copy: false
    property bool pictures: true
    // A swap fades its cover in (else it shows at once), and a cover that cannot be shown is told
    // to the wall (one drawing of several tells it).
    property bool fades: true
    property bool reports: true
    // How many of its covers are fading now.
    property int fading: 0

    function layOut() { if (wall && !copy) wall.layOut(width, height) }
    onWidthChanged: layOut()
    onHeightChanged: layOut()
    onWallChanged: layOut()
    Component.onCompleted: layOut()

    Binding {
        target: area.wall
        when: area.wall !== null && !area.copy
        property: "shown"
        value: sight.shown && area.width > 0
    }
    OnScreen {
        id: sight
        item: area.copy ? null : area
    }

    Item {
        id: box
        objectName: "homeWallBox"
        width: area.wall ? area.wall.boxWidth : 0
        height: area.wall ? area.wall.boxHeight : 0
        transform: [
            Translate { x: area.wall ? area.wall.boxX : 0; y: area.wall ? area.wall.boxY : 0 },
            Rotation { angle: area.wall ? area.wall.angle : 0 }
        ]
        Repeater {
            model: area.wall
            HomeWallTile {
                objectName: "homeWallTile"
                x: tileX
                y: tileY
                wall: area.wall
                column: model.column
                row: model.row
                albumId: model.albumId
                address: model.address
                face: model.face
                pictures: area.copy || area.pictures
                fades: area.fades
                reports: area.reports
                taps: !area.copy
                onFadingChanged: area.fading += fading ? 1 : -1
                Component.onDestruction: if (fading) area.fading -= 1
            }
        }
    }
}
