import QtQuick
import Kestrand

// The tracks section's root page: the header ("Tracks", the count, the genre and decade chips,
// the grid / list toggle), in the list the sortable column headings, and the tracks as rows of
// 46 px at a 48 px pitch with selection and keys, or as a grid of track cards. Everything shown
// is worked out by its TracksPage.
Item {
    id: screen

    property var navigator: null
    property var shellModel: null
    property var pages: shellModel ? shellModel.pages : null
    property alias page: page

    TracksPage {
        id: page
        pages: screen.pages
        navigator: screen.navigator
    }

    FilteredFuture {
        anchors.fill: parent
        query: page.query
        content: Component {
            Item {
                PageHeader {
                    id: header
                    width: parent.width
                    title: "Tracks"
                    subtitle: FxViews.countFigure(page.count)
                    divider: page.grid
                    controls: [
                        FacetChip { chip: page.genreChip },
                        FacetChip { chip: page.decadeChip }
                    ]
                    ViewToggle {
                        objectName: "viewToggle"
                        grid: page.grid
                        choose: (grid) => page.setGrid(grid)
                    }
                }
                TrackListHeader {
                    id: headings
                    visible: !page.grid
                    anchors.top: header.bottom
                    width: parent.width
                    height: visible ? implicitHeight : 0
                    headerModel: page.header
                    onSort: (sort) => page.sortBy(sort)
                }

                Loader {
                    objectName: "tracksBody"
                    anchors.top: headings.bottom
                    width: parent.width
                    height: parent.height - header.height - headings.height
                    sourceComponent: page.body === "waiting" || page.body === "sorting" ? waitingView
                                   : page.body === "failed" ? failedView
                                   : page.body === "empty" ? empty
                                   : page.grid ? grid : rows
                }
                Component {
                    id: waitingView
                    FxLoading { objectName: "tracksWaiting" }
                }
                Component {
                    id: failedView
                    FxError { objectName: "tracksFailed"; error: page.waitError }
                }
                Component {
                    id: empty
                    FxEmpty { objectName: "tracksEmpty"; title: "No tracks match" }
                }
                Component {
                    id: grid
                    TrackGrid { objectName: "trackGrid"; list: page.list }
                }
                Component {
                    id: rows
                    TrackListKeys {
                        id: listKeys
                        list: page.list
                        ListView {
                            id: rowList
                            objectName: "trackRows"
                            anchors.fill: parent
                            clip: true
                            model: page.list
                            spacing: 2
                            boundsBehavior: Flickable.StopAtBounds
                            reuseItems: true
                            delegate: TrackTile {
                                x: 24
                                width: ListView.view.width - 48
                                list: page.list
                                row: index
                                roles: model
                                keys: listKeys
                            }
                            SmoothWheel { flickable: rowList }
                            // Rows changed in place (a sort ends) show the list from its top, as a
                            // list made anew does.
                            Connections {
                                target: page.list
                                function onRowsReplaced() { rowList.positionViewAtBeginning() }
                            }
                        }
                    }
                }
            }
        }
    }
}
