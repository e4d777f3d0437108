import QtQuick
import Kestrand

// The suggestions block at the foot of a playlist page: while suggestions are off, the offer to
// turn them on (until it is dismissed); once on, the heading and either the search's state or a
// strip of cards of artists like the playlist's that the library lacks. A card opens the
// suggestion's peek; a secondary click or a long press opens its menu. The page hands it its
// tracks (as track records, in playlist order), its library pages and the store tree.
Item {
    id: block
    objectName: "playlistSuggestions"

    property LibraryPages pages: null
    property var tracks: []
    property var storeTree: typeof stores !== "undefined" ? stores : null
    property var finder: storeTree ? storeTree.reach("SuggestionFinder") : null
    property var previews: storeTree ? storeTree.reach("ApplePreviews") : null
    property var previewPlayer: storeTree ? storeTree.reach("PreviewPlayer") : null
    readonly property alias model: suggestions
    readonly property string phase: suggestions.state

    implicitHeight: phase === "hidden" ? 0 : 28 + body.height + 32
    visible: phase !== "hidden"

    PlaylistSuggestionsModel {
        id: suggestions
        pages: block.pages
        finder: block.finder
        tracks: block.tracks
    }

    function openPeek(card, row) {
        const suggestion = suggestions.suggestionAt(row)
        if (!suggestion.artistId) return null
        return PeekHost.showPeek(card, peekCard, "suggestion:" + suggestion.artistId, {
            suggestion: suggestion, finder: block.finder, previews: block.previews,
            player: block.previewPlayer, pages: block.pages })
    }

    function openMenu(card, row, globalPoint) {
        const lookup = suggestions.pagesFor(row)
        if (!lookup) return null
        const local = card.mapFromGlobal(globalPoint.x, globalPoint.y)
        return FxMenuHost.show(card, card.mapToItem(null, local.x, local.y), suggestions.menu(row, lookup),
                               { listenable: lookup, rebuild: () => suggestions.menu(row, lookup) })
    }

    Component {
        id: peekCard
        SuggestionPeek {}
    }

    Item {
        id: body
        y: 28
        width: parent.width
        height: block.phase === "offer" ? offer.height : block.phase === "hidden" ? 0 : found.height

        Rectangle {
            id: offer
            objectName: "suggestionOffer"
            visible: block.phase === "offer"
            x: 24
            width: Math.min(640, block.width - 48)
            height: offerColumn.implicitHeight + 40
            radius: 12
            color: Fx.raised
            border.width: 1
            border.color: Fx.line

            Column {
                id: offerColumn
                x: 20
                y: 20
                width: parent.width - 40
                spacing: 10
                Row {
                    spacing: 10
                    FxIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 18
                        height: 18
                        size: 18
                        icon: "cloud"
                        color: Fx.accent
                    }
                    FxText {
                        objectName: "suggestionOfferTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        style: Fx.derive(Fx.body, 15, Fx.text, 600)
                        text: "Find music like this playlist"
                    }
                }
                FxText {
                    objectName: "suggestionOfferText"
                    width: parent.width
                    style: Fx.derive(Fx.body, 12.5, Fx.sub)
                    text: suggestions.offerText
                    wrapMode: Text.Wrap
                }
                Item { width: 1; height: 2 }
                Row {
                    spacing: 8
                    FxPill {
                        objectName: "suggestionTurnOn"
                        compact: true
                        primary: true
                        height: 32
                        label: "Turn on"
                        action: () => suggestions.turnOn()
                    }
                    FxPill {
                        objectName: "suggestionNotNow"
                        compact: true
                        height: 32
                        label: "Not now"
                        action: () => suggestions.notNow()
                    }
                }
            }
        }

        Column {
            id: found
            objectName: "suggestionFound"
            visible: block.phase !== "offer" && block.phase !== "hidden"
            width: parent.width
            spacing: 16

            Column {
                x: 24
                width: parent.width - 48
                spacing: 4
                FxText {
                    objectName: "suggestionHeading"
                    style: Fx.derive(Fx.displayStyle, 19, Fx.text)
                    text: "Not in your library yet"
                }
                FxText {
                    width: parent.width
                    style: Fx.derive(Fx.body, 12.5, Fx.dim)
                    text: "Artists like the ones in this playlist, from ListenBrainz"
                    elide: Text.ElideRight
                }
            }

            Row {
                id: line
                objectName: "suggestionStatus"
                visible: block.phase !== "showing"
                x: 24
                width: parent.width - 48
                spacing: 10
                FxSpinner {
                    visible: block.phase === "searching"
                    anchors.verticalCenter: parent.verticalCenter
                    size: 12
                }
                FxText {
                    id: lineText
                    objectName: "suggestionStatusText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, line.width - (retry.visible ? retry.width + 12 : 0)
                                    - (block.phase === "searching" ? 22 : 0))
                    style: Fx.derive(Fx.body, 13, Fx.sub)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    text: block.phase === "failed" ? suggestions.errorText
                        : block.phase === "searching" ? "Looking for artists like these…"
                        : "ListenBrainz knows no artists like these that you don't have."
                }
                Item { width: retry.visible ? 2 : 0; height: 1 }
                FxPill {
                    id: retry
                    objectName: "suggestionRetry"
                    visible: block.phase === "failed"
                    anchors.verticalCenter: parent.verticalCenter
                    compact: true
                    height: 30
                    label: "Try again"
                    action: () => suggestions.retry()
                }
            }

            ListView {
                id: strip
                objectName: "suggestionStrip"
                visible: block.phase === "showing"
                width: parent.width
                height: visible ? 218 : 0
                orientation: ListView.Horizontal
                leftMargin: 24
                rightMargin: 24
                spacing: 22
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: suggestions.cards
                delegate: AlbumCard {
                    id: card
                    objectName: "suggestionCard"
                    required property int index
                    required property var model
                    width: 168
                    height: 218
                    title: model.title
                    subtitle: model.subtitle
                    address: model.cover
                    glyph: "person"
                    open: () => block.openPeek(card, index)
                    menu: (point) => block.openMenu(card, index, point)
                }
            }
        }
    }
}
