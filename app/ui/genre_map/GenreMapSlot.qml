import QtQuick
import Kestrand

// One of the two places of the map's bottom panel: while live it follows the map; while leaving
// it shows what it showed (`frozen`) and fades out, as the other slot fades in over it.
Item {
    id: slot

    property var map: null
    property Item area: null
    property bool live: true
    property var frozen: null
    property bool leavingNow: false

    readonly property string mode: frozen ? frozen.mode : map.mode
    readonly property var hint: frozen ? frozen.hint : map.hint
    readonly property var genre: frozen ? frozen.genre : map.genrePanel
    readonly property var artist: frozen ? frozen.artist : map.artistPanel
    readonly property var covers: frozen ? frozen.covers : map.covers
    readonly property bool coversShown: mode === "artist" && map.coversFit(area.width)
    property real slide: 0

    x: 0
    y: area.height - height + slide
    width: area.width
    height: content.height
    enabled: live
    visible: live || leavingNow

    function arrive() {
        leaving.stop()
        leavingNow = false
        arriving.restart()
    }
    function leave() {
        arriving.stop()
        leavingNow = true
        leaving.restart()
    }

    ParallelAnimation {
        id: arriving
        NumberAnimation { target: slot; property: "opacity"; from: 0; to: 1; duration: 220; easing.type: Easing.OutCubic }
        NumberAnimation { target: slot; property: "slide"; from: content.height * 0.06; to: 0; duration: 220; easing.type: Easing.OutCubic }
    }
    NumberAnimation {
        id: leaving
        target: slot
        property: "opacity"
        to: 0
        duration: 220
        easing.type: Easing.OutCubic
        onFinished: {
            slot.leavingNow = false
            slot.frozen = null
        }
    }

    Item {
        id: content
        width: parent.width
        height: Math.max(panel.height, 1)

        Loader {
            id: panel
            active: slot.visible
            width: Math.min(400, parent.width)
            sourceComponent: slot.mode === "genre" ? genrePanel
                             : slot.mode === "artist" ? artistPanel
                             : (slot.mode === "overview" || slot.mode === "system") ? hintLines : null
        }
        GenreMapCovers {
            objectName: "genreMapCovers"
            visible: slot.coversShown && slot.visible
            x: 416
            width: parent.width - 416
            height: panel.height
            covers: slot.covers
            map: slot.map
        }
    }

    Component {
        id: hintLines
        Column {
            objectName: "genreMapHint"
            spacing: 4
            Repeater {
                model: slot.hint
                delegate: Text {
                    required property string modelData
                    text: modelData
                    font: Fx.monoAt(10.5, Fx.dim, 500).font
                    color: Fx.dim
                    textFormat: Text.PlainText
                }
            }
        }
    }
    Component {
        id: genrePanel
        GenreMapGenrePanel {
            panel: slot.genre
            map: slot.map
        }
    }
    Component {
        id: artistPanel
        GenreMapArtistPanel {
            panel: slot.artist
            map: slot.map
        }
    }
}
