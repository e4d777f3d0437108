import QtQuick
import Kestrand

// The artists (or composers) as 48 px rows with the letter rail at their right: a letter scrolls
// the list to its first artist (position × 48) in 220 ms, the list stopping at its end.
Item {
    id: list

    property ArtistsPage page: null
    readonly property alias view: rows

    function jump(position) {
        const top = position * 48 - rows.topMargin
        const end = rows.originY + rows.contentHeight + rows.bottomMargin - rows.height
        glide.to = Math.max(-rows.topMargin, Math.min(top, end))
        glide.restart()
    }

    ListView {
        id: rows
        objectName: "artistListRows"
        x: 24
        width: Math.max(0, parent.width - 24 - 8 - rail.width)
        height: parent.height
        topMargin: 8
        bottomMargin: 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: 400
        model: list.page ? list.page.artists : null
        delegate: Item {
            id: slot
            required property var modelData
            required property string rowPicture
            required property bool artistOff
            required property string libraryName
            required property color libraryColour
            width: rows.width
            height: 48
            ArtistTile {
                objectName: "artistTile"
                width: parent.width
                height: 48
                artist: slot.modelData
                picture: slot.rowPicture
                off: slot.artistOff
                showLibrary: list.page ? list.page.showLibraryLine : false
                libraryName: slot.libraryName
                libraryColour: slot.libraryColour
                composer: list.page ? list.page.composers : false
                view: list.page ? list.page.view : null
                open: (artist) => list.page.openArtist(artist)
                menu: (artist) => list.page.artistMenu(artist)
            }
        }
    }
    SmoothWheel {
        flickable: rows
    }
    NumberAnimation {
        id: glide
        target: rows
        property: "contentY"
        duration: 220
        easing.type: Easing.OutCubic
    }
    AlphaRail {
        id: rail
        objectName: "artistRail"
        anchors.right: parent.right
        height: parent.height
        index: list.page ? list.page.railIndex : ({})
        jump: (position) => list.jump(position)
    }
}
