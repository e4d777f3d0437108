import QtQuick
import Kestrand

// A genre chip of the panels: a dot in the genre's colour, its name, maybe a count.
FxChip {
    property var genre: ({})
    label: genre.name || ""
    libraryColor: genre.color || "transparent"
    count: genre.count !== undefined ? String(genre.count) : ""
    labelWidthLimit: 220
}
