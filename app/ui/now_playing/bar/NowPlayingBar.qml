import QtQuick
import Kestrand

// The bar at the foot of the main window that follows and steers playback: the playing track's
// cover, title, artist and album line and stars on the left; the transport row over the seek row
// in the centre; the format tag, the equalizer, lyrics, queue and speaker buttons, the volume
// control and the full-screen placeholder on the right. Its width decides which controls show;
// the pieces that change with the track roll up or down as playback moves. While the library
// waits for the sources it is scoped to, the parts that act on the library are dimmed and inert.
Item {
    id: bar
    objectName: "nowPlayingBar"

    property var onQueue: null
    property var onVisualizer: null
    property bool visualizerOpen: false
    property var onLyrics: null
    property bool lyricsOpen: false
    property var navigator: null // a function that gives the library pages' navigator
    property QtObject view: null // the library actions of the window (ratings, menus)
    property var storeTree: typeof stores !== "undefined" ? stores : null
    property bool reducedMotion: false
    // The solid colour the bar lies on, or "transparent" where something else lies under it.
    property color surround: "transparent"
    readonly property alias model: playbar

    implicitHeight: 78

    NowPlayingBarModel {
        id: playbar
        stores: bar.storeTree
        view: bar.view
        width: bar.width
    }
    WaitingOn {
        id: waiting
        appState: playbar.appState
        filter: playbar.filter
    }

    readonly property bool waits: waiting.waiting
    readonly property real rightInset: playbar.fullMode ? 5 : 12
    // The two side blocks share what the centre leaves.
    readonly property real side: Math.max(0, (width - 12 - rightInset - 56 - playbar.centreWidth) / 2)
    readonly property var eqButton: typeof screens !== "undefined" && screens ? screens.of("EqBarButton") : null
    readonly property var eqTag: typeof screens !== "undefined" && screens ? screens.of("EqFormatTag") : null
    readonly property bool eqTagShown: playbar.hasEqualizer && eqTag !== null

    // The track rolls of the bar: keyed by what each piece shows.
    component Roll: TrackRoll {
        service: playbar.service
        reducedMotion: bar.reducedMotion
    }

    Item {
        id: row
        objectName: "playerBarRow"
        x: 12
        y: 4
        width: bar.width - 12 - bar.rightInset
        height: 62

        // The now-playing block.
        Unavailable {
            id: nowBlock
            objectName: "nowPlayingBlock"
            x: 0
            width: bar.side
            height: row.height
            unavailable: bar.waits
            desaturate: true

            Item {
                id: now
                width: nowBlock.width
                height: nowBlock.height

                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: (eventPoint) => bar.openMenu(now, eventPoint.position)
                }
                TapHandler {
                    acceptedButtons: Qt.LeftButton
                    onLongPressed: bar.openMenu(now, point.position)
                }

                Roll {
                    id: coverRoll
                    objectName: "coverRoll"
                    width: 62
                    height: 62
                    rollKey: playbar.coverAddress
                    valuePieces: true
                    rollValue: ({ address: playbar.coverAddress, decodeWidth: playbar.coverDecodeWidth })
                    piece: Component {
                        FxArt {
                            objectName: "nowPlayingCover"
                            property var rollValue: ({})
                            implicitWidth: 62
                            implicitHeight: 62
                            radius: 6
                            glyph: "music"
                            address: rollValue.address !== undefined ? rollValue.address : ""
                            decodeWidth: rollValue.decodeWidth
                        }
                    }
                    Tap {
                        objectName: "coverLink"
                        anchors.fill: parent
                        action: playbar.hasAlbumLink ? () => playbar.openAlbum(bar.navigator, false) : null
                    }
                }

                Column {
                    id: lines
                    x: 62 + 14
                    width: Math.max(0, now.width - x - (playbar.starsShown ? 10 + stars.width : 0))
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3

                    Roll {
                        objectName: "titleRoll"
                        width: lines.width
                        height: implicitHeight
                        rollKey: playbar.title
                        valuePieces: true
                        rollValue: ({ title: playbar.title, dimmed: !playbar.hasTrack })
                        piece: Component {
                            FxText {
                                objectName: "nowPlayingTitle"
                                property var rollValue: ({})
                                style: Fx.derive(Fx.rowTitle, 14, rollValue.dimmed ? Fx.dim : Fx.text)
                                text: rollValue.title !== undefined ? rollValue.title : ""
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                        Tap {
                            objectName: "titleLink"
                            anchors.fill: parent
                            action: playbar.hasAlbumLink ? () => playbar.openAlbum(bar.navigator, true) : null
                        }
                    }

                    Roll {
                        objectName: "lineRoll"
                        width: lines.width
                        height: implicitHeight
                        rollKey: playbar.secondLine === "book" ? "book:" + playbar.bookLine
                                 : playbar.secondLine === "credits" ? "credits:" + playbar.creditsKey : playbar.secondLine
                        valuePieces: true
                        rollValue: ({ kind: playbar.secondLine, bookLine: playbar.bookLine, track: playbar.track,
                                      albumTitle: playbar.albumTitle, albumLink: playbar.hasAlbumLink })
                        piece: Component {
                            Item {
                                id: line
                                property var rollValue: ({})
                                implicitWidth: shownLine.implicitWidth
                                implicitHeight: shownLine.implicitHeight
                                ArtistCredits {
                                    id: credits
                                    objectName: "nowPlayingCredits"
                                    visible: line.rollValue.kind === "credits"
                                    width: line.width
                                    track: line.rollValue.track !== undefined ? line.rollValue.track : ({})
                                    trailing: line.rollValue.albumTitle !== undefined ? line.rollValue.albumTitle : ""
                                    trailingTap: line.rollValue.albumLink ? () => playbar.openAlbum(bar.navigator, false) : null
                                    open: (ref) => playbar.openArtist(bar.navigator, ref)
                                }
                                FxText {
                                    id: plainLine
                                    objectName: "nowPlayingLine"
                                    visible: line.rollValue.kind !== "credits"
                                    width: line.width
                                    style: Fx.rowSub
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    text: line.rollValue.kind === "book" ? line.rollValue.bookLine
                                          : line.rollValue.kind === "idle" ? "Press play for a shuffle of everything" : ""
                                }
                                readonly property Item shownLine: credits.visible ? credits : plainLine
                            }
                        }
                    }
                }

                Roll {
                    id: stars
                    objectName: "starsRoll"
                    visible: playbar.starsShown
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    rollKey: playbar.rating
                    piece: Component {
                        ItemRating {
                            objectName: "nowPlayingStars"
                            view: bar.view
                            itemId: playbar.trackId
                            fallback: playbar.rating
                            size: 14
                        }
                    }
                }
            }
        }

        // The centre block: the transport row over the seek row.
        Unavailable {
            id: centre
            objectName: "centreBlock"
            x: bar.side + 28
            width: playbar.centreWidth
            height: row.height
            unavailable: bar.waits
            desaturate: true

            TransportRow {
                id: transport
                objectName: "transportRow"
                width: centre.width
                height: 40
                service: playbar.service
                storeTree: bar.storeTree
                size: 34
                iconSize: 18
                playSize: 40
                sides: true
                shortcutHints: true
                gap: playbar.transportGap
                showShuffle: playbar.shuffleShown
                showRepeat: playbar.repeatShown
                onVisualizer: playbar.visualizerShown ? bar.onVisualizer : null
                visualizerOpen: bar.visualizerOpen
            }
            SeekRow {
                objectName: "seekRow"
                y: 40 + 6
                width: centre.width
                height: 16
                service: playbar.service
                // Not while the centre fades or is dimmed: the window's own drawing would not be.
                ownWindow: centre.amount === 0
                surround: bar.surround
            }
        }

        // The tool block, packed to the right.
        Item {
            id: tools
            objectName: "toolBlock"
            x: bar.side + 28 + playbar.centreWidth + 28
            width: row.width - x
            height: row.height

            Item {
                id: tagArea
                objectName: "formatTagArea"
                x: 0
                width: Math.max(0, buttons.x - 12)
                height: parent.height
                visible: playbar.formatShown
                clip: false

                // With an equalizer, its tag stands in for the badge, centred the same way.
                Loader {
                    objectName: "eqFormatTagSlot"
                    active: bar.eqTagShown
                    visible: active
                    anchors.verticalCenter: parent.verticalCenter
                    x: Math.max(0, (tagArea.width - width) / 2 - 4.5)
                    sourceComponent: bar.eqTag
                    onLoaded: {
                        item.track = Qt.binding(() => playbar.track)
                        item.settings = Qt.binding(() => playbar.settings)
                        item.offered = Qt.binding(() => tagArea.width)
                        item.roll = badgeRoll
                    }
                }
                Component {
                    id: badgeRoll
                    Roll { alignX: -1 }
                }

                FormatBadge {
                    id: badge
                    objectName: "nowPlayingFormat"
                    // Its own rule (nothing to show, or format tags turned off) still holds.
                    visible: !bar.eqTagShown && !look.empty
                    track: playbar.track
                    settings: playbar.settings
                    fit: true
                    width: tagArea.width
                    height: 22
                    anchors.verticalCenter: parent.verticalCenter
                    roll: Component { Roll { alignX: -1 } }
                    // The content sits at the badge's right end; the badge moves so that it is
                    // centred in the area, 4.5 px to the left, gliding when the tag's width
                    // changes.
                    readonly property real contentWidth: measured.length > 0 ? Math.min(width, measured[formIndex].width) : 0
                    property real shownWidth: contentWidth
                    Behavior on shownWidth {
                        NumberAnimation { duration: 700; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.4, 0, 0.2, 1, 1, 1] }
                    }
                    x: (tagArea.width + shownWidth) / 2 - width - 4.5
                }
            }

            Row {
                id: buttons
                objectName: "toolButtons"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12

                Loader {
                    objectName: "equalizerSlot"
                    active: playbar.eqButtonShown && bar.eqButton !== null
                    visible: active
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: NotOnSpeaker {
                        castController: playbar.castController
                        Loader { sourceComponent: bar.eqButton }
                    }
                }

                Unavailable {
                    visible: playbar.lyricsShown
                    unavailable: bar.waits
                    desaturate: true
                    anchors.verticalCenter: parent.verticalCenter
                    FxIconButton {
                        objectName: "lyricsButton"
                        boxSize: 32
                        iconSize: 18
                        icon: "microphone"
                        tooltip: playbar.lyricsTip
                        tipSide: "top"
                        active: bar.lyricsOpen
                        action: typeof bar.onLyrics === "function" ? () => bar.onLyrics() : null
                    }
                }

                Unavailable {
                    unavailable: bar.waits
                    desaturate: true
                    anchors.verticalCenter: parent.verticalCenter
                    FxIconButton {
                        objectName: "queueButton"
                        boxSize: 32
                        iconSize: 18
                        icon: "listMusic"
                        tooltip: playbar.queueTip
                        tipSide: "top"
                        active: playbar.queueCount > 0
                        badge: playbar.queueCount > 0 ? queueBadge : null
                        action: typeof bar.onQueue === "function" ? () => bar.onQueue() : null
                    }
                }

                CastButton {
                    visible: playbar.speakersShown
                    anchors.verticalCenter: parent.verticalCenter
                    castController: playbar.castController
                }

                VolumeControl {
                    objectName: "volumeControl"
                    visible: playbar.volumeShown
                    anchors.verticalCenter: parent.verticalCenter
                    service: playbar.service
                    sliderWidth: playbar.sliderWidth
                    settings: playbar.settings
                    castController: playbar.castController
                }

                Unavailable {
                    visible: playbar.fullscreenShown
                    unavailable: bar.waits
                    desaturate: true
                    anchors.verticalCenter: parent.verticalCenter
                    FxIconButton {
                        objectName: "fullscreenButton"
                        boxSize: 32
                        iconSize: 18
                        icon: "expand"
                        tooltip: "Full screen (coming soon)"
                        tipSide: "top"
                        action: null
                    }
                }
            }
        }
    }

    Component {
        id: queueBadge
        Rectangle {
            objectName: "queueBadge"
            height: 13
            width: Math.max(13, count.implicitWidth + 6)
            radius: 6.5
            color: Fx.accent
            Text {
                id: count
                anchors.centerIn: parent
                text: String(playbar.queueCount)
                textFormat: Text.PlainText
                font: Fx.monoAt(9, undefined, 600).font
                color: Fx.onAccent
            }
        }
    }

    function openMenu(item, position) {
        if (!playbar.hasMenu) return
        const entries = playbar.menu(bar.navigator)
        if (!entries || entries.length === 0) return
        FxMenuHost.show(item, item.mapToItem(null, position.x, position.y), entries)
    }
}
