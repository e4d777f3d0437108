import QtQuick
import Kestrand

// The details under an album page's title: the album's artists (each a link), the year, the
// genres, the track count and length once the tracks are read, the album's stars and the off
// badge, in one wrapping line; an audiobook's narrator and series; the summary in three lines.
Column {
    id: details

    property AlbumScreenModel page: null
    property LibraryView view: null
    readonly property var shown: page ? page.details : ({})

    width: parent ? parent.width : 0
    topPadding: 4

    Flow {
        objectName: "albumDetailsLine"
        width: details.width
        spacing: 10

        AlbumArtistCredits {
            objectName: "albumArtists"
            album: details.page ? details.page.album : ({})
            style: Fx.derive(Fx.body, 14, Fx.text, 600)
            maxLines: 2
            // A folder album lists no artists: its line opens the artist it is filed under.
            wholeLink: true
            width: Math.min(implicitWidth, details.width)
            height: Math.max(implicitHeight, 20)
            verticalAlignment: Text.AlignVCenter
            open: (ref) => { if (details.page) details.page.openArtistRef(ref) }
        }
        Dot { visible: details.shown.year !== undefined }
        Mono {
            objectName: "albumYear"
            visible: details.shown.year !== undefined
            height: 20
            verticalAlignment: Text.AlignVCenter
            size: 13
            weight: 500
            text: details.shown.year || ""
        }
        Dot { visible: details.shown.genres !== undefined }
        FxText {
            objectName: "albumGenres"
            visible: details.shown.genres !== undefined
            width: Math.min(implicitWidth, details.width)
            height: 20
            verticalAlignment: Text.AlignVCenter
            style: Fx.derive(Fx.body, 13.5, Fx.sub)
            text: details.shown.genres || ""
            elide: Text.ElideRight
        }
        Dot { visible: details.shown.tracksLoaded === true }
        Row {
            objectName: "albumLength"
            visible: details.shown.tracksLoaded === true
            height: 20
            Mono { anchors.verticalCenter: parent.verticalCenter; size: 13; weight: 500; text: details.shown.count || "" }
            FxText { anchors.verticalCenter: parent.verticalCenter; style: Fx.derive(Fx.body, 13.5, Fx.sub); text: details.shown.countWord || "" }
            FxText { anchors.verticalCenter: parent.verticalCenter; style: Fx.derive(Fx.body, 13.5, Fx.sub); text: details.shown.length || "" }
        }
        Dot {}
        Item {
            width: stars.width
            height: 20
            ItemRating {
                id: stars
                objectName: "albumRating"
                anchors.verticalCenter: parent.verticalCenter
                view: details.view
                itemId: details.shown.ratingId || ""
                fallback: details.shown.ratingFallback
                size: 13
                gap: 1.5
                pickerSize: 26
            }
        }
        Item {
            visible: details.shown.off === true
            width: badge.width
            height: 20
            OffBadge { id: badge; anchors.verticalCenter: parent.verticalCenter }
        }
    }

    Item {
        visible: details.page !== null && details.page.book
        width: details.width
        height: visible ? 26 : 0
        FxText {
            objectName: "albumBookLine"
            y: 6
            width: parent.width
            height: 20
            verticalAlignment: Text.AlignVCenter
            style: Fx.derive(Fx.body, 13.5, Fx.sub)
            text: details.shown.bookLine || ""
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    Item {
        visible: details.shown.summary !== undefined
        width: details.width
        height: visible ? summary.implicitHeight + 10 : 0
        FxText {
            id: summary
            objectName: "albumSummary"
            y: 10
            width: parent.width
            style: Fx.derive(Fx.body, 13.5, Fx.sub)
            text: details.shown.summary || ""
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
    }

    component Dot: FxText {
        height: 20
        verticalAlignment: Text.AlignVCenter
        style: Fx.derive(Fx.body, 13.5, Fx.dim)
        text: "·"
    }
}
