import QtQuick
import Kestrand

// The heading of one artist's albums in the grouped grid: the artist line (every name a link,
// the whole line for an album that lists no artists) or "Unknown artist", and the number of
// albums beside it; 14 px above the row's bottom.
Item {
    id: heading
    property var group: ({})       // a group of FxCards.artistAlbumRows
    property var openArtist: null  // (ref, index)
    height: 62

    Row {
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 14
        width: parent.width
        spacing: 10

        Loader {
            id: line
            width: Math.min(implicitWidth, heading.width - count.width - 10)
            baselineOffset: item ? item.baselineOffset : 0
            sourceComponent: heading.group.unknown ? unknownLine : creditLine
        }
        Mono {
            id: count
            objectName: "headingCount"
            anchors.baseline: line.baseline
            text: String(heading.group.count)
            size: 12
            weight: 500
            tint: Fx.dim
        }
    }

    Component {
        id: creditLine
        AlbumArtistCredits {
            objectName: "headingCredits"
            album: heading.group.standing
            style: Fx.heading
            wholeLink: true
            open: heading.openArtist
            width: Math.min(implicitWidth, heading.width - count.width - 10)
        }
    }
    Component {
        id: unknownLine
        FxText {
            objectName: "headingUnknown"
            style: Fx.heading
            text: "Unknown artist"
            elide: Text.ElideRight
            maximumLineCount: 1
            width: Math.min(implicitWidth, heading.width - count.width - 10)
            Tap {
                action: heading.group.tappable && typeof heading.openArtist === "function"
                        ? () => heading.openArtist({ name: heading.group.standing.artistName,
                                                     id: heading.group.standing.artistId }, -1)
                        : null
            }
        }
    }
}
