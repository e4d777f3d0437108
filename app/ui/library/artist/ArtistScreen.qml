import QtQuick
import Kestrand

// The page of one artist or composer: a folding hero with the round picture over the artist's
// background, the album count, the stars, the off badge, the summary and the play controls; then
// the artist's own releases by type, the albums it appears on and those that credit it by role,
// each a grid of album cards, in one scroll view.
Item {
    id: screen

    // What the page was opened with.
    property var artist: ({})
    // Given by the shell.
    property var navigator: null
    property var shellModel: null
    // What the library pages share (the shell's, unless given).
    property LibraryPages pages: shellModel ? shellModel.pages : null

    readonly property LibraryView view: pages ? pages.view : null
    // For the scenes that open the page's own actions.
    readonly property ArtistScreenModel screenModel: artistModel
    readonly property bool ready: artistModel.albumsState === "ready"

    ArtistScreenModel {
        id: artistModel
        objectName: "artistPage"
        pages: screen.pages
        artist: screen.artist
        navigator: screen.navigator
    }

    HeroSpillLink { id: spillLink }

    HeroSpill {
        anchors.fill: parent
        link: spillLink
        flickable: page

        Flickable {
            id: page
            objectName: "artistScroll"
            anchors.fill: parent
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width
            contentHeight: body.height

            Column {
                id: body
                width: page.width

                Column {
                    id: content
                    width: page.width

                    Item { width: 1; height: hero.extent }

                    Item {
                        objectName: "albumsFailed"
                        visible: artistModel.albumsState === "failed"
                        width: parent.width
                        height: visible ? failure.implicitHeight + 48 : 0
                        FxError {
                            id: failure
                            anchors.fill: parent
                            error: artistModel.albumsState === "failed" ? artistModel.albumsError : null
                        }
                    }
                    Item {
                        objectName: "albumsLoading"
                        visible: artistModel.albumsState === "loading"
                        width: parent.width
                        height: visible ? 120 : 0
                        FxLoading { anchors.fill: parent }
                    }

                    Repeater {
                        model: artistModel.albumsState === "ready" ? artistModel.sections : []
                        Column {
                            objectName: "artistSection"
                            required property var modelData
                            width: content.width
                            topPadding: 16
                            FxText {
                                objectName: "artistSectionTitle"
                                x: 32
                                width: parent.width - 64
                                style: Fx.derive(Fx.displayStyle, 19, Fx.text)
                                text: modelData.title
                                elide: Text.ElideRight
                            }
                            AlbumGrid {
                                objectName: "artistSectionGrid"
                                width: parent.width
                                height: implicitHeight
                                section: true
                                scroller: page
                                scrollerInset: hero.barHeight
                                padTop: 16
                                padBottom: 40
                                cardWidth: 168
                                albums: modelData.albums
                                showArtist: modelData.showArtist
                                openAlbum: (album) => artistModel.openAlbum(album)
                                openArtist: (ref) => artistModel.openArtistRef(ref)
                                offOf: (album) => album.off === true
                                addressOf: (album) => album.cover || ""
                            }
                        }
                    }

                    Item {
                        objectName: "noAlbums"
                        visible: artistModel.empty
                        width: parent.width
                        height: visible ? 220 : 0
                        FxEmpty { anchors.fill: parent; title: "No albums" }
                    }

                }

                // Room for the hero to fold on a page a little longer than the view.
                Item {
                    width: 1
                    height: FxHero.foldRoom(Math.max(0, hero.extent - hero.barHeight), content.height, page.height)
                }
            }
        }
    }

    SmoothWheel { flickable: page }

    CollapsingHero {
        id: hero
        objectName: "artistHero"
        flickable: page
        pinned: true
        spillLink: spillLink
        art: artistModel.picture
        photo: artistModel.background
        circleArt: true
        eyebrow: "Artist"
        title: artistModel.name
        artSize: 180
        artTile: Component {
            Item {
                property bool changeable: false
                FxArt {
                    objectName: "artistPicture"
                    anchors.fill: parent
                    address: artistModel.picture
                    radius: width / 2
                    glyph: artistModel.composerOnly ? "composer" : "person"
                    decodeWidth: 600
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: artistModel.edit()
                }
            }
        }
        details: Component { ArtistDetails { page: artistModel; view: screen.view } }
        actions: Component {
            ActionButtons {
                target: artistModel.playTarget
                actionsEnabled: artistModel.actionsEnabled
                menuActions: ["playNext", "addToQueue", "addToPlaylist"]
                size: 42
            }
        }
        barActions: Component {
            BarActions {
                target: artistModel.playTarget
                actionsEnabled: artistModel.actionsEnabled
            }
        }
        library: artistModel.libraryTag !== "" ? libraryTag : null
        Component {
            id: libraryTag
            LibraryTag { name: artistModel.libraryTag }
        }
    }
}
