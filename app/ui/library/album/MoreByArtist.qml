import QtQuick
import Kestrand

// "More by" the album's artists and one row of their other albums that fits the width, with
// "See all" opening the artist's page.
Column {
    id: more

    property AlbumScreenModel page: null
    property var albums: []
    readonly property real inner: Math.max(0, width - 64)
    readonly property var cards: page ? page.moreCards(inner) : ({ count: 1, width: 0 })

    topPadding: 16
    bottomPadding: 40
    spacing: 14

    Item {
        x: 32
        width: more.inner
        height: Math.max(heading.implicitHeight, seeAll.height)
        AlbumArtistCredits {
            id: heading
            objectName: "moreByHeading"
            width: parent.width - seeAll.width - 14
            anchors.verticalCenter: parent.verticalCenter
            album: more.page ? more.page.album : ({})
            style: Fx.derive(Fx.displayStyle, 19, Fx.text)
            prefix: "More by "
            maxLines: 1
            open: (ref) => { if (more.page) more.page.openArtistRef(ref) }
        }
        FxPill {
            id: seeAll
            objectName: "moreBySeeAll"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            height: 30
            compact: true
            label: "See all"
            icon: "chevronRight"
            action: () => { if (more.page) more.page.seeAll() }
        }
    }

    Row {
        objectName: "moreByCards"
        x: 32
        spacing: 22
        Repeater {
            model: more.albums.slice(0, more.cards.count)
            AlbumCardFor {
                objectName: "moreByCard"
                width: more.cards.width
                height: more.cards.width + 52
                album: modelData
                address: modelData.cover || ""
                openAlbum: (album) => { if (more.page) more.page.openAlbum(album) }
                openArtist: (ref) => { if (more.page) more.page.openArtistRef(ref) }
            }
        }
    }
}
