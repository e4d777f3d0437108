import QtQuick
import Kestrand

// The genres section's root page: the header ("Genres", the count, the grid / list / map toggle)
// over the genres as cards or rows, or the genre map over its galaxy backdrop, with a loading
// indicator while the map's data is made and the error when that fails. Worked out by its
// GenresPage.
Item {
    id: screen

    property var navigator: null
    property var shellModel: null
    property var pages: shellModel ? shellModel.pages : null
    property alias page: page
    readonly property var mapComponent: typeof screens !== "undefined" && screens ? screens.of("GenreMap") : null

    GenresPage {
        id: page
        pages: screen.pages
        navigator: screen.navigator
    }
    // The map rings it to set off the backdrop's warp.
    QtObject {
        id: warpSignal
        signal pulse()
        function ring() { pulse() }
    }

    Component {
        id: toggle
        ViewToggle {
            objectName: "viewToggle"
            grid: page.grid
            map: page.map
            choose: (grid) => page.chooseGrid(grid)
            chooseMap: () => page.chooseMap()
        }
    }

    Loader {
        anchors.fill: parent
        sourceComponent: page.map ? mapView : listings
    }

    Component {
        id: mapView
        Item {
            objectName: "genreMapView"
            GalaxyBackdrop {
                anchors.fill: parent
                warp: warpSignal
            }
            Loader {
                id: map
                objectName: "genreMapSlot"
                anchors.fill: parent
                active: screen.mapComponent !== null
                sourceComponent: screen.mapComponent
                onLoaded: {
                    if (item.hasOwnProperty("topInset")) item.topInset = Qt.binding(() => page.headerHeight)
                    if (item.hasOwnProperty("ring")) item.ring = () => warpSignal.ring()
                    if (item.hasOwnProperty("navigator")) item.navigator = screen.navigator
                    if (item.hasOwnProperty("page")) item.page = page
                    if (item.hasOwnProperty("mapData")) item.mapData = Qt.binding(() => page.mapData)
                }
            }
            FxLoading {
                objectName: "genreMapLoading"
                visible: page.mapData !== null && page.mapData.loading && !(map.item && map.item.mode !== "loading")
                anchors.fill: parent
                anchors.topMargin: page.headerHeight
            }
            FxError {
                objectName: "genreMapError"
                visible: page.mapData !== null && page.mapData.failed
                anchors.fill: parent
                anchors.topMargin: page.headerHeight
                error: page.mapData ? page.mapData.error : ({ title: "", hint: "" })
            }
            Measured {
                width: parent.width
                onHeight: (height) => page.headerHeight = height
                PageHeader {
                    title: "Genres"
                    Loader { sourceComponent: toggle }
                }
            }
        }
    }

    Component {
        id: listings
        FilteredFuture {
            query: page.query
            content: Component {
                Item {
                    PageHeader {
                        id: header
                        width: parent.width
                        title: "Genres"
                        subtitle: FxViews.countFigure(page.count)
                        Loader { sourceComponent: toggle }
                    }
                    Loader {
                        id: body
                        objectName: "genresBody"
                        anchors.top: header.bottom
                        width: parent.width
                        height: parent.height - header.height
                        sourceComponent: page.count === 0 ? empty : page.grid ? cards : rows
                    }
                    ScrollShadow {
                        target: body.item && body.item.view ? body.item.view : null
                    }
                    Component {
                        id: empty
                        FxEmpty {
                            objectName: "genresEmpty"
                            title: "No genres"
                            hint: "Genre tags on your files show up here."
                        }
                    }
                    Component {
                        id: cards
                        Item {
                            readonly property alias view: grid
                            // As many columns as fit at most 240 px wide, 16 px apart.
                            readonly property real room: Math.max(0, width - 64)
                            readonly property int columns: Math.max(1, Math.ceil((room + 16) / (240 + 16)))
                            readonly property real cardWidth: (room - 16 * (columns - 1)) / columns
                            GridView {
                                id: grid
                                objectName: "genreGrid"
                                x: 32
                                width: parent.room + 16
                                height: parent.height
                                topMargin: 24
                                bottomMargin: 40
                                clip: true
                                boundsBehavior: Flickable.StopAtBounds
                                cellWidth: parent.cardWidth + 16
                                cellHeight: 110 + 16
                                model: page.genres
                                delegate: Item {
                                    required property var modelData
                                    required property int index
                                    width: grid.cellWidth
                                    height: grid.cellHeight
                                    GenreCard {
                                        objectName: "genreCard"
                                        width: grid.cellWidth - 16
                                        height: 110
                                        genre: parent.modelData
                                        showLibraries: page.showLibrary
                                        open: () => page.openGenre(parent.index)
                                        target: () => page.cardTarget(parent.index)
                                    }
                                }
                            }
                            SmoothWheel { flickable: grid }
                        }
                    }
                    Component {
                        id: rows
                        Item {
                            readonly property alias view: list
                            ListView {
                                id: list
                                objectName: "genreList"
                                x: 24
                                width: parent.width - 48
                                height: parent.height
                                topMargin: 8
                                bottomMargin: 24
                                clip: true
                                boundsBehavior: Flickable.StopAtBounds
                                model: page.genres
                                delegate: GenreRow {
                                    required property var modelData
                                    required property int index
                                    objectName: "genreRow"
                                    width: list.width
                                    genre: modelData
                                    showLibraries: page.showLibrary
                                    open: () => page.openGenre(index)
                                    target: () => page.rowTarget(index)
                                    menu: () => page.rowMenu(index)
                                }
                            }
                            SmoothWheel { flickable: list }
                        }
                    }
                }
            }
        }
    }
}
