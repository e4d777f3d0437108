import QtQuick
import Kestrand

// The details under an artist page's name: the album count once the albums are read, the
// artist's stars and the off badge in one wrapping line, then the summary in three lines.
Column {
    id: details

    property ArtistScreenModel page: null
    property LibraryView view: null
    readonly property var shown: page ? page.details : ({})

    width: parent ? parent.width : 0
    topPadding: 4

    Flow {
        objectName: "artistDetailsLine"
        width: details.width
        spacing: 10

        Row {
            objectName: "artistAlbumCount"
            visible: details.shown.albumsLoaded === true
            height: 20
            Mono { anchors.verticalCenter: parent.verticalCenter; size: 13; weight: 500; text: details.shown.count || "" }
            FxText { anchors.verticalCenter: parent.verticalCenter; style: Fx.derive(Fx.body, 13.5, Fx.sub); text: details.shown.countWord || "" }
        }
        FxText {
            visible: details.shown.albumsLoaded === true
            height: 20
            verticalAlignment: Text.AlignVCenter
            style: Fx.derive(Fx.body, 13.5, Fx.dim)
            text: "·"
        }
        Item {
            width: stars.width
            height: 20
            ItemRating {
                id: stars
                objectName: "artistRating"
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
        visible: details.shown.summary !== undefined
        width: details.width
        height: visible ? summary.implicitHeight + 10 : 0
        FxText {
            id: summary
            objectName: "artistSummary"
            y: 10
            width: parent.width
            style: Fx.derive(Fx.body, 13.5, Fx.sub)
            text: details.shown.summary || ""
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
    }
}
