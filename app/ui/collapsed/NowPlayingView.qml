import QtQuick
import Kestrand

// The compact player's large now-playing view: the cover, the title lines, the seek bar with the
// times and the format tag, and the transport row; when it is a pane of its own and tall enough,
// the queue under them. The cover and the title open the playing track's album (the title with
// the track selected); the artists' names open their artists.
Item {
    id: nowView
    objectName: "nowPlayingView"

    property var onArtist: null    // function (artist)
    property var onAlbum: null     // function (album, select): select is a track id or undefined
    property bool standalone: false
    property var navigator: null   // the queue card's page opener
    property QtObject library: null // the library actions of the window (ratings, menus)
    property var storeTree: typeof stores !== "undefined" ? stores : null
    property bool reducedMotion: false
    readonly property alias model: now

    // Whether a view of that size shows the queue under the cover.
    function queueFits(width, height) { return now.queueFits(width, height) }

    NowPlayingViewModel {
        id: now
        stores: nowView.storeTree
        view: nowView.library
        width: nowView.width
        height: nowView.height
        standalone: nowView.standalone
        centredBlock: block.implicitHeight
    }

    readonly property var openAlbum: now.hasAlbumLink && typeof onAlbum === "function"
                                     ? () => nowView.onAlbum(now.albumLink, undefined) : null
    readonly property var reveal: now.hasAlbumLink && typeof onAlbum === "function"
                                  ? () => nowView.onAlbum(now.albumLink, now.trackId) : null

    Column {
        id: column
        objectName: "nowPlayingColumn"
        x: 20
        width: now.contentWidth
        // The queue layout starts at the top; the centred one sits in the middle of the room.
        y: now.queueShown ? 20 : 20 + Math.max(0, (nowView.height - 32 - implicitHeight) / 2)

        FxArt {
            id: cover
            objectName: "nowPlayingViewCover"
            anchors.horizontalCenter: parent.horizontalCenter
            width: now.coverSide
            height: now.coverSide
            radius: 12
            glyph: "music"
            address: now.coverAddress
            Tap {
                objectName: "nowPlayingViewCoverLink"
                action: nowView.openAlbum
            }
        }

        Column {
            id: block
            objectName: "nowPlayingBlock"
            width: parent.width

            Item { width: 1; height: 16 }
            Titles { width: parent.width }
            Item { width: 1; height: 14 }
            Scrubber { width: parent.width }
            Item { width: 1; height: 10 }
            Transport { width: parent.width }
        }
    }

    Loader {
        objectName: "nowPlayingQueueSlot"
        active: now.queueShown
        x: 20
        y: column.y + column.height + 6
        width: now.contentWidth
        height: Math.max(0, nowView.height - 12 - y)
        sourceComponent: QueueCard {
            objectName: "nowPlayingQueue"
            view: "queue"
            flat: true
            withNowPlaying: false
            withPlayingFrom: false
            roomy: false
            pinned: false
            canPin: true
            navigator: nowView.navigator
            library: nowView.library
            storeTree: nowView.storeTree
        }
    }

    // The lines under the cover: a book's title, author and chapter; a track's title, artists
    // and album line with its stars; or what to do when nothing plays.
    component Titles: Item {
        id: titles
        implicitHeight: now.book ? bookLines.implicitHeight : now.hasTrack ? trackLines.implicitHeight : idleLines.implicitHeight

        Column {
            id: bookLines
            visible: now.book
            width: parent.width
            FxText {
                objectName: "nowPlayingViewBookTitle"
                width: parent.width
                style: Fx.derive(Fx.displayStyle, 19, Fx.text)
                lineHeight: 24
                elide: Text.ElideRight
                maximumLineCount: 1
                text: now.book ? now.title : ""
            }
            Item { width: 1; height: 4 }
            FxText {
                objectName: "nowPlayingViewAuthor"
                width: parent.width
                style: Fx.derive(Fx.rowSub, 14, Fx.sub, 400)
                elide: Text.ElideRight
                maximumLineCount: 1
                text: now.author
            }
            Item { width: 1; height: 2 }
            FxText {
                objectName: "nowPlayingViewChapter"
                width: parent.width
                style: Fx.derive(Fx.rowSub, 12.5, Fx.dim)
                elide: Text.ElideRight
                maximumLineCount: 1
                text: now.chapterTitle
            }
        }

        Item {
            id: trackLines
            visible: now.hasTrack && !now.book
            width: parent.width
            implicitHeight: Math.max(trackText.implicitHeight, stars.visible ? stars.implicitHeight : 0)

            Column {
                id: trackText
                width: parent.width - (stars.visible ? stars.width + 8 : 0)
                FxText {
                    objectName: "nowPlayingViewTitle"
                    width: parent.width
                    style: Fx.derive(Fx.displayStyle, 19, Fx.text)
                    lineHeight: 24
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: now.hasTrack && !now.book ? now.title : ""
                    Tap {
                        objectName: "nowPlayingViewTitleLink"
                        action: nowView.reveal
                    }
                }
                Item { width: 1; height: 4 }
                ArtistCredits {
                    objectName: "nowPlayingViewCredits"
                    width: parent.width
                    style: Fx.derive(Fx.rowSub, 14, Fx.sub, 400)
                    track: now.track
                    open: (ref) => now.openArtist(nowView.onArtist, ref)
                }
                Item { visible: now.albumLine !== ""; width: 1; height: 2 }
                FxText {
                    objectName: "nowPlayingViewAlbumLine"
                    visible: now.albumLine !== ""
                    width: parent.width
                    style: Fx.derive(Fx.rowSub, 12.5, Fx.dim)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: now.albumLine
                    Tap {
                        objectName: "nowPlayingViewAlbumLink"
                        action: nowView.openAlbum
                    }
                }
            }

            ItemRating {
                id: stars
                objectName: "nowPlayingViewStars"
                visible: now.starsShown
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                view: nowView.library
                itemId: now.trackId
                fallback: now.rating
                size: 16
            }
        }

        Column {
            id: idleLines
            visible: !now.hasTrack
            width: parent.width
            FxText {
                objectName: "nowPlayingViewIdle"
                width: parent.width
                style: Fx.derive(Fx.displayStyle, 19, Fx.dim)
                lineHeight: 24
                elide: Text.ElideRight
                maximumLineCount: 1
                text: now.title
            }
            Item { width: 1; height: 4 }
            FxText {
                objectName: "nowPlayingViewIdleLine"
                width: parent.width
                style: Fx.derive(Fx.rowSub, 12.5, Fx.sub)
                elide: Text.ElideRight
                maximumLineCount: 1
                text: now.idleText
            }
            Item { width: 1; height: 18 }
        }
    }

    // The seek bar of the track, or of the chapter while a book plays, over its times.
    component Scrubber: Column {
        id: scrubber
        spacing: 4

        PlaybackProgress {
            id: progress
            service: now.service
        }
        ChapterSeekModel {
            id: chapter
            service: now.service
            position: progress.position
        }
        readonly property bool onChapter: now.book && chapter.hasChapter

        SeekBar {
            objectName: scrubber.onChapter ? "nowPlayingViewChapterBar" : "nowPlayingViewSeekBar"
            width: parent.width
            height: 16
            value: scrubber.onChapter ? chapter.value : progress.value
            seekEnabled: scrubber.onChapter ? chapter.enabled : progress.enabled
            dragLimit: scrubber.onChapter ? chapter.dragLimit : progress.dragLimit
            gradient: NowPlayingKit.seekGradient()
            stretch: 50
            reducedMotion: nowView.reducedMotion
            onSeek: (fraction) => scrubber.onChapter ? chapter.seek(fraction) : progress.seek(fraction)
        }

        Times {
            width: parent.width
            played: scrubber.onChapter ? CompactTimes.playedText(chapter.intoMs, chapter.lengthMs)
                                       : CompactTimes.playedText(progress.position, progress.duration)
            length: scrubber.onChapter ? CompactTimes.lengthText(chapter.lengthMs) : CompactTimes.lengthText(progress.duration)
            tagShown: now.formatShown
        }
    }

    // The played time at the left, the length at the right and the format tag between them, never
    // over a time.
    component Times: Item {
        id: times
        objectName: "nowPlayingTimes"
        property string played: ""
        property string length: ""
        property bool tagShown: false
        implicitHeight: 16

        // The tag's room comes from the times alone; the tag is then laid out in it.
        readonly property real tagRoom: CompactTimes.tagRoom(width, playedText.implicitWidth, lengthText.implicitWidth)
        readonly property real tagWidth: Math.min(tagRoom, badge.implicitWidth)
        readonly property var placed: CompactTimes.place(Qt.size(width, height),
                                                         Qt.size(playedText.implicitWidth, playedText.implicitHeight),
                                                         Qt.size(lengthText.implicitWidth, lengthText.implicitHeight),
                                                         Qt.size(tagShown ? tagWidth : 0, badge.height))

        Mono {
            id: playedText
            objectName: "nowPlayingPlayed"
            x: times.placed.played.x
            y: times.placed.played.y
            width: times.placed.played.width
            size: 11
            weight: 500
            text: times.played
        }
        Mono {
            id: lengthText
            objectName: "nowPlayingLength"
            x: times.placed.length.x
            y: times.placed.length.y
            width: times.placed.length.width
            size: 11
            weight: 500
            text: times.length
        }
        FormatBadge {
            id: badge
            objectName: "nowPlayingViewFormat"
            visible: times.tagShown && !look.empty
            track: now.track
            settings: now.settings
            size: 9.5
            fit: true
            width: times.tagRoom
            // The tag's frame may reach 2 px past the strip above and below.
            height: times.height + 4
            // The badge draws its content at its right end: that end goes to the tag's.
            x: times.placed.tag.x + times.placed.tag.width - width
            y: -2
        }
    }

    // The transport buttons, centred, scaled down as a whole when they are still too wide.
    component Transport: Item {
        id: transport
        implicitHeight: row.implicitHeight
        TransportRow {
            id: row
            objectName: "nowPlayingTransport"
            anchors.centerIn: parent
            width: transport.width
            height: implicitHeight
            service: now.service
            storeTree: nowView.storeTree
            size: now.transportSize
            iconSize: now.transportGlyph
            playSize: now.transportPlay
            gap: now.transportGap
            sides: true
            shortcutHints: true
            showShuffle: true
            showRepeat: true
            onVisualizer: null
            visualizerOpen: false
            scale: implicitWidth > transport.width && implicitWidth > 0 ? transport.width / implicitWidth : 1
        }
    }
}
