import QtQuick
import Kestrand

// A compact page: one scrolling list of 52 px rows, on the album, artist, genre and playlist
// pages under a head with the cover, the title, the second line and Play and Shuffle; on the
// starred page under the kind chips; on the home page under "Shuffle everything". Loading,
// failure and the empty view come from the page's query. Worked out by its CompactPage.
Item {
    id: screen

    property string kind: "albums"
    property var navigator: null
    property var pages: null
    property var album: ({})
    property var artist: ({})
    property var genre: ({})
    property var playlist: ({})
    property bool composers: false
    property bool composer: false
    property string select: ""
    property alias page: page
    property var list: null

    CompactPage {
        id: page
        kind: screen.kind
        album: screen.album
        artist: screen.artist
        genre: screen.genre
        playlist: screen.playlist
        composers: screen.composers || screen.composer
        select: screen.select
        pane: screen.navigator
        pages: screen.pages
        onRevealRequested: Qt.callLater(screen.reveal)
    }

    function reveal() {
        const list = screen.list
        const index = page.takeReveal()
        if (!list || index < 0 || !screen.visible) return
        page.revealIn(list, list.headerItem ? list.headerItem.height + 4 + index * 52 : 4 + index * 52)
    }

    Component {
        id: head
        Column {
            width: parent ? parent.width : 0
            topPadding: 14
            bottomPadding: 10
            spacing: 14
            Row {
                x: 14
                width: parent.width - 28
                spacing: 14
                FxArt {
                    objectName: "compactHeadArt"
                    width: 72
                    height: 72
                    address: page.headArt
                    glyph: page.headPlaceholder
                    radius: 6
                    round: page.headCircular
                    decodeWidth: 160
                }
                Column {
                    width: parent.width - 72 - 14
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    FxText {
                        objectName: "compactHeadTitle"
                        width: parent.width
                        style: Fx.derive(Fx.displayStyle, 17)
                        lineHeight: 22
                        lineHeightMode: Text.FixedHeight
                        text: page.headTitle
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        maximumLineCount: 2
                    }
                    AlbumArtistCredits {
                        objectName: "compactHeadCredits"
                        width: parent.width
                        visible: page.headCredits.length > 0
                        album: screen.album
                        style: Fx.derive(Fx.row, 12.5, Fx.sub)
                        open: (ref) => page.openCredit(ref)
                    }
                    FxText {
                        objectName: "compactHeadSubtitle"
                        width: parent.width
                        visible: page.headCredits.length === 0 && page.headSubtitle !== ""
                        style: Fx.derive(Fx.row, 12.5, Fx.sub)
                        text: page.headSubtitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        TapHandler { onTapped: page.openSubtitle() }
                    }
                }
            }
            Flow {
                x: 14
                width: parent.width - 28
                spacing: 8
                FxPill {
                    objectName: "compactPlay"
                    height: 32
                    primary: true
                    icon: "play"
                    label: "Play"
                    action: () => page.play(false)
                }
                FxPill {
                    objectName: "compactShuffle"
                    height: 32
                    icon: "shuffle"
                    label: "Shuffle"
                    action: () => page.play(true)
                }
            }
        }
    }
    Component {
        id: chips
        Flow {
            width: parent ? parent.width : 0
            padding: 12
            spacing: 8
            Repeater {
                model: [{ kind: "tracks", label: "Tracks" }, { kind: "albums", label: "Albums" }, { kind: "artists", label: "Artists" }]
                FxChip {
                    required property var modelData
                    objectName: "favoriteChip"
                    label: modelData.label
                    selected: page.favoriteKind === modelData.kind
                    action: () => page.chooseFavorites(modelData.kind)
                }
            }
        }
    }
    Component {
        id: shuffleAll
        Item {
            width: parent ? parent.width : 0
            height: 38 + 16
            FxPill {
                objectName: "compactShuffleEverything"
                x: 8
                y: 12
                height: 38
                width: Math.min(implicitWidth, parent.width - 16)
                selected: true
                icon: "shuffle"
                label: "Shuffle everything"
                action: () => page.shuffleEverything()
            }
        }
    }

    Component {
        id: rowsView
        Item {
            property alias list: list
            Component.onCompleted: screen.list = list
            readonly property Component headComponent: page.hasHead ? head : page.kind === "favorites" ? chips
                                                       : page.kind === "home" ? shuffleAll : null
            FxEmpty {
                objectName: "compactEmpty"
                anchors.fill: parent
                anchors.topMargin: list.headerItem ? list.headerItem.height + 24 : 0
                visible: list.count === 0 && page.kind !== "home"
                title: page.emptyTitle
                hint: page.emptyHint
            }
            SmoothWheel {
                flickable: list
            }
            ListView {
                id: list
                objectName: "compactRows"
                anchors.fill: parent
                clip: true
                model: page.rows
                header: parent.headComponent
                footer: Item { height: 16 }
                boundsBehavior: Flickable.StopAtBounds
                // A row that scrolls out is kept for the next one that scrolls in: made afresh,
                // rows cost a long list a frame's time.
                reuseItems: true
                delegate: Item {
                    id: cell
                    required property int index
                    required property string kind
                    required property string title
                    required property string subtitle
                    required property string art
                    required property string placeholder
                    required property bool circular
                    required property string leadingGlyph
                    required property string number
                    required property string trailingText
                    required property bool chevron
                    required property bool current
                    required property bool off
                    required property var album
                    width: ListView.view.width
                    height: cell.kind === "label" ? 36 : 52
                    SectionLabel {
                        visible: cell.kind === "label"
                        x: 14
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 6
                        text: cell.title
                    }
                    CompactRow {
                        visible: cell.kind !== "label"
                        x: 8
                        width: parent.width - 16
                        title: cell.title
                        subtitle: cell.subtitle
                        art: cell.art
                        placeholder: cell.placeholder
                        circular: cell.circular
                        current: cell.current
                        off: cell.off
                        subtitleView: cell.album && cell.album.artists && cell.album.artists.length > 0 ? creditsView : null
                        onTap: () => page.tap(cell.index)
                        menu: () => page.menu(cell.index)
                        leading: cell.current && cell.kind === "track" ? bars
                                 : cell.number !== "" ? numberView : cell.leadingGlyph !== "" ? glyphView : null
                        trailing: cell.kind === "playlist" && cell.current ? smallBars
                                  : cell.chevron ? chevronView : cell.trailingText !== "" ? lengthView : null
                        Component {
                            id: creditsView
                            AlbumArtistCredits {
                                objectName: "compactRowCredits"
                                album: cell.album
                                suffix: cell.album.year ? " · " + cell.album.year : ""
                                style: Fx.derive(Fx.row, 12, Fx.sub)
                                open: (ref) => page.openCredit(ref, cell.index)
                            }
                        }
                        Component {
                            id: numberView
                            Mono { text: cell.number; size: 12; tint: Fx.dim }
                        }
                        Component {
                            id: glyphView
                            FxIcon { width: 16; height: 16; size: 16; icon: cell.leadingGlyph; color: Fx.dim }
                        }
                        Component {
                            id: lengthView
                            Mono { text: cell.trailingText; size: 11.5; tint: Fx.dim }
                        }
                    }
                }
            }
        }
    }
    Component {
        id: bars
        NowPlayingBars { glyphHeight: 14; playing: page.playing }
    }
    Component {
        id: smallBars
        NowPlayingBars { glyphHeight: 10; playing: page.playing && !page.bookPlaying }
    }
    Component {
        id: chevronView
        FxIcon { width: 14; height: 14; size: 14; icon: "chevronRight"; color: Fx.dim }
    }

    Item {
        anchors.fill: parent
        visible: page.kind === "favorites" && page.favoriteKind === ""
        FxLoading { anchors.fill: parent }
    }
    FilteredFuture {
        id: content
        anchors.fill: parent
        visible: page.kind !== "radios"
        query: page.query
        content: rowsView
    }
    Loader {
        id: radiosContent
        anchors.fill: parent
        active: page.kind === "radios"
        sourceComponent: rowsView
    }
}
