import QtQuick
import Kestrand

// The card of a book in progress: its cover (the audiobook glyph without one), its title,
// the author and the time left, and the progress over the cover. What a click, the play button
// and the menu do is the owner's.
AlbumCard {
    id: card
    property var entry: ({})

    objectName: "continueCard"
    address: entry.address || ""
    title: entry.title || ""
    subtitle: entry.subtitle || ""
    glyph: "audiobook"
    round: false

    BookProgress {
        side: card.side
        progress: card.entry.progress
    }
}
